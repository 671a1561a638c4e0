/*
 * Builds the field-graduation screen's widgets around a NelkaGraduationModel and paints its list
 * rows. The view owns the model, and its Refresh and Reset buttons call the model directly. The
 * model's changed signal drives render, which copies the summary and error into their labels; the
 * list follows the model's row model by itself. GraduationRowDelegate sizes and paints both kinds
 * of row. A section title has a gap above it, except for the first. A field has a label with a
 * badge, a progress bar and one line of statistics. The header ends with a fixed spacer whose
 * width reserveHeaderCorner sets.
 */
#include "kestova/screens/receipts/NelkaGraduationView.h"

#include "kestova/components/ControlLook.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestova {

namespace {

// Vertical room of the list's lines.
constexpr int sectionGap = 16;  // above every section title but the first
constexpr int titleGap = 8;     // under a section title
constexpr int fieldGap = 8;     // between fields
constexpr int fieldPadding = 2; // above and below a field
constexpr int lineSpacing = 4;  // between a field's three lines
// These sizes are shared by sizeHint and paint, so the height a row reserves matches what is drawn
// in it.
constexpr int progressBarHeight = 5;

// The muted ink at three-quarter opacity, used for section titles.
QColor tertiaryInk()
{
    QColor c = Palette::inkMuted();
    c.setAlphaF(0.75);
    return c;
}

// The title line must fit both the label font and the badge, whose pill adds 4 pixels to its font
// height; the taller of the two wins.
int titleLineHeight()
{
    return std::max(QFontMetrics(Fonts::text(13, QFont::Medium)).height(),
                    QFontMetrics(Fonts::text(9, QFont::Bold)).height() + 4);
}

} // namespace

// A fixed colour, not taken from Palette or Theme.
QColor GraduationRowDelegate::graduatedColor()
{
    return colorFromHex(QStringLiteral("#34c759"));
}

QColor GraduationRowDelegate::learningColor()
{
    return colorFromHex(QStringLiteral("#ff9500"));
}

QSize GraduationRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = option.rect.width();
    // A section's height is the gap (left out for row 0), the title font's height and titleGap;
    // paint uses the same top offset.
    if (index.data(GraduationListModel::SectionRole).toBool()) {
        const int text = QFontMetrics(Fonts::text(10, QFont::DemiBold)).height();
        return QSize(width, (index.row() > 0 ? sectionGap : 0) + text + titleGap);
    }
    const int stats = QFontMetrics(Fonts::text(10)).height();
    // A field's height adds up the same steps paint moves y through, plus fieldGap left blank at
    // the bottom; changing only one of the two places would misalign the rows.
    return QSize(width, fieldPadding + titleLineHeight() + lineSpacing + progressBarHeight + lineSpacing +
                            stats + fieldPadding + fieldGap);
}

void GraduationRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Room for the focus ring at the sides.
    const QRect r = option.rect.adjusted(4, 0, -4, 0);
    if (index.data(GraduationListModel::SectionRole).toBool()) {
        const QFont font = Fonts::text(10, QFont::DemiBold);
        const int top = r.top() + (index.row() > 0 ? sectionGap : 0);
        painter->setFont(font);
        painter->setPen(tertiaryInk());
        painter->drawText(QRect(r.left(), top, r.width(), QFontMetrics(font).height()),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->restore();
        return;
    }

    const bool graduated = index.data(GraduationListModel::GraduatedRole).toBool();
    const QColor tone = graduated ? graduatedColor() : learningColor();
    int y = r.top() + fieldPadding;

    // Title line: label, badge at the right.
    const int titleHeight = titleLineHeight();
    const QFont badgeFont = Fonts::text(9, QFont::Bold);
    const QString badge = graduated ? QStringLiteral("GRADUATED") : QStringLiteral("LEARNING");
    const QFontMetricsF badgeMetrics(badgeFont);
    // The badge has 6 pixels of padding at each side and is 4 pixels taller than its font.
    const qreal badgeWidth = badgeMetrics.horizontalAdvance(badge) + 12;
    const qreal badgeHeight = badgeMetrics.height() + 4;
    // r.right() + 1 is the exclusive right edge, so the badge sits flush with it, centred
    // vertically in the title line.
    const QRectF badgeRect(r.right() + 1 - badgeWidth, y + (titleHeight - badgeHeight) / 2, badgeWidth,
                           badgeHeight);
    QColor badgeFill = tone;
    badgeFill.setAlphaF(0.18);
    painter->setPen(Qt::NoPen);
    painter->setBrush(badgeFill);
    painter->drawRoundedRect(badgeRect, badgeHeight / 2, badgeHeight / 2);
    painter->setFont(badgeFont);
    painter->setPen(tone);
    painter->drawText(badgeRect, Qt::AlignCenter, badge);

    const QFont labelFont = Fonts::text(13, QFont::Medium);
    painter->setFont(labelFont);
    painter->setPen(Palette::ink());
    // The label ends 8 pixels before the badge and is elided to that width.
    const QRect labelRect(r.left(), y, int(badgeRect.left()) - r.left() - 8, titleHeight);
    painter->drawText(
        labelRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(labelFont).elidedText(index.data().toString(), Qt::ElideRight, labelRect.width()));
    y += titleHeight + lineSpacing;

    // Progress bar.
    const double progress = std::clamp(index.data(GraduationListModel::ProgressRole).toDouble(), 0.0, 1.0);
    const QRectF track(r.left(), y, r.width(), progressBarHeight);
    QColor trackFill = tone;
    trackFill.setAlphaF(0.15);
    painter->setPen(Qt::NoPen);
    painter->setBrush(trackFill);
    painter->drawRoundedRect(track, progressBarHeight / 2.0, progressBarHeight / 2.0);
    // Zero progress draws only the track; any positive value fills at least the bar height, so
    // 0.01 on a 300-wide track shows a 5-pixel dot instead of 3 pixels.
    if (progress > 0) {
        QRectF fill = track;
        fill.setWidth(std::max(qreal(progressBarHeight), track.width() * progress));
        painter->setBrush(tone);
        painter->drawRoundedRect(fill, progressBarHeight / 2.0, progressBarHeight / 2.0);
    }
    y += progressBarHeight + lineSpacing;

    // Statistics, 10 apart.
    const QFont statsFont = Fonts::text(10);
    const QFontMetrics statsMetrics(statsFont);
    painter->setFont(statsFont);
    painter->setPen(Palette::inkSecondary());
    int x = r.left();
    for (const QString &text : index.data(GraduationListModel::StatsRole).toStringList()) {
        // The texts run left to right, 10 pixels apart, and each is elided to the room left; once
        // no room is left, the remaining texts are dropped.
        const int room = r.right() + 1 - x;
        if (room <= 0)
            break;
        const QString shown = statsMetrics.elidedText(text, Qt::ElideRight, room);
        painter->drawText(QRect(x, y, room, statsMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += statsMetrics.horizontalAdvance(shown) + 10;
    }

    // The ring is drawn only when the list widget itself has focus, not just when the item is
    // flagged as focused; trimming 6 pixels at the bottom keeps it off most of the blank gap.
    if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus())
        ControlLook::paintFocusRing(*painter, QRectF(option.rect.adjusted(0, 0, 0, -fieldGap + 2)), 6);
    painter->restore();
}

// Without a given model, the view makes its own with the default Checks, that is, the real store.
NelkaGraduationView::NelkaGraduationView(QWidget *parent)
    : NelkaGraduationView(std::make_unique<NelkaGraduationModel>(), parent)
{
}

NelkaGraduationView::NelkaGraduationView(std::unique_ptr<NelkaGraduationModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("NelkaGraduationView"));
    build();
    // Connected before the first refresh, so the initial load already fills the summary and error
    // labels.
    connect(m_model.get(), &NelkaGraduationModel::changed, this, &NelkaGraduationView::render);
    // The list is read when the screen appears.
    m_model->refresh();
}

NelkaGraduationView::~NelkaGraduationView() = default;

void NelkaGraduationView::build()
{
    setMinimumSize(420, 480);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        plainLabel(NelkaGraduationModel::title, Fonts::text(16, QFont::Bold), Palette::ink(), this));
    m_summary = plainLabel(QString(), Fonts::text(11), Palette::inkSecondary(), this);
    m_summary->setObjectName(QStringLiteral("graduationSummary"));
    titles->addWidget(m_summary);
    header->addLayout(titles);
    header->addStretch(1);
    m_refresh = StyledButton::secondary(QStringLiteral("Refresh"), false, this);
    m_refresh->setObjectName(QStringLiteral("graduationRefresh"));
    m_reset = StyledButton::destructive(QStringLiteral("Reset"), this);
    m_reset->setObjectName(QStringLiteral("graduationReset"));
    header->addWidget(m_refresh, 0, Qt::AlignVCenter);
    header->addWidget(m_reset, 0, Qt::AlignVCenter);
    // A zero-width fixed spacer at the end of the header; reserveHeaderCorner widens it, which
    // pushes the buttons left by that width.
    m_corner = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    header->addSpacerItem(m_corner);
    column->addLayout(header);

    m_error = plainLabel(QString(), Fonts::text(12, QFont::DemiBold), StyledButton::systemRed(), this);
    m_error->setObjectName(QStringLiteral("graduationError"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("graduationRows"));
    // The list shows the model's own row model, so each model reset repaints it without any work
    // in render.
    m_list->setModel(&m_model->rows());
    m_list->setItemDelegate(new GraduationRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows cannot be selected; focus alone drives the focus ring in the delegate.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->setAccessibleName(QStringLiteral("Fields"));
    column->addWidget(m_list, 1);

    connect(m_refresh, &QAbstractButton::clicked, m_model.get(), &NelkaGraduationModel::refresh);
    connect(m_reset, &QAbstractButton::clicked, m_model.get(), &NelkaGraduationModel::reset);
    // Keyboard focus moves from Refresh to Reset and then into the list.
    setTabOrder(m_refresh, m_reset);
    setTabOrder(m_reset, m_list);
}

void NelkaGraduationView::reserveHeaderCorner(int width)
{
    // Negative widths become 0; invalidating the layout makes the resized spacer take effect.
    m_corner->changeSize(std::max(0, width), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout()->invalidate();
}

void NelkaGraduationView::render()
{
    m_summary->setText(m_model->summary());
    m_error->setText(m_model->error().value_or(QString()));
    // The error label is shown only while the model holds an error, so a Refresh or a successful
    // Reset hides it.
    m_error->setVisible(m_model->error().has_value());
}

} // namespace kestova
