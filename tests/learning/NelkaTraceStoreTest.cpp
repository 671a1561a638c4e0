/*
 * Exercises NelkaTraceStore: a bounded history of trace records in arrival order, one
 * recordsChanged signal per record, and posting from a worker thread into the shared instance.
 * Also checks the raw string form of NelkaFieldTrace verdicts.
 */
#include "kestova/learning/NelkaTraceStore.h"

#include "common/TestSupport.h"

#include <QtConcurrent>
#include <gtest/gtest.h>

using namespace kestova;

namespace {
NelkaTraceRecord rec(const QString &id, qint64 n)
{
    NelkaTraceRecord r;
    r.id = id;
    r.time = QDateTime::currentDateTimeUtc();
    r.moneyProposed = n;
    return r;
}
} // namespace

// The 1001 records all share one id and are all kept, so ids are not deduplicated. Only the oldest
// one, moneyProposed 1, is dropped, and the signal fires for every record, including the one that
// causes the drop.
TEST(NelkaTraceStore, KeepsNewestThousandOldestFirstAndDuplicateIds)
{
    NelkaTraceStore store;
    int changes = 0;
    QObject::connect(&store, &NelkaTraceStore::recordsChanged, [&] { ++changes; });
    for (qint64 i = 1; i <= 1001; ++i)
        store.record(rec(QStringLiteral("nelka learned"), i));
    ASSERT_EQ(store.records().size(), 1000);
    EXPECT_EQ(store.records().front().moneyProposed, 2);
    EXPECT_EQ(store.records().back().moneyProposed, 1001);
    EXPECT_EQ(changes, 1001);
}

TEST(NelkaTraceStore, RecordsPostedFromWorkerArriveOnGuiThread)
{
    const auto before = NelkaTraceStore::shared().records().size();
    QtConcurrent::run([] { NelkaTraceStore::post(rec(QStringLiteral("graduation"), 0)); }).waitForFinished();
    // post returns before the shared store has the record, so the test spins the event loop until
    // the count grows by exactly one.
    ASSERT_TRUE(test::spinUntil([&] { return NelkaTraceStore::shared().records().size() == before + 1; }));
}

TEST(NelkaFieldTrace, VerdictRawValues)
{
    EXPECT_EQ(NelkaFieldTrace::verdictFromRaw("parser-only"), NelkaFieldTrace::Verdict::parserOnly);
    // Only the hyphenated raw text is accepted; the camel-case spelling yields an empty optional.
    EXPECT_FALSE(NelkaFieldTrace::verdictFromRaw("parserOnly"));
    EXPECT_EQ(NelkaFieldTrace::rawValue(NelkaFieldTrace::Verdict::diff), "diff");
}
