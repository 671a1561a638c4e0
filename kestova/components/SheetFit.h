#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace kestova {

// Every sheet fits the screen its window is on: it takes at most that
// screen's available area less a margin, so its buttons stay within reach;
// what does not fit scrolls inside the sheet. A sheet states the size it
// would like (its size hint); the fitting decides what it gets.
class SheetFit {
public:
    // Space kept free between a sheet's frame and the screen's edges.
    static constexpr int screenMargin = 16;

    // The available area of the screen `anchor`'s window is on (the primary
    // screen's when it has none).
    static QRect screenArea(const QWidget *anchor);
    // Where tests stand in a screen of their own; an empty function brings
    // back the real screens.
    using ScreenArea = std::function<QRect(const QWidget *anchor)>;
    static void setScreenArea(ScreenArea area);

    // The title bar and borders a window manager adds, assumed until a sheet
    // is shown and its real frame is known.
    static QMargins expectedFrame();

    // The most a sheet's content may take within `area` when its frame is
    // `frame`.
    static QSize room(QRect area, QMargins frame);
    // `wanted` within `room`, and at least `minimum` where the room allows.
    static QSize fittedSize(QSize wanted, QSize minimum, QSize room);

    // Gives `sheet` what it wants (`wanted`, or its size hint when that is
    // invalid) within the area of the screen its parent is on, lowers a
    // minimum size that would not fit there, and places it centred over its
    // parent's window, wholly inside the area. Once shown, it is kept so with
    // the window manager's real frame.
    static void fit(QWidget *sheet, QSize wanted = {});
    // The same, done when the sheet is first shown unless it was fitted
    // before: for sheets that fit themselves whoever opens them.
    static void fitWhenShown(QWidget *sheet, QSize wanted = {});
    // After its content grew: the sheet grows towards its size hint, never
    // past the area.
    static void grow(QWidget *sheet);
};

} // namespace kestova
