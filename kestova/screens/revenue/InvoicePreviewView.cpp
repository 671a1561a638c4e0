#include "kestova/screens/revenue/InvoicePreviewView.h"

#include "kestova/components/Divider.h"
#include "kestova/components/SheetCloseButton.h"
#include "kestova/components/SheetFit.h"
#include "kestova/components/StyledButton.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace kestova {

// ---- page ----

InvoicePagePreview::InvoicePagePreview(InvoicePreviewModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("invoicePagePreview"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void InvoicePagePreview::relayout(int width)
{
    m_page = m_model.page(std::max(width - 2 * margin, 240));
    setFixedSize(width, int(std::ceil(m_page.height())) + 2 * margin);
    update();
}

void InvoicePagePreview::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(margin, margin);
    m_page.paint(painter, QRectF(event->rect()).translated(-margin, -margin));
}

// ---- sheet ----

InvoicePreviewView::InvoicePreviewView(DataStore &store, const Invoice &invoice, ScreenContext &context,
                                       QWidget *parent)
    : InvoicePreviewView(std::make_unique<InvoicePreviewModel>(store, context, invoice), context, parent)
{
}

InvoicePreviewView::InvoicePreviewView(std::unique_ptr<InvoicePreviewModel> model, ScreenContext &context,
                                       QWidget *parent)
    : QDialog(parent), m_model(std::move(model)), m_context(context)
{
    setObjectName(QStringLiteral("invoicePreviewSheet"));
    setWindowTitle(QStringLiteral("Invoice preview"));
    setMinimumSize(minimumSide, minimumSide);
    SheetFit::fitWhenShown(this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    build();

    InvoicePreviewModel &m = *m_model;
    connect(&m, &InvoicePreviewModel::changed, this, &InvoicePreviewView::render);
    connect(&m, &InvoicePreviewModel::saveFileRequested, this,
            [this](const ScreenContext::FileRequest &request) {
                QPointer<InvoicePreviewView> self(this);
                m_context.chooseSaveFile(this, request, [self](std::optional<QString> path) {
                    if (self)
                        self->m_model->saveTo(path);
                });
            });
    connect(&m, &InvoicePreviewModel::printRequested, this, [this] {
        QPointer<InvoicePreviewView> self(this);
        m_context.choosePrinter(this, QStringLiteral("Print Invoice"), [self](QPrinter *printer) {
            if (self)
                self->m_model->printOn(printer);
        });
    });
    connect(this, &QDialog::finished, &m, &InvoicePreviewModel::close);
    render();
}

InvoicePreviewView::~InvoicePreviewView() = default;

void InvoicePreviewView::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 20, 16);
    auto *title = new QLabel(QStringLiteral("Invoice preview"), this);
    title->setFont(Fonts::text(15, QFont::Bold));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, colorFromHex(QStringLiteral("#1b1f27")));
    title->setPalette(titlePalette);
    header->addWidget(title);
    header->addStretch(1);
    m_close = new SheetCloseButton(32, 9, Palette::surface(), this);
    m_close->setAccessibleName(QStringLiteral("Close"));
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close);
    column->addLayout(header);
    column->addWidget(makeDivider(this));

    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_area->setWidgetResizable(false);
    m_area->setFocusPolicy(Qt::NoFocus);
    m_area->viewport()->setAutoFillBackground(true);
    QPalette areaPalette = m_area->viewport()->palette();
    areaPalette.setColor(QPalette::Window, Qt::white);
    m_area->viewport()->setPalette(areaPalette);
    m_preview = new InvoicePagePreview(*m_model, m_area);
    m_area->setWidget(m_preview);
    m_area->viewport()->installEventFilter(this);
    column->addWidget(m_area, 1);
    column->addWidget(makeDivider(this));

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(20, 14, 20, 14);
    bar->setSpacing(10);
    m_save = StyledButton::secondary(QStringLiteral("Save to\u2026"), false, this);
    m_save->setObjectName(QStringLiteral("invoiceSave"));
    m_save->setIcon(IconRegistry::tinted(QStringLiteral("arrow.down.doc"), Palette::inkSecondary(), 14));
    m_save->setIconSize(QSize(14, 14));
    connect(m_save, &QAbstractButton::clicked, m_model.get(), &InvoicePreviewModel::save);
    bar->addWidget(m_save);
    m_print = StyledButton::secondary(QString(), false, this);
    m_print->setObjectName(QStringLiteral("invoicePrint"));
    m_print->setIcon(IconRegistry::tinted(QStringLiteral("printer"), Palette::inkSecondary(), 14));
    m_print->setIconSize(QSize(14, 14));
    m_print->setAccessibleName(QStringLiteral("Print"));
    m_print->setToolTip(QStringLiteral("Print"));
    connect(m_print, &QAbstractButton::clicked, m_model.get(), &InvoicePreviewModel::print);
    bar->addWidget(m_print);
    bar->addStretch(1);
    m_export = StyledButton::accent(QStringLiteral("Export PDF"), false, this);
    m_export->setObjectName(QStringLiteral("invoiceExport"));
    m_export->setIcon(IconRegistry::tinted(QStringLiteral("square.and.arrow.up"), Qt::white, 14));
    m_export->setIconSize(QSize(14, 14));
    connect(m_export, &QAbstractButton::clicked, this, &InvoicePreviewView::exportClicked);
    bar->addWidget(m_export);
    column->addLayout(bar);

    m_shareMenu = new QMenu(this);
    m_shareMenu->setObjectName(QStringLiteral("invoiceShareMenu"));
    QAction *mail = m_shareMenu->addAction(
        IconRegistry::tinted(QStringLiteral("envelope"), Palette::ink(), 14), QStringLiteral("Email\u2026"));
    connect(mail, &QAction::triggered, m_model.get(), &InvoicePreviewModel::emailPdf);
    QAction *viewer =
        m_shareMenu->addAction(IconRegistry::tinted(QStringLiteral("doc.richtext.fill"), Palette::ink(), 14),
                               QStringLiteral("Open in PDF viewer"));
    connect(viewer, &QAction::triggered, m_model.get(), &InvoicePreviewModel::openPdf);

    m_export->setFocus();
}

void InvoicePreviewView::exportClicked()
{
    // Without a file the button tries to make it; with one it offers it.
    if (!m_model->exportPath()) {
        m_model->prepareExport();
        return;
    }
    m_shareMenu->popup(m_export->mapToGlobal(QPoint(0, m_export->height())));
}

void InvoicePreviewView::render()
{
    m_print->setVisible(m_model->printAvailable());
    m_export->setToolTip(m_model->exportPath() ? m_model->fileName() : QString());
    m_preview->relayout(m_area->viewport()->width());
}

void InvoicePreviewView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_preview->relayout(m_area->viewport()->width());
    if (!m_appeared) {
        m_appeared = true;
        m_model->appear();
    }
}

bool InvoicePreviewView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        m_preview->relayout(m_area->viewport()->width());
    return QDialog::eventFilter(watched, event);
}

} // namespace kestova
