#pragma once

#include "kestova/components/CameraSource.h"

class QCamera;
class QImageCapture;
class QMediaCaptureSession;

namespace kestova {

// The computer's camera through Qt Multimedia: the first video input at the
// wanted side of the device (front or back), else the system's default input.
// Without either it has no device.
class QtCameraSource final : public CameraSource {
    Q_OBJECT
public:
    explicit QtCameraSource(bool preferFrontCamera, QObject *parent = nullptr);
    ~QtCameraSource() override;

    bool hasDevice() const override { return m_camera != nullptr; }
    bool isReadyForCapture() const override;
    QWidget *createPreview(QWidget *parent) override;
    void start() override;
    bool capture() override;

private:
    QCamera *m_camera = nullptr;
    QImageCapture *m_capture = nullptr;
    QMediaCaptureSession *m_session = nullptr;
};

} // namespace kestova
