#pragma once

#include "kestova/components/CameraSource.h"

#include <QString>

#include <memory>

namespace kestova {

class CameraDevice;

// The computer's camera through Qt Multimedia: the first video input at the
// wanted side of the device (front or back), else the system's default input.
// Without either it has no device. Qt Multimedia lives in the camera module
// (kestova-camera.so), loaded the first time a camera is asked for; when the
// module cannot be loaded there is no device and unavailableReason() says why.
class QtCameraSource final : public CameraSource {
    Q_OBJECT
public:
    explicit QtCameraSource(bool preferFrontCamera, QObject *parent = nullptr);
    ~QtCameraSource() override;

    bool hasDevice() const override;
    bool isReadyForCapture() const override;
    QWidget *createPreview(QWidget *parent) override;
    void start() override;
    bool capture() override;
    QString unavailableReason() const override { return m_unavailable; }

private:
    std::unique_ptr<CameraDevice> m_device;
    QString m_unavailable;
};

} // namespace kestova
