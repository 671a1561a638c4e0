/*
 * A dialog that previews the model's page in a vertical scroll area, with a print button in its
 * footer, and the widget that paints that page. The sheet turns the model's save and print
 * requests into ScreenContext panels and passes the answers back to the model. Each answer goes
 * through a QPointer, because the dialog may be gone by the time a panel answers. The page is laid
 * out again at the viewport width whenever the model changes, the dialog is shown or the viewport
 * is resized. The first show starts the model's first render, and the dialog finishing by any
 * route calls the model's close().
 */
#include "kestova/screens/common/DocumentPreviewSheet.h"

#include "kestova/components/Divider.h"
#include "kestova/components/SheetCloseButton.h"
#include "kestova/components/SheetFit.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace kestova {

// ---- page ----

DocumentPagePreview::DocumentPagePreview(DocumentPreviewModel &model, int minimumPageWidth, QWidget *parent)
    : QWidget(parent), m_model(model), m_minimumPageWidth(minimumPageWidth)
{
    // paintEvent fills every exposed pixel white itself, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DocumentPagePreview::relayout(int width)
{
    // The page is laid out at the viewport width less both margins, but never narrower than the
    // minimum. For example, a width of 500 with a minimum of 560 lays the page out at 560.
    m_page = m_model.page(std::max(width - 2 * margin, m_minimumPageWidth));
    // The height is rounded up so a fractional last line is not cut. A fixed size is needed
    // because the scroll area does not resize its widget.
    setFixedSize(width, int(std::ceil(m_page.height())) + 2 * margin);
    update();
}

void DocumentPagePreview::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(margin, margin);
    // The exposed rectangle is moved by the same margins as the painter, so the page receives it
    // in its own coordinates.
    m_page.paint(painter, QRectF(event->rect()).translated(-margin, -margin));
}

// ---- sheet ----

DocumentPreviewSheet::DocumentPreviewSheet(std::unique_ptr<DocumentPreviewModel> model,
                                           ScreenContext &context, const Look &look, QWidget *parent)
    : QDialog(parent), m_model(std::move(model)), m_context(context)
{
    setObjectName(look.sheetName);
    setWindowTitle(look.title);
    SheetFit::fitWhenShown(this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_titleRow = new QHBoxLayout;
    m_titleRow->setContentsMargins(20, 16, 20, 16);
    auto *title = new QLabel(look.title, this);
    title->setFont(Fonts::text(15, QFont::Bold));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, Palette::ink());
    title->setPalette(titlePalette);
    m_titleRow->addWidget(title);
    m_titleRow->addStretch(1);
    m_close = new SheetCloseButton(32, 9, Palette::surface(), this);
    // Rejecting emits finished, which closes the model's sheet.
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    m_titleRow->addWidget(m_close);
    column->addLayout(m_titleRow);
    column->addWidget(makeDivider(this));

    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always shown, the viewport width stays the same whether or not the page
    // overflows. A relayout that changes the page height therefore cannot change the width it was
    // laid out at.
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The preview sets its own fixed size in relayout.
    m_area->setWidgetResizable(false);
    m_area->setFocusPolicy(Qt::NoFocus);
    m_area->viewport()->setAutoFillBackground(true);
    QPalette areaPalette = m_area->viewport()->palette();
    areaPalette.setColor(QPalette::Window, Qt::white);
    m_area->viewport()->setPalette(areaPalette);
    m_preview = new DocumentPagePreview(*m_model, look.minimumPageWidth, m_area);
    m_preview->setObjectName(look.previewName);
    m_area->setWidget(m_preview);
    // Viewport resizes reach eventFilter, which lays the page out again at the new width.
    m_area->viewport()->installEventFilter(this);
    column->addWidget(m_area, 1);
    column->addWidget(makeDivider(this));

    m_footer = new QHBoxLayout;
    m_footer->setContentsMargins(20, 14, 20, 14);
    m_footer->setSpacing(10);
    column->addLayout(m_footer);
    m_print = StyledButton::secondary(QString(), false, this);
    m_print->setIcon(IconRegistry::tinted(QStringLiteral("printer"), look.printIconColor, 14));
    m_print->setIconSize(QSize(14, 14));
    m_print->setAccessibleName(QStringLiteral("Print"));
    m_print->setToolTip(QStringLiteral("Print"));

    DocumentPreviewModel &m = *m_model;
    connect(m_print, &QAbstractButton::clicked, &m, &DocumentPreviewModel::print);
    // Each change updates the print button and lays the live page out again.
    connect(&m, &DocumentPreviewModel::changed, this, &DocumentPreviewSheet::render);
    connect(&m, &DocumentPreviewModel::saveFileRequested, this,
            [this](const ScreenContext::FileRequest &request) {
                QPointer<DocumentPreviewSheet> self(this);
                m_context.chooseSaveFile(this, request, [self](std::optional<QString> path) {
                    if (self)
                        self->m_model->saveTo(path);
                });
            });
    connect(&m, &DocumentPreviewModel::printRequested, this, [this, printTitle = look.printTitle] {
        // The print panel is the print module's: without it, say so.
        if (const QString missing = m_context.printUnavailableReason(); !missing.isEmpty()) {
            m_model->printUnavailable(missing);
            return;
        }
        QPointer<DocumentPreviewSheet> self(this);
        m_context.choosePrinter(this, printTitle, [self](QPagedPaintDevice *printer) {
            if (self)
                self->m_model->printOn(printer);
        });
    });
    // finished is emitted on accept and on reject alike, so every way of closing reaches the
    // model.
    connect(this, &QDialog::finished, &m, &DocumentPreviewModel::close);
}

DocumentPreviewSheet::~DocumentPreviewSheet() = default;

void DocumentPreviewSheet::addToTitleRow(QWidget *widget, int spacingAfter)
{
    // Before the close button, after the stretch that pushes both right.
    const int at = m_titleRow->indexOf(m_close);
    // Inserted where the close button was, which moves it one place right. The spacing at at + 1
    // then falls between the new widget and the button.
    m_titleRow->insertWidget(at, widget);
    m_titleRow->insertSpacing(at + 1, spacingAfter);
}

void DocumentPreviewSheet::render()
{
    m_print->setVisible(m_model->printAvailable());
    m_preview->relayout(m_area->viewport()->width());
}

void DocumentPreviewSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The viewport has its real width only once the dialog is shown. Later shows lay out again,
    // but only the first starts a render.
    m_preview->relayout(m_area->viewport()->width());
    if (!m_appeared) {
        m_appeared = true;
        m_model->appear();
    }
}

bool DocumentPreviewSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        m_preview->relayout(m_area->viewport()->width());
    // The event still goes on to the base class, so the viewport handles its own resize as well.
    return QDialog::eventFilter(watched, event);
}

} // namespace kestova
