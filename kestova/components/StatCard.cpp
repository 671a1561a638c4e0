/*
 * Builds and paints a card with a label, a value, an optional line under them and a rounded,
 * filled background. The constructor stacks the labels in a vertical layout using the colours in
 * the look, and the getters read back from those labels. paintEvent draws the fill and a 1-pixel
 * border from the same look.
 */
#include "kestova/components/StatCard.h"
#include "kestova/components/PlainLabel.h"

#include "kestova/components/ShrinkingLabel.h"
#include "kestova/ui/theme/Fonts.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace kestova {

StatCard::StatCard(const QString &label, const QString &value, const std::optional<QString> &sub,
                   const Look &look, QWidget *parent)
    : QWidget(parent), m_look(look)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(5);
    m_label = plainLabel(label, Fonts::text(13, QFont::Medium), m_look.labelColor, this);
    m_label->setObjectName(QStringLiteral("statLabel"));
    layout->addWidget(m_label);
    // The value shrinks to 0.6 of its 23 size before it is elided, so long figures stay readable
    // in narrow cards.
    m_value = new ShrinkingLabel(value, Fonts::mono(23, QFont::Bold), m_look.valueColor, 0.6, this);
    m_value->setObjectName(QStringLiteral("statValue"));
    layout->addWidget(m_value);
    // The sub label is made only when a subtitle is given, and sub() reports its absence when
    // m_sub is null.
    if (sub) {
        m_sub = plainLabel(*sub, Fonts::text(12.5), Palette::inkMuted(), this);
        m_sub->setObjectName(QStringLiteral("statSub"));
        layout->addWidget(m_sub);
    }
    // In a row of taller cards the figures stay at the top.
    layout->addStretch(1);
}

QString StatCard::label() const
{
    return m_label->text();
}

QString StatCard::value() const
{
    return m_value->text();
}

std::optional<QString> StatCard::sub() const
{
    if (!m_sub)
        return std::nullopt;
    return m_sub->text();
}

void StatCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(rect());
    painter.setPen(Qt::NoPen);
    if (m_look.gradient && !m_look.gradient->isEmpty()) {
        const QList<QColor> &colors = *m_look.gradient;
        QLinearGradient fill(card.center().x(), card.top(), card.center().x(), card.bottom());
        // A single colour is set at both ends, which gives a flat fill.
        if (colors.size() == 1) {
            fill.setColorAt(0, colors.first());
            fill.setColorAt(1, colors.first());
        } else {
            // Stops are spread evenly from top to bottom, so three colours sit at 0, 0.5 and 1.
            for (int i = 0; i < colors.size(); ++i)
                fill.setColorAt(qreal(i) / (colors.size() - 1), colors[i]);
        }
        painter.setBrush(fill);
    } else {
        painter.setBrush(Palette::surface());
    }
    painter.drawRoundedRect(card, radius, radius);
    painter.setPen(QPen(m_look.border, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace kestova
