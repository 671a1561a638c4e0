#pragma once

#include <QImage>

#include <functional>

class QWidget;

namespace kestova {

// The camera as the camera module (kestova-camera.so, which links Qt
// Multimedia) hands it to the application: plain virtual calls and
// callbacks, no Qt object types, so the module needs nothing of the program
// that loads it. QtCameraSource turns it into a CameraSource.
class CameraDevice {
public:
    // Called on the GUI thread, as the camera's own signals come.
    struct Events {
        std::function<void(bool ready)> readyForCaptureChanged;
        std::function<void(const QImage &image)> imageCaptured;
        std::function<void()> captureFailed;
        std::function<void()> cameraFailed;
    };

    virtual ~CameraDevice() = default;
    virtual bool hasDevice() const = 0;
    virtual bool isReadyForCapture() const = 0;
    virtual QWidget *createPreview(QWidget *parent) = 0;
    virtual void start() = 0;
    virtual bool capture() = 0;
};

// The module's one entry point: the first video input at the wanted side of
// the device, else the system's default; the caller owns the result.
using OpenCameraDevice = CameraDevice *(*)(bool preferFrontCamera, const CameraDevice::Events *events);
inline constexpr const char *cameraModuleName = "camera";
inline constexpr const char *openCameraDeviceSymbol = "kestova_open_camera_device";

} // namespace kestova
