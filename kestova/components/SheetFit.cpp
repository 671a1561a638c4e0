#include "kestova/components/SheetFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kestova {

namespace {

SheetFit::ScreenArea &standIn()
{
    static SheetFit::ScreenArea area;
    return area;
}

// The decorations `sheet` has: the real ones once the window manager has
// framed it, the assumed ones before.
QMargins frameOf(const QWidget *sheet)
{
    const QRect frame = sheet->frameGeometry();
    const QRect inner = sheet->geometry();
    if (!sheet->isVisible() || frame == inner)
        return sheet->isVisible() ? QMargins() : SheetFit::expectedFrame();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

// The frame's top-left corner for a frame of `outer` centred over `over`
// (the area itself without a parent), moved to lie wholly inside `area`.
QPoint placeWithin(QSize outer, QRect over, QRect area)
{
    QPoint topLeft(over.center().x() - outer.width() / 2, over.center().y() - outer.height() / 2);
    const QRect inside = area.marginsRemoved(QMargins(SheetFit::screenMargin, SheetFit::screenMargin,
                                                      SheetFit::screenMargin, SheetFit::screenMargin));
    topLeft.setX(
        std::clamp(topLeft.x(), inside.left(), std::max(inside.left(), inside.right() + 1 - outer.width())));
    topLeft.setY(
        std::clamp(topLeft.y(), inside.top(), std::max(inside.top(), inside.bottom() + 1 - outer.height())));
    return topLeft;
}

void place(QWidget *sheet, QSize wanted)
{
    QWidget *parent = sheet->parentWidget();
    const QRect area = SheetFit::screenArea(parent ? parent : sheet);
    const QMargins frame = frameOf(sheet);
    const QSize room = SheetFit::room(area, frame);
    // The layout's own minimum counts too, known once it has been activated.
    if (QLayout *layout = sheet->layout())
        layout->activate();
    // A minimum larger than the screen would push the buttons off it.
    const QSize minimum = sheet->minimumSize();
    if (minimum.width() > room.width() || minimum.height() > room.height())
        sheet->setMinimumSize(minimum.boundedTo(room));
    const QSize size = SheetFit::fittedSize(wanted, sheet->minimumSize(), room);
    sheet->resize(size);
    const QRect over = parent && parent->window()->isVisible() ? parent->window()->frameGeometry() : area;
    // A window's position is that of its frame.
    sheet->move(placeWithin(size.grownBy(frame), over, area));
}

// Fits a sheet when it is first shown unless it was fitted before; once shown,
// the window manager's real frame is known, and a sheet that then reaches
// past the area is brought back within it.
class KeepSheetOnScreen : public QObject {
public:
    KeepSheetOnScreen(QWidget *sheet, QSize wanted) : QObject(sheet), m_wanted(wanted) {}

    void fitNow(QWidget *sheet, QSize wanted)
    {
        m_wanted = wanted;
        m_fitted = true;
        place(sheet, wanted.isValid() ? wanted : sheet->sizeHint());
    }
    void setWanted(QSize wanted) { m_wanted = wanted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return QObject::eventFilter(watched, event);
        auto *sheet = static_cast<QWidget *>(watched);
        // The show event comes before the window is mapped: sized here, it
        // appears at its fitted size.
        if (!m_fitted)
            fitNow(sheet, m_wanted);
        QMetaObject::invokeMethod(
            this,
            [sheet = QPointer<QWidget>(sheet)] {
                if (!sheet || !sheet->isVisible())
                    return;
                QWidget *parent = sheet->parentWidget();
                const QRect area = SheetFit::screenArea(parent ? parent : sheet.data());
                if (!area.contains(sheet->frameGeometry()))
                    place(sheet, sheet->size());
            },
            Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    QSize m_wanted;
    bool m_fitted = false;
};

KeepSheetOnScreen *keeperOf(QWidget *sheet, QSize wanted)
{
    const QString name = QStringLiteral("keepSheetOnScreen");
    auto *keep = sheet->findChild<KeepSheetOnScreen *>(name, Qt::FindDirectChildrenOnly);
    if (!keep) {
        keep = new KeepSheetOnScreen(sheet, wanted);
        keep->setObjectName(name);
        sheet->installEventFilter(keep);
    }
    return keep;
}

} // namespace

QRect SheetFit::screenArea(const QWidget *anchor)
{
    if (standIn())
        return standIn()(anchor);
    const QScreen *screen = anchor ? anchor->window()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void SheetFit::setScreenArea(ScreenArea area)
{
    standIn() = std::move(area);
}

QMargins SheetFit::expectedFrame()
{
    // A typical title bar and thin borders.
    return {1, 30, 1, 1};
}

QSize SheetFit::room(QRect area, QMargins frame)
{
    const QSize room = area.size().shrunkBy(frame).shrunkBy(
        QMargins(screenMargin, screenMargin, screenMargin, screenMargin));
    return room.expandedTo(QSize(0, 0));
}

QSize SheetFit::fittedSize(QSize wanted, QSize minimum, QSize room)
{
    return wanted.expandedTo(minimum).boundedTo(room);
}

void SheetFit::fit(QWidget *sheet, QSize wanted)
{
    if (sheet)
        keeperOf(sheet, wanted)->fitNow(sheet, wanted);
}

void SheetFit::fitWhenShown(QWidget *sheet, QSize wanted)
{
    if (sheet)
        keeperOf(sheet, wanted)->setWanted(wanted);
}

void SheetFit::grow(QWidget *sheet)
{
    if (!sheet)
        return;
    const QSize hint = sheet->sizeHint();
    const QSize now = sheet->size();
    if (hint.width() <= now.width() && hint.height() <= now.height())
        return;
    place(sheet, now.expandedTo(hint));
}

} // namespace kestova
