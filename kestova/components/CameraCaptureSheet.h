#pragma once

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QStackedLayout;

namespace kestova {

class CameraSource;

// A sheet with a live camera picture and "Capture" that hands one photo to
// its presenter and closes. Without a usable camera it says so
// ("No Camera Available") and only closes.
//
//     auto *sheet = new CameraCaptureSheet(context.openCamera(false), QStringLiteral("Scan Receipt"),
//                                          [this](const QImage &photo) { importPhoto(photo); }, this);
//     sheet->setAttribute(Qt::WA_DeleteOnClose);
//     sheet->open();
//
// `onCapture` runs once at most, on the GUI thread, before the sheet closes
// (accepted). Capture is enabled only while the camera is ready and not
// already taking a photo, so a double press gives one photo; a failed photo
// keeps the sheet open with a message. Escape and the close button close it
// (rejected) without a photo. The sheet owns the camera and stops it when it
// goes.
class CameraCaptureSheet : public QDialog {
    Q_OBJECT
public:
    using OnCapture = std::function<void(const QImage &photo)>;

    static inline const QString noCameraTitle = QStringLiteral("No Camera Available");
    static inline const QString noCameraText =
        QStringLiteral("Connect a webcam to this computer to take a photo.");
    static inline const QString captureFailedText =
        QStringLiteral("Couldn't take the photo \u2014 try again");

    CameraCaptureSheet(std::unique_ptr<CameraSource> camera, const QString &title, OnCapture onCapture,
                       QWidget *parent = nullptr);
    ~CameraCaptureSheet() override;

    // ---- for tests ----
    bool showsPlaceholder() const;
    QAbstractButton *captureButton() const { return m_captureButton; }
    QAbstractButton *closeButton() const { return m_close; }
    QLabel *messageLabel() const { return m_message; }

private:
    void pressCapture();
    void photoArrived(const QImage &photo);
    void photoFailed();
    void showPlaceholder();
    void render();

    std::unique_ptr<CameraSource> m_camera;
    OnCapture m_onCapture;
    bool m_waiting = false;
    bool m_done = false;
    bool m_placeholder = false;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_placeholderPage = nullptr;
    QAbstractButton *m_captureButton = nullptr;
    QAbstractButton *m_close = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace kestova
