/*
 * Builds the reports sheet on the shared preview sheet: a capsule period picker in the title row,
 * Print and Save as PDF in the footer, and keyboard shortcuts. Each PeriodSegment paints itself:
 * an accent capsule with white demi-bold text while checked, grey text otherwise. Clicks and
 * shortcuts only call into the model. render first checks the segment that matches the model's
 * period, then runs the base render. Segment i stands for allCases<ReportPeriod>()[i], the same
 * order the model uses for its titles.
 */
#include "kestova/screens/overview/ReportsView.h"

#include "kestova/components/ControlLook.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace kestova {

// ---- period picker ----

PeriodSegment::PeriodSegment(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setCheckable(true);
    // Auto-exclusive buttons share their parent, the track, so checking one segment unchecks the
    // others.
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a click on a segment does not take focus away from the Save button.
    setFocusPolicy(Qt::TabFocus);
    setFont(Fonts::text(12, QFont::Medium));
}

QSize PeriodSegment::sizeHint() const
{
    // Measured in the checked weight, so a segment is wide enough for its bold form and does not
    // change size when selected. The +24 and +14 pad by 12 per side and 7 above and below.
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
        // A corner radius of half the height gives fully round ends, and the focus ring uses the
        // same radius.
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
        // Inset by half a pixel so the 1-pixel pen falls on pixel centres and is not clipped at
        // the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(colorFromHex(QStringLiteral("#e4e7ee")), 1));
        painter.setBrush(colorFromHex(QStringLiteral("#eef1f6")));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

} // namespace

// ---- sheet ----

namespace {

DocumentPreviewSheet::Look reportsLook()
{
    DocumentPreviewSheet::Look look;
    look.title = QStringLiteral("Financial Report");
    look.printTitle = QStringLiteral("Print Financial Report");
    look.sheetName = QStringLiteral("reportsSheet");
    look.previewName = QStringLiteral("reportPreview");
    look.minimumPageWidth = 200;
    look.printIconColor = Palette::ink();
    return look;
}

} // namespace

ReportsView::ReportsView(DataStore &store, ScreenContext &context, QWidget *parent)
    : ReportsView(std::make_unique<ReportsModel>(store, context.clock()), context, parent)
{
}

ReportsView::ReportsView(std::unique_ptr<ReportsModel> model, ScreenContext &context, QWidget *parent)
    : DocumentPreviewSheet(std::move(model), context, reportsLook(), parent)
{
    setMinimumSize(minimumWidth, minimumHeight);

    // The period picker, right of the title.
    auto *track = new PickerTrack(this);
    auto *segments = new QHBoxLayout(track);
    segments->setContentsMargins(3, 3, 3, 3);
    segments->setSpacing(2);
    // titles.value(i) yields an empty string past the list's end, so a short title list leaves a
    // segment blank instead of reading out of range.
    const QStringList titles = this->model().segmentTitles();
    const QList<ReportPeriod> periods = allCases<ReportPeriod>();
    for (qsizetype i = 0; i < periods.size(); ++i) {
        auto *segment = new PeriodSegment(titles.value(i), track);
        const ReportPeriod period = periods[i];
        connect(segment, &QAbstractButton::clicked, this,
                [this, period] { this->model().setPeriod(period); });
        segments->addWidget(segment);
        m_segments.append(segment);
    }
    addToTitleRow(track, 10);

    // Footer: print and save.
    footer()->addWidget(printButton());
    m_save = StyledButton::accent(QStringLiteral("Save as PDF"), true, this);
    m_save->setIcon(IconRegistry::tinted(QStringLiteral("arrow.down.doc"), Qt::white, 14));
    m_save->setIconSize(QSize(14, 14));
    connect(m_save, &QAbstractButton::clicked, &this->model(), &ReportsModel::save);
    footer()->addWidget(m_save, 1);
    // Tab order: the periods, close, print, save.
    setTabOrder(m_segments.last(), closeButton());
    setTabOrder(closeButton(), printButton());

    const auto shortcut = [this](const QKeySequence &keys, auto fn) {
        auto *s = new QShortcut(keys, this);
        // The shortcuts fire only while focus is inside this sheet, so the arrow keys and Ctrl+S
        // or Ctrl+P do not reach other windows.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, fn);
    };
    shortcut(QKeySequence(Qt::Key_Left), [this] { this->model().selectPrevious(); });
    shortcut(QKeySequence(Qt::Key_Right), [this] { this->model().selectNext(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { this->model().save(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { this->model().print(); });

    // Save starts with the focus, and because the segments take tab focus only, clicking them
    // leaves it there.
    m_save->setFocus();
    // Runs at the end of the constructor body, where the dynamic type is already ReportsView, so
    // this class's render marks the initial segment before the base render.
    render();
}

ReportsView::~ReportsView() = default;

void ReportsView::render()
{
    const QList<ReportPeriod> periods = allCases<ReportPeriod>();
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(periods.value(i) == model().period());
    DocumentPreviewSheet::render();
}

} // namespace kestova
