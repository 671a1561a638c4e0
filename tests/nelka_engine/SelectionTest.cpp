/*
 * Table-driven checks of how Nelka::select picks one candidate per field. Each Case builds an
 * engine from its fields, optionally installs a test model whose probabilities are indexed by
 * digitRun, fills the miss ledger and tunes thresholds, in that order. It then makes one candidate
 * per Cand whose box x equals its index, so the winner can be read back from the result.
 * Expectations give, per field, the winning index, confidence and userRecalled flag, or -1 for no
 * value, and no unlisted field may be filled. A last test probes isUserRecalled and its threshold
 * directly.
 */
#include "EngineTestSupport.h"

#include "nelka/Nelka.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nelka;

namespace {

using Shape = NelkaMissLedger::Shape;

// One candidate row: label becomes the candidate's labelText, features its shape, and family
// defaults to money.
struct Cand {
    const char *label;
    Shape features;
    NelkaCandidateFamily family = NelkaCandidateFamily::money;
};

// candidate -1 means the field must be absent; confidence is compared within 1e-9.
struct Expect {
    const char *field;
    int candidate; // index into the case's candidates, -1: no value
    double confidence = 0;
    bool userRecalled = false;
};

struct Case {
    const char *name;
    QList<NelkaField> fields;
    QList<Cand> candidates;
    std::optional<QList<double>> probabilities; // by digitRun 1, 2, ...; none: no model
    // Both callbacks are optional and skipped when empty; tune runs after the ledger is filled, so
    // it can change thresholds such as heuristicThreshold.
    std::function<void(NelkaMissLedger &)> ledger;
    std::function<void(Nelka &)> tune;
    QList<Expect> expect;
};

// Positional aggregate: role any, the fifth member false, no sixth value, and requireLabel last,
// so the order must follow NelkaField's members.
NelkaField field(const char *name, NelkaFieldType type, QStringList hints, bool requireLabel = false)
{
    return NelkaField{
        QString::fromUtf8(name), type, hints, NelkaFieldRole::any, false, std::nullopt, requireLabel};
}

// total and subtotal share the hint "total", so a single candidate labelled "Total" can serve both
// fields.
const NelkaField total = field("total", NelkaFieldType::money, {QStringLiteral("total")});
const NelkaField subtotal = field("subtotal", NelkaFieldType::money, {QStringLiteral("total")});
// website requires a label, which the URL cases below rely on.
const NelkaField website = field("website", NelkaFieldType::url, {QStringLiteral("web")}, true);

// Candidate k's shape starts with digitRun k + 1, which the test model reads.
Shape shape(int k, std::initializer_list<std::pair<const char *, double>> more = {})
{
    Shape s{{QStringLiteral("digitRun"), double(k + 1)}};
    for (const auto &[name, v] : more)
        s.insert(QString::fromUtf8(name), v);
    return s;
}

const QString totalName = QStringLiteral("total");

// Each Case becomes one instance of the test, named by Case::name.
class Selection : public ::testing::TestWithParam<Case> {};

TEST_P(Selection, ChoosesByTheRoutesInOrder)
{
    const Case &c = GetParam();
    // The schema carries only the case's fields; its second part is empty.
    Nelka engine(NelkaSchema{c.fields, {}});
    // The model must be installed before select for the classifier route to run; without it only
    // recall, heuristic and rescue remain.
    if (c.probabilities)
        engine.setModel(test::probabilityModel(*c.probabilities));
    if (c.ledger)
        engine.updateMissLedger(c.ledger);
    if (c.tune)
        c.tune(engine);
    QList<NelkaCandidate> candidates;
    for (qsizetype i = 0; i < c.candidates.size(); ++i) {
        NelkaCandidate cand;
        cand.family = c.candidates[i].family;
        // Values 1, 2, ... are distinct and nonzero; the index itself is carried by box x.
        cand.value = double(i + 1);
        cand.text = QStringLiteral("c%1").arg(i);
        cand.labelText = QString::fromUtf8(c.candidates[i].label);
        cand.box = NelkaBox{double(i), 0, 0.1, 0.1};
        cand.features = c.candidates[i].features;
        candidates.append(cand);
    }
    NelkaResult result;
    engine.select(candidates, c.fields, result);
    qsizetype filled = 0;
    for (const Expect &e : c.expect) {
        const auto v = result[QString::fromUtf8(e.field)];
        if (e.candidate < 0) {
            EXPECT_FALSE(v) << e.field;
            continue;
        }
        ++filled;
        ASSERT_TRUE(v) << e.field;
        // box x equals the candidate's index, which identifies the winner.
        EXPECT_EQ(v->box->x, double(e.candidate)) << e.field;
        EXPECT_NEAR(v->confidence, e.confidence, 1e-9) << e.field;
        EXPECT_EQ(v->userRecalled, e.userRecalled) << e.field;
    }
    // Equal counts mean no field outside the non-negative expectations received a value.
    EXPECT_EQ(result.values.size(), filled);
}

// Heuristic score of a money candidate labelled "Total" for the total field
// with nothing else known: 0.42 + 0.13 + 0.1 * rolePos (0.5 for role any).
constexpr double labelledHeuristic = 0.42 + 0.13 + 0.05;

// The name generator uses Case::name as the test name, so every name must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Nelka, Selection,
    ::testing::Values(
        Case{"RecallBeatsClassifierAndTakesTheLargerConfidence",
             {total},
             {{"Total", shape(0, {{"a", 0.0}})}, {"Total", shape(1, {{"a", 1.0}})}},
             QList<double>{0.99, 0.2},
             [](NelkaMissLedger &l) {
                 // Candidate 1 matches this entry at (1 + 0.9) / 2 = 0.95 and is recalled, while
                 // candidate 0 scores (0 + 0.1) / 2 = 0.05; the expected 0.99 is the classifier's
                 // top probability, above that 0.95.
                 l.record(totalName, shape(1, {{"a", 0.9}}), false);
             },
             {},
             {{"total", 1, 0.99}}},
        Case{"WrongPickVetoesRecallAndTheClassifierApplies",
             {total},
             {{"Total", shape(0, {{"a", 0.0}})}, {"Total", shape(1, {{"a", 1.0}})}},
             QList<double>{0.99, 0.2},
             [](NelkaMissLedger &l) {
                 // The wrong pick lies (1 + 0.92) / 2 = 0.96 from candidate 1, closer than the
                 // recall's 0.95, so the recall is dropped and the classifier's 0.99 for candidate
                 // 0 wins.
                 l.record(totalName, shape(1, {{"a", 0.9}}), false);
                 l.recordWrongPick(totalName, shape(1, {{"a", 0.92}}));
             },
             {},
             {{"total", 0, 0.99}}},
        Case{"RecallWithoutModelTakesTheSimilarity",
             {total},
             {{"", shape(0)}, {"", shape(1, {{"a", 1.0}})}},
             std::nullopt,
             [](NelkaMissLedger &l) {
                 // With no model, the recalled candidate's confidence is the similarity itself,
                 // 0.95.
                 l.record(totalName, shape(1, {{"a", 0.9}}), false);
             },
             {},
             {{"total", 1, 0.95}}},
        Case{"ProbabilityOfExactlyThresholdFills",
             {total},
             {{"", shape(0)}},
             QList<double>{0.3},
             {},
             {},
             {{"total", 0, 0.3}}},
        Case{"ProbabilityBelowThresholdFallsToTheHeuristic",
             {total},
             {{"", shape(0)}, {"Total", shape(1)}},
             QList<double>{0.2999, 0.1},
             {},
             {},
             {{"total", 1, labelledHeuristic}}},
        Case{"ProbabilityBelowThresholdAndNoEligibleHeuristicLeavesEmpty",
             {total},
             {{"", shape(0)}},
             QList<double>{0.2999},
             {},
             {},
             {{"total", -1}}},
        Case{"EqualProbabilitiesTheEarlierWins",
             {total},
             {{"", shape(0)}, {"", shape(1)}, {"", shape(2)}},
             QList<double>{0.5, 0.8, 0.8},
             {},
             {},
             {{"total", 1, 0.8}}},
        Case{"UrlRequiringLabelNeverTakesACandidateWithoutURL",
             {website},
             {{"", shape(0), NelkaCandidateFamily::line},
              {"", shape(1, {{"hasURL", 1.0}}), NelkaCandidateFamily::line}},
             QList<double>{0.99, 0.4},
             {},
             {},
             {{"website", 1, 0.4}}},
        Case{"UrlRequiringLabelWithNoURLAnywhereStaysEmpty",
             {website},
             {{"", shape(0), NelkaCandidateFamily::line}},
             QList<double>{0.99},
             {},
             {},
             {{"website", -1}}},
        Case{"RescueTakesOnlyLabelLedMoneyAtFourTenthsOfTheSimilarity",
             {total},
             // Candidate 0 is the more similar (0.92) but unlabelled; 1 (0.87) is labelled.
             {{"", shape(0, {{"a", 0.8}, {"b", 0.75}})}, {"Total", shape(0, {{"a", 0.8}, {"b", 0.6}})}},
             std::nullopt,
             [](NelkaMissLedger &l) {
                 // Similarities to this entry: candidate 0 is (1 + 1 + 0.75) / 3 ≈ 0.92 and
                 // candidate 1 is (1 + 1 + 0.6) / 3 ≈ 0.87, both short of recall. A
                 // heuristicThreshold of 2, far above the 0.6 labelled score, leaves the rescue to
                 // decide.
                 l.record(totalName, shape(0, {{"a", 0.8}, {"b", 1.0}}), false);
             },
             [](Nelka &e) { e.heuristicThreshold = 2; },
             {{"total", 1, 0.4 * (1 + 1 + 0.6) / 3}}},
        Case{"RescueSimilarityBelowThresholdLeavesEmpty",
             {total},
             {{"Total", shape(0, {{"a", 0.0}})}},
             std::nullopt,
             [](NelkaMissLedger &l) {
                 // The only candidate scores (1 + 0.5) / 2 = 0.75 against the entry, below every
                 // similarity the other cases rescue.
                 l.record(totalName, shape(0, {{"a", 0.5}}), false);
             },
             [](Nelka &e) { e.heuristicThreshold = 2; },
             {{"total", -1}}},
        Case{"UserRecalledOnlyThroughTheLedgerRoutes",
             {total, subtotal},
             {{"Total", shape(0)}},
             QList<double>{0.9},
             [](NelkaMissLedger &l) {
                 // total: remembered as the user's pick; subtotal: a user shape
                 // but no entries, so the classifier decides it.
                 l.record(totalName, shape(0), true);
                 // A user shape without any recorded entry for subtotal does not mark the
                 // classifier's pick as user recalled.
                 l.userShapes[QStringLiteral("subtotal")].append(shape(0));
             },
             {},
             {{"total", 0, 1.0, true}, {"subtotal", 0, 0.9, false}}},
        Case{"WrongShapeAsCloseAsTheUserShapeClearsUserRecalled",
             {total},
             {{"Total", shape(0)}},
             std::nullopt,
             [](NelkaMissLedger &l) {
                 // Recall (1.0) clears the wrong shape (0.975), the user mark
                 // (0.95) does not.
                 l.record(totalName, shape(0), false);
                 // This user shape scores (1 + 0.9) / 2 = 0.95 against the candidate.
                 l.userShapes[totalName] = {shape(0, {{"z", 0.1}})};
                 // This wrong shape scores (1 + 0.95) / 2 = 0.975.
                 l.recordWrongPick(totalName, shape(0, {{"z", 0.05}}));
             },
             {},
             {{"total", 0, 1.0, false}}},
        Case{"OneCandidateFillsTwoFields",
             {total, subtotal},
             {{"", shape(0)}},
             QList<double>{0.7},
             {},
             {},
             {{"total", 0, 0.7}, {"subtotal", 0, 0.7}}},
        Case{"RecallIgnoresTheLabelRequirement",
             {website},
             {{"", shape(0), NelkaCandidateFamily::line}},
             std::nullopt,
             [](NelkaMissLedger &l) { l.record(QStringLiteral("website"), shape(0), false); },
             {},
             {{"website", 0, 1.0}}},
        Case{"VetoedRecallFallsToTheNextMostSimilar",
             {total},
             // Candidate 0 (0.975) is as close to the wrong pick; 1 (0.95) is not (0.9).
             {{"", shape(0, {{"a", 0.55}})}, {"", shape(0, {{"a", 0.4}})}},
             std::nullopt,
             [](NelkaMissLedger &l) {
                 // Candidate 0 is 0.975 from both the entry and the wrong pick, and a tie vetoes;
                 // candidate 1 is 0.95 from the entry and 0.9 from the wrong pick.
                 l.record(totalName, shape(0, {{"a", 0.5}}), false);
                 l.recordWrongPick(totalName, shape(0, {{"a", 0.6}}));
             },
             {},
             {{"total", 1, 0.95}}},
        Case{"RescueEligibilityByFieldType",
             {total, field("date", NelkaFieldType::date, {QStringLiteral("date")}),
              field("merchant", NelkaFieldType::text, {QStringLiteral("store")}),
              field("note", NelkaFieldType::text, {}), field("receipt", NelkaFieldType::id, {}),
              field("email", NelkaFieldType::email, {})},
             // Unlabelled, both below recall and above rescue: candidate 0 at
             // 0.9133 (not a date, hasEmail short of 1), candidate 1 at 0.9.
             {{"", shape(0, {{"hasEmail", 0.99}, {"a", 0.75}})},
              {"", shape(0, {{"hasEmail", 1.0}, {"a", 0.8}}), NelkaCandidateFamily::date}},
             std::nullopt,
             [](NelkaMissLedger &l) {
                 // The same entry is recorded for all six fields, so only the field type separates
                 // the outcomes. Money (unlabelled) and merchant (a text field with a hint) stay
                 // empty; date takes the date-family candidate; note and receipt take candidate 0;
                 // email takes the candidate whose hasEmail is exactly 1.
                 for (const char *f : {"total", "date", "merchant", "note", "receipt", "email"})
                     l.record(QString::fromUtf8(f), shape(0, {{"hasEmail", 1.0}, {"a", 0.5}}), false);
             },
             [](Nelka &e) { e.heuristicThreshold = 2; },
             {{"total", -1},
              {"date", 1, 0.4 * 0.9},
              {"merchant", -1},
              {"note", 0, 0.4 * (1 + 0.99 + 0.75) / 3},
              {"receipt", 0, 0.4 * (1 + 0.99 + 0.75) / 3},
              {"email", 1, 0.4 * 0.9}}},
        Case{"NoCandidatesAddsNothing", {total}, {}, QList<double>{0.9}, {}, {}, {{"total", -1}}},
        Case{"NoFieldsAddsNothing", {}, {{"Total", shape(0)}}, QList<double>{0.9}, {}, {}, {}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// isUserRecalled needs a user shape close enough and no wrong shape at least as close.
TEST(NelkaSelection, UserRecallTest)
{
    Nelka engine(NelkaSchema{{total}, {}});
    NelkaCandidate c;
    c.features = shape(0);
    EXPECT_FALSE(engine.isUserRecalled(totalName, c)); // no user shapes
    // The candidate scores (1 + 0.6) / 2 = 0.8 against this user shape.
    engine.updateMissLedger([](NelkaMissLedger &l) { l.userShapes[totalName] = {shape(0, {{"a", 0.4}})}; });
    // similarity (1 + 0.6) / 2 = 0.8 < 0.9
    EXPECT_FALSE(engine.isUserRecalled(totalName, c));
    // At a threshold of exactly 0.8 the 0.8 similarity counts, so the comparison is inclusive.
    engine.userRecallThreshold = 0.8;
    EXPECT_TRUE(engine.isUserRecalled(totalName, c));
    // An identical wrong shape ties at 0.8, and a tie blocks the mark.
    engine.updateMissLedger([](NelkaMissLedger &l) { l.wrongShapes[totalName] = {shape(0, {{"a", 0.4}})}; });
    EXPECT_FALSE(engine.isUserRecalled(totalName, c)); // the wrong shape is as close
}

} // namespace
