/*
 * Builds antialiased QFonts with a two-family fallback list at a rounded pixel size. install makes
 * the 13-pixel text font the application default.
 */
#include "kestova/ui/theme/Fonts.h"

#include <QApplication>

namespace kestova::Fonts {

namespace {

QFont make(const QString &family, const QString &fallback, qreal pixelSize, QFont::Weight weight)
{
    QFont font(family);
    font.setFamilies({family, fallback});
    // Rounds, then floors at one pixel: 12.6 becomes 13 and 0.3 becomes 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace

QFont text(qreal pixelSize, QFont::Weight weight)
{
    return make(QStringLiteral("Inter"), QStringLiteral("DejaVu Sans"), pixelSize, weight);
}

QFont mono(qreal pixelSize, QFont::Weight weight)
{
    return make(QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono"), pixelSize, weight);
}

void install()
{
    QApplication::setFont(text(13));
}

} // namespace kestova::Fonts
