#include "kestova/components/FieldBox.h"

#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QLabel>
#include <QPainter>

namespace kestova {

FieldBox::FieldBox(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

QLabel *FieldBox::makeCaption(const QString &text, QWidget *parent)
{
    auto *caption = new QLabel(text, parent);
    caption->setObjectName(QStringLiteral("fieldCaption"));
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(Fonts::text(12.5, QFont::DemiBold));
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, Palette::inkSecondary());
    caption->setPalette(palette);
    return caption;
}

QFont FieldBox::valueFont()
{
    return Fonts::text(14);
}

void FieldBox::paintBox(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::surface());
    painter.drawRoundedRect(rect, radius, radius);
    painter.setPen(QPen(Palette::lineStrong(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.restore();
}

void FieldBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBox(painter, QRectF(rect()));
}

} // namespace kestova
