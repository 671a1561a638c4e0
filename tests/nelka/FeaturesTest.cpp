/*
 * Checks PairFeatureBuilder: its fixed table of 57 feature names, the vector it builds for one
 * candidate against one field, the derived rolePos and patternHit features, the heuristic score
 * over a vector, and the eligibility rule. The helpers build minimal fields and candidates, so
 * each case sets only the inputs it tests. Missing feature keys behave as zero, which the empty
 * heuristic case and the sparse rolePos cases rely on.
 */
#include "NelkaTestTokens.h"

#include "nelka/BlockCandidateGenerator.h"
#include "nelka/PairFeatureBuilder.h"

#include <gtest/gtest.h>

using namespace nelka;
using PFB = PairFeatureBuilder;

namespace {

// Arguments follow NelkaField's order: name, type, hints, role, required, sumOf, requireLabel.
// Only type, role and hints vary here.
NelkaField field(NelkaFieldType type, NelkaFieldRole role = NelkaFieldRole::any, QStringList hints = {})
{
    return NelkaField{QStringLiteral("f"), type, hints, role, false, std::nullopt, false};
}

// Only family and features are set. rolePos, patternHit and eligible read the family and the
// listed features.
NelkaCandidate candidate(NelkaCandidateFamily family, FeatureDictionary features = {})
{
    NelkaCandidate c;
    c.family = family;
    c.features = std::move(features);
    return c;
}

TEST(PairFeatureBuilder, NamesInTableOrder)
{
    // Positions are pinned because the order is part of the feature space. The set-size check
    // rules out duplicate names. spaceVersion is pinned alongside, so a change to the table shows
    // up here too.
    const QStringList &n = PFB::featureNames();
    ASSERT_EQ(n.size(), 57);
    EXPECT_EQ(QSet<QString>(n.begin(), n.end()).size(), 57);
    EXPECT_EQ(n.first(), QStringLiteral("famMoney"));
    EXPECT_EQ(n[5], QStringLiteral("relpos"));
    EXPECT_EQ(n[20], QStringLiteral("isLastMoneyReceipt"));
    EXPECT_EQ(n[34], QStringLiteral("digitRun"));
    EXPECT_EQ(n[35], QStringLiteral("qtMoney"));
    EXPECT_EQ(n[48], QStringLiteral("labelSim"));
    EXPECT_EQ(n[52], QStringLiteral("stopHit"));
    EXPECT_EQ(n.last(), QStringLiteral("stopRowFrac"));
    EXPECT_EQ(PFB::spaceVersion, 5);
}

TEST(PairFeatureBuilder, PairVectorHasExactlyTheNames)
{
    // Three lines with one date, on the middle line, so relpos below reads 0.5.
    const auto tokens = Tokenizer::tokenize(QStringLiteral("Shop\n01/02/2024\nTotal 5.00"));
    const auto dates = BlockCandidateGenerator::tokenCandidates(tokens, NelkaToken::Kind::date);
    ASSERT_EQ(dates.size(), 1);
    // Kept to prove features() leaves the candidate's own dictionary unchanged.
    const FeatureDictionary before = dates[0].features;
    const auto v = PFB::features(dates[0], field(NelkaFieldType::money), 0.3, 0.6);
    const QStringList &n = PFB::featureNames();
    EXPECT_EQ(test::keysOf(v), QSet<QString>(n.begin(), n.end()));
    EXPECT_EQ(dates[0].features, before);
    // famDate comes from the candidate's family. qtMoney comes from the field type. labelSim and
    // labelBest are the two arguments passed through unchanged.
    EXPECT_EQ(v["famDate"], 1.0);
    EXPECT_EQ(v["qtMoney"], 1.0);
    EXPECT_EQ(v["colFrac"], 0.0);
    EXPECT_EQ(v["nChars"], 0.0);
    EXPECT_EQ(v["labelSim"], 0.3);
    EXPECT_EQ(v["labelBest"], 0.6);
    EXPECT_EQ(v["relpos"], 0.5);

    // Quantity and percent fields both raise qtMoney and no other type flag, so the eight flags
    // sum to exactly 1.
    for (const auto type : {NelkaFieldType::quantity, NelkaFieldType::percent}) {
        const auto q = PFB::features(dates[0], field(type), 0, 0);
        double typeFlags = 0;
        for (const char *name :
             {"qtMoney", "qtText", "qtDate", "qtId", "qtEmail", "qtURL", "qtPhone", "qtAddress"})
            typeFlags += q[QString::fromLatin1(name)];
        EXPECT_EQ(q["qtMoney"], 1.0);
        EXPECT_EQ(typeFlags, 1.0);
    }
}

TEST(PairFeatureBuilder, RolePosition)
{
    using R = NelkaFieldRole;
    using F = NelkaCandidateFamily;
    // Worked cases: any role gives 0.5, and header with no position features gives 0. For totals,
    // a money candidate not inValues takes its relpos 1.0, while the same features on a line
    // candidate give 0. Footer with afterValues gives 1 for a line, but a money candidate gives
    // its relpos 0.3 instead. A header block beforeValues gives 1 even when not isTop.
    EXPECT_EQ(PFB::rolePos(candidate(F::line), R::any), 0.5);
    EXPECT_EQ(PFB::rolePos(candidate(F::line), R::header), 0.0);
    EXPECT_EQ(PFB::rolePos(candidate(F::money, {{"relpos", 1.0}, {"inValues", 0.0}}), R::totals), 1.0);
    EXPECT_EQ(PFB::rolePos(candidate(F::line, {{"relpos", 1.0}, {"inValues", 0.0}}), R::totals), 0.0);
    EXPECT_EQ(PFB::rolePos(candidate(F::line, {{"afterValues", 1.0}, {"isBottom", 0.0}}), R::footer), 1.0);
    EXPECT_EQ(PFB::rolePos(candidate(F::money, {{"relpos", 0.3}, {"afterValues", 1.0}}), R::footer), 0.3);
    EXPECT_EQ(PFB::rolePos(candidate(F::block, {{"isTop", 0.0}, {"beforeValues", 1.0}}), R::header), 1.0);
    EXPECT_EQ(PFB::rolePos(candidate(F::line, {{"inValues", 1.0}}), R::line), 1.0);
}

TEST(PairFeatureBuilder, PatternHit)
{
    using F = NelkaCandidateFamily;
    // Email matches only an email field. For an address, a leading digit plus a trailing digit run
    // gives 1. Adding hasPhone drops it to 0, and a leading digit alone gives 0.5.
    const auto email = candidate(F::line, {{"hasEmail", 1.0}});
    EXPECT_EQ(PFB::features(email, field(NelkaFieldType::email), 0, 0)["patternHit"], 1.0);
    EXPECT_EQ(PFB::features(email, field(NelkaFieldType::phone), 0, 0)["patternHit"], 0.0);
    const NelkaField address = field(NelkaFieldType::address);
    EXPECT_EQ(PFB::features(candidate(F::block, {{"startsDigit", 1.0}, {"endsDigitRun", 1.0}}), address, 0,
                            0)["patternHit"],
              1.0);
    EXPECT_EQ(
        PFB::features(candidate(F::block, {{"startsDigit", 1.0}, {"endsDigitRun", 1.0}, {"hasPhone", 1.0}}),
                      address, 0, 0)["patternHit"],
        0.0);
    EXPECT_EQ(PFB::features(candidate(F::block, {{"startsDigit", 1.0}}), address, 0, 0)["patternHit"], 0.5);
}

// One heuristic case; name is printed when its expectation fails.
struct HeuristicCase {
    const char *name;
    FeatureDictionary features;
    double expected;
};

TEST(PairFeatureBuilder, HeuristicScore)
{
    // Worked scores: full label and role give 0.65. A stop-label hit drops that to 0.05, and
    // stopRowFrac to 0. A top-of-page date gets a 0.4 floor. The max-value lift applies at
    // labelSim 0.4 (0.508) but not at 0.5 (0.43), so higher similarity there scores lower. With
    // patternHit, labelBest 1 stops at 0.95 and only labelBest 2 reaches the clamp at 1.0.
    const HeuristicCase cases[] = {
        {"label-led", {{"labelSim", 1}, {"labelBest", 1}, {"rolePos", 1}}, 0.65},
        {"stop hit", {{"labelSim", 1}, {"labelBest", 1}, {"rolePos", 1}, {"stopHit", 1}}, 0.05},
        {"stop row",
         {{"labelSim", 1}, {"labelBest", 1}, {"rolePos", 1}, {"stopHit", 1}, {"stopRowFrac", 1}},
         0.0},
        {"date floor", {{"famDate", 1}, {"qtDate", 1}, {"isTop", 1}}, 0.4},
        {"max lift",
         {{"famMoney", 1},
          {"qrTotals", 1},
          {"labelSim", 0.4},
          {"labelBest", 1},
          {"rolePos", 0.9},
          {"isMaxValue", 1}},
         0.508},
        {"no lift",
         {{"famMoney", 1},
          {"qrTotals", 1},
          {"labelSim", 0.5},
          {"labelBest", 1},
          {"rolePos", 0.9},
          {"isMaxValue", 1}},
         0.43},
        {"clamped high", {{"labelSim", 1}, {"labelBest", 1}, {"rolePos", 1}, {"patternHit", 1}}, 0.95},
        {"clamped top", {{"labelSim", 1}, {"labelBest", 2}, {"rolePos", 1}, {"patternHit", 1}}, 1.0},
        {"empty", {}, 0.0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(PFB::heuristicScore(c.features), c.expected, 1e-12) << c.name;
}

// A hintless text field is always eligible. With hints it needs labelBest of at least 0.85. Money
// candidates fail a money field at 0.5 but pass a percent field at 0.9. Date fields need the date
// family. Email, URL and phone fields each need their own has* feature, and hasURL does not
// satisfy phone.
TEST(PairFeatureBuilder, Eligibility)
{
    using F = NelkaCandidateFamily;
    using T = NelkaFieldType;
    const auto line = candidate(F::line);
    EXPECT_TRUE(PFB::eligible(line, field(T::text), 0));
    EXPECT_FALSE(PFB::eligible(line, field(T::text, NelkaFieldRole::any, {QStringLiteral("store")}), 0.849));
    EXPECT_TRUE(PFB::eligible(line, field(T::text, NelkaFieldRole::any, {QStringLiteral("store")}), 0.85));
    EXPECT_FALSE(PFB::eligible(candidate(F::money), field(T::money), 0.5));
    EXPECT_TRUE(PFB::eligible(candidate(F::money), field(T::percent), 0.9));
    EXPECT_TRUE(PFB::eligible(candidate(F::date), field(T::date), 0));
    EXPECT_FALSE(PFB::eligible(line, field(T::date), 0));
    EXPECT_TRUE(PFB::eligible(line, field(T::id), 0));
    EXPECT_TRUE(PFB::eligible(line, field(T::address), 0));
    EXPECT_FALSE(PFB::eligible(line, field(T::email), 1));
    EXPECT_TRUE(PFB::eligible(candidate(F::line, {{"hasEmail", 1}}), field(T::email), 0));
    EXPECT_TRUE(PFB::eligible(candidate(F::line, {{"hasURL", 1}}), field(T::url), 0));
    EXPECT_TRUE(PFB::eligible(candidate(F::line, {{"hasPhone", 1}}), field(T::phone), 0));
    EXPECT_FALSE(PFB::eligible(candidate(F::line, {{"hasURL", 1}}), field(T::phone), 0));
}

} // namespace
