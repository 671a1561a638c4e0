#pragma once

#include "kestova/components/CameraSource.h"

#include <QImage>

namespace kestova::test {

// A camera that does what the test says: it becomes ready, delivers a photo
// or fails when told, and counts what it was asked. (No Q_OBJECT: it adds
// no signals of its own, and headers here are not run through moc.)
class FakeCameraSource final : public CameraSource {
public:
    explicit FakeCameraSource(bool device = true) : m_device(device) {}

    bool hasDevice() const override { return m_device; }
    bool isReadyForCapture() const override { return m_ready; }
    QWidget *createPreview(QWidget *) override { return nullptr; }
    void start() override { ++starts; }
    bool capture() override
    {
        if (!m_ready)
            return false;
        ++captures;
        return true;
    }

    void becomeReady()
    {
        m_ready = true;
        emit readyForCaptureChanged(true);
    }
    void deliver(const QImage &photo) { emit imageCaptured(photo); }
    void failPhoto() { emit captureFailed(); }
    void breakDown()
    {
        m_ready = false;
        emit cameraFailed();
    }

    int starts = 0;
    int captures = 0;

private:
    bool m_device;
    bool m_ready = false;
};

} // namespace kestova::test
