/*
 * Gives warning bars a shared frame: a centred content widget capped at contentWidth, holding a
 * row with a warning icon, a stack of texts and any trailing widgets. Subclasses call addText in
 * display order, then addTrailing. paintEvent fills the warning tint and draws a one-pixel rule
 * along the bottom.
 */
#include "kestova/app/NoticeBar.h"

#include "kestova/app/AppShell.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kestova {

// The 40 matches the 20 px outer margins on each side.
const int NoticeBar::contentWidth = AppShell::columnWidth - 40;

NoticeBar::NoticeBar(int topPadding, int bottomPadding, int textSpacing, QWidget *parent)
    : QWidget(parent), m_content(new QWidget(this)), m_row(new QHBoxLayout(m_content)),
      m_texts(new QVBoxLayout)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(20, topPadding, 20, bottomPadding);
    outer->setSpacing(0);
    m_content->setMaximumWidth(contentWidth);
    // With the content at stretch 1 and the spacers at 0, the content grows up to its maximum
    // width; beyond that the leftover space goes to the spacers and centres it.
    outer->addStretch(0);
    outer->addWidget(m_content, 1);
    outer->addStretch(0);

    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(12);
    auto *mark = new QLabel(m_content);
    mark->setPixmap(IconRegistry::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                         Palette::warningInk(), 18, devicePixelRatioF()));
    // AlignTop keeps the icon beside the first line when the texts wrap over several lines.
    m_row->addWidget(mark, 0, Qt::AlignTop);
    m_texts->setContentsMargins(0, 0, 0, 0);
    m_texts->setSpacing(textSpacing);
    m_row->addLayout(m_texts, 1);
}

QLabel *NoticeBar::addText(const QString &text, const QFont &font, const QColor &color, bool selectable)
{
    QLabel *label = plainLabel(text, font, color, m_content);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_texts->addWidget(label);
    return label;
}

void NoticeBar::addTrailing(QWidget *widget, Qt::Alignment alignment)
{
    m_row->addWidget(widget, 0, alignment);
}

void NoticeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::warningTint());
    // The bottom pixel row is painted over the tint as the separating line.
    painter.fillRect(QRect(0, height() - 1, width(), 1), Palette::line());
}

} // namespace kestova
