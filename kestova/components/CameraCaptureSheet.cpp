/*
 * Builds a fixed-width dialog with a header row (the title and a close button) above a stacked
 * body of two pages. The live page shows the camera preview over a strip holding a failure message
 * and Capture. The placeholder page explains that there is no camera. Three flags, m_placeholder,
 * m_waiting and m_done, are the shared state: each handler updates them first and then calls
 * render, which enables Capture from those flags and the camera's readiness. The camera's signals
 * drive photoArrived, photoFailed and showPlaceholder. A good photo reaches the callback once, and
 * then the dialog accepts.
 */
#include "kestova/components/CameraCaptureSheet.h"

#include "kestova/components/CameraSource.h"
#include "kestova/components/Divider.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/SheetCloseButton.h"
#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kestova {

CameraCaptureSheet::CameraCaptureSheet(std::unique_ptr<CameraSource> camera, const QString &title,
                                       OnCapture onCapture, QWidget *parent)
    : QDialog(parent), m_camera(std::move(camera)), m_onCapture(std::move(onCapture))
{
    setWindowTitle(title);
    setFixedWidth(560);
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, Palette::surface());
    setPalette(bg);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 13, 18, 13);
    headerRow->addWidget(plainLabel(title, Fonts::text(15, QFont::Bold), Palette::ink(), header));
    headerRow->addStretch(1);
    m_close = new SheetCloseButton(26, 7, Palette::canvas(), header);
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(m_close);
    column->addWidget(header);
    column->addWidget(makeDivider(this));

    auto *body = new QWidget(this);
    body->setFixedSize(560, 420);
    m_pages = new QStackedLayout(body);

    // Live: the picture above a 44-pixel strip holding Capture.
    auto *live = new QWidget(body);
    auto *liveColumn = new QVBoxLayout(live);
    liveColumn->setContentsMargins(0, 0, 0, 0);
    liveColumn->setSpacing(0);
    // With no camera, or a null preview, a plain widget filled with the ink colour takes the
    // picture's place, so the page keeps its shape.
    QWidget *picture = m_camera ? m_camera->createPreview(live) : nullptr;
    if (!picture) {
        picture = new QWidget(live);
        picture->setAutoFillBackground(true);
        QPalette dark = picture->palette();
        dark.setColor(QPalette::Window, Palette::ink());
        picture->setPalette(dark);
    }
    liveColumn->addWidget(picture, 1);
    auto *strip = new QWidget(live);
    strip->setFixedHeight(44);
    auto *stripRow = new QGridLayout(strip);
    stripRow->setContentsMargins(12, 6, 12, 6);
    // Columns 0 and 2 stretch equally, which keeps the button centred in column 1 while the
    // wrapping message sits in the left column.
    stripRow->setColumnStretch(0, 1);
    stripRow->setColumnStretch(2, 1);
    m_message = plainLabel(captureFailedText, Fonts::text(11.5, QFont::Medium), Palette::cautionInk(), strip);
    m_message->setObjectName(QStringLiteral("captureMessage"));
    m_message->setWordWrap(true);
    stripRow->addWidget(m_message, 0, 0);
    auto *button = StyledButton::accent(QStringLiteral("Capture"), false, strip);
    button->setAutoDefault(false);
    button->setFixedSize(120, 32);
    m_captureButton = button;
    stripRow->addWidget(m_captureButton, 0, 1);
    m_pages->addWidget(live);

    // Placeholder: no camera, or one that failed.
    m_placeholderPage = new QWidget(body);
    auto *placeholder = new QVBoxLayout(m_placeholderPage);
    // The 44-pixel bottom margin matches the live strip's height, so the icon and text centre on
    // the same area the picture fills.
    placeholder->setContentsMargins(0, 0, 0, 44);
    placeholder->addStretch(1);
    auto *icon = new QLabel(m_placeholderPage);
    icon->setPixmap(
        IconRegistry::pixmap(QStringLiteral("camera"), Palette::inkMuted(), 32, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    placeholder->addWidget(icon);
    placeholder->addSpacing(12);
    QLabel *heading = plainLabel(noCameraTitle, Fonts::text(13, QFont::DemiBold), Palette::inkSecondary(),
                                 m_placeholderPage);
    heading->setObjectName(QStringLiteral("noCameraTitle"));
    heading->setAlignment(Qt::AlignCenter);
    placeholder->addWidget(heading);
    placeholder->addSpacing(6);
    // A non-empty reason from the camera replaces the default text; with no camera, the default is
    // shown.
    const QString why = m_camera ? m_camera->unavailableReason() : QString();
    QLabel *text = plainLabel(why.isEmpty() ? noCameraText : why, Fonts::text(11), Palette::inkMuted(),
                              m_placeholderPage);
    text->setObjectName(QStringLiteral("noCameraText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setFixedWidth(300);
    // Aligned in its row, a wrapping label is not asked its height for its
    // width: a reason of two lines needs the room given.
    text->setMinimumHeight(text->heightForWidth(300));
    placeholder->addWidget(text, 0, Qt::AlignHCenter);
    placeholder->addStretch(1);
    m_pages->addWidget(m_placeholderPage);
    column->addWidget(body);

    connect(m_captureButton, &QAbstractButton::clicked, this, &CameraCaptureSheet::pressCapture);
    // Without a device the camera is never started and no signals are connected, so the
    // placeholder page stays.
    if (!m_camera || !m_camera->hasDevice()) {
        showPlaceholder();
    } else {
        connect(m_camera.get(), &CameraSource::readyForCaptureChanged, this, &CameraCaptureSheet::render);
        connect(m_camera.get(), &CameraSource::imageCaptured, this, &CameraCaptureSheet::photoArrived);
        connect(m_camera.get(), &CameraSource::captureFailed, this, &CameraCaptureSheet::photoFailed);
        connect(m_camera.get(), &CameraSource::cameraFailed, this, &CameraCaptureSheet::showPlaceholder);
        m_camera->start();
    }
    // Hidden from the start; only photoFailed shows the message.
    m_message->hide();
    render();
    adjustSize();
}

CameraCaptureSheet::~CameraCaptureSheet() = default;

bool CameraCaptureSheet::showsPlaceholder() const
{
    return m_placeholder;
}

void CameraCaptureSheet::render()
{
    m_captureButton->setEnabled(!m_placeholder && !m_waiting && !m_done && m_camera &&
                                m_camera->isReadyForCapture());
}

void CameraCaptureSheet::pressCapture()
{
    // Repeats render's test, so a click that arrives in any state where the button should be off
    // does nothing.
    if (m_placeholder || m_waiting || m_done || !m_camera || !m_camera->isReadyForCapture())
        return;
    // Off from the press until the photo arrives: a second press would
    // hand over a second photo.
    m_waiting = true;
    m_message->hide();
    render();
    // A refused capture goes through photoFailed, which acts only while m_waiting is set, so the
    // flag must be raised before this call.
    if (!m_camera->capture())
        photoFailed();
}

void CameraCaptureSheet::photoArrived(const QImage &photo)
{
    // Drops a photo that was not asked for or that arrives after one was already taken; a null
    // image is treated as a failure.
    if (!m_waiting || m_done)
        return;
    if (photo.isNull()) {
        photoFailed();
        return;
    }
    // The flags change before the callback and accept, so any later imageCaptured fails the guard
    // above.
    m_waiting = false;
    m_done = true;
    render();
    if (m_onCapture)
        m_onCapture(photo);
    accept();
}

void CameraCaptureSheet::photoFailed()
{
    // Only a pending capture can fail; a captureFailed while idle leaves the message hidden.
    if (!m_waiting)
        return;
    m_waiting = false;
    m_message->show();
    render();
}

void CameraCaptureSheet::showPlaceholder()
{
    // Nothing clears m_placeholder, so after cameraFailed Capture stays off for good. Clearing
    // m_waiting makes a photo that arrives late be ignored.
    m_placeholder = true;
    m_waiting = false;
    m_pages->setCurrentWidget(m_placeholderPage);
    render();
}

} // namespace kestova
