/*
 * Tests how the store feeds saved receipt corrections to a CorrectionLearning, and how it searches
 * an opened ledger for remembered answer marks. MemoryLearning is an in-memory fake that records
 * every call; its search can block on a condition variable until release(), so a test can act
 * while the search is still running on a worker. The correction tests pass a parsed and an edited
 * snapshot to recordTransactionCorrections and compare feedback, teaching, vendor confirmations
 * and the accuracy sample. The last test loads ledgers and checks that the search runs off the GUI
 * thread and that its marks are applied on it, only for the current load and session.
 */
#include "StoreFakes.h"
#include "common/DataStoreTestAccess.h"

#include "kestova/store/CorrectionLearning.h"
#include "kestova/store/SnapshotFields.h"

#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace kestova;
using namespace kestova::test;
using namespace Qt::StringLiterals;

namespace {

// Learning that keeps what it was taught in memory: the values taught are
// the receipt's confirmed labels from then on. "total" graduates on a
// confirmation.
class MemoryLearning final : public CorrectionLearning {
public:
    // Every field counts as tracked, so which feedback appears depends only on the store.
    bool tracksField(const QString &) override { return true; }
    std::optional<bool> recordUserFeedback(const QString &key, bool confirmed) override
    {
        // Entries read as key plus sign, e.g. "merchant-" for a corrected merchant and "total+"
        // for a kept total.
        feedback.append(key + (confirmed ? u"+"_s : u"-"_s));
        // Only a confirmed "total" reports graduation; every other key returns nullopt, so at most
        // one announcement is expected.
        return confirmed && key == u"total"_s ? std::optional<bool>(true) : std::nullopt;
    }
    void announceGraduationChange(const QString &key, bool graduated) override
    {
        announced.append({key, graduated});
    }
    void teachCorrection(const QString &field, const QString &text, std::optional<double> number,
                         const QString &ocrText) override
    {
        taught.append(field + u"="_s + text);
        // A numeric correction stores only the number and a text one only the text, keyed by field
        // and OCR text for confirmedLabel to return later.
        labels[{field, ocrText}] = Label{number ? std::nullopt : std::optional<QString>(text), number};
    }
    void confirmVendorField(const QString &merchant, const QString &field, const QString &value) override
    {
        vendor.append(merchant + u"|"_s + field + u"|"_s + value);
    }
    std::optional<Label> confirmedLabel(const QString &field, const QString &ocrText) override
    {
        const auto it = labels.constFind({field, ocrText});
        return it == labels.cend() ? std::nullopt : std::optional<Label>(*it);
    }

    // The search: on which thread, over which transactions; it waits while
    // `held` until release() lets it end. What it returns records where and
    // for which transactions its marks were applied.
    std::function<void()> findRememberedAnswerMarks(const LedgerSnapshot &ledger) override
    {
        QStringList ids;
        // Records the ids of the snapshot it was handed, not the store's live list.
        ledger.forEachTransaction([&](const Transaction &t) { ids.append(t.id); });
        const bool onGuiThread = QThread::currentThread() == qApp->thread();
        std::unique_lock lock(m_mutex);
        searchedFrom.append(ids);
        // Once any search has run on the GUI thread, the flag stays set.
        searchedOnGuiThread = searchedOnGuiThread || onGuiThread;
        // Held on the GUI thread, it would hold the very thread that releases it.
        m_released.wait(lock, [&] { return !held || onGuiThread; });
        // The callback captures ids by value and records the thread it runs on, which the test
        // requires to be the GUI thread.
        return [this, ids] {
            markedFrom.append(ids);
            appliedOffGuiThread = appliedOffGuiThread || QThread::currentThread() != qApp->thread();
        };
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        // held is cleared under the mutex before notifying, so a waiting search sees the change
        // when it wakes.
        held = false;
        m_released.notify_all();
    }
    qsizetype searches()
    {
        std::lock_guard lock(m_mutex);
        // searchedFrom is appended by the worker under the same mutex, so its size is read under
        // the lock.
        return searchedFrom.size();
    }

    QStringList feedback;
    bool held = false;
    QList<QStringList> searchedFrom;
    bool searchedOnGuiThread = false;
    // Written by the returned callbacks on the GUI thread, so the test reads this without the
    // lock.
    QList<QStringList> markedFrom;
    bool appliedOffGuiThread = false;
    QList<std::pair<QString, bool>> announced;
    QStringList taught;
    QStringList vendor;
    QHash<std::pair<QString, QString>, Label> labels;

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
};

ParsedFieldSnapshot parsedSnapshot()
{
    ParsedFieldSnapshot s;
    s.merchant = u"ACME"_s;
    s.amount = 12.0;
    s.date = u"2026-01-10"_s;
    s.receiptNumber = u"R1"_s;
    s.subtotal = 5.0;
    // Matches the transaction plant() writes, with the amount as a positive 12 against the
    // ledger's -12.0; unedited fields come back as confirmations.
    return s;
}

} // namespace

class CorrectionLearningTest : public StoreTest {
protected:
    void SetUp() override
    {
        // The base setup runs first; then the store is started and settled, so each test begins
        // from a loaded store.
        StoreTest::SetUp();
        startStore();
        settle();
    }

    // A read receipt as the ledger holds it before the save.
    void plant(const std::optional<QString> &text)
    {
        DataStoreTestAccess::mutate(*store, [&](AppData &d) {
            Transaction t;
            t.id = u"t-1"_s;
            t.merchant = u"ACME"_s;
            t.amount = -12.0;
            t.date = u"2026-01-10"_s;
            t.receiptNumber = u"R1"_s;
            t.subtotal = 5.0;
            // nullopt means no text at all, and an empty string means empty text; the cases below
            // treat these differently.
            t.rawOCRText = text;
            d.txns = {t};
        });
    }
};

TEST_F(CorrectionLearningTest, SavedCorrectionsTeachTheNewValuesAndConfirmTheKeptOnes)
{
    // Each case edits copies of the parsed snapshot. A one-cent total or a case-only merchant
    // change still teaches yet leaves corrected at 0, while clearing text or zeroing money counts
    // as corrected but teaches nothing.
    struct Case {
        const char *name;
        std::function<void(ParsedFieldSnapshot &parsed, ParsedFieldSnapshot &edited)> edit;
        std::optional<QString> text;
        int corrected; // in the accuracy sample
        QStringList feedback;
        QStringList taught;
        QStringList vendor;
    } cases[] = {
        {"total off by a cent",
         [](auto &, auto &e) { e.amount = 12.01; },
         u"TEXT"_s,
         0,
         {u"merchant+"_s, u"date+"_s, u"receiptNumber+"_s, u"total-"_s, u"subtotal+"_s},
         {u"total=12.01"_s},
         {}},
        {"merchant in other letters",
         [](auto &, auto &e) { e.merchant = u"Acme"_s; },
         u"TEXT"_s,
         0,
         {u"merchant-"_s, u"date+"_s, u"receiptNumber+"_s, u"total+"_s, u"subtotal+"_s},
         {u"merchant=Acme"_s},
         {u"Acme|merchant|Acme"_s}},
        {"text field cleared",
         [](auto &, auto &e) { e.receiptNumber = u""_s; },
         u"TEXT"_s,
         1,
         {u"merchant+"_s, u"date+"_s, u"total+"_s, u"subtotal+"_s},
         {},
         {}},
        {"money set to zero",
         [](auto &, auto &e) { e.subtotal = 0.0; },
         u"TEXT"_s,
         1,
         {u"merchant+"_s, u"date+"_s, u"receiptNumber+"_s, u"total+"_s},
         {},
         {}},
        {"absent merchant saved empty",
         [](auto &p, auto &e) {
             // An absent parsed merchant saved empty is not presented and gives no feedback, yet
             // it counts as one corrected field.
             p.merchant.reset();
             e.merchant = u""_s;
         },
         u"TEXT"_s,
         1,
         {u"date+"_s, u"receiptNumber+"_s, u"total+"_s, u"subtotal+"_s},
         {},
         {}},
        {"zero left at zero is no confirmation",
         [](auto &p, auto &e) {
             // A subtotal zero before and after gives no subtotal feedback; the total change to 13
             // is taught as "13.00".
             p.subtotal = 0.0;
             e.subtotal = 0.0;
             e.amount = 13.0;
         },
         u"TEXT"_s,
         1,
         {u"merchant+"_s, u"date+"_s, u"receiptNumber+"_s, u"total-"_s},
         {u"total=13.00"_s},
         {}},
        {"empty text: graduation and vendor memory only",
         [](auto &, auto &e) {
             // With empty OCR text, feedback and vendor memory still happen but nothing is taught;
             // merchantTaxId reports under the key "taxId".
             e.merchant = u"Acme Co"_s;
             e.merchantTaxId = u"DE123"_s;
         },
         u""_s,
         1,
         {u"merchant-"_s, u"date+"_s, u"receiptNumber+"_s, u"taxId-"_s, u"total+"_s, u"subtotal+"_s},
         {},
         {u"Acme Co|merchant|Acme Co"_s, u"Acme Co|taxId|DE123"_s}},
        {"no text at all: the sample only",
         [](auto &, auto &e) { e.merchant = u"Zeta"_s; },
         std::nullopt,
         1,
         {},
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto learning = std::make_shared<MemoryLearning>();
        // A fresh learning per case keeps each case's records separate.
        store->setCorrectionLearning(learning);
        // Replaces the ledger with the single t-1 carrying this case's text.
        plant(c.text);
        ParsedFieldSnapshot parsed = parsedSnapshot();
        ParsedFieldSnapshot edited = parsed;
        c.edit(parsed, edited);
        // The accuracy list carries over between cases, so each case checks growth by exactly one.
        const qsizetype samples = store->data().parserAccuracy.size();
        store->recordTransactionCorrections(u"t-1"_s, parsed, edited);
        ASSERT_EQ(store->data().parserAccuracy.size(), samples + 1);
        EXPECT_EQ(store->data().parserAccuracy.back().fieldsPresented, presentFields(parsed).size());
        EXPECT_EQ(store->data().parserAccuracy.back().fieldsCorrected, c.corrected);
        EXPECT_EQ(learning->feedback, c.feedback);
        EXPECT_EQ(learning->taught, c.taught);
        EXPECT_EQ(learning->vendor, c.vendor);
        // MemoryLearning graduates only a confirmed total, so one announcement is expected exactly
        // when "total+" is in the feedback.
        const bool totalKept = c.feedback.contains(u"total+"_s);
        EXPECT_EQ(learning->announced.size(), totalKept ? 1 : 0) << "announced under the parser's key";
        if (totalKept) {
            EXPECT_EQ(learning->announced[0], std::pair(u"total"_s, true));
        }
    }
}

TEST_F(CorrectionLearningTest, ThreeSavesOfOneCorrectionTeachAndSampleOnce)
{
    // Runs once with OCR text and once with none.
    for (const std::optional<QString> &text : {std::optional<QString>(u"TEXT"_s), std::optional<QString>()}) {
        SCOPED_TRACE(text.value_or(u"no text"_s).toStdString());
        auto learning = std::make_shared<MemoryLearning>();
        store->setCorrectionLearning(learning);
        plant(text);
        const ParsedFieldSnapshot parsed = parsedSnapshot();
        ParsedFieldSnapshot edited = parsed;
        edited.merchant = u"Acme Store"_s;
        const qsizetype samples = store->data().parserAccuracy.size();
        for (int save = 0; save < 3; ++save) {
            // The same parsed and edited pair is saved three times; only the first save may teach
            // or sample.
            store->recordTransactionCorrections(u"t-1"_s, parsed, edited);
            // The editor then stores what the user saw.
            DataStoreTestAccess::mutate(*store, [](AppData &d) { d.txns[0].merchant = u"Acme Store"_s; });
        }
        // Over three saves there is one sample; with text there is also one "merchant-" and one
        // teaching, and without text nothing is taught.
        EXPECT_EQ(store->data().parserAccuracy.size(), samples + 1);
        EXPECT_EQ(learning->feedback.count(u"merchant-"_s), text ? 1 : 0);
        EXPECT_EQ(learning->taught, text ? QStringList{u"merchant=Acme Store"_s} : QStringList{});
    }
}

// Answers remembered before receipts were marked by kind take their marks from
// the receipts of the ledger that was just opened, once per load. The search
// reads every receipt: a worker does it while the window goes on (the load
// is resolved before it ends), and its marks are applied on the GUI thread,
// only for the ledger searched and the session that opened it.
TEST_F(StoreTest, TheOpenedLedgersReceiptsMarkTheRememberedAnswersFoundOffTheWindowsThread)
{
    const auto ledgerOf = [](std::initializer_list<const char *> ids) {
        AppData ledger = AppData::empty();
        for (const char *id : ids) {
            Transaction t;
            t.id = QString::fromLatin1(id);
            t.merchant = u"ACME"_s;
            t.amount = -12.0;
            t.date = u"2026-01-10"_s;
            // Every receipt has OCR text, giving the search something to read.
            t.rawOCRText.emplace(u"ACME\nTOTAL 12.00"_s);
            ledger.txns.append(t);
        }
        return ledger;
    };
    // What happens while the search is held: nothing, a newer ledger load, or a sign-out.
    enum class Between { nothing, newerLoad, signOut };
    for (const Between between : {Between::nothing, Between::newerLoad, Between::signOut}) {
        SCOPED_TRACE(int(between));
        // Read afresh, as from the file: the store's list is its own.
        persistence->answer([&] { return std::optional<AppData>(ledgerOf({"t-1", "t-2"})); });
        makeStore();
        auto learning = std::make_shared<MemoryLearning>();
        learning->held = true;
        store->setCorrectionLearning(learning);
        // The load resolves while the search is still blocked, which is only possible because the
        // search runs on a worker.
        ASSERT_TRUE(spinUntil([&] { return store->loadResolved() && learning->searches() == 1; }));
        // Pending events are processed so any applied callback would have run by now; none must
        // have.
        QCoreApplication::processEvents();
        EXPECT_TRUE(learning->markedFrom.isEmpty()) << "nothing applied before the search ends";
        QList<QStringList> applied;
        switch (between) {
        case Between::nothing: {
            applied = {{u"t-1"_s, u"t-2"_s}};
            // An edit while the search runs changes the store's list where it
            // stands (the fake's saved ledgers, which share it, let go first);
            // the search still reads the ledger it was given.
            persistence->saved.clear();
            // Under QList's implicit sharing, this pointer stays the same across the edit only if
            // nothing else shares the list at that moment.
            const Transaction *storage = store->data().txns.constData();
            Transaction edited = store->data().txns.at(0);
            edited.note = u"edited while searching"_s;
            store->saveTransaction(edited, false);
            EXPECT_EQ(store->data().txns.constData(), storage) << "the list was copied for the search";
            EXPECT_EQ(store->data().txns.at(0).note, u"edited while searching"_s);
            break;
        }
        case Between::newerLoad:
            // The newer load starts its own search; only its marks, for t-3, are expected, and the
            // held search's marks for t-1 and t-2 must be dropped.
            store->applyLoadedLedger(ledgerOf({"t-3"}));
            applied = {{u"t-3"_s}};
            break;
        case Between::signOut:
            // Signing in and then out ends the session that opened the ledger, so applied stays
            // empty and no marks may land.
            store->setLoggedIn(true);
            store->signOut();
            break;
        }
        // Releasing lets every held search end; the wait gives the pool up to 60 s to drain.
        learning->release();
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
        ASSERT_TRUE(spinUntil([&] { return learning->markedFrom.size() == applied.size(); }));
        // One more round of events after the expected count, so a stray extra application would
        // show up in the comparison below.
        QCoreApplication::processEvents();
        EXPECT_FALSE(learning->searchedOnGuiThread);
        EXPECT_FALSE(learning->appliedOffGuiThread);
        EXPECT_EQ(learning->markedFrom, applied);
        // The store is reset so the next case builds a new one over a fresh load answer.
        store.reset();
    }
}
