#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace kestova {

// A number formatter over ICU with a fixed locale, style and fraction digits.
// Not thread-safe: used on the GUI thread like the views that call it.
class NumberFormatter {
public:
    enum class Style { decimal, currency };

    NumberFormatter(Style style, const QString &locale, int fractionDigits, const QString &currencyCode = {});
    ~NumberFormatter();
    NumberFormatter(const NumberFormatter &) = delete;
    NumberFormatter &operator=(const NumberFormatter &) = delete;

    // Empty when the formatter could not be built.
    QString string(double value) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// en_US, no fraction digits, "," grouping, half-to-even rounding.
const NumberFormatter &wholeNumberFormatter();
// en_US, exactly two fraction digits.
const NumberFormatter &twoDecimalFormatter();

// The locale a currency is written in ("en_US" for anything not listed).
QString currencyLocale(const QString &code);

// A new currency formatter on every call.
std::unique_ptr<NumberFormatter> makeCurrencyFormatter(const QString &code, int fractionDigits);

// "$1,234.50", "$-12.50" for dollars (missing code or exactly "USD");
// the locale's currency format otherwise.
QString formatMoney(double amount, const std::optional<QString> &currencyCode = std::nullopt);
// "+$1,234.50", "−$12.50" (U+2212); other currencies: sign + the magnitude's currency text.
QString formatSignedMoney(double amount, const std::optional<QString> &currencyCode = std::nullopt);

// "$1,235", "$-1,235": the amount rounded to whole dollars, halves away from
// zero, always in dollars whatever the workspace currency. Never "$-0".
QString wholeDollars(double amount);
// The magnitude of a percentage change: "12" when whole, else "12.5". A value
// that is not finite or too large for 64 bits reads "—".
QString formatPercent(double change);

} // namespace kestova
