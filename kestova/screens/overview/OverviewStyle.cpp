/*
 * Small builders shared by the overview screens: a plain-text wrapping label, a padded card whose
 * QVBoxLayout callers reach through layout(), a recursive layout emptier and a queued call that
 * defers work past a click.
 */
#include "kestova/screens/overview/OverviewStyle.h"

#include "kestova/components/CardSurface.h"
#include "kestova/components/Divider.h"
#include "kestova/ui/theme/Palette.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLayoutItem>
#include <QMetaObject>

namespace kestova::OverviewStyle {

QLabel *wrappingLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

CardFrame *card(int spacing, QWidget *parent)
{
    auto *frame = new CardFrame(CardSurface::ordinaryRadius, parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(spacing);
    return frame;
}

QWidget *divider(QWidget *parent)
{
    return makeDivider(parent);
}

void clearLayout(QBoxLayout *layout)
{
    // takeAt(0) until null empties the layout; nested box layouts are emptied first so their
    // widgets are deleted too, and deleting the item then frees the nested layout.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (auto *inner = qobject_cast<QBoxLayout *>(item->layout()))
            clearLayout(inner);
        delete item;
    }
}

void afterClick(QObject *context, std::function<void()> action)
{
    // Queued on context, the call runs from the event loop and is dropped if context is destroyed
    // first.
    QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
}

} // namespace kestova::OverviewStyle
