/*
 * Wraps a camera device that is resolved at run time from a loadable module. The constructor looks
 * up the module's open function through ModuleLoader. If the lookup fails, it records the reason,
 * logs it and makes no device. Otherwise it opens the device with the front or back preference and
 * gives it callbacks that re-emit the device's events as this source's signals. The other methods
 * forward to the device and answer false, null or nothing while there is none.
 */
#include "kestova/components/QtCameraSource.h"

#include "kestova/components/CameraDevice.h"
#include "kestova/services/ModuleLoader.h"

#include <QLoggingCategory>

namespace kestova {

QtCameraSource::QtCameraSource(bool preferFrontCamera, QObject *parent) : CameraSource(parent)
{
    const auto open =
        ModuleLoader::resolveAs<OpenCameraDevice>(QLatin1String(cameraModuleName), openCameraDeviceSymbol);
    if (!open) {
        // open.error is the loader's own text, wrapped into the sentence unavailableReason()
        // returns.
        m_unavailable = QStringLiteral("The camera is unavailable: %1.").arg(open.error);
        qWarning("%s", qPrintable(m_unavailable));
        return;
    }
    // The device calls back only while it lives, and it goes with this
    // source.
    CameraDevice::Events events;
    events.readyForCaptureChanged = [this](bool ready) { emit readyForCaptureChanged(ready); };
    events.imageCaptured = [this](const QImage &image) { emit imageCaptured(image); };
    events.captureFailed = [this] { emit captureFailed(); };
    events.cameraFailed = [this] { emit cameraFailed(); };
    m_device.reset(open.function(preferFrontCamera, &events));
}

QtCameraSource::~QtCameraSource() = default;

bool QtCameraSource::hasDevice() const
{
    return m_device && m_device->hasDevice();
}

bool QtCameraSource::isReadyForCapture() const
{
    return m_device && m_device->isReadyForCapture();
}

QWidget *QtCameraSource::createPreview(QWidget *parent)
{
    return m_device ? m_device->createPreview(parent) : nullptr;
}

void QtCameraSource::start()
{
    if (m_device)
        m_device->start();
}

bool QtCameraSource::capture()
{
    return m_device && m_device->capture();
}

} // namespace kestova
