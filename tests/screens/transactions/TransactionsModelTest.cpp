/*
 * Drives a TransactionsModel over a store planted with a handful of transactions and checks what
 * its visible proxy lists as the store's filter, search, edits and deletions change. Each test
 * plants rows through storeWith and builds a model on that store. Filter and search are set on the
 * store and the model follows them, while sort, paging and opening rows go through the model
 * itself. listedIds reads the proxy row by row through IdRole, giving the displayed order that
 * most assertions compare. The refine tests swap in a check coroutine held on a RefineGate signal,
 * so a run stays in flight until the test emits opened.
 */
#include "TransactionsTestSupport.h"

#include "kestova/screens/transactions/TransactionsModel.h"
#include "kestova/screens/transactions/TransactionsProxy.h"

#include <QRandomGenerator>
#include <QSignalSpy>

#include <qcoro/qcorosignal.h>

namespace kestova::test {
namespace {

// Returns the ids in the order the visible proxy shows them, row 0 first, so one comparison checks
// both which rows pass and their order.
QStringList listedIds(const TransactionsModel &model)
{
    QStringList ids;
    const TransactionsProxy &visible = model.visible();
    for (int row = 0; row < visible.rowCount(); ++row)
        ids.append(visible.index(row, 0).data(IdRole).toString());
    return ids;
}

class TransactionsModelTest : public TransactionsScreenTest {};

TEST_F(TransactionsModelTest, FilterAndSearchKeepTheRightRowsAndNeverProcessing)
{
    // e is Posted but carries the attention flag, which later decides its status text; the review
    // case shows it does not make e pass the review filter.
    Transaction attention = tx("e", "2024-01-05", "Figma", -15, "SaaS & Software", Status::Posted);
    attention.fmNeedsAttention = true;
    // f's method and note both mention Figma while its merchant does not, so the " FIGMA " search
    // shows that neither field is searched.
    Transaction noted = tx("f", "2024-01-06", "Corner Shop", -4, "Office", Status::Posted, "Figma card");
    noted.note = QStringLiteral("figma");
    // Six rows are planted, but d is Processing and no filter or search below ever lists it, so
    // the unfiltered list holds five.
    DataStore &s = storeWith({
        tx("a", "2024-01-01", "Acme Hosting", -120, "Cloud & Infra"),
        tx("b", "2024-01-02", "Client A", 0, "Revenue"),
        tx("c", "2024-01-03", "Client B", 500, "Revenue", Status::Review),
        tx("d", "2024-01-04", "Pending scan", -9, "Other", Status::Processing),
        attention,
        noted,
    });
    TransactionsModel model(s);

    const struct {
        TxFilter filter;
        QString search;
        QStringList ids; // newest first
    } cases[] = {
        {TxFilter::all, "", {"f", "e", "c", "b", "a"}},
        {TxFilter::expense, "", {"f", "e", "a"}},
        {TxFilter::revenue, "", {"c", "b"}}, // amount 0 is revenue
        {TxFilter::review, "", {"c"}},       // the attention flag plays no part
        {TxFilter::all, "  \t ", {"f", "e", "c", "b", "a"}},
        {TxFilter::all, " FIGMA ", {"e"}}, // neither method nor note is searched
        {TxFilter::all, "revenue", {"c", "b"}},
        {TxFilter::expense, "cloud", {"a"}},
        {TxFilter::all, "pending", {}},
        {TxFilter::all, "figma\n", {}}, // line breaks are not trimmed
    };
    // Filter and search are both set on every pass, so a case never inherits the previous query;
    // listEmpty must agree with whether the expected list is empty.
    for (const auto &c : cases) {
        s.setTxFilter(c.filter);
        s.setTxSearch(c.search);
        EXPECT_EQ(listedIds(model), c.ids)
            << rawValue(c.filter).toStdString() << " / " << c.search.toStdString();
        EXPECT_EQ(model.listEmpty(), c.ids.isEmpty());
    }
    // Back to the unfiltered list: five rows, with Processing d still left out.
    s.setTxFilter(TxFilter::all);
    s.setTxSearch({});
    EXPECT_EQ(model.listedCount(), 5);
    // rows() maps a visible position to a source row, and the model is indexed by source row;
    // position 1 in newest-first order is e (2024-01-05), whose attention flag overrides its
    // Posted status text.
    const int row = model.visible().rows()[1];
    EXPECT_EQ(model.index(row, int(TxColumn::status)).data().toString(), "Needs Attention");
    // A negative amount uses the minus sign U+2212 before the dollar sign, so -15 shows as
    // −$15.00.
    EXPECT_EQ(model.index(row, int(TxColumn::amount)).data().toString(), QString::fromUtf8("\u2212$15.00"));
}

TEST_F(TransactionsModelTest, AListFollowingEditsShowsWhatAFreshListShows)
{
    // Adds, edits and deletes through the store, one transaction each, with
    // new and known merchants, categories, methods and dates: the list
    // that follows them (sorted by each column in turn, so that its ranks
    // take in new texts) lists exactly what a list built afresh lists.
    QList<Transaction> txns;
    // Acme and acme differ only in case, and one name has accented letters, so the sort ranks must
    // place case variants and non-ASCII text the same way in the followed list and in a fresh one.
    const char *merchants[] = {"Acme", "acme", "Blue Bottle", "Zed", "\u00c9clair Caf\u00e9", "Bolt"};
    const char *categories[] = {"Office", "Travel", "Meals"};
    // Thirty rows on nine dates: rows with i % 4 == 0 get a positive amount of 2i and the rest get
    // -1.5i; rows with i % 5 == 0 are Review. For example, i = 5 gives -7.5 as Review, and i = 8
    // gives 16.0 as Posted.
    for (int i = 0; i < 30; ++i)
        txns.append(tx(QStringLiteral("t%1").arg(i),
                       QStringLiteral("2024-01-%1").arg(1 + i % 9, 2, 10, QLatin1Char('0')),
                       QString::fromUtf8(merchants[i % 6]), i % 4 ? -1.5 * i : 2.0 * i,
                       QString::fromUtf8(categories[i % 3]), i % 5 ? Status::Posted : Status::Review));
    DataStore &s = storeWith(txns);
    TransactionsModel followed(s);
    // The search "a" stays set throughout, and Zed filed under Office matches it in neither field.
    // Renames and category changes therefore move rows in and out of the listed view, not only
    // within it.
    s.setTxSearch(QStringLiteral("a"));

    // A fixed seed makes every run perform the same adds, edits and deletes, so a failing step
    // number reproduces.
    QRandomGenerator random(58);
    const char *newNames[] = {"Aardvark", "Middle Co", "zzz Last", "BLUE BOTTLE", "Caf\u00e9"};
    // Sixty steps in blocks of ten: step / 10 picks the column, and the first step of each block
    // clicks that header once on the followed model.
    for (int step = 0; step < 60; ++step) {
        const TxColumn column = allTxColumns[size_t(step / 10)];
        if (step % 10 == 0)
            followed.toggleSort(column);
        const QList<Transaction> &now = s.data().txns;
        Transaction t = now.at(random.bounded(int(now.size())));
        switch (random.bounded(4)) {
        case 0:
            // The step number keeps each added id distinct, because a step adds at most one
            // transaction.
            t.id = QStringLiteral("n%1").arg(step);
            t.merchant = QString::fromUtf8(newNames[random.bounded(5)]);
            s.saveTransaction(t, true);
            break;
        case 1:
            t.merchant =
                QString::fromUtf8(random.bounded(2) ? newNames[random.bounded(5)] : merchants[step % 6]);
            t.method = QStringLiteral("Card %1").arg(step % 3);
            s.saveTransaction(t, false);
            break;
        case 2:
            t.date = QStringLiteral("2023-12-%1").arg(1 + step % 28, 2, 10, QLatin1Char('0'));
            // Two steps in three set Processing, which takes the row out of the listed view; the
            // rest become Reconciled.
            t.status = step % 3 ? Status::Processing : Status::Reconciled;
            t.amount = -t.amount;
            t.category = QStringLiteral("New %1").arg(step % 4);
            s.saveTransaction(t, false);
            break;
        default:
            s.deleteTransaction(t.id);
        }
        // A model built now from the store is the reference. Clicking a different column moves the
        // sort there, and clicking the same column again flips the direction, so at most two
        // clicks match the followed model's column and direction.
        TransactionsModel fresh(s);
        if (fresh.sortColumn() != column)
            fresh.toggleSort(column);
        if (fresh.sortAscending() != followed.sortAscending())
            fresh.toggleSort(column);
        // The source model counts every stored transaction, Processing ones included; only the
        // proxy filters.
        ASSERT_EQ(followed.rowCount(), int(s.data().txns.size())) << step;
        ASSERT_EQ(listedIds(followed), listedIds(fresh)) << step;
    }
}

TEST_F(TransactionsModelTest, HeaderClicksSortStablyByEachColumn)
{
    // Row 5's date is unparsable; rows 1 and 3 share a date, differ only in merchant case, and
    // have amounts of equal magnitude, so they tie under date, merchant and amount.
    DataStore &s = storeWith({
        tx("1", "2024-02-01", "acme", -50, "Office", Status::Review, "Wire"),
        tx("2", "2024-02-03", "Zeta", 80, "Revenue", Status::Posted, "cash"),
        tx("3", "2024-02-01", "ACME", 50, "Revenue", Status::Parsed, "Amex"),
        tx("4", "2024-02-02", "beta", -120, "Travel", Status::Reconciled, "Visa"),
        tx("5", "bad", "Delta", -7, "Office", Status::Posted, "Wire"),
    });
    TransactionsModel model(s);

    const struct {
        std::optional<TxColumn> click; // none: the opening order
        QStringList ids;
    } steps[] = {
        {std::nullopt, {"5", "2", "4", "1", "3"}},       // newest first; same dates keep ledger order
        {TxColumn::date, {"1", "3", "4", "2", "5"}},     // oldest first, ties still in ledger order
        {TxColumn::merchant, {"1", "3", "4", "5", "2"}}, // acme and ACME tie
        {TxColumn::merchant, {"2", "5", "4", "1", "3"}},
        {TxColumn::amount, {"4", "2", "1", "3", "5"}}, // largest magnitude first, -50 and 50 tie
        {TxColumn::amount, {"5", "1", "3", "2", "4"}},
        {TxColumn::status, {"3", "2", "5", "4", "1"}}, // Parsed, Posted, Reconciled, Review
        {TxColumn::method, {"3", "2", "4", "1", "5"}}, // case-insensitive: Amex, cash, Visa, Wire
        {TxColumn::category, {"1", "5", "2", "3", "4"}},
    };
    // The model is kept across steps, so each click builds on the last one. A second click on
    // merchant reverses the order, yet 1 still comes before 3, because ties keep ledger order in
    // both directions.
    for (const auto &step : steps) {
        if (step.click)
            model.toggleSort(*step.click);
        EXPECT_EQ(listedIds(model), step.ids)
            << txColumnTitle(model.sortColumn()).toStdString() << (model.sortAscending() ? " up" : " down");
    }
    // Source row 4 is transaction 5, whose unparsable date is shown as an em dash.
    EXPECT_EQ(model.index(s.data().txns.size() - 1, int(TxColumn::date)).data().toString(),
              QString::fromUtf8("\u2014"));

    // Rows being refined stand first in every column and direction.
    s.setRefiningTxIds({QStringLiteral("3")});
    // Each column is clicked twice, which covers both directions; the refining row must head the
    // list either way.
    for (TxColumn column : allTxColumns) {
        for (int flip = 0; flip < 2; ++flip) {
            model.toggleSort(column);
            EXPECT_EQ(listedIds(model).first(), "3") << txColumnTitle(column).toStdString();
        }
    }
    // RefiningRole reports the refining state for each row of the proxy.
    EXPECT_TRUE(model.visible().index(0, 0).data(TransactionsModel::RefiningRole).toBool());
    s.setRefiningTxIds({});
    // With the set cleared, 3 goes back to its sorted place, which after the last click is not
    // first.
    EXPECT_NE(listedIds(model).first(), "3");
}

TEST_F(TransactionsModelTest, PagesOfTwentyFiveFollowFilterSearchSortAndDeletions)
{
    QList<Transaction> txns;
    // Fifty-one rows: t50 alone is revenue (+10) and the rest are expenses of -1 down to -50, so
    // the expense filter leaves 50; the day of the month wraps every 28 rows.
    for (int i = 0; i < 51; ++i)
        txns.append(tx(QStringLiteral("t%1").arg(i),
                       QStringLiteral("2024-03-%1").arg(1 + i % 28, 2, 10, QChar('0')),
                       QStringLiteral("Shop %1").arg(i), i == 50 ? 10 : -1.0 - i));
    DataStore &s = storeWith(txns);
    TransactionsModel model(s);

    // 51 rows at 25 per page give pages of 25, 25 and 1.
    EXPECT_EQ(model.pageCount(), 3);
    EXPECT_EQ(model.pageText(), "1 of 3");
    EXPECT_EQ(model.countText(), "51 transactions");
    EXPECT_TRUE(model.pagerShown());
    EXPECT_FALSE(model.previousEnabled());
    EXPECT_EQ(model.page().rowCount(), 25);

    model.nextPage();
    model.nextPage();
    EXPECT_EQ(model.pageText(), "3 of 3");
    EXPECT_EQ(model.page().rowCount(), 1);
    EXPECT_FALSE(model.nextEnabled());
    // nextPage on the last page changes nothing; currentPage counts from zero while pageText
    // counts from one.
    model.nextPage();
    EXPECT_EQ(model.currentPage(), 2);
    model.previousPage();
    EXPECT_EQ(model.currentPage(), 1);

    // The active pill again keeps the page; another filter, a query or a
    // header click go back to the first page.
    s.setTxFilter(TxFilter::all);
    EXPECT_EQ(model.currentPage(), 1);
    s.setTxFilter(TxFilter::expense);
    EXPECT_EQ(model.currentPage(), 0);
    EXPECT_EQ(model.countText(), "50 transactions");
    model.nextPage();
    s.setTxSearch(QStringLiteral("shop"));
    EXPECT_EQ(model.currentPage(), 0);
    model.nextPage();
    // A header click also sends the list back to page 0.
    model.toggleSort(TxColumn::amount);
    EXPECT_EQ(model.currentPage(), 0);

    // Deleting the last page's only row clamps the page instead of "3 of 2".
    s.setTxFilter(TxFilter::all);
    s.setTxSearch({});
    model.nextPage();
    model.nextPage();
    ASSERT_EQ(model.currentPage(), 2);
    ASSERT_EQ(model.page().rowCount(), 1);
    // Deleting the one row on page index 2 leaves 50 rows, so the current page is clamped to index
    // 1.
    s.deleteTransaction(model.pageIds().first());
    EXPECT_EQ(model.pageText(), "2 of 2");
    EXPECT_EQ(model.page().rowCount(), 25);

    // 26 rows make two pages; 25 make one, without a pager.
    while (s.data().txns.size() > 26)
        s.deleteTransaction(s.data().txns.first().id);
    EXPECT_TRUE(model.pagerShown());
    EXPECT_EQ(model.pageText(), "2 of 2");
    EXPECT_EQ(model.page().rowCount(), 1);
    // At 25 rows the pager is hidden and the single page shows every row.
    s.deleteTransaction(s.data().txns.first().id);
    EXPECT_FALSE(model.pagerShown());
    EXPECT_EQ(model.pageText(), "1 of 1");
    EXPECT_EQ(model.page().rowCount(), 25);
}

TEST_F(TransactionsModelTest, OpeningAndAddingUseTheSheetSlot)
{
    DataStore &s = storeWith({tx("a", "2024-01-01", "Acme", -5)});
    TransactionsModel model(s);
    // Opening puts a detail sheet for the id into the store's single sheet slot; adding then
    // replaces it with a new-transaction sheet.
    model.openTransaction(QStringLiteral("a"));
    ASSERT_TRUE(s.sheet());
    EXPECT_EQ(s.sheet()->kind(), AppSheet::Kind::detail);
    EXPECT_EQ(s.sheet()->transaction()->id, "a");
    model.addTransaction();
    EXPECT_EQ(s.sheet()->kind(), AppSheet::Kind::txnNew);
}

TEST_F(TransactionsModelTest, RawOcrMenuIsOfferedOnlyForRowsWithStoredText)
{
    Transaction read = tx("b", "2024-01-02", "Deli", -7);
    read.rawOCRText = QStringLiteral("DELI\nTOTAL 7.00");
    Transaction blank = tx("c", "2024-01-03", "Cafe", -3);
    // A null text is treated like text that was never set, so c, like a, is not offered.
    blank.rawOCRText = QString();
    DataStore &s = storeWith({tx("a", "2024-01-01", "Acme", -5), read, blank});
    TransactionsModel model(s);
    QSignalSpy rawOcr(&model, &TransactionsModel::rawOcrRequested);
    EXPECT_TRUE(model.rawOcrMenuEnabled());
    // Each id that is not offered, including one that is not in the store, must also not emit
    // rawOcrRequested when asked.
    for (const char *id : {"a", "c", "missing"}) {
        EXPECT_FALSE(model.rawOcrOffered(QString::fromLatin1(id))) << id;
        model.showRawOcr(QString::fromLatin1(id));
    }
    EXPECT_EQ(rawOcr.count(), 0);
    EXPECT_TRUE(model.rawOcrOffered(QStringLiteral("b")));
    model.showRawOcr(QStringLiteral("b"));
    ASSERT_EQ(rawOcr.count(), 1);
    // The signal's first argument is the transaction id.
    EXPECT_EQ(rawOcr[0][0].toString(), "b");
    // Switched off, no row offers it.
    model.setRawOcrMenuEnabled(false);
    model.showRawOcr(QStringLiteral("b"));
    EXPECT_EQ(rawOcr.count(), 1);
}

class TransactionsRefineTest : public TransactionsScreenTest {
protected:
    // The check counts its runs, waits for gate.opened, then returns `changes` default
    // ReceiptChange items; only their number matters to the toasts.
    TransactionsModel::Checks fakeRefine(qsizetype changes)
    {
        return {[this, changes]() -> QCoro::Task<QList<ReceiptChange>> {
            ++runs;
            RefineGate *g = &gate;
            // Suspends until the test emits gate.opened, which keeps the run in flight for the
            // assertions in between.
            co_await qCoro(g, &RefineGate::opened);
            co_return QList<ReceiptChange>(changes, ReceiptChange{});
        }};
    }
    RefineGate gate;
    int runs = 0;
};

TEST_F(TransactionsRefineTest, ToastsCountTheChangesAndARunIsNotDoubled)
{
    DataStore &s = storeWith({tx("a", "2024-01-01", "Acme", -5)});
    const struct {
        qsizetype changes;
        QString toast;
    } cases[] = {
        {0, QString::fromUtf8("Refine complete \u2014 nothing needed changing")},
        {1, "Refined 1 transaction"},
        {12, "Refined 12 transactions"},
    };
    // A new model is built for each case on the same store, with runs reset; the toast wording
    // differs for zero, one and many changes.
    for (const auto &c : cases) {
        runs = 0;
        TransactionsModel model(s, fakeRefine(c.changes));
        QSignalSpy analysis(&s, &DataStore::lastAnalysisDateChanged);
        model.refine();
        EXPECT_TRUE(model.refining());
        EXPECT_EQ(model.refineButtonText(), QString::fromUtf8("Refining\u2026"));
        // A second refine while one is in flight must not start another run, so runs stays at 1.
        model.refine();
        EXPECT_EQ(runs, 1);
        emit gate.opened();
        // spinUntil pumps events until the resumed coroutine finishes and the model clears
        // refining.
        ASSERT_TRUE(spinUntil([&] { return !model.refining(); }));
        EXPECT_EQ(s.toast(), c.toast);
        // A finished run updates the store's last analysis date exactly once.
        EXPECT_EQ(analysis.count(), 1);
        EXPECT_EQ(model.refineButtonText(), "Refine");
    }
}

TEST_F(TransactionsRefineTest, RefusedDuringAnImportAndFinishedAfterTheScreenCloses)
{
    DataStore &s = storeWith({tx("a", "2024-01-01", "Acme", -5)});
    auto model = std::make_unique<TransactionsModel>(s, fakeRefine(2));
    // While the store is auto-retrying an import, refine is refused with a toast and the check
    // never runs.
    s.setIsAutoRetrying(true);
    model->refine();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(model->refining());
    EXPECT_EQ(s.toast(), TransactionsModel::importBusyToast);

    s.setIsAutoRetrying(false);
    model->refine();
    EXPECT_EQ(runs, 1);
    model.reset(); // the user left the screen
    emit gate.opened();
    // The run still completes and the store shows its result toast after the model that started it
    // is destroyed.
    ASSERT_TRUE(spinUntil([&] { return s.toast() == QStringLiteral("Refined 2 transactions"); }));
}

} // namespace
} // namespace kestova::test
