/*
 * Tests the insights screen's models against a planted store. InsightsModel supplies count
 * strings, the run count and the last-analysis label, and routes card actions to sections.
 * AnalysisHistoryModel is a flat list in which each run row can unfold into its receipt changes,
 * or into its insights when it has no changes. Helpers build runs, one-field receipt changes and
 * opportunity cards. The models read the store live, so planting data, changing the month or
 * clearing history shows up without rebuilding them.
 */
#include "OverviewTestSupport.h"

#include "kestova/screens/overview/AnalysisHistoryModel.h"
#include "kestova/screens/overview/InsightsModel.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

// receiptsEnriched is read from changes before the list is moved out, so by default it equals the
// number of changes.
AnalysisRun run(const QString &id, QDateTime when, QList<ReceiptChange> changes = {},
                QList<Insight> insights = {})
{
    AnalysisRun r;
    r.id = id;
    r.date = toTimeStamp(when);
    r.receiptsEnriched = changes.size();
    r.receiptChanges = std::move(changes);
    r.insights = std::move(insights);
    return r;
}

// Each change carries one field row: Amount, from $12.00 to $21.00.
ReceiptChange change(const QString &id, const QString &merchant)
{
    return {id, merchant, {{QStringLiteral("Amount"), QStringLiteral("$12.00"), QStringLiteral("$21.00")}}};
}

Insight card(const QString &title)
{
    Insight i;
    i.tag = Insight::Tag::Opportunity;
    i.title = title;
    i.impact = QStringLiteral("$120/yr");
    i.action = QStringLiteral("Review tools");
    return i;
}

} // namespace

TEST_F(OverviewTest, InsightsCountRunsAndDateTheLastAnalysis)
{
    InsightsModel model(*store, english, utc);
    // Counts come back as text, "0" on an empty store; the run count and the last-analysis label
    // are empty here and test as false.
    EXPECT_EQ(model.transactionCount(), QStringLiteral("0"));
    EXPECT_EQ(model.categoryCount(), QStringLiteral("0"));
    EXPECT_FALSE(model.runCount());
    EXPECT_FALSE(model.lastAnalysis()) << "Never run";
    EXPECT_EQ(model.insights().size(), 4) << "empty figures still make cards";

    EXPECT_EQ(InsightsModel::runCountText(1), QStringLiteral("1 run"));
    EXPECT_EQ(InsightsModel::runCountText(2), QStringLiteral("2 runs"));
    // At 15:04 UTC the English label starts with "Mar 5, 2026 · 3:04" and ends in PM.
    const QString label =
        InsightsModel::dateLabel(QDateTime(QDate(2026, 3, 5), QTime(15, 4), utc), english, utc);
    EXPECT_TRUE(label.startsWith(QStringLiteral("Mar 5, 2026 \u00b7 3:04"))) << label.toStdString();
    EXPECT_TRUE(label.endsWith(QStringLiteral("PM"))) << label.toStdString();
    // The user's own zone decides the day.
    EXPECT_TRUE(InsightsModel::dateLabel(QDateTime(QDate(2026, 3, 5), QTime(2, 0), utc), english,
                                         QTimeZone(-5 * 3600))
                    .startsWith(QStringLiteral("Mar 4, 2026")));

    // A pass that changed nothing stamps the time but records no run.
    store->recordAnalysisRun({});
    // Recording an empty run still sets the last-analysis time to the clock's now.
    EXPECT_EQ(model.lastAnalysis(), InsightsModel::dateLabel(manualClock.now(), english, utc));
    EXPECT_FALSE(model.runCount());

    plant([&](AppData &data) {
        data.txns = {txn(QStringLiteral("a"), QStringLiteral("2026-01-04"), -20),
                     txn(QStringLiteral("b"), QStringLiteral("2025-12-04"), -20, QStringLiteral("Travel"))};
        data.analysisHistory = {run(QStringLiteral("r1"), manualClock.now())};
    });
    // The transaction count includes both stored transactions, while the category count gives 1
    // for this pair.
    EXPECT_EQ(model.transactionCount(), QStringLiteral("2"));
    EXPECT_EQ(model.categoryCount(), QStringLiteral("1"));
    EXPECT_EQ(model.runCount(), QStringLiteral("1 run"));

    // Another month changes the categories, never the transaction count.
    store->setSelectedMonth(QStringLiteral("2025-11"));
    // November 2025 has no transactions, so no categories; the transaction count stays at 2.
    EXPECT_EQ(model.categoryCount(), QStringLiteral("0"));
    EXPECT_EQ(model.transactionCount(), QStringLiteral("2"));

    // Clearing history empties both the run count and the last-analysis label.
    store->clearAnalysisHistory();
    EXPECT_FALSE(model.runCount());
    EXPECT_FALSE(model.lastAnalysis());
}

TEST_F(OverviewTest, InsightActionsOpenTheScreenTheyName)
{
    InsightsModel model(*store, english, utc);
    const QList<Insight> cards = model.insights();
    ASSERT_EQ(cards.size(), 4);
    // The generator's cards: breakdown, trend, taxes, then budget or tools.
    const Section expected[] = {Section::overview, Section::overview, Section::taxes,
                                cards[3].action == QStringLiteral("Adjust budget") ? Section::budgets
                                                                                   : Section::subscriptions};
    // Each action starts from the insights section, so the expected section shows that the action
    // moved the screen.
    for (int i = 0; i < 4; ++i) {
        store->setSection(Section::insights);
        model.performAction(cards[i].id);
        EXPECT_EQ(store->section(), expected[i]) << cards[i].action.toStdString();
    }
    // The last section reached is saved in settings under lastSectionKey.
    EXPECT_EQ(QSettings().value(DataStore::lastSectionKey).toString(), rawValue(expected[3]));
    // Action text the table does not know falls back to the transactions screen.
    EXPECT_EQ(sectionForInsightAction(QStringLiteral("Do something")), Section::transactions);

    QSignalSpy asked(&model, &InsightsModel::historyRequested);
    // showHistory only emits historyRequested, once per call.
    model.showHistory();
    EXPECT_EQ(asked.count(), 1);
}

TEST_F(OverviewTest, HistoryRowsUnfoldToChangesOrElseInsights)
{
    const QDateTime now = manualClock.now();
    plant([&](AppData &data) {
        data.analysisHistory = {
            run(QStringLiteral("new"), now,
                {change(QStringLiteral("c1"), QStringLiteral("Blue Bottle")),
                 change(QStringLiteral("c2"), QStringLiteral("Staples"))},
                {card(QStringLiteral("unused"))}),
            run(QStringLiteral("cards"), now.addDays(-1), {},
                {card(QStringLiteral("First")), card(QStringLiteral("Second"))}),
            run(QStringLiteral("bare"), now.addDays(-2)),
        };
        // Set to 1 although the run holds two changes, so the enriched text must come from this
        // field and not from the change count.
        data.analysisHistory[0].receiptsEnriched = 1;
    });
    AnalysisHistoryModel history(*store, english, utc);
    using K = AnalysisHistoryModel::Kind;
    // Lists the kind of each visible row, top to bottom.
    auto kinds = [&] {
        QList<K> out;
        for (int i = 0; i < history.rowCount(); ++i)
            out << K(history.index(i).data(AnalysisHistoryModel::KindRole).toInt());
        return out;
    };
    // Runs are planted with dates now, one day back and two days back, matching the newest-first
    // row order.
    EXPECT_EQ(kinds(), (QList<K>{K::run, K::run, K::run})) << "every run starts folded, newest first";
    EXPECT_EQ(history.index(0).data(AnalysisHistoryModel::EnrichedTextRole),
              QStringLiteral("1 receipt updated"));
    EXPECT_EQ(AnalysisHistoryModel::enrichedText(3), QStringLiteral("3 receipts updated"));
    // A run that updated no receipt shows empty enriched text.
    EXPECT_EQ(history.index(2).data(AnalysisHistoryModel::EnrichedTextRole), QString());

    // Unfolding "cards" (row 1) inserts its two insights directly after it.
    EXPECT_TRUE(history.toggle(history.rowOfRun(QStringLiteral("cards"))));
    EXPECT_EQ(kinds(), (QList<K>{K::run, K::run, K::insight, K::insight, K::run}));
    EXPECT_EQ(history.index(2).data().toString(), QStringLiteral("First"));

    // Run 0 holds both changes and an insight, but only its two changes unfold, pushing the later
    // rows down by two.
    EXPECT_TRUE(history.toggle(0));
    EXPECT_EQ(kinds(),
              (QList<K>{K::run, K::receiptChange, K::receiptChange, K::run, K::insight, K::insight, K::run}));
    EXPECT_EQ(history.index(1).data().toString(), QStringLiteral("Blue Bottle"));
    EXPECT_EQ(history.index(1).data(AnalysisHistoryModel::FieldChangesRole).toList().first().toStringList(),
              (QStringList{QStringLiteral("Amount"), QStringLiteral("$12.00"), QStringLiteral("$21.00")}));
    // toggle returns false for detail rows.
    EXPECT_FALSE(history.toggle(1)) << "a detail row does not fold";

    // Nothing to unfold: the chevron turns, no row appears.
    const int bare = history.rowOfRun(QStringLiteral("bare"));
    // The bare run reports itself expanded, yet the row count stays at 7.
    EXPECT_TRUE(history.toggle(bare));
    EXPECT_TRUE(history.isExpanded(bare));
    EXPECT_EQ(history.rowCount(), 7);

    // Folding row 0 removes only its changes; "cards" stays unfolded.
    EXPECT_TRUE(history.toggle(0));
    EXPECT_EQ(kinds(), (QList<K>{K::run, K::run, K::insight, K::insight, K::run}));

    // clearHistory empties the model and the store's history, and the last analysis date goes with
    // them.
    history.clearHistory();
    EXPECT_TRUE(history.isEmpty());
    EXPECT_EQ(history.rowCount(), 0);
    EXPECT_TRUE(store->data().analysisHistory.isEmpty());
    EXPECT_FALSE(store->lastAnalysisDate());
}
