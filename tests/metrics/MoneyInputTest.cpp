/*
 * Checks parseMoneyInput against a table of typed text in US and German locales. Each row gives a
 * locale, the text, and the expected amount, or nullopt where the input must be refused. On a
 * mismatch in whether a value came back, the test reports the locale name and the text.
 */
#include "kestova/metrics/MoneyInput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestova {
namespace {

TEST(MoneyInput, ReadsTypedAmountsInTheLocaleAndRefusesWhatIsNoAmount)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const struct {
        // Binds to the locals us and de, which outlive the table.
        const QLocale &locale;
        QString text;
        std::optional<double> value;
    } cases[] = {
        {us, "$1,234.56", 1234.56},
        {us, "12,50", 1250}, // the grouping comma is dropped
        {us, "-7.5", -7.5},
        {us, "+3", 3},
        {us, "1e3", 1000},
        {us, QString::fromUtf8("\u00a0 42.10\t"), 42.1},
        {us, "$", std::nullopt},
        {us, "   ", std::nullopt},
        {us, "12 USD", std::nullopt},
        {us, "12.5\n", std::nullopt},
        {us, "0x1A", std::nullopt},
        {us, "inf", std::nullopt},
        {us, "-infinity", std::nullopt},
        {us, "nan", std::nullopt},
        {us, "1e12", std::nullopt},
        {us, "999999999999.99", 999999999999.99},
        {us, "1e400", std::nullopt},
        {de, "12,50", 12.5},
        {de, "1.234,56", 1234.56},
        {de, "12.50", 12.5}, // a point before two final digits is still a decimal point
        {de, "1.234", 1234},
        {de, "-0,99 $", -0.99},
        {de, "12,5,0", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<double> got = parseMoneyInput(c.text, c.locale);
        EXPECT_EQ(got.has_value(), c.value.has_value())
            << c.locale.name().toStdString() << " " << c.text.toStdString();
        // Numbers are compared only when both sides hold one, within 1e-9; a presence mismatch was
        // already reported above.
        if (got && c.value) {
            EXPECT_NEAR(*got, *c.value, 1e-9) << c.text.toStdString();
        }
    }
}

} // namespace
} // namespace kestova
