#include "kestova/components/QtCameraSource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoWidget>

namespace kestova {

QtCameraSource::QtCameraSource(bool preferFrontCamera, QObject *parent) : CameraSource(parent)
{
    const QCameraDevice::Position wanted =
        preferFrontCamera ? QCameraDevice::FrontFace : QCameraDevice::BackFace;
    QCameraDevice device;
    for (const QCameraDevice &input : QMediaDevices::videoInputs()) {
        if (input.position() == wanted) {
            device = input;
            break;
        }
    }
    if (device.isNull())
        device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return;

    m_camera = new QCamera(device, this);
    m_capture = new QImageCapture(this);
    m_session = new QMediaCaptureSession(this);
    m_session->setCamera(m_camera);
    m_session->setImageCapture(m_capture);
    connect(m_capture, &QImageCapture::readyForCaptureChanged, this, &CameraSource::readyForCaptureChanged);
    connect(m_capture, &QImageCapture::imageCaptured, this,
            [this](int, const QImage &image) { emit imageCaptured(image); });
    connect(m_capture, &QImageCapture::errorOccurred, this, [this] { emit captureFailed(); });
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error) {
        if (error != QCamera::NoError)
            emit cameraFailed();
    });
    if (m_camera->error() != QCamera::NoError) {
        delete m_camera;
        m_camera = nullptr;
    }
}

QtCameraSource::~QtCameraSource()
{
    if (m_camera)
        m_camera->stop();
}

bool QtCameraSource::isReadyForCapture() const
{
    return m_camera && m_camera->isActive() && m_capture->isReadyForCapture();
}

QWidget *QtCameraSource::createPreview(QWidget *parent)
{
    if (!m_session)
        return nullptr;
    auto *video = new QVideoWidget(parent);
    m_session->setVideoOutput(video);
    return video;
}

void QtCameraSource::start()
{
    if (m_camera)
        m_camera->start();
}

bool QtCameraSource::capture()
{
    // A photo only while frames flow: without an active camera the request
    // would go nowhere.
    if (!isReadyForCapture())
        return false;
    return m_capture->capture() != -1;
}

} // namespace kestova
