#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace kestova::test {

// The window sizes a screen is reviewed at: the usual one and the smallest
// screen it must fit.
inline constexpr QSize reviewLarge{1280, 860};
inline constexpr QSize reviewSmall{1024, 700};

// The folder review pictures go to (build/<config>/screenshots).
QString reviewScreenshotDir();

// Renders `widget` at `size` on the offscreen platform and writes
// <dir>/<name>.png. An invalid size keeps the widget's own size (sheets). The
// widget is given back its size afterwards. Returns whether the picture was
// written; a picture that cannot be written never fails the test.
bool writeReviewScreenshot(QWidget *widget, const QString &name, QSize size = {});

// Both review sizes: <name>-1280x860.png and <name>-1024x700.png.
void writeReviewScreenshots(QWidget *widget, const QString &name);

} // namespace kestova::test
