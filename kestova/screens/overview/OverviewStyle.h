#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QBoxLayout;
class QLabel;
class QObject;
class QWidget;

namespace kestova {

class CardFrame;

// Pieces the dashboard, the insights screen and the history sheet share.
namespace OverviewStyle {

// A word-wrapping plain-text label (never markup).
QLabel *wrappingLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
// A card of the dashboard: radius 18, padded 18, its column `spacing` apart.
CardFrame *card(int spacing, QWidget *parent = nullptr);
// A one-pixel line in the divider colour.
QWidget *divider(QWidget *parent);
// Deletes every item and widget of `layout`.
void clearLayout(QBoxLayout *layout);
// Runs `action` once control is back in the event loop: a navigation
// replaces the screen, which must not happen under the button being clicked.
void afterClick(QObject *context, std::function<void()> action);

} // namespace OverviewStyle

} // namespace kestova
