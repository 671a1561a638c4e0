/*
 * Stress tests that the engine's model and miss ledger can be replaced while other threads extract
 * or update. The first test computes the four results for each pairing of no model or a rank model
 * with an empty or a one-entry ledger. Three readers then extract repeatedly while a writer keeps
 * flipping both, until every reader finishes, and any result outside the four is counted. The
 * second test has four threads each record fifty shapes through updateMissLedger and checks that
 * none was lost.
 */
#include "EngineTestSupport.h"

#include "nelka/Nelka.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace nelka;

namespace {

const QString receipt = QStringLiteral("CORNER CAFE\n"
                                       "Date 03/02/2024\n"
                                       "Latte 4.50\n"
                                       "Muffin 3.25\n"
                                       "Subtotal 7.75\n"
                                       "Tax 0.62\n"
                                       "Total 8.37\n"
                                       "Cash 10.00\n"
                                       "Change 1.63\n");

// Background retraining swaps the model and learning replaces the ledger
// while extractions run on other threads: every extraction must see one
// consistent model and ledger (its result is one of the four combinations),
// and nothing may be freed under it (the sanitizers watch).
TEST(NelkaEngineThreads, ModelSwapAndLedgerUpdateDuringExtraction)
{
    Nelka engine(NelkaSchema::receipts());
    // A model keyed on valueRankDesc. Candidates ranked 1 to 4 get match probabilities 0.95 down
    // to 0.8, and any other rank gets 0.
    const auto model = test::probabilityModel({0.95, 0.9, 0.85, 0.8}, QStringLiteral("valueRankDesc"));
    const auto tokens = Nelka::normalise(Nelka::tokensFromText(receipt));
    const auto money = engine.candidates(NelkaCandidateFamily::money, tokens);
    // money[2] is used below, so at least three money candidates are required.
    ASSERT_GE(money.size(), 3);
    NelkaMissLedger ledger;
    // Recalls "Subtotal 7.75" as total on this receipt.
    ledger.record(QStringLiteral("total"), money[2].features, true, NelkaDocumentMark::of(tokens));

    QList<NelkaResult> expected;
    // expected[0] is no model and no ledger, [1] the ledger only, [2] the model only, and [3]
    // both.
    for (const bool withModel : {false, true}) {
        for (const bool withLedger : {false, true}) {
            engine.setModel(withModel ? model : nullptr);
            engine.setMissLedger(withLedger ? ledger : NelkaMissLedger{});
            expected.append(engine.extract(receipt));
        }
    }
    // The ledger alone and the model alone must each change the result, or the check below could
    // not tell the combinations apart.
    ASSERT_NE(expected[0], expected[1]);
    ASSERT_NE(expected[0], expected[2]);

    // running counts the readers still working; the writer loops until it reaches 0, so swaps go
    // on for as long as any reader extracts.
    std::atomic<int> running{3};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                if (!expected.contains(engine.extract(receipt)))
                    ++unexpected;
                // A snapshot stays usable however often the model changes.
                if (const auto snapshot = engine.model())
                    snapshot->matchProbabilities({FeatureDictionary{}}, QStringLiteral("match"));
            }
            --running;
        });
    }
    std::thread writer([&] {
        for (int i = 0; running.load() > 0; ++i) {
            // Odd rounds reinstall the shared model, and even rounds install a freshly built one,
            // releasing the engine's hold on the previous one. Every third round then clears the
            // model.
            engine.setModel(
                i % 2 ? model
                      : test::probabilityModel({0.95, 0.9, 0.85, 0.8}, QStringLiteral("valueRankDesc")));
            if (i % 3 == 0)
                engine.setModel(nullptr);
            // Ledger changes alternate between replacing it with setMissLedger and resetting it in
            // place through updateMissLedger.
            if (i % 2)
                engine.setMissLedger(ledger);
            else
                engine.updateMissLedger([](NelkaMissLedger &l) { l = NelkaMissLedger{}; });
        }
    });
    for (auto &r : readers)
        r.join();
    writer.join();
    EXPECT_EQ(unexpected.load(), 0);
}

TEST(NelkaEngineThreads, LedgerWritersAreSerialised)
{
    Nelka engine(NelkaSchema::receipts());
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, so each thread keeps its own field name, f0 to f3.
        writers.emplace_back([&engine, t] {
            for (int i = 0; i < 50; ++i) {
                engine.updateMissLedger([&](NelkaMissLedger &l) {
                    l.record(QStringLiteral("f%1").arg(t), {{QStringLiteral("i"), double(i)}}, false);
                });
            }
        });
    }
    for (auto &w : writers)
        w.join();
    // No update was lost: each field holds its 24 newest shapes.
    const NelkaMissLedger ledger = engine.missLedger();
    // Each field received 50 records, but the default cap of 24 keeps only the newest, so 4 × 24
    // remain.
    EXPECT_EQ(ledger.totalCount(), 4 * 24);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(ledger.entries[QStringLiteral("f%1").arg(t)].last().value(QStringLiteral("i")), 49.0);
}

} // namespace
