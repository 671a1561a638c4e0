/*
 * Wraps ICU number formatting behind NumberFormatter, whose Impl holds one ICU formatter or none
 * when construction failed, and builds the app's money and percent texts on top of it. Two en_US
 * decimal formatters are created once and shared. A currency formatter is built per call, in the
 * locale that currencyLocale picks for the code. formatMoney and formatSignedMoney write "$"
 * themselves for USD or a missing code, and turn an empty result into "0.00".
 */
#include "kestova/metrics/MoneyFormat.h"

#include <QHash>

#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>

namespace kestova {

struct NumberFormatter::Impl {
    // Stays null when any ICU step fails, which string() reports as empty text.
    std::unique_ptr<icu::NumberFormat> format;
};

NumberFormatter::NumberFormatter(Style style, const QString &locale, int fractionDigits,
                                 const QString &currencyCode)
    : d(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    // The locale name goes to ICU as Latin-1 bytes.
    const icu::Locale icuLocale(locale.toLatin1().constData());
    std::unique_ptr<icu::NumberFormat> format(
        style == Style::currency ? icu::NumberFormat::createCurrencyInstance(icuLocale, status)
                                 : icu::NumberFormat::createInstance(icuLocale, status));
    // Returning here leaves d->format null, so every later string() call gives empty text.
    if (U_FAILURE(status) || !format)
        return;
    if (style == Style::currency) {
        const std::u16string code = currencyCode.toStdU16String();
        format->setCurrency(code.c_str(), status);
        if (U_FAILURE(status))
            return;
    }
    format->setMinimumFractionDigits(fractionDigits);
    format->setMaximumFractionDigits(fractionDigits);
    // Halves go to the even neighbour: with no fraction digits, 2.5 gives "2" and 3.5 gives "4".
    format->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
    d->format = std::move(format);
}

NumberFormatter::~NumberFormatter() = default;

QString NumberFormatter::string(double value) const
{
    if (!d->format)
        return {};
    icu::UnicodeString out;
    d->format->format(value, out);
    // The UTF-16 units in ICU's buffer are copied into the QString.
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

const NumberFormatter &wholeNumberFormatter()
{
    // A function-local static: it is built on the first call and shared by every caller after
    // that.
    static const NumberFormatter formatter(NumberFormatter::Style::decimal, QStringLiteral("en_US"), 0);
    return formatter;
}

const NumberFormatter &twoDecimalFormatter()
{
    static const NumberFormatter formatter(NumberFormatter::Style::decimal, QStringLiteral("en_US"), 2);
    return formatter;
}

QString currencyLocale(const QString &code)
{
    static const QHash<QString, QString> table{
        {QStringLiteral("EUR"), QStringLiteral("de_DE")},
        {QStringLiteral("GBP"), QStringLiteral("en_GB")},
        {QStringLiteral("AUD"), QStringLiteral("en_AU")},
        {QStringLiteral("CAD"), QStringLiteral("en_CA")},
        {QStringLiteral("JPY"), QStringLiteral("ja_JP")},
        {QStringLiteral("CHF"), QStringLiteral("de_CH")},
        {QStringLiteral("SEK"), QStringLiteral("sv_SE")},
        {QStringLiteral("PLN"), QStringLiteral("pl_PL")},
        {QStringLiteral("KRW"), QStringLiteral("ko_KR")},
        {QStringLiteral("SGD"), QStringLiteral("en_SG")},
        {QStringLiteral("NZD"), QStringLiteral("en_NZ")},
        {QStringLiteral("INR"), QStringLiteral("en_IN")},
        {QStringLiteral("CNY"), QStringLiteral("zh_Hans_CN")},
        {QStringLiteral("AED"), QStringLiteral("ar_AE")},
        {QStringLiteral("SAR"), QStringLiteral("ar_SA")},
        {QStringLiteral("MXN"), QStringLiteral("es_MX")},
        {QStringLiteral("TRY"), QStringLiteral("tr_TR")},
        {QStringLiteral("ZAR"), QStringLiteral("en_ZA")},
        {QStringLiteral("IDR"), QStringLiteral("id_ID")},
    };
    // Any code not in the table, including an empty one, gets "en_US".
    return table.value(code, QStringLiteral("en_US"));
}

std::unique_ptr<NumberFormatter> makeCurrencyFormatter(const QString &code, int fractionDigits)
{
    return std::make_unique<NumberFormatter>(NumberFormatter::Style::currency, currencyLocale(code),
                                             fractionDigits, code);
}

namespace {

// A missing code counts as dollars, and so does exactly "USD"; "usd" does not.
bool isDollar(const std::optional<QString> &code)
{
    return !code || *code == QLatin1String("USD");
}

QString orZero(QString text)
{
    return text.isEmpty() ? QStringLiteral("0.00") : text;
}

} // namespace

QString formatMoney(double amount, const std::optional<QString> &currencyCode)
{
    if (isDollar(currencyCode))
        return QLatin1Char('$') + orZero(twoDecimalFormatter().string(amount));
    // Each call builds an ICU formatter and throws it away afterwards.
    return orZero(makeCurrencyFormatter(*currencyCode, 2)->string(amount));
}

QString formatSignedMoney(double amount, const std::optional<QString> &currencyCode)
{
    const bool negative = amount < 0;
    const double magnitude = std::fabs(amount);
    // Only the magnitude is formatted, so the formatter never writes a sign of its own. −12.5
    // becomes "−" (U+2212) followed by "$12.50".
    const QString sign = negative ? QString(QChar(0x2212)) : QStringLiteral("+");
    if (isDollar(currencyCode))
        return sign + QLatin1Char('$') + orZero(twoDecimalFormatter().string(magnitude));
    return sign + orZero(makeCurrencyFormatter(*currencyCode, 2)->string(magnitude));
}

QString wholeDollars(double amount)
{
    // −0.4 rounds to −0.0, which compares equal to 0, so the next test turns it into +0.
    double whole = std::round(amount);
    // A loss that rounds to nothing is no loss: "$0", not "$-0".
    if (whole == 0)
        whole = 0;
    const QString digits = wholeNumberFormatter().string(whole);
    return QLatin1Char('$') + (digits.isEmpty() ? QStringLiteral("0") : digits);
}

QString formatPercent(double change)
{
    const double magnitude = std::fabs(change);
    // 2^63 is the first magnitude a qint64 cannot hold; NaN fails the test too.
    if (!(magnitude < 9223372036854775808.0))
        return QStringLiteral("\u2014");
    // The sign is dropped: −12.0 gives "12" and 12.34 gives "12.3".
    if (magnitude == std::floor(magnitude))
        return QString::number(qint64(magnitude));
    return QString::number(magnitude, 'f', 1);
}

} // namespace kestova
