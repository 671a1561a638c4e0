#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace kestova {

// Where top-level windows open: at their preferred size where the screen
// allows, else the largest size that fits it; at the size, place and
// maximised state they had when they last closed, unless that place lies
// on no screen there is now.
namespace WindowPlacement {

// The content size a window opens at on a screen whose available area is
// `available`, its decorations taking `frame`: `preferred`, shrunk to fit,
// never below `minimum`.
QSize fittingSize(QSize preferred, QSize minimum, QRect available, QMargins frame);

// The screen (its available area) that holds most of `frame`; none when
// `frame` lies on no screen there is.
std::optional<QRect> screenFor(QRect frame, const QList<QRect> &screens);
// `frame` moved, and shrunk where it is larger, to lie wholly within
// `available`: every control stays in reach.
QRect keepWithin(QRect frame, QRect available);

// Gives `window` its minimum size and its saved geometry (QSettings under
// `key`), kept within the screen it lies on; when none is saved or its
// screen is gone, the fitting size centred on the primary screen.
void restore(QWidget *window, const QString &key, QSize preferred, QSize minimum);
// Keeps the geometry of `window` under `key`.
void save(const QWidget *window, const QString &key);

// Decorations assumed before the window manager has framed a window.
QMargins expectedFrame();

} // namespace WindowPlacement

} // namespace kestova
