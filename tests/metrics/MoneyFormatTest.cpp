/*
 * Checks the money and number formatting helpers against exact expected strings. US dollars, the
 * default and "USD", use a fixed English form, while other codes go through a per-code locale. The
 * file also covers the shared whole-number and two-decimal formatters, whole-dollar rounding and
 * the percent text.
 */
#include "kestova/metrics/MoneyFormat.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestova;

namespace {
// Built from code points, so the expectations match the formatters' output and not the ASCII
// look-alikes.
const QString minus = QString(QChar(0x2212));
const QString nbsp = QString(QChar(0x00a0));
} // namespace

TEST(MoneyFormat, DollarsUseTheFixedEnglishForm)
{
    EXPECT_EQ(formatMoney(1234.5), QStringLiteral("$1,234.50"));
    EXPECT_EQ(formatMoney(1234.5, QStringLiteral("USD")), QStringLiteral("$1,234.50"));
    // The fixed dollar form keeps an ASCII hyphen after the dollar sign; only the signed form uses
    // the minus constant before it.
    EXPECT_EQ(formatMoney(-12.5, QStringLiteral("USD")), QStringLiteral("$-12.50"));
    EXPECT_EQ(formatMoney(0), QStringLiteral("$0.00"));
    EXPECT_EQ(formatSignedMoney(1234.5), QStringLiteral("+$1,234.50"));
    EXPECT_EQ(formatSignedMoney(-12.5), minus + QStringLiteral("$12.50"));
    EXPECT_EQ(formatSignedMoney(0), QStringLiteral("+$0.00"));
    // Negative zero must print as +$0.00, exactly like zero.
    EXPECT_EQ(formatSignedMoney(-0.0), QStringLiteral("+$0.00"));
    // For NaN only the absence of the minus prefix is checked.
    EXPECT_FALSE(formatSignedMoney(std::numeric_limits<double>::quiet_NaN()).startsWith(minus));
}

TEST(MoneyFormat, OtherCurrenciesUseTheirLocale)
{
    // German: euro sign after the number, "." grouping and "," decimals.
    EXPECT_EQ(formatMoney(1234.5, QStringLiteral("EUR")),
              QStringLiteral("1.234,50") + nbsp + QStringLiteral("€"));
    EXPECT_EQ(formatSignedMoney(-12.5, QStringLiteral("GBP")), minus + QStringLiteral("£12.50"));
    EXPECT_EQ(formatSignedMoney(12.5, QStringLiteral("EUR")),
              QStringLiteral("+12,50") + nbsp + QStringLiteral("€"));
    // Lower-case "usd" is another currency: the currency formatter in en_US.
    EXPECT_EQ(formatMoney(-12.5, QStringLiteral("usd")), QStringLiteral("-$12.50"));
    // Not in the table: en_US.
    EXPECT_EQ(currencyLocale(QStringLiteral("BRL")), QStringLiteral("en_US"));
    // BRL falls back to en_US, whose currency formatter writes its own symbol before the amount.
    EXPECT_EQ(formatMoney(5, QStringLiteral("BRL")), QStringLiteral("R$5.00"));
    EXPECT_EQ(formatMoney(1000, QStringLiteral("JPY")), QStringLiteral("￥1,000.00"));
}

TEST(MoneyFormat, SharedFormatters)
{
    EXPECT_EQ(wholeNumberFormatter().string(1234567.4), QStringLiteral("1,234,567"));
    // 2.5 gives 2 and 3.5 gives 4: halves round to even here, unlike wholeDollars below.
    EXPECT_EQ(wholeNumberFormatter().string(2.5), QStringLiteral("2"));
    EXPECT_EQ(wholeNumberFormatter().string(3.5), QStringLiteral("4"));
    EXPECT_EQ(twoDecimalFormatter().string(0.5), QStringLiteral("0.50"));
    EXPECT_EQ(twoDecimalFormatter().string(1234.567), QStringLiteral("1,234.57"));
}

TEST(MoneyFormat, WholeDollarsRoundHalvesAwayFromZero)
{
    const struct {
        double amount;
        const char *text;
    } cases[] = {
        {0, "$0"},     {-0.4, "$0"},         {0.5, "$1"},         {2.5, "$3"},
        {-2.5, "$-3"}, {-1234.5, "$-1,235"}, {1234.49, "$1,234"}, {1e6, "$1,000,000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wholeDollars(c.amount), QString::fromUtf8(c.text)) << c.amount;
}

TEST(MoneyFormat, PercentShowsAMagnitudeWithOneDecimalAtMost)
{
    // 1e18 still prints as digits, but 9223372036854775808 (2^63) and anything not finite give the
    // dash. Negative changes drop their sign.
    const QString dash = QStringLiteral("\u2014");
    const struct {
        double change;
        QString text;
    } cases[] = {
        {0, QStringLiteral("0")},
        {-0.0, QStringLiteral("0")},
        {25, QStringLiteral("25")},
        {-16.7, QStringLiteral("16.7")},
        {12.5, QStringLiteral("12.5")},
        {1e18, QStringLiteral("1000000000000000000")},
        {9223372036854775808.0, dash},
        {-1e300, dash},
        {std::numeric_limits<double>::infinity(), dash},
        {std::numeric_limits<double>::quiet_NaN(), dash},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatPercent(c.change), c.text) << c.change;
}
