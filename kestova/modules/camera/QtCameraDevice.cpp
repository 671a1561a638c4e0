// The camera module: the computer's camera through Qt Multimedia, which
// (with its sound and codec libraries) is loaded only when a camera sheet
// first opens.
#include "kestova/components/CameraDevice.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoWidget>

#include <memory>

namespace kestova {
namespace {

// Wraps one camera picked at construction. When no camera is found or it fails to open, m_camera
// stays null, and every other method then does nothing or gives false or null.
class QtCameraDevice final : public CameraDevice {
public:
    QtCameraDevice(bool preferFrontCamera, CameraDevice::Events events) : m_events(std::move(events))
    {
        const QCameraDevice::Position wanted =
            preferFrontCamera ? QCameraDevice::FrontFace : QCameraDevice::BackFace;
        QCameraDevice device;
        // Takes the first input facing the wanted way. Failing that, it takes the system default;
        // with neither, the device is left without a camera.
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

        m_camera = std::make_unique<QCamera>(device);
        // A camera that reports an error as soon as it is made is dropped before any capture or
        // session exists, so hasDevice gives false.
        if (m_camera->error() != QCamera::NoError) {
            m_camera.reset();
            return;
        }
        m_capture = std::make_unique<QImageCapture>();
        m_session = std::make_unique<QMediaCaptureSession>();
        // The session joins camera and image capture; the preview output is added later by
        // createPreview.
        m_session->setCamera(m_camera.get());
        m_session->setImageCapture(m_capture.get());
        // The callbacks are called only while these objects live, and they
        // go with this device.
        QObject::connect(m_capture.get(), &QImageCapture::readyForCaptureChanged, m_capture.get(),
                         [this](bool ready) { notify(m_events.readyForCaptureChanged, ready); });
        QObject::connect(m_capture.get(), &QImageCapture::imageCaptured, m_capture.get(),
                         [this](int, const QImage &image) { notify(m_events.imageCaptured, image); });
        QObject::connect(m_capture.get(), &QImageCapture::errorOccurred, m_capture.get(),
                         [this] { notify(m_events.captureFailed); });
        QObject::connect(m_camera.get(), &QCamera::errorOccurred, m_camera.get(),
                         [this](QCamera::Error error) {
                             if (error != QCamera::NoError)
                                 notify(m_events.cameraFailed);
                         });
    }

    ~QtCameraDevice() override
    {
        // The camera stops before the session is released, so frames stop flowing before their
        // route is taken apart.
        if (m_camera)
            m_camera->stop();
        // The session lets go of the camera and capture before they go.
        m_session.reset();
    }

    bool hasDevice() const override { return m_camera != nullptr; }

    bool isReadyForCapture() const override
    {
        // m_capture exists whenever m_camera does, so the m_camera check also guards the m_capture
        // dereference.
        return m_camera && m_camera->isActive() && m_capture->isReadyForCapture();
    }

    QWidget *createPreview(QWidget *parent) override
    {
        if (!m_session)
            return nullptr;
        // The widget belongs to the caller's parent, not to this device.
        auto *video = new QVideoWidget(parent);
        m_session->setVideoOutput(video);
        return video;
    }

    void start() override
    {
        if (m_camera)
            m_camera->start();
    }

    bool capture() override
    {
        // A photo only while frames flow: without an active camera the
        // request would go nowhere.
        if (!isReadyForCapture())
            return false;
        // QImageCapture::capture gives -1 when the request cannot be queued.
        return m_capture->capture() != -1;
    }

private:
    // Any callback in Events may be empty; notify skips those instead of calling them.
    template <class Callback, class... Args> static void notify(const Callback &callback, Args &&...args)
    {
        if (callback)
            callback(std::forward<Args>(args)...);
    }

    CameraDevice::Events m_events;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QImageCapture> m_capture;
    std::unique_ptr<QMediaCaptureSession> m_session;
};

} // namespace
} // namespace kestova

extern "C" __attribute__((visibility("default"))) kestova::CameraDevice *
kestova_open_camera_device(bool preferFrontCamera, const kestova::CameraDevice::Events *events)
{
    // Exported with C linkage so the loader can find it by name. Null events give empty callbacks,
    // and the caller owns the returned device.
    return new kestova::QtCameraDevice(preferFrontCamera, events ? *events : kestova::CameraDevice::Events{});
}
