/*
 * Table tests for NelkaTruth's matchers: each table pairs a span read from a receipt with a truth
 * value and the verdict the matcher must give. The final test checks matches(), which picks the
 * rule from the field type and whether the truth is a number or text.
 */
#include "nelka/NelkaTruth.h"

#include <gtest/gtest.h>

using namespace nelka;

namespace {

// One row of a table: the span, the truth it is compared against, and the result the matcher must
// return.
struct Case {
    const char *span;
    const char *truth;
    bool expected;
};

// Lets the tables hold plain UTF-8 literals while the matchers take QString.
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST(NelkaTruth, DateMatchComparesTheSetOfNumbers)
{
    // The rows require the span's numbers to equal the truth's day, month and year: "05/01/24"
    // passes with a two-digit year, "5" and "2024" fall short, and "05.01.2024 12:30" fails
    // because 12 and 30 are extra.
    const Case cases[] = {
        {"Jan 5, 2024", "2024-01-05", true},
        {"05/01/24", "2024-01-05", true},
        {"5", "2024-01-05", false},
        {"01/06/24", "2024-01-05", false},
        {"5 January 2024", "2024-01-05", true},
        {"2024", "2024-01-05", false},
        {"05.01.2024 12:30", "2024-01-05", false},
        {"", "2024-01-05", false},
    };
    // Streaming the span names the failing row in the test output.
    for (const Case &c : cases)
        EXPECT_EQ(NelkaTruth::dateMatch(q(c.span), q(c.truth)), c.expected) << c.span;
}

TEST(NelkaTruth, AddressMatchNeedsEveryWordAndSimilarLength)
{
    // A span with "Store 1234" added is too long, a missing "Lane" fails, and an empty truth or
    // one with no letters never matches.
    const Case cases[] = {
        {"Maple Lane Hardware Store 1234", "Maple Lane Hardware", false},
        {"Maple Lane Hardware Co", "Maple Lane Hardware", true},
        {"Maple Hardware", "Maple Lane Hardware", false},
        {"12 Main Street W", "12 Main Street", true},
        {"12 Main St", "12 Main Main St", false},
        {"anything", "", false},
        {"", "!!", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NelkaTruth::addressMatch(q(c.span), q(c.truth)), c.expected) << c.span;
}

TEST(NelkaTruth, TextAndIdMatchByContainment)
{
    // "INV2024" matches "INV-2024-77" although the hyphens differ, while "INV" alone and the
    // two-letter truth "Vi" do not.
    const Case text[] = {
        {"INV", "INV-2024-77", false}, {"INV2024", "INV-2024-77", true}, {"VISA ****1234", "Visa", true},
        {"Visa", "Vi", false},         {"AMEX", "Visa", false},
    };
    for (const Case &c : text)
        EXPECT_EQ(NelkaTruth::textMatch(q(c.span), q(c.truth)), c.expected) << c.span;
    // Ids compare without case or punctuation, and the digits alone may match, but a two-character
    // id, or a span with no letters or digits, never does.
    const Case ids[] = {
        {"R-1234", "r1234", true}, {"1234", "R1234", true}, {"R12345", "R1234", true},
        {"99", "R1234", false},    {"AB", "AB", false},     {"#", "R1234", false},
    };
    for (const Case &c : ids)
        EXPECT_EQ(NelkaTruth::idMatch(q(c.span), q(c.truth)), c.expected) << c.span;
}

TEST(NelkaTruth, FieldRuleFollowsTheTypeAndTheKindOfTruth)
{
    const NelkaFieldValue twelve = NelkaFieldValue::fromNumber(12.50);
    // Money compares the magnitude to the cent: -12.50 and 12.504 match 12.50, 12.51 does not, and
    // text alone with no number fails.
    EXPECT_TRUE(NelkaTruth::matches(NelkaFieldType::money, QString(), -12.50, twelve));
    EXPECT_TRUE(NelkaTruth::matches(NelkaFieldType::money, QString(), 12.504, twelve));
    EXPECT_FALSE(NelkaTruth::matches(NelkaFieldType::money, QString(), 12.51, twelve));
    EXPECT_FALSE(NelkaTruth::matches(NelkaFieldType::money, QStringLiteral("12.50"), std::nullopt, twelve));
    // A truth of the other kind never matches.
    EXPECT_FALSE(NelkaTruth::matches(NelkaFieldType::money, QString(), 12.5,
                                     NelkaFieldValue::fromText(QStringLiteral("12.50"))));
    // A text field against a number truth is the reverse mismatch of the previous case.
    EXPECT_FALSE(NelkaTruth::matches(NelkaFieldType::text, QStringLiteral("Cafe"), std::nullopt,
                                     NelkaFieldValue::fromNumber(1)));
    // A date field takes its truth as text and compares it with dateMatch.
    EXPECT_TRUE(NelkaTruth::matches(NelkaFieldType::date, QStringLiteral("Mar 4, 2025"), std::nullopt,
                                    NelkaFieldValue::fromText(QStringLiteral("2025-03-04"))));
}
