/*
 * Decides where top-level windows open and keeps them on screen. restore installs a KeepOnScreen
 * event filter once per window, then applies the geometry saved in QSettings. It falls back to
 * placeFresh, which centres the fitting size on the primary screen, when nothing is saved, the
 * restore fails, or no screen overlaps the restored frame. Before the window is shown its
 * decorations are estimated by expectedFrame; after Show the filter measures the real frame and
 * pulls the window back inside its screen's available area.
 */
#include "kestova/app/WindowPlacement.h"

#include "kestova/services/Preferences.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace kestova::WindowPlacement {

namespace {

// Available geometry leaves out the areas a screen reserves for panels and docks.
QList<QRect> availableScreens()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

// With no primary screen the window is only resized, and its position is left to the system. The
// frame's outer size is what gets centred, since move places the frame's corner. For example,
// preferred 1200 by 800 on a 1920 by 1080 area gives an outer 1202 by 831 placed at (359, 124).
// The max with zero pins a window larger than the area to its top-left.
void placeFresh(QWidget *window, QSize preferred, QSize minimum)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(preferred);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QMargins frame = expectedFrame();
    const QSize size = fittingSize(preferred, minimum, available, frame);
    const QSize outer = size.grownBy(frame);
    const QPoint topLeft(available.left() + std::max(0, (available.width() - outer.width()) / 2),
                         available.top() + std::max(0, (available.height() - outer.height()) / 2));
    window->resize(size);
    window->move(topLeft);
}

} // namespace

QMargins expectedFrame()
{
    // A typical title bar and thin borders; the real ones are known only once
    // the window is shown.
    return {1, 30, 1, 1};
}

// Minimum wins over the room left on screen. For example, preferred 1400 by 900 with minimum 800
// by 600 on a 1024 by 600 area leaves room of 1022 by 569, which becomes 1022 by 600.
QSize fittingSize(QSize preferred, QSize minimum, QRect available, QMargins frame)
{
    const QSize room = available.size().shrunkBy(frame);
    return preferred.boundedTo(room).expandedTo(minimum);
}

// Only a strictly larger overlap replaces the best one, so ties go to the earlier screen, and a
// frame touching no screen returns empty. Widths are widened to 64 bits before multiplying so that
// large areas cannot overflow int.
std::optional<QRect> screenFor(QRect frame, const QList<QRect> &screens)
{
    std::optional<QRect> best;
    qint64 bestArea = 0;
    for (const QRect &screen : screens) {
        const QRect shared = screen.intersected(frame);
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

// The size is bounded first so the clamp's lower limit never exceeds its upper one. Because
// QRect's right edge is left plus width minus one, the upper limit is the left at which the frame
// ends exactly on the area's right edge. For example, a 400-wide frame at x 1800 on a 1920-wide
// area moves to x 1520.
QRect keepWithin(QRect frame, QRect available)
{
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() - fitted.height() + 1));
    return fitted;
}

namespace {

// Once shown, the real decorations are known: a window that then reaches
// past its screen's available area is brought back within it.
class KeepOnScreen : public QObject {
public:
    using QObject::QObject;

protected:
    // The filter settles the window at once on Show and again on the next pass of the event loop.
    // The QPointer skips that second pass if the window was destroyed meanwhile. The event is
    // never consumed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *window = static_cast<QWidget *>(watched);
            settle(window);
            // A window manager may frame the window only after it is shown.
            QMetaObject::invokeMethod(
                this,
                [this, window = QPointer<QWidget>(window)] {
                    if (window)
                        settle(window);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void settle(QWidget *window)
    {
        // Maximised and full-screen windows are left as they are, as are hidden ones and those
        // without a screen.
        if (!window->isVisible() || window->isMaximized() || window->isFullScreen() || !window->screen())
            return;
        const QRect frame = window->frameGeometry();
        const QRect available = window->screen()->availableGeometry();
        if (available.contains(frame))
            return;
        // Each margin is the distance between the frame and the client geometry on one side,
        // measured from the real decorations.
        const QMargins decorations(
            window->geometry().left() - frame.left(), window->geometry().top() - frame.top(),
            frame.right() - window->geometry().right(), frame.bottom() - window->geometry().bottom());
        // setGeometry takes the client area, so the fitted frame has its measured decorations
        // removed before it is applied.
        window->setGeometry(keepWithin(frame, available).marginsRemoved(decorations));
    }
};

} // namespace

void restore(QWidget *window, const QString &key, QSize preferred, QSize minimum)
{
    window->setMinimumSize(minimum);
    const QString watcher = QStringLiteral("keepOnScreen");
    // The named direct child marks a window that already has the filter, so calling restore again
    // does not install a second one.
    if (!window->findChild<QObject *>(watcher, Qt::FindDirectChildrenOnly)) {
        auto *keep = new KeepOnScreen(window);
        keep->setObjectName(watcher);
        window->installEventFilter(keep);
    }
    const QByteArray saved = QSettings().value(key).toByteArray();
    if (saved.isEmpty() || !window->restoreGeometry(saved)) {
        placeFresh(window, preferred, minimum);
        return;
    }
    if (window->isMaximized() || window->isFullScreen())
        return;
    // The screen may have gone or shrunk since: a window nobody can reach
    // starts afresh, one hanging over an edge comes back within it.
    const QMargins frame = expectedFrame();
    // The real frame is unknown before the window is shown, so the estimated decorations stand in
    // for it when the screen is chosen and the frame is fitted.
    const QRect outer = window->geometry().marginsAdded(frame);
    const std::optional<QRect> screen = screenFor(outer, availableScreens());
    if (!screen) {
        placeFresh(window, preferred, minimum);
        return;
    }
    window->setGeometry(keepWithin(outer, *screen).marginsRemoved(frame));
}

void save(const QWidget *window, const QString &key)
{
    // A place not remembered costs nothing worth a message.
    Preferences::set(key, window->saveGeometry());
}

} // namespace kestova::WindowPlacement
