/*
 * Checks the static matchers that compare a read span with a ground-truth value, then
 * truthCandidate and candidateShape. Those two look through tokens built from plain text for the
 * candidate holding a known value, or for its feature shape.
 */
#include "nelka/Nelka.h"

#include <gtest/gtest.h>

using namespace nelka;

namespace {

// match points at one of Nelka's static matchers, called with the read span and the truth.
struct MatchCase {
    bool (*match)(const QString &, const QString &);
    const char *span;
    const char *truth;
    bool expected;
};

TEST(NelkaTruth, TextMatchers)
{
    // Dates match across formats of the same day, and "05/01/24" is read day first, but a lone or
    // repeated number is not enough. Address and text matches tolerate extra trailing words or
    // dropped punctuation only within limits shown case by case. A truth of "--" or "ab" never
    // matches, and idMatch accepts a trailing part of the number but not a span with no digits.
    const QList<MatchCase> cases{
        {Nelka::dateMatch, "Jan 5, 2024", "2024-01-05", true},
        {Nelka::dateMatch, "05/01/24", "2024-01-05", true},
        {Nelka::dateMatch, "5", "2024-01-05", false},
        {Nelka::dateMatch, "01/06/24", "2024-01-05", false},
        {Nelka::dateMatch, "January 5", "2024-01-05", true},
        {Nelka::dateMatch, "5 5", "2024-01-05", false}, // one distinct number
        {Nelka::addressMatch, "Maple Lane Hardware Store 1234", "Maple Lane Hardware", false},
        {Nelka::addressMatch, "Maple Lane Hardware Co", "Maple Lane Hardware", true},
        {Nelka::addressMatch, "Maple Hardware", "Maple Lane Hardware", false},
        {Nelka::addressMatch, "12 Elm St", "12 12 Elm", false}, // a repeated word must repeat
        {Nelka::addressMatch, "12 Elm 12", "12 Elm 12", true},
        {Nelka::addressMatch, "anything", "--", false},
        {Nelka::textMatch, "INV", "INV-2024-77", false},
        {Nelka::textMatch, "INV2024", "INV-2024-77", true},
        {Nelka::textMatch, "Paid by VISA card", "Visa", true},
        {Nelka::textMatch, "anything", "ab", false},
        {Nelka::textMatch, "ABCD", "abcde", false}, // short truth: no reverse containment
        {Nelka::idMatch, "12345", "12345", true},
        {Nelka::idMatch, "No. 12345", "12345", true},
        {Nelka::idMatch, "345", "12345", true},
        {Nelka::idMatch, "12", "12", false},
        {Nelka::idMatch, "---", "12345", false}, // an empty span says nothing
        {Nelka::idMatch, "999", "12345", false},
    };
    // Each failure names both span and truth.
    for (const MatchCase &c : cases) {
        EXPECT_EQ(c.match(QString::fromUtf8(c.span), QString::fromUtf8(c.truth)), c.expected)
            << c.span << " / " << c.truth;
    }
}

TEST(NelkaTruth, CandidatesHoldingTheTruth)
{
    Nelka engine(NelkaSchema::receipts());
    const auto tokens = Nelka::tokensFromText(
        QStringLiteral("Maple Lane Hardware Co\nTax -12.50\nTotal 12.51\nDate 2024-01-05"));
    // Looks up the total field's candidate for a numeric truth among the tokens above.
    const auto money = [&](double truth) {
        return engine.truthCandidate(QStringLiteral("total"), NelkaFieldValue::fromNumber(truth), tokens);
    };
    // Absolute values are compared, within half a cent.
    ASSERT_TRUE(money(12.50));
    // The tax line's -12.50 holds the truth 12.50 because absolute values are compared.
    EXPECT_EQ(*money(12.50)->value, -12.50);
    // 12.504 is 0.004 from 12.50 but 0.006 from 12.51, so only the tax line qualifies.
    ASSERT_TRUE(money(12.504));
    EXPECT_EQ(*money(12.504)->value, -12.50);
    ASSERT_TRUE(money(12.51));
    EXPECT_EQ(*money(12.51)->value, 12.51);
    // 12.60 is at least 0.09 from every amount.
    EXPECT_FALSE(money(12.60));
    // A truth of the other form, or an unknown field, matches nothing.
    EXPECT_FALSE(engine.truthCandidate(QStringLiteral("total"),
                                       NelkaFieldValue::fromText(QStringLiteral("12.50")), tokens));
    EXPECT_FALSE(engine.truthCandidate(QStringLiteral("nope"), NelkaFieldValue::fromNumber(1), tokens));

    // The candidate keeps the token's own text, "2024-01-05", not the truth's wording.
    const auto date = engine.truthCandidate(QStringLiteral("date"),
                                            NelkaFieldValue::fromText(QStringLiteral("Jan 5, 2024")), tokens);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->text, QStringLiteral("2024-01-05"));
    const auto merchant = engine.truthCandidate(
        QStringLiteral("merchant"), NelkaFieldValue::fromText(QStringLiteral("Maple Lane Hardware")), tokens);
    ASSERT_TRUE(merchant);
    // The line also holds "Co", so only containment is checked.
    EXPECT_TRUE(merchant->text.contains(QStringLiteral("Maple Lane Hardware")));

    // A shape exists only for text that a candidate of the field holds; "5" and the wrong year
    // give none.
    const auto shape = engine.candidateShape(QStringLiteral("date"), QStringLiteral("2024-01-05"), tokens);
    ASSERT_TRUE(shape);
    EXPECT_FALSE(shape->isEmpty());
    EXPECT_FALSE(engine.candidateShape(QStringLiteral("date"), QStringLiteral("5"), tokens));
    EXPECT_FALSE(engine.candidateShape(QStringLiteral("date"), QStringLiteral("2023-01-05"), tokens));
}

TEST(NelkaTruth, AddressTakesTheCandidateClosestInLength)
{
    Nelka engine(NelkaSchema::receipts());
    const auto tokens =
        Nelka::tokensFromText(QStringLiteral("12 Elm Street\nSpringfield\nThank you\nTotal 4.00"));
    // The truth spans two lines; the joined block is expected, not either single line.
    const auto block =
        engine.truthCandidate(QStringLiteral("address"),
                              NelkaFieldValue::fromText(QStringLiteral("12 Elm Street Springfield")), tokens);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->text, QStringLiteral("12 Elm Street Springfield"));
}

} // namespace
