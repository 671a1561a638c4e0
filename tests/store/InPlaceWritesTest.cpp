// Writes that edit the ledger's lists where they stand: the transaction
// index (its merchant forms in order too) follows every write as a fresh
// build would see the list, and a refused in-place change leaves the
// lists, their lookups and the signals as they were.
#include "StoreFakes.h"
#include "common/DataStoreTestAccess.h"

#include "kestova/model/VendorNames.h"
#include "kestova/store/TransactionIndex.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>

#include <algorithm>

using namespace kestova;
using namespace kestova::test;

namespace {

// A minimal transaction: only id, merchant and amount vary between calls. The default amount sits
// well inside the range the store accepts, unlike the 1e14 that the refusal tests put in to be
// turned away.
Transaction datedTxn(const QString &id, const QString &merchant, double amount = -5)
{
    Transaction t;
    t.id = id;
    t.date = QStringLiteral("2026-03-14");
    t.merchant = merchant;
    t.amount = amount;
    return t;
}

// An import row in the "Parsed" state whose linkedTxnId names a transaction. The store refuses a
// row whose link finds no transaction, so callers pass ids the ledger holds unless that refusal is
// what they test.
ImportRecord row(const QString &id, const QString &linkedTxn)
{
    ImportRecord r;
    r.id = id;
    r.status = QStringLiteral("Parsed");
    r.linkedTxnId = linkedTxn;
    return r;
}

// Flattens a name-key lookup into "id|date" strings so two indexes can be compared with one
// equality. A null result, meaning no entries for the key, gives an empty list, so "no key" and
// "key with no entries" compare equal.
QStringList entryIds(const QList<TransactionIndex::Entry> *entries)
{
    QStringList ids;
    if (entries) {
        for (const TransactionIndex::Entry &e : *entries)
            ids.append(e.id + QLatin1Char('|') + e.date);
    }
    return ids;
}

// Every answer of `index` equals that of an index built afresh from `txns`.
void expectSameAnswers(const TransactionIndex &index, const QList<Transaction> &txns,
                       const QStringList &merchants, const QString &step)
{
    // The reference index gets both builds, so it can answer every query, the name-key lookups
    // included.
    TransactionIndex fresh;
    fresh.build(txns);
    fresh.buildKeys(txns);
    for (const Transaction &t : txns) {
        // Repeated ids are counted, not rejected, so the per-id counts must agree as well as the
        // positions.
        ASSERT_EQ(index.idCount(t.id), fresh.idCount(t.id)) << step.toStdString();
        // The first place of an id, unless the index lost track of it.
        const qsizetype first = index.firstPositionOf(t.id);
        // An index edited in place may report unknownPosition for an id it stopped tracking. That
        // answer is accepted; any position it does give must match the fresh build's.
        if (first != TransactionIndex::unknownPosition) {
            ASSERT_EQ(first, fresh.firstPositionOf(t.id)) << step.toStdString() << " " << t.id.toStdString();
        }
    }
    // The forms around each name, found by their beginnings, are those a
    // walk over every form finds, and no other form is asked about.
    for (const QString &m : merchants) {
        // A form counts as near a name when it begins with the name, or when it is a prefix of the
        // name at least four characters long. For a name form abcde, the form abcd counts but abc
        // does not.
        const QString name = TransactionIndex::merchantForm(m);
        const auto near = [&](const QString &form) {
            return form.startsWith(name) || (name.startsWith(form) && form.size() >= 4);
        };
        // Records every form the index consults, so the checks below can confirm it consulted only
        // near forms and none twice.
        QStringList asked;
        const QList<qsizetype> around =
            index.positionsOfMerchantFormsAround({name, name}, [&](const QString &form) {
                asked.append(form);
                return true;
            });
        // The targeted search must find exactly the positions a full walk over every form finds
        // with the same near test.
        ASSERT_EQ(around, fresh.positionsOfMerchantForms(near))
            << step.toStdString() << " " << m.toStdString();
        // No form outside the near test may be consulted, so the search cannot quietly widen into
        // a scan.
        ASSERT_TRUE(std::all_of(asked.cbegin(), asked.cend(), near)) << step.toStdString();
        // A set no smaller than the list means each form was consulted once.
        ASSERT_EQ(QSet<QString>(asked.cbegin(), asked.cend()).size(), asked.size()) << step.toStdString();
    }
    ASSERT_EQ(index.sharedIdCount(), fresh.sharedIdCount()) << step.toStdString();
    for (const QString &m : merchants) {
        ASSERT_EQ(index.merchantCount(m), fresh.merchantCount(m)) << step.toStdString();
        ASSERT_EQ(index.merchantPositions(m), fresh.merchantPositions(m)) << step.toStdString();
        // The index under test only answers name-key lookups after buildKeys, so those comparisons
        // wait until it has keys.
        if (index.keysBuilt()) {
            const QString key = vendorNameKey(m);
            ASSERT_EQ(entryIds(index.withNameKey(key)), entryIds(fresh.withNameKey(key)))
                << step.toStdString() << " key " << key.toStdString();
        }
    }
}

} // namespace

// Random prepends, removals, batch removals, renames and replacements, with the index told of each
// one, must leave it answering like a rebuild after every step.
TEST(TransactionIndexWrites, FollowsPrependsReplacementsAndRemovalsLikeAFreshBuild)
{
    // Names that differ only in case share a merchant list; several share a
    // name key; ids repeat now and then (a stored oddity the index counts).
    const QStringList merchants = {QStringLiteral("Acme Hardware"),
                                   QStringLiteral("ACME hardware"),
                                   QStringLiteral("Acme Hardware Inc"),
                                   QStringLiteral("Acme"),
                                   QStringLiteral("Acm"),
                                   QStringLiteral("Blue Bottle"),
                                   QStringLiteral("Caf\u00E9 Nord"),
                                   QStringLiteral("Cafe\u0301 nord"),
                                   QString(),
                                   QStringLiteral("Zed")};
    // A fixed seed replays the same sequence of operations, so a failing step can be reproduced.
    QRandomGenerator random(20261213);
    const auto pick = [&] { return merchants.at(random.bounded(int(merchants.size()))); };
    // Ids are drawn from only 60 values, while the list starts at 40 records and keeps growing, so
    // duplicate ids turn up often.
    const auto anId = [&] { return QStringLiteral("t-%1").arg(random.bounded(60)); };

    // With keysFirst false the name keys are built at step 200 over a list already edited in
    // place. With it true, the keys must follow every write from the start.
    for (const bool keysFirst : {false, true}) {
        QList<Transaction> txns;
        for (int i = 0; i < 40; ++i)
            txns.append(datedTxn(anId(), pick()));
        TransactionIndex index;
        index.build(txns);
        if (keysFirst)
            index.buildKeys(txns);
        for (int step = 0; step < 400; ++step) {
            // Operations 2 and 3 both replace a record, so replacement takes two of the six draws,
            // and one of those two keeps the old id. An empty list always prepends, because every
            // other operation needs an existing position.
            const int op = txns.isEmpty() ? 0 : random.bounded(6);
            Transaction t = datedTxn(anId(), pick());
            t.date = QStringLiteral("2026-01-%1").arg(1 + random.bounded(28), 2, 10, QLatin1Char('0'));
            // A valid position in the current list. When the list is empty it is 0, but then the
            // operation is always a prepend, which ignores it.
            const qsizetype at = txns.isEmpty() ? 0 : random.bounded(int(txns.size()));
            if (op == 0) {
                txns.prepend(t);
                // The index is told after the list changes and is handed the stored element, so it
                // sees the record exactly as the list holds it.
                index.prepended(txns.constFirst());
            } else if (op == 1) {
                // The index gets both the position and the removed record, because it can no
                // longer read the record from the list.
                const Transaction taken = txns.takeAt(at);
                index.removed(at, taken);
            } else if (op == 4) {
                // Several at once, the list closed up in one pass.
                QList<qsizetype> places;
                // Each position is picked with a one-in-four chance, so a batch may be empty or
                // hold many places.
                for (qsizetype i = 0; i < txns.size(); ++i) {
                    if (random.bounded(4) == 0)
                        places.append(i);
                }
                QList<Transaction> taken;
                // Taking from the back keeps the earlier places valid, and prepending keeps
                // `taken` in the order of `places`. With places {1, 3}, position 3 goes first,
                // then position 1, and `taken` holds the old records 1 and 3 in that order.
                for (auto p = places.crbegin(); p != places.crend(); ++p)
                    taken.prepend(txns.takeAt(*p));
                // The places are ascending positions in the list as it was before the pass, paired
                // one to one with the records in `taken`.
                index.removedAll(places, taken);
            } else if (op == 5) {
                // Another merchant, all else kept.
                const QString before = std::exchange(txns[at].merchant, pick());
                index.merchantChanged(at, before, txns.at(at));
            } else {
                // A replacement keeps its id half of the time.
                if (op == 2)
                    t.id = txns.at(at).id;
                // The replaced record is swapped out whole. The index gets the position, the old
                // record and the new one, and may see the id, the date and the merchant all change
                // at once.
                const Transaction before = std::exchange(txns[at], t);
                index.replaced(at, before, txns.at(at));
            }
            // The index never gives up on these writes.
            ASSERT_TRUE(index.isBuilt()) << step;
            if (!keysFirst && step == 200)
                index.buildKeys(txns);
            expectSameAnswers(index, txns, merchants, QStringLiteral("step %1").arg(step));
        }
    }
}

namespace {

// A store whose start-up work has settled before a known ledger is put in place through the test
// access.
class InPlaceWrites : public StoreTest {
protected:
    DataStore &loaded(const AppData &ledger)
    {
        DataStore &s = startStore();
        settle();
        DataStoreTestAccess::setData(s, ledger);
        return s;
    }

    // "Acme" and "acme" differ only in case and are counted as one merchant, so "ACME" gives 2.
    // The two rows link to t-1 and t-2.
    static AppData ledger()
    {
        AppData data = AppData::empty();
        data.txns = {datedTxn(QStringLiteral("t-1"), QStringLiteral("Acme")),
                     datedTxn(QStringLiteral("t-2"), QStringLiteral("Bolt")),
                     datedTxn(QStringLiteral("t-3"), QStringLiteral("acme"))};
        data.imports = {row(QStringLiteral("r-1"), QStringLiteral("t-1")),
                        row(QStringLiteral("r-2"), QStringLiteral("t-2"))};
        return data;
    }
};

} // namespace

TEST_F(InPlaceWrites, ARefusedChangeLeavesListsLookupsAndSignalsAsTheyWere)
{
    // Counts and the duplicate lookup are used before any refused write, so a refusal that left
    // the lookups stale would show in the loop below.
    DataStore &s = loaded(ledger());
    // The lookups are in use before the refusals.
    ASSERT_EQ(s.transactionCount(QStringLiteral("ACME")), 2);
    Transaction probe = datedTxn(QStringLiteral("t-probe"), QStringLiteral("Acme"));
    ASSERT_EQ(s.findPossibleDuplicate(probe), QStringLiteral("t-1"));
    // A snapshot of the whole ledger; every refused case must leave data() equal to it.
    const AppData before = s.data();

    // Building blocks for the cases. A valid rename, an amount out of range, a row linked to a
    // missing id, and a row linked to a transaction that the same write creates.
    Transaction renamed = before.txns.at(0);
    renamed.merchant = QStringLiteral("Bolt");
    Transaction huge = before.txns.at(2);
    huge.amount = 1e14;
    ImportRecord dangling = before.imports.at(1);
    dangling.linkedTxnId = QStringLiteral("t-missing");
    ImportRecord relinked = before.imports.at(1);
    relinked.linkedTxnId = QStringLiteral("t-new");

    // A position of -1 means a new transaction put at the front. `reason` is text the error toast
    // must contain.
    struct Case {
        const char *what;
        QList<std::pair<qsizetype, Transaction>> txns;
        QList<std::pair<qsizetype, ImportRecord>> rows;
        const char *reason;
    };
    // Each case pairs a good record with a bad one, so only a refusal of the whole write keeps the
    // ledger equal to `before`. The index in the reason (txns[2]) is the record's place in the
    // list the write would have produced.
    const Case cases[] = {
        {"a batch with one number out of range",
         {{0, renamed}, {2, huge}},
         {},
         "txns[2].amount is out of range"},
        {"two transactions given one id",
         {{0, renamed}, {1, datedTxn(QStringLiteral("t-3"), QStringLiteral("Bolt"))}},
         {},
         "\u201Ct-3\u201D is used twice in txns"},
        {"a new transaction taking a held id",
         {{-1, datedTxn(QStringLiteral("t-2"), QStringLiteral("Zed"))}},
         {},
         "\u201Ct-2\u201D is used twice in txns"},
        {"a row linked to no transaction, beside a good write",
         {{0, renamed}},
         {{1, dangling}},
         "imports[1].linkedTxnId refers to a record that does not exist"},
        {"a row taking another row's id",
         {},
         {{1, row(QStringLiteral("r-1"), QStringLiteral("t-2"))}},
         "\u201Cr-1\u201D is used twice in imports"},
    };
    // A fresh spy per case. Counts must stay at 2 for acme and 1 for bolt, even in cases whose
    // rejected batch renamed t-1 to Bolt.
    for (const Case &c : cases) {
        QSignalSpy all(&s, &DataStore::dataChanged);
        EXPECT_FALSE(DataStoreTestAccess::writeInPlace(s, c.txns, c.rows)) << c.what;
        EXPECT_EQ(all.count(), 0) << c.what;
        EXPECT_EQ(s.data(), before) << c.what;
        ASSERT_TRUE(s.toast()) << c.what;
        EXPECT_TRUE(s.toast()->contains(QString::fromUtf8(c.reason)))
            << c.what << ": " << s.toast()->toStdString();
        EXPECT_EQ(s.transactionCount(QStringLiteral("acme")), 2) << c.what;
        EXPECT_EQ(s.transactionCount(QStringLiteral("bolt")), 1) << c.what;
        EXPECT_EQ(s.findPossibleDuplicate(probe), QStringLiteral("t-1")) << c.what;
    }

    // A row may link to the transaction the same change puts first; the
    // change signals each part it wrote once.
    QSignalSpy all(&s, &DataStore::dataChanged);
    QSignalSpy txnSignal(&s, &DataStore::transactionsChanged);
    QSignalSpy queueSignal(&s, &DataStore::queueChanged);
    QSignalSpy vendorSignal(&s, &DataStore::vendorsChanged);
    EXPECT_TRUE(DataStoreTestAccess::writeInPlace(
        s, {{-1, datedTxn(QStringLiteral("t-new"), QStringLiteral("Bolt"))}}, {{1, relinked}}));
    EXPECT_EQ(all.count(), 1);
    EXPECT_EQ(txnSignal.count(), 1);
    EXPECT_EQ(queueSignal.count(), 1);
    EXPECT_EQ(vendorSignal.count(), 0);
    EXPECT_EQ(s.data().txns.constFirst().id, QStringLiteral("t-new"));
    EXPECT_EQ(s.data().imports.at(1).linkedTxnId, QStringLiteral("t-new"));
    // t-2 and the new t-new now both read Bolt.
    EXPECT_EQ(s.transactionCount(QStringLiteral("BOLT")), 2);

    // A batch of renames is followed by the lookups; writing records as
    // they are changes nothing and signals nothing.
    const AppData now = s.data();
    Transaction a = now.txns.at(1);
    a.merchant = QStringLiteral("Bolt");
    Transaction b = now.txns.at(3);
    b.merchant = QStringLiteral("BOLT");
    EXPECT_TRUE(DataStoreTestAccess::writeInPlace(s, {{1, a}, {3, b}}));
    EXPECT_EQ(s.transactionCount(QStringLiteral("acme")), 0);
    EXPECT_EQ(s.transactionCount(QStringLiteral("bolt")), 4);
    EXPECT_EQ(s.findPossibleDuplicate(probe), std::nullopt);
    // Rewriting t-1 as it now stands and the first row unchanged alters no transaction, yet
    // dataChanged still fires once.
    QSignalSpy none(&s, &DataStore::dataChanged);
    QSignalSpy noTxns(&s, &DataStore::transactionsChanged);
    EXPECT_TRUE(DataStoreTestAccess::writeInPlace(s, {{1, a}}, {{0, s.data().imports.at(0)}}));
    EXPECT_EQ(noTxns.count(), 0);
    EXPECT_EQ(none.count(), 1) << "dataChanged follows every kept change";
}

TEST_F(InPlaceWrites, AFoldRefusedForOneMovedTransactionChangesNothing)
{
    // A stored oddity on a transaction the fold would move: the whole fold
    // is refused, cards and transactions stay, and the next fold after the
    // oddity is mended goes through.
    AppData data = AppData::empty();
    // Both cards share a phone and address, so the same-address fold would merge them.
    Vendor first;
    first.id = QStringLiteral("v-1");
    first.name = QStringLiteral("Acme Hardware");
    first.details->phone = QStringLiteral("555-0100");
    first.details->address = QStringLiteral("12 Main St");
    Vendor second = first;
    second.id = QStringLiteral("v-2");
    second.name = QStringLiteral("ACME HW");
    data.vendors = {first, second};
    // t-3 carries an out-of-range amount and sits under the second card's name, so folding that
    // card would have to rewrite it.
    data.txns = {datedTxn(QStringLiteral("t-1"), QStringLiteral("ACME HW")),
                 datedTxn(QStringLiteral("t-2"), QStringLiteral("Acme Hardware")),
                 datedTxn(QStringLiteral("t-3"), QStringLiteral("ACME HW"), 1e14)};
    DataStore &s = loaded(data);
    const AppData before = s.data();
    QSignalSpy all(&s, &DataStore::dataChanged);

    // The fold returns how many cards it merged. It merges 0, emits no signal, and the toast
    // carries the range error.
    EXPECT_EQ(s.mergeSameAddressVendors(), 0);
    EXPECT_EQ(all.count(), 0);
    EXPECT_EQ(s.data(), before);
    ASSERT_TRUE(s.toast());
    EXPECT_TRUE(s.toast()->contains(QStringLiteral("out of range"))) << s.toast()->toStdString();
    // Both "ACME HW" records keep their merchant, so the lookups were left untouched too.
    EXPECT_EQ(s.transactionCount(QStringLiteral("acme hw")), 2);

    // Once the amount is back in range, the same fold merges one card and renames all three
    // transactions to the kept card's name.
    Transaction mended = s.data().txns.at(2);
    mended.amount = -3;
    ASSERT_TRUE(DataStoreTestAccess::writeInPlace(s, {{2, mended}}));
    EXPECT_EQ(s.mergeSameAddressVendors(), 1);
    EXPECT_EQ(s.data().vendors.size(), 1);
    EXPECT_EQ(s.transactionCount(QStringLiteral("acme hardware")), 3);
    EXPECT_EQ(s.transactionCount(QStringLiteral("acme hw")), 0);
    for (const Transaction &t : s.data().txns)
        EXPECT_EQ(t.merchant, QStringLiteral("Acme Hardware"));
}

TEST_F(InPlaceWrites, UserEditsWriteOnlyTheirRecordsAndStillRefuseABadOne)
{
    // t-2 holds a stored oddity (an amount out of range): any edit that
    // writes it again is refused whole, however few records it writes, and
    // the lists an edit does not touch keep sharing their storage.
    AppData data = AppData::empty();
    // t-2 at position 1 carries the oddity, which is why every refusal below names txns[1]. t-3 is
    // filed under Travel for the budget removal later.
    data.txns = {datedTxn(QStringLiteral("t-1"), QStringLiteral("Acme")),
                 datedTxn(QStringLiteral("t-2"), QStringLiteral("Bolt"), 1e14),
                 datedTxn(QStringLiteral("t-3"), QStringLiteral("bolt")),
                 datedTxn(QStringLiteral("t-4"), QStringLiteral("Acme"), -7)};
    data.txns[2].category = QStringLiteral("Travel");
    Vendor acme;
    acme.id = QStringLiteral("v-1");
    acme.name = QStringLiteral("Acme");
    Vendor bolt = acme;
    bolt.id = QStringLiteral("v-2");
    bolt.name = QStringLiteral("Bolt");
    data.vendors = {acme, bolt};
    // One line item of 1 × 2e13. Marking the invoice paid books a transaction at the front whose
    // amount is out of range, hence txns[0].
    Invoice huge;
    huge.id = QStringLiteral("inv-1");
    huge.number = QStringLiteral("INV-1");
    huge.status = Invoice::Status::Sent;
    huge.items = {Invoice::LineItem{QString(), QStringLiteral("Work"), 1, 2e13}};
    data.invoices = {huge};
    DataStore &s = loaded(data);
    ASSERT_EQ(s.transactionCount(QStringLiteral("bolt")), 2);

    // A merchant correction from "Bolt" to "Bolt Works" made on t-3 reaches the other Bolt record,
    // t-2, so it is refused on t-2's amount.
    ParsedFieldSnapshot parsed;
    parsed.merchant = QStringLiteral("Bolt");
    ParsedFieldSnapshot edited;
    edited.merchant = QStringLiteral("Bolt Works");
    Transaction noted = s.data().txns.at(1);
    noted.note = QStringLiteral("checked");
    const struct {
        const char *what;
        std::function<void()> edit;
        const char *reason;
    } refused[] = {
        {"confirming a field", [&] { s.confirmField(QStringLiteral("amount"), QStringLiteral("t-2")); },
         "txns[1].amount is out of range"},
        {"editing it", [&] { s.saveTransaction(noted, false); }, "txns[1].amount is out of range"},
        {"keeping its currency", [&] { s.keepOriginalCurrency(QStringLiteral("t-2")); },
         "txns[1].amount is out of range"},
        {"renaming its merchant from another receipt",
         [&] { s.recordTransactionCorrections(QStringLiteral("t-3"), parsed, edited); },
         "txns[1].amount is out of range"},
        {"filing its merchant under a category",
         [&] { s.learnMerchantCategory(QStringLiteral("BOLT"), QStringLiteral("Travel")); },
         "txns[1].amount is out of range"},
        {"merging its card", [&] { s.mergeVendors(QStringLiteral("v-1"), {QStringLiteral("v-2")}, {}); },
         "txns[1].amount is out of range"},
        {"booking an invoice's revenue out of range", [&] { s.markInvoicePaid(huge); },
         "txns[0].amount is out of range"},
    };
    // Each refused edit leaves the transactions, cards and invoices equal to `before`, explains
    // itself in the toast, and keeps the counts at 2 for bolt (t-2, t-3) and 2 for acme (t-1,
    // t-4).
    for (const auto &c : refused) {
        const AppData before = s.data();
        c.edit();
        EXPECT_EQ(s.data().txns, before.txns) << c.what;
        EXPECT_EQ(s.data().vendors, before.vendors) << c.what;
        EXPECT_EQ(s.data().invoices, before.invoices) << c.what;
        ASSERT_TRUE(s.toast()) << c.what;
        EXPECT_TRUE(s.toast()->contains(QString::fromUtf8(c.reason)))
            << c.what << ": " << s.toast()->toStdString();
        EXPECT_EQ(s.transactionCount(QStringLiteral("bolt")), 2) << c.what;
        EXPECT_EQ(s.transactionCount(QStringLiteral("acme")), 2) << c.what;
    }

    // Kept edits leave the lists they do not touch shared with a copy taken
    // before them, and the lookups answer as a fresh build would.
    Transaction added = datedTxn(QStringLiteral("t-5"), QStringLiteral("Acme"));
    const struct {
        const char *what;
        std::function<void()> edit;
        bool txns;
        bool vendors;
    } kept[] = {
        {"adding", [&] { s.saveTransaction(added, true); }, true, false},
        {"confirming", [&] { s.confirmField(QStringLiteral("amount"), QStringLiteral("t-1")); }, true, false},
        {"renaming a merchant",
         [&] {
             // The correction on t-1 renames the acme records and the Acme card too, so both lists
             // change.
             ParsedFieldSnapshot from;
             from.merchant = QStringLiteral("acme");
             ParsedFieldSnapshot to;
             to.merchant = QStringLiteral("Acme Tools");
             s.recordTransactionCorrections(QStringLiteral("t-1"), from, to);
         },
         true, true},
        {"filing a category",
         [&] { s.learnMerchantCategory(QStringLiteral("acme tools"), QStringLiteral("Tools")); }, true,
         false},
        {"editing a contact",
         [&] {
             // The card's phone gets a value, so only the vendor list is written.
             Vendor card = s.data().vendors.at(0);
             card.details->phone = QStringLiteral("555-0100");
             s.saveContact(card, false);
         },
         false, true},
        {"deleting", [&] { s.deleteTransaction(QStringLiteral("t-4")); }, true, false},
        {"removing a budget's expenses", [&] { s.removeBudgetAndExpenses(QStringLiteral("Travel")); }, true,
         false},
    };
    for (const auto &c : kept) {
        const AppData before = s.data();
        QSignalSpy txnSignal(&s, &DataStore::transactionsChanged);
        c.edit();
        EXPECT_EQ(txnSignal.count(), c.txns ? 1 : 0) << c.what;
        // `before` holds a share of each list, so writing a list forces a copy. A moved pointer
        // shows the list was written, and an unchanged pointer shows it was left alone.
        EXPECT_EQ(s.data().txns.constData() == before.txns.constData(), !c.txns) << c.what;
        EXPECT_EQ(s.data().vendors.constData() == before.vendors.constData(), !c.vendors) << c.what;
        EXPECT_EQ(s.data().invoices.constData(), before.invoices.constData()) << c.what;
        EXPECT_EQ(s.data().subs.constData(), before.subs.constData()) << c.what;
        // After every kept edit the store's index answers as one built afresh from the current
        // list.
        expectSameAnswers(DataStoreTestAccess::transactionIndex(s), s.data().txns,
                          {QStringLiteral("acme"), QStringLiteral("Acme Tools"), QStringLiteral("bolt")},
                          QString::fromUtf8(c.what));
    }
    // The first record, added under "Acme" before the rename, carries the category filed under
    // "acme tools". The card keeps both the new name and the phone.
    EXPECT_EQ(s.data().txns.at(0).category, QStringLiteral("Tools"));
    EXPECT_EQ(s.data().vendors.at(0).name, QStringLiteral("Acme Tools"));
    EXPECT_EQ(s.data().vendors.at(0).details->phone, QStringLiteral("555-0100"));
}

TEST_F(InPlaceWrites, ALoadedLedgerIsTheStoresOwnWithItsIndexBuiltThroughTheFirstEdits)
{
    // Read as from the file: decoded afresh at each load.
    AppData stored = ledger();
    stored.txns[1].status = Transaction::Status::Processing; // tidied by the pass after the load
    // A parked import held as a possible duplicate of t-2, with its row put first in the imports.
    PendingDuplicate parked;
    parked.importId = QStringLiteral("r-parked");
    parked.txn = datedTxn(QStringLiteral("t-p"), QStringLiteral("Bolt"));
    parked.txn.potentialDuplicateOf = QStringLiteral("t-2");
    parked.duplicateOfTxnId = QStringLiteral("t-2");
    stored.pendingDuplicates = {parked};
    ImportRecord parkedRow = row(QStringLiteral("r-parked"), QStringLiteral("t-p"));
    parkedRow.status = QStringLiteral("Possible Duplicate");
    stored.imports.prepend(parkedRow);
    const QByteArray json = stored.encode();
    // The fake decodes the JSON afresh for each load, so the store's lists share storage with
    // nothing the test holds.
    persistence->answer([json] { return std::optional<AppData>(AppData::decode(json)); });
    DataStore &s = startStore();

    // No one else holds a share of the list once a save started by the load
    // has written its copy (on a busy machine it may still be writing), so
    // an edit writes it in place; the index came with the ledger and follows
    // every one-record edit.
    EXPECT_TRUE(spinUntil([&] { return s.data().txns.isDetached(); }));
    EXPECT_TRUE(DataStoreTestAccess::transactionIndexBuilt(s)) << "after the load";
    // Advancing the clock by the refresh delay runs the pass that turns Processing into Review.
    manualClock.advance(DataStore::insightRefreshDelay);
    EXPECT_EQ(s.data().txns.at(1).status, Transaction::Status::Review);

    Transaction edited = s.data().txns.at(2);
    edited.note = QStringLiteral("checked");
    // Each step gives the id order the list must then have. Keeping the duplicate puts t-p first,
    // removing import r-1 takes t-1 with it, and adding puts t-4 first.
    const struct {
        const char *what;
        std::function<void()> edit;
        QStringList txns;
    } steps[] = {
        {"the pass after the load", [] {}, {"t-1", "t-2", "t-3"}},
        {"editing", [&] { s.saveTransaction(edited, false); }, {"t-1", "t-2", "t-3"}},
        {"keeping the parked duplicate",
         [&] { s.keepDuplicate(QStringLiteral("r-parked")); },
         {"t-p", "t-1", "t-2", "t-3"}},
        {"removing an import with its transaction",
         [&] { s.removeImport(QStringLiteral("r-1")); },
         {"t-p", "t-2", "t-3"}},
        {"adding",
         [&] { s.saveTransaction(datedTxn(QStringLiteral("t-4"), QStringLiteral("Acme")), true); },
         {"t-4", "t-p", "t-2", "t-3"}},
    };
    for (const auto &step : steps) {
        step.edit();
        EXPECT_TRUE(DataStoreTestAccess::transactionIndexBuilt(s)) << step.what;
        QStringList ids;
        for (const Transaction &t : s.data().txns)
            ids.append(t.id);
        EXPECT_EQ(ids, step.txns) << step.what;
        expectSameAnswers(DataStoreTestAccess::transactionIndex(s), s.data().txns,
                          {QStringLiteral("acme"), QStringLiteral("Bolt")}, QString::fromUtf8(step.what));
    }
    // The list ends as t-4, t-p, t-2, t-3. The edited note is on t-3, and the kept t-p lost its
    // duplicate mark and pins "duplicate".
    EXPECT_EQ(s.data().txns.at(3).note, QStringLiteral("checked"));
    EXPECT_FALSE(s.data().txns.at(1).potentialDuplicateOf.has_value());
    EXPECT_TRUE(s.data().txns.at(1).pinnedFields.contains(QStringLiteral("duplicate")));
    EXPECT_TRUE(s.data().pendingDuplicates.isEmpty());
    QStringList rows;
    for (const ImportRecord &r : s.data().imports)
        rows.append(r.id + QLatin1Char(' ') + r.status);
    // The parked row is Parsed once its duplicate is kept, and r-1 went with its removal.
    EXPECT_EQ(rows, (QStringList{"r-parked Parsed", "r-2 Parsed"}));
}

// transactionChangeSince(rev) offers a change only when exactly one single-record write happened
// after rev, and nullptr otherwise.
TEST_F(InPlaceWrites, TheChangeSinceARevisionIsOfferedOnlyWhenItIsTheOneWriteSince)
{
    DataStore &s = loaded(ledger());
    const quint64 start = s.transactionsRevision();
    EXPECT_EQ(s.transactionChangeSince(start), nullptr) << "nothing changed since";

    Transaction noted = s.data().txns.at(1);
    noted.note = QStringLiteral("checked");
    s.saveTransaction(noted, false);
    const DataStore::TransactionChange *edit = s.transactionChangeSince(start);
    ASSERT_NE(edit, nullptr);
    // The edit bumped the revision by one and records position 1 with its before and after copies.
    EXPECT_EQ(edit->revision, start + 1);
    EXPECT_EQ(edit->index, 1);
    ASSERT_TRUE(edit->before && edit->after);
    EXPECT_EQ(edit->after->note, QStringLiteral("checked"));
    EXPECT_EQ(s.transactionChangeSince(start + 1), nullptr) << "already followed";

    // After the deletion there are two writes since start, so nothing is offered from there. From
    // start + 1 the removal is offered, with no after record.
    s.deleteTransaction(QStringLiteral("t-3"));
    EXPECT_EQ(s.transactionChangeSince(start), nullptr) << "two changes since";
    const DataStore::TransactionChange *removal = s.transactionChangeSince(start + 1);
    ASSERT_NE(removal, nullptr);
    EXPECT_FALSE(removal->after);

    // A change that is no single write offers nothing, even one revision on.
    const quint64 beforeReplace = s.transactionsRevision();
    // Replacing the whole ledger bumps the revision by one, yet it is not a single-record write,
    // so nothing is offered.
    DataStoreTestAccess::setData(s, ledger());
    ASSERT_EQ(s.transactionsRevision(), beforeReplace + 1);
    EXPECT_EQ(s.transactionChangeSince(beforeReplace), nullptr);
}

namespace {

// Keeps every snapshot handed to it, as a save under way holds its ledger
// until the file is written.
class HeldSaves final : public PersistenceService {
public:
    // load decodes the same JSON afresh at each call. save keeps every snapshot in `held`, so the
    // test can later compare each one with what was handed over.
    explicit HeldSaves(QByteArray json) : m_json(std::move(json)) {}
    std::optional<AppData> load() override { return AppData::decode(m_json); }
    void save(const LedgerSnapshot &ledger) override { held.push_back(ledger); }
    std::vector<LedgerSnapshot> held;

private:
    QByteArray m_json;
};

} // namespace

// A rename or merge while saves hold the ledger writes the cards and the
// moved transactions where they stand: neither list is copied, and each
// save still writes the ledger as it was handed over.
TEST_F(InPlaceWrites, ARenameOrMergeDuringASaveCopiesNeitherListAndTheSaveKeepsItsLedger)
{
    // Five cards, v-0 to v-4, each with three transactions under its name: fifteen records, t-0 to
    // t-14.
    AppData stored = AppData::empty();
    const char *names[] = {"Acme", "Bolt", "Kite Books", "Pine", "Quay Tools"};
    for (const char *name : names) {
        Vendor card;
        card.id = QStringLiteral("v-") + QString::number(stored.vendors.size());
        card.name = QString::fromUtf8(name);
        stored.vendors.append(card);
        for (int i = 0; i < 3; ++i) {
            stored.txns.append(datedTxn(QStringLiteral("t-%1").arg(stored.txns.size()), card.name));
        }
    }
    auto saves = std::make_shared<HeldSaves>(stored.encode());
    DataStore s(saves, auth, std::make_shared<FakeOCR>(), nullptr, &manualClock);
    // Both lists must be unshared before the cases check whether a change copies them.
    ASSERT_TRUE(spinUntil([&] { return s.hasPendingInsightRefresh(); }));
    ASSERT_TRUE(spinUntil([&] { return s.data().txns.isDetached() && s.data().vendors.isDetached(); }));

    const struct {
        const char *what;
        std::function<void()> change;
        QStringList cards;
    } cases[] = {
        {"a rename",
         [&] { s.mergeVendors(QStringLiteral("v-1"), {}, QStringLiteral("Bolt Works")); },
         {"Acme", "Bolt Works", "Kite Books", "Pine", "Quay Tools"}},
        {"a merge of the next two cards",
         [&] {
             s.mergeVendors(QStringLiteral("v-2"), {QStringLiteral("v-3"), QStringLiteral("v-4")}, {});
         },
         {"Acme", "Bolt Works", "Kite Books"}},
    };
    for (const auto &c : cases) {
        // The ledger encoded just before it is handed to a save, to be compared with the first
        // held snapshot.
        const QByteArray asHandedOver = s.data().encode();
        s.saveNow();
        ASSERT_FALSE(saves->held.empty());
        // The storage addresses before the change. Equal addresses afterwards mean the change
        // wrote where the lists stand, even with a snapshot held.
        const Vendor *cards = s.data().vendors.constData();
        const Transaction *txns = s.data().txns.constData();
        c.change();
        QStringList after;
        for (const Vendor &v : s.data().vendors)
            after.append(v.name);
        EXPECT_EQ(after, c.cards) << c.what;
        EXPECT_EQ(s.data().vendors.constData(), cards) << c.what << ": the cards were copied";
        EXPECT_EQ(s.data().txns.constData(), txns) << c.what << ": the transactions were copied";
        // The first held snapshot still encodes the ledger as handed over. The last one matches
        // the ledger after the change, so the change was itself handed to a save.
        EXPECT_EQ(saves->held.front().encode(), asHandedOver) << c.what;
        EXPECT_EQ(saves->held.back().encode(), s.data().encode()) << c.what;
        saves->held.clear();
    }
    // Kite Books keeps its three records and takes three from Pine and three from Quay Tools,
    // giving 9.
    EXPECT_EQ(s.transactionCount(QStringLiteral("kite books")), 9);
    expectSameAnswers(DataStoreTestAccess::transactionIndex(s), s.data().txns,
                      {QStringLiteral("Kite Books"), QStringLiteral("Pine"), QStringLiteral("Bolt Works")},
                      QStringLiteral("after the merge"));
}
