/*
 * Maps each place that shows the brand name to its label and to its font fields in AppSettings.
 * rawValue and fromRawValue convert between the enum and its label, fromRawValue giving nullopt
 * for text that matches no label. fontField and sizeField return references so callers can write
 * the setting; commandBar uses the logoName fields. fontName and fontSize read the same fields
 * from a const settings object.
 */
#pragma once

#include "kestova/model/AppSettings.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestova {

// The four places that show the brand name, each with a font family and a
// size of its own in the workspace settings.
enum class LogoFontTarget { commandBar, login, invoice, reports };

namespace LogoFontTargets {

// In menu order.
inline QList<LogoFontTarget> all()
{
    return {LogoFontTarget::commandBar, LogoFontTarget::login, LogoFontTarget::invoice,
            LogoFontTarget::reports};
}

inline QString rawValue(LogoFontTarget target)
{
    switch (target) {
    case LogoFontTarget::commandBar:
        return QStringLiteral("Command Bar");
    case LogoFontTarget::login:
        return QStringLiteral("Login");
    case LogoFontTarget::invoice:
        return QStringLiteral("Invoice");
    case LogoFontTarget::reports:
        return QStringLiteral("Reports");
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

inline std::optional<LogoFontTarget> fromRawValue(const QString &text)
{
    // Exact, case-sensitive match against each label in menu order.
    for (LogoFontTarget target : all()) {
        if (rawValue(target) == text)
            return target;
    }
    return std::nullopt;
}

inline QString &fontField(AppSettings &s, LogoFontTarget target)
{
    switch (target) {
    case LogoFontTarget::login:
        return s.logoLoginFont;
    case LogoFontTarget::invoice:
        return s.logoInvoiceFont;
    case LogoFontTarget::reports:
        return s.logoReportFont;
    case LogoFontTarget::commandBar:
        break;
    }
    // commandBar, and any value outside the enum, map to the logoName fields.
    return s.logoNameFont;
}

inline double &sizeField(AppSettings &s, LogoFontTarget target)
{
    switch (target) {
    case LogoFontTarget::login:
        return s.logoLoginFontSize;
    case LogoFontTarget::invoice:
        return s.logoInvoiceFontSize;
    case LogoFontTarget::reports:
        return s.logoReportFontSize;
    case LogoFontTarget::commandBar:
        break;
    }
    return s.logoNameFontSize;
}

inline QString fontName(const AppSettings &s, LogoFontTarget target)
{
    // The const_cast only reuses the mapping; the string is copied out and nothing is written.
    return fontField(const_cast<AppSettings &>(s), target);
}

inline double fontSize(const AppSettings &s, LogoFontTarget target)
{
    // Same mapping as sizeField, read only; the value is returned by copy.
    return sizeField(const_cast<AppSettings &>(s), target);
}

} // namespace LogoFontTargets

} // namespace kestova
