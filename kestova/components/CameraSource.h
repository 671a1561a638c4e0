#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class QWidget;

namespace kestova {

// One camera as the capture sheet drives it. The application's comes from
// ScreenContext::openCamera() (Qt Multimedia, in its own
// module); tests use a fake that answers
// when told. Lives on the GUI thread, and so do its signals.
class CameraSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A camera was found and opened. False shows the "No Camera Available"
    // placeholder for good.
    virtual bool hasDevice() const = 0;
    // Pictures flow and a photo can be taken now.
    virtual bool isReadyForCapture() const = 0;
    // The live picture, owned by `parent`; null when there is nothing to show.
    virtual QWidget *createPreview(QWidget *parent) = 0;
    // Starts the pictures; returns at once.
    virtual void start() = 0;
    // Starts one photo; false when none can be taken now. The photo arrives
    // through imageCaptured() or captureFailed().
    virtual bool capture() = 0;
    // Why there is no camera when the cause is not a missing device (the
    // camera's module could not be loaded), in words; empty otherwise.
    virtual QString unavailableReason() const { return {}; }

signals:
    void readyForCaptureChanged(bool ready);
    void imageCaptured(const QImage &image);
    void captureFailed();
    // The camera stopped or refused to start: nothing more will come.
    void cameraFailed();
};

} // namespace kestova
