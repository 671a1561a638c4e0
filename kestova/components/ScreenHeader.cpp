/*
 * Lays out a title and subtitle block with an optional trailing widget, in one of two
 * arrangements. Beside places them left to right, bottom-aligned, with a fixed spacer between
 * them. Stacked places them top to bottom and turns the spacer into a vertical stackSpacing.
 * resizeEvent chooses by comparing the title's unwrapped width, the gap and the trailing width
 * against the new width. heightForWidth applies the same test, so the parent layout gets the
 * height of the arrangement that will be used.
 */
#include "kestova/components/ScreenHeader.h"
#include "kestova/components/PlainLabel.h"

#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace kestova {

namespace {

constexpr int titleSpacing = 7;

} // namespace

ScreenHeader::ScreenHeader(const QString &title, const QString &subtitle, QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_trailing(trailing)
{
    m_titleBlock = new QWidget(this);
    auto *block = new QVBoxLayout(m_titleBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(titleSpacing);
    m_title = plainLabel(title, Fonts::text(27, QFont::Bold), Palette::ink(), m_titleBlock);
    m_title->setObjectName(QStringLiteral("screenTitle"));
    m_subtitle = plainLabel(subtitle, Fonts::text(14.5), Palette::inkSecondary(), m_titleBlock);
    m_subtitle->setObjectName(QStringLiteral("screenSubtitle"));
    m_subtitle->setWordWrap(true);
    block->addWidget(m_title);
    block->addWidget(m_subtitle);

    m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(m_titleBlock, 1);
    // Beside: spacing, the minimum gap and spacing again; stacked: the stack's spacing.
    m_gap = new QSpacerItem(2 * rowSpacing + minimumGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_row->addSpacerItem(m_gap);
    if (m_trailing) {
        m_trailing->setParent(this);
        m_row->addWidget(m_trailing, 0);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets a wrapped subtitle make the header taller in the parent layout.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // m_arranged is still false here, so this first call always sets up the layout.
    arrange(true);
}

QString ScreenHeader::title() const
{
    return m_title->text();
}

QString ScreenHeader::subtitle() const
{
    return m_subtitle->text();
}

int ScreenHeader::idealTitleWidth() const
{
    const int title = QFontMetrics(m_title->font()).horizontalAdvance(m_title->text());
    const int subtitle = QFontMetrics(m_subtitle->font()).horizontalAdvance(m_subtitle->text());
    // The wider unwrapped line of the two, plus one pixel.
    return qMax(title, subtitle) + 1;
}

bool ScreenHeader::fitsSideBySide(int width) const
{
    if (!m_trailing)
        return true;
    // For example, with an ideal title width of 300 and a trailing widget of 120, they fit beside
    // each other when 420 plus twice rowSpacing plus minimumGap is at most the width.
    return idealTitleWidth() + 2 * rowSpacing + minimumGap + m_trailing->sizeHint().width() <= width;
}

int ScreenHeader::titleBlockHeight(int width) const
{
    // Width is kept at least 1. A label that returns -1 (no height-for-width) falls back to its
    // size hint.
    const int subtitle = m_subtitle->heightForWidth(qMax(1, width));
    return m_title->sizeHint().height() + titleSpacing +
           (subtitle >= 0 ? subtitle : m_subtitle->sizeHint().height());
}

int ScreenHeader::heightForWidth(int width) const
{
    if (!m_trailing)
        return titleBlockHeight(width);
    const int trailing = m_trailing->sizeHint().height();
    if (fitsSideBySide(width)) {
        // Beside, the title block gets only what the gap and trailing widget leave, so its
        // subtitle wraps to that narrower width.
        const int room = width - 2 * rowSpacing - minimumGap - m_trailing->sizeHint().width();
        return qMax(titleBlockHeight(room), trailing);
    }
    // Stacked, the title block gets the full width, then stackSpacing, then the trailing widget.
    return titleBlockHeight(width) + stackSpacing + trailing;
}

QSize ScreenHeader::sizeHint() const
{
    int width = idealTitleWidth();
    if (m_trailing)
        width += 2 * rowSpacing + minimumGap + m_trailing->sizeHint().width();
    return QSize(width, heightForWidth(width));
}

QSize ScreenHeader::minimumSizeHint() const
{
    int width = m_title->minimumSizeHint().width();
    if (m_trailing)
        width = qMax(width, m_trailing->minimumSizeHint().width());
    // Reports the narrowest stacked layout: the wider of the two minimum widths, and the title
    // height alone.
    return QSize(width, m_title->sizeHint().height());
}

void ScreenHeader::resizeEvent(QResizeEvent *event)
{
    arrange(fitsSideBySide(event->size().width()));
    QWidget::resizeEvent(event);
}

void ScreenHeader::arrange(bool wide)
{
    // Skips the relayout while the arrangement is unchanged; m_arranged forces the first call
    // through.
    if (wide == m_wide && m_arranged)
        return;
    m_wide = wide;
    m_arranged = true;
    if (wide) {
        m_row->setDirection(QBoxLayout::LeftToRight);
        m_row->setSpacing(0);
        m_gap->changeSize(2 * rowSpacing + minimumGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        if (m_trailing)
            m_row->setAlignment(m_trailing, Qt::AlignBottom | Qt::AlignRight);
        m_row->setAlignment(m_titleBlock, Qt::AlignBottom);
    } else {
        m_row->setDirection(QBoxLayout::TopToBottom);
        // The layout's spacing is 0 either way; the whole gap comes from the spacer.
        m_row->setSpacing(0);
        m_gap->changeSize(0, stackSpacing, QSizePolicy::Minimum, QSizePolicy::Fixed);
        if (m_trailing)
            m_row->setAlignment(m_trailing, Qt::AlignLeft | Qt::AlignTop);
        m_row->setAlignment(m_titleBlock, Qt::Alignment());
    }
    // Without a trailing widget, the spacer collapses to nothing so the title block takes the full
    // width.
    if (!m_trailing)
        m_gap->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Invalidating and updating the geometry makes the parent ask again for sizes and
    // heightForWidth.
    m_row->invalidate();
    updateGeometry();
}

} // namespace kestova
