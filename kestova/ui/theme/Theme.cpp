/*
 * Derives the accent colour either from a manual override or from the day's entry, which the
 * AccentDayStore picks from the fixed palette. The pressed, text and tint shades come from mixing
 * that accent toward black or white. A guarded global pointer tracks the theme the application
 * registers, and current() falls back to a lazily created default theme.
 */
#include "kestova/ui/theme/Theme.h"

#include "kestova/services/Clock.h"

#include <QPointer>

namespace kestova {

namespace {
// QPointer becomes null when the registered Theme is destroyed, so current() then falls back
// instead of dangling.
QPointer<Theme> g_current;
} // namespace

Theme::Theme(std::unique_ptr<AccentDayStore> store, QObject *parent)
    : QObject(parent), m_store(std::move(store))
{
    // A null store is replaced by one with the default key, so accentHex can always dereference
    // m_store.
    if (!m_store)
        m_store = std::make_unique<AccentDayStore>(nullptr, QString::fromLatin1(AccentDayStore::defaultKey));
}

Theme::~Theme() = default;

const QStringList &Theme::accentPalette()
{
    static const QStringList palette{QStringLiteral("#3f6ea3"), QStringLiteral("#4f86b0"),
                                     QStringLiteral("#5a7a9e"), QStringLiteral("#2f7d8f"),
                                     QStringLiteral("#6b6fae"), QStringLiteral("#1f6f5c"),
                                     QStringLiteral("#a86d7e")};
    return palette;
}

QString Theme::accentHex() const
{
    // A manual accent equal to defaultAccent counts as no override; setting "#3f6ea3" still yields
    // the day's colour.
    if (m_manualAccent && *m_manualAccent != QLatin1String(defaultAccent))
        return *m_manualAccent;
    // The clock is read on every call, so the result can change when the day changes, and nothing
    // here emits accentChanged.
    return m_store->accentHex(accentPalette(), Clock::shared().now());
}

void Theme::setManualAccent(std::optional<QString> accent)
{
    // Equal optionals, nullopt included, return early, so accentChanged fires only when the stored
    // override differs.
    if (accent == m_manualAccent)
        return;
    m_manualAccent = std::move(accent);
    emit accentChanged();
}

QColor Theme::accentColor() const
{
    return colorFromHex(accentHex());
}

QColor Theme::accentPressedColor() const
{
    // Each shade calls accentHex again, which repeats the store and clock lookup.
    return mixOklab(rgbComponents(accentHex()), blackComponents(), 0.14);
}

QColor Theme::accentTextColor() const
{
    return mixOklab(rgbComponents(accentHex()), blackComponents(), 0.3);
}

QColor Theme::accentTint() const
{
    return mixOklab(rgbComponents(accentHex()), whiteComponents(), 0.87);
}

Theme &Theme::current()
{
    if (g_current)
        return *g_current;
    // The fallback is created once, never deleted and never stored in g_current.
    static Theme *fallback = new Theme();
    return *fallback;
}

void Theme::setCurrent(Theme *theme)
{
    // Passing nullptr sends current() back to the fallback.
    g_current = theme;
}

} // namespace kestova
