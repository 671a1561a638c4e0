#include "kestova/screens/overview/ReportsView.h"

#include "kestova/components/ControlLook.h"
#include "kestova/components/Divider.h"
#include "kestova/components/SheetCloseButton.h"
#include "kestova/components/SheetFit.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace kestova {

// ---- preview ----

ReportPreview::ReportPreview(ReportsModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("reportPreview"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReportPreview::relayout(int width)
{
    m_page = ReportDocument::layout(m_model.figures(), m_model.brand(), std::max(width - 2 * margin, 200));
    setFixedSize(width, int(std::ceil(m_page.height())) + 2 * margin);
    update();
}

void ReportPreview::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(margin, margin);
    m_page.paint(painter, QRectF(event->rect()).translated(-margin, -margin));
}

// ---- period picker ----

PeriodSegment::PeriodSegment(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setCheckable(true);
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(Fonts::text(12, QFont::Medium));
}

QSize PeriodSegment::sizeHint() const
{
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 14};
}

void PeriodSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlLook::dimIfDisabled(painter, *this);
    const QRectF box(rect());
    QFont font = this->font();
    if (isChecked()) {
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, Theme::current().accentColor());
        font.setWeight(QFont::DemiBold);
        painter.setPen(Qt::white);
    } else {
        painter.setPen(colorFromHex(QStringLiteral("#5a5f6a")));
    }
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, text());
    if (hasFocus())
        ControlLook::paintFocusRing(painter, box, box.height() / 2);
}

namespace {

// The capsule the segments sit in: "#eef1f6" with a 1-point "#e4e7ee" border.
class PickerTrack : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(colorFromHex(QStringLiteral("#e4e7ee")), 1));
        painter.setBrush(colorFromHex(QStringLiteral("#eef1f6")));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

} // namespace

// ---- sheet ----

ReportsView::ReportsView(DataStore &store, ScreenContext &context, QWidget *parent)
    : ReportsView(std::make_unique<ReportsModel>(store, context.clock()), context, parent)
{
}

ReportsView::ReportsView(std::unique_ptr<ReportsModel> model, ScreenContext &context, QWidget *parent)
    : QDialog(parent), m_model(std::move(model)), m_context(context)
{
    setObjectName(QStringLiteral("reportsSheet"));
    setWindowTitle(QStringLiteral("Financial Report"));
    setMinimumSize(minimumWidth, minimumHeight);
    SheetFit::fitWhenShown(this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    build();

    ReportsModel &m = *m_model;
    connect(&m, &ReportsModel::changed, this, &ReportsView::render);
    connect(&m, &ReportsModel::saveFileRequested, this, [this](const ScreenContext::FileRequest &request) {
        QPointer<ReportsView> self(this);
        m_context.chooseSaveFile(this, request, [self](std::optional<QString> path) {
            if (self)
                self->m_model->saveTo(path);
        });
    });
    connect(&m, &ReportsModel::printRequested, this, [this] {
        QPointer<ReportsView> self(this);
        m_context.choosePrinter(this, QStringLiteral("Print Financial Report"), [self](QPrinter *printer) {
            if (self)
                self->m_model->printOn(printer);
        });
    });
    connect(this, &QDialog::finished, &m, &ReportsModel::close);

    const auto shortcut = [this](const QKeySequence &keys, auto fn) {
        auto *s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, fn);
    };
    shortcut(QKeySequence(Qt::Key_Left), [this] { m_model->selectPrevious(); });
    shortcut(QKeySequence(Qt::Key_Right), [this] { m_model->selectNext(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { m_model->save(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { m_model->print(); });

    render();
}

ReportsView::~ReportsView() = default;

void ReportsView::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: title, picker, close.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 20, 16);
    auto *title = new QLabel(QStringLiteral("Financial Report"), this);
    title->setFont(Fonts::text(15, QFont::Bold));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, colorFromHex(QStringLiteral("#1b1f27")));
    title->setPalette(titlePalette);
    header->addWidget(title);
    header->addStretch(1);
    auto *track = new PickerTrack(this);
    auto *segments = new QHBoxLayout(track);
    segments->setContentsMargins(3, 3, 3, 3);
    segments->setSpacing(2);
    const QStringList titles = m_model->segmentTitles();
    const QList<ReportPeriod> periods = allCases<ReportPeriod>();
    for (qsizetype i = 0; i < periods.size(); ++i) {
        auto *segment = new PeriodSegment(titles.value(i), track);
        const ReportPeriod period = periods[i];
        connect(segment, &QAbstractButton::clicked, this, [this, period] { m_model->setPeriod(period); });
        segments->addWidget(segment);
        m_segments.append(segment);
    }
    header->addWidget(track);
    header->addSpacing(10);
    m_close = new SheetCloseButton(32, 9, Palette::surface(), this);
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close);
    column->addLayout(header);
    column->addWidget(makeDivider(this));

    // The preview.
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
    m_preview = new ReportPreview(*m_model, m_area);
    m_area->setWidget(m_preview);
    m_area->viewport()->installEventFilter(this);
    column->addWidget(m_area, 1);
    column->addWidget(makeDivider(this));

    // Footer: print and save.
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(20, 14, 20, 14);
    footer->setSpacing(10);
    m_print = StyledButton::secondary(QString(), false, this);
    m_print->setIcon(IconRegistry::tinted(QStringLiteral("printer"), Palette::ink(), 14));
    m_print->setIconSize(QSize(14, 14));
    m_print->setAccessibleName(QStringLiteral("Print"));
    m_print->setToolTip(QStringLiteral("Print"));
    connect(m_print, &QAbstractButton::clicked, m_model.get(), &ReportsModel::print);
    footer->addWidget(m_print);
    m_save = StyledButton::accent(QStringLiteral("Save as PDF"), true, this);
    m_save->setIcon(IconRegistry::tinted(QStringLiteral("arrow.down.doc"), Qt::white, 14));
    m_save->setIconSize(QSize(14, 14));
    connect(m_save, &QAbstractButton::clicked, m_model.get(), &ReportsModel::save);
    footer->addWidget(m_save, 1);
    column->addLayout(footer);

    m_save->setFocus();
}

void ReportsView::render()
{
    const QList<ReportPeriod> periods = allCases<ReportPeriod>();
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(periods.value(i) == m_model->period());
    m_print->setVisible(m_model->printAvailable());
    m_preview->relayout(m_area->viewport()->width());
}

void ReportsView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_preview->relayout(m_area->viewport()->width());
    if (!m_appeared) {
        m_appeared = true;
        m_model->appear();
    }
}

bool ReportsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        m_preview->relayout(m_area->viewport()->width());
    return QDialog::eventFilter(watched, event);
}

} // namespace kestova
