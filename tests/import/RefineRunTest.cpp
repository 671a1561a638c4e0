/*
 * Tests the store's refine run, which reads each receipt under review again through OCR and a
 * model reader, applies the reading and returns the visible changes. The fixture installs a manual
 * clock, clears learning state, opens the store with a scripted OCR and answers model requests
 * from the `readings` table. `plant` adds a transaction, its queue row and, if a file name is
 * given, a copy in the receipts folder. `start` launches `refineAll` into a RefineJob, and
 * `refine` spins the event loop until that job ends. The tests cover order, saving, cancelling,
 * sign-out, pins, learning feedback and the idle trigger.
 */
#include "ImportSupport.h"

#include "kestova/language_model/FoundationModelsParser.h"
#include "kestova/learning/NelkaGraduation.h"
#include "kestova/learning/NelkaLearning.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/store/CorrectionLearning.h"

#include <QPointer>

using namespace kestova;
using namespace Qt::StringLiterals;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

using Readings = QHash<QString, ParsedReceipt>;

// Stands in for the model. It answers with the reading stored for exactly this text, or nullopt
// when there is none, which the run treats as no reading. The arguments are taken by value so the
// coroutine owns its copies.
QCoro::Task<std::optional<ParsedReceipt>> answerFrom(Readings readings, QString text)
{
    if (!readings.contains(text))
        co_return std::nullopt;
    co_return readings.value(text);
}

// Only merchant and amount are set; every other field stays unset.
ParsedReceipt readingOf(const QString &merchant, double amount)
{
    ParsedReceipt p;
    p.merchant = merchant;
    p.amount = amount;
    return p;
}

// A refine run awaited to its end from a test.
struct RefineJob {
    // Set only after the awaited task returns, so polling it tells whether the run has ended;
    // `changes` is filled just before.
    bool done = false;
    QList<ReceiptChange> changes;
};

// Holds the job through a shared_ptr, so the run can write into it while the test keeps its own
// reference.
QCoro::Task<> runInto(std::shared_ptr<RefineJob> run, QCoro::Task<QList<ReceiptChange>> task)
{
    run->changes = co_await std::move(task);
    run->done = true;
}

} // namespace

class RefineRunTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        // The manual clock replaces the shared clock, so the idle test can move time by hand.
        Clock::setShared(&manualClock);
        // The learning folder and state are wiped, so earlier tests do not feed into this one.
        QDir(NelkaLearning::folderPath()).removeRecursively();
        NelkaLearning::resetForTesting();
        NelkaLearning::setSeedRowsForTesting(QList<nelka::NelkaExample>{});
        NelkaGraduation::reset();
        FoundationModelsParser::setRegionalContext({});
        openStore(ocr);
        // Cleared after opening, so tests count only the saves that a refine makes.
        persistence->saved.clear();
        // Each model request is answered by its OCR text from the test's `readings` table.
        store->setReceiptModelReader([this](QString text) { return answerFrom(readings, std::move(text)); });
    }

    void TearDown() override
    {
        // The store goes first, then the test waits for any retrain to end before the clock and
        // seed rows are reset.
        store.reset();
        spinUntil([] { return !NelkaLearning::retrainRunningNow(); }, 120000);
        Clock::setShared(nullptr);
        NelkaLearning::setSeedRowsForTesting(std::nullopt);
        ImportTest::TearDown();
    }

    // A receipt under review: its copy in the receipts folder (read as
    // `ocrText`), its queue row and its transaction. `file` empty: no copy.
    void plant(const QString &n, const QString &file, const QString &ocrText,
               Transaction::Status status = Transaction::Status::Review)
    {
        QString path;
        if (!file.isEmpty()) {
            path = QDir(*DataStore::receiptsFolder()).filePath(file);
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(receiptBytes("r"));
            // The scripted OCR returns this text for the file name.
            ocr->texts.insert(file, ocrText);
        }
        Transaction t;
        t.id = u"t-"_s + n;
        t.merchant = u"Shop "_s + n;
        // The last character of n sets the day and the amount: "1" gives 2026-01-11 and -2.0.
        t.date = u"2026-01-1"_s + n.right(1);
        t.amount = -1.0 - n.right(1).toInt();
        t.status = status;
        t.rawOCRText = u"stored "_s + n;
        ImportRecord r;
        r.id = u"r-"_s + n;
        r.status = u"Parsed"_s;
        r.linkedTxnId = t.id;
        r.merchant = t.merchant;
        // Without a file the row points at a path that does not exist, and the test expects the
        // stored text "stored n" to be read instead.
        r.storedPath = path.isEmpty() ? u"/nowhere/"_s + n + u".pdf"_s : path;
        DataStoreTestAccess::mutate(*store, [&](AppData &d) {
            d.txns.append(t);
            d.imports.append(r);
        });
    }

    std::shared_ptr<RefineJob> start()
    {
        auto run = std::make_shared<RefineJob>();
        // The task is started without waiting; the RefineJob records when it ends.
        runInto(run, store->refineAll());
        return run;
    }

    QList<ReceiptChange> refine()
    {
        std::shared_ptr<RefineJob> run = start();
        // A timeout after 30 s fails the test, and the changes collected so far are returned.
        EXPECT_TRUE(spinUntil([&] { return run->done; }, 30000));
        return run->changes;
    }

    // Dereferences without a check, so n must name a planted transaction.
    const Transaction &tx(const QString &n) const { return *txn(u"t-"_s + n); }

    std::shared_ptr<ScriptedOCR> ocr = std::make_shared<ScriptedOCR>();
    Readings readings;
};

TEST_F(RefineRunTest, ReadsReviewReceiptsOneAtATimeInQueueOrderAndSavesOnce)
{
    plant(u"1"_s, u"one.pdf"_s, u"ONE"_s);
    plant(u"2"_s, u"two.pdf"_s, u"TWO"_s, Transaction::Status::Posted);
    plant(u"3"_s, QString(), QString());     // file gone: the stored text is read
    plant(u"4"_s, u"four.pdf"_s, u"FOUR"_s); // the model has no answer
    readings.insert(u"ONE"_s, readingOf(u"Alpha Foods"_s, 12.5));
    readings.insert(u"TWO"_s, readingOf(u"Posted Co"_s, 99));
    readings.insert(u"stored 3"_s, readingOf(u"Gamma Goods"_s, 7));

    // A copy outside the receipts folder is never opened, whatever the row says.
    const QString outside = writeFile(u"five.pdf"_s, receiptBytes("x"));
    ocr->texts.insert(u"five.pdf"_s, u"FIVE"_s);
    plant(u"5"_s, QString(), QString());
    DataStoreTestAccess::mutate(*store, [&](AppData &d) { d.imports.back().storedPath = outside; });
    readings.insert(u"stored 5"_s, readingOf(u"Epsilon Eats"_s, 5));

    // Records the size of the refining set at each change signal, to show receipts are read one at
    // a time.
    int mostAtOnce = 0;
    QObject::connect(store.get(), &DataStore::refiningTxIdsChanged, store.get(),
                     [&] { mostAtOnce = std::max(mostAtOnce, int(store->refiningTxIds().size())); });
    const QList<ReceiptChange> changes = refine();

    // Only review receipts with a copy in the receipts folder are OCRed, in queue order. Receipt 2
    // is posted, and 3 and 5 have no copy in the folder.
    EXPECT_EQ(ocr->readOrder, QStringList({u"one.pdf"_s, u"four.pdf"_s}));
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[0].merchant, u"Alpha Foods"_s);
    EXPECT_EQ(changes[1].merchant, u"Gamma Goods"_s);
    EXPECT_EQ(changes[2].merchant, u"Epsilon Eats"_s);
    // Receipt 1 was planted at -2.00, so its second change, after Merchant, reads $2.00 to $12.50.
    EXPECT_EQ(changes[0].fieldChanges[1], (ReceiptChange::FieldChange{u"Amount"_s, u"$2.00"_s, u"$12.50"_s}));
    EXPECT_DOUBLE_EQ(tx(u"1"_s).amount, -12.5);
    EXPECT_EQ(tx(u"1"_s).rawOCRText, u"ONE"_s);
    EXPECT_EQ(store->data().imports[0].merchant, u"Alpha Foods"_s) << "the queue row follows";
    EXPECT_EQ(tx(u"2"_s).merchant, u"Shop 2"_s) << "posted receipts are left alone";
    EXPECT_EQ(tx(u"4"_s).merchant, u"Shop 4"_s);
    EXPECT_EQ(tx(u"4"_s).rawOCRText, u"stored 4"_s) << "no reading, nothing stored";
    // One save for the whole run, not one per receipt.
    EXPECT_EQ(persistence->saved.size(), 1);
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_TRUE(store->refiningTxIds().isEmpty());
    EXPECT_FALSE(store->refineRunning());
}

TEST_F(RefineRunTest, NothingToRefineSavesNothingAndAnAbsentModelChangesNothing)
{
    // With nothing under review, the run gives no changes and saves nothing.
    EXPECT_TRUE(refine().isEmpty());
    EXPECT_TRUE(persistence->saved.isEmpty());

    plant(u"1"_s, u"one.pdf"_s, u"ONE"_s);
    const AppData before = store->data();
    // Receipt 1 has no entry in `readings`, so the model gives no answer.
    EXPECT_TRUE(refine().isEmpty());
    EXPECT_EQ(persistence->saved.size(), 1);
    EXPECT_EQ(store->data().txns, before.txns);
}

TEST_F(RefineRunTest, StopAfterTwoOfFiveKeepsAndSavesTwoAndASecondRunIsRefused)
{
    // Every file is gated in the scripted OCR, so each read waits for a release().
    for (int i = 1; i <= 5; ++i) {
        const QString n = QString::number(i);
        plant(n, n + u".pdf"_s, u"TEXT "_s + n);
        ocr->gated.insert(n + u".pdf"_s);
        readings.insert(u"TEXT "_s + n, readingOf(u"Refined "_s + n, 10 + i));
    }
    std::shared_ptr<RefineJob> run = start();
    EXPECT_TRUE(store->refineRunning());
    EXPECT_EQ(store->refineRunTotal(), 5);
    // A second run while one is active ends at once with no changes.
    EXPECT_TRUE(refine().isEmpty()) << "one run at a time";

    ocr->release();
    // Each release lets one gated read finish. The wait checks the done count and that the next
    // read is already waiting.
    ASSERT_TRUE(spinUntil([&] { return store->refineRunDone() == 1 && ocr->waiting.size() == 1; }, 30000));
    ocr->release();
    ASSERT_TRUE(spinUntil([&] { return store->refineRunDone() == 2 && ocr->waiting.size() == 1; }, 30000));
    // The third receipt is mid-read when the cancel comes.
    EXPECT_EQ(store->refiningTxIds(), QSet<QString>({u"t-3"_s}));
    store->cancelRefine();
    ASSERT_TRUE(spinUntil([&] { return run->done; }, 30000));

    EXPECT_EQ(run->changes.size(), 2);
    EXPECT_EQ(tx(u"2"_s).merchant, u"Refined 2"_s);
    EXPECT_EQ(tx(u"3"_s).merchant, u"Shop 3"_s);
    // The two finished receipts reach a single save that matches the store's data.
    ASSERT_EQ(persistence->saved.size(), 1);
    EXPECT_EQ(persistence->saved[0].txns, store->data().txns);
    EXPECT_TRUE(store->refiningTxIds().isEmpty());
    EXPECT_FALSE(store->refineRunning());
    // Cancelling resets both progress counters to zero.
    EXPECT_EQ(store->refineRunDone(), 0);
    EXPECT_EQ(store->refineRunTotal(), 0);

    // The stopped reading finishes later and is dropped.
    ocr->release();
    // The condition never holds; this only spins 50 ms, so the released read can finish.
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(tx(u"3"_s).merchant, u"Shop 3"_s);
}

TEST_F(RefineRunTest, SignOutStopsARefine)
{
    plant(u"1"_s, u"one.pdf"_s, u"ONE"_s);
    ocr->gated.insert(u"one.pdf"_s);
    // Logged in, so sign-out has a session to end; the gated read keeps the run open until then.
    store->setLoggedIn(true);
    std::shared_ptr<RefineJob> run = start();
    store->signOut();
    ASSERT_TRUE(spinUntil([&] { return run->done; }, 30000));
    EXPECT_FALSE(store->refineRunning());
    // Releases the gated read so it is not left waiting after the test.
    ocr->release();
}

TEST_F(RefineRunTest, AContradictedPinRenamesNothingAndAConversionSurvives)
{
    plant(u"1"_s, u"one.pdf"_s, u"ONE"_s);
    // Receipt 1's merchant is set to Acme and pinned. Another transaction carries the misread
    // name, to show the refine does not rename it.
    DataStoreTestAccess::mutate(*store, [](AppData &d) {
        d.txns[0].merchant = u"Acme"_s;
        d.txns[0].pinnedFields = {u"merchant"_s};
        Transaction other;
        other.id = u"t-9"_s;
        other.merchant = u"Acme Inc Misread"_s;
        other.date = u"2026-02-01"_s;
        other.amount = -40;
        d.txns.append(other);
    });
    plant(u"2"_s, u"two.pdf"_s, u"TWO"_s);
    DataStoreTestAccess::mutate(*store, [](AppData &d) {
        // Index 2 is receipt 2's transaction, after t-1 and t-9.
        Transaction &t = d.txns[2];
        t.amount = -108.0; // 100 EUR at 1.08
        t.originalAmount = -100.0;
        t.originalCurrency = u"EUR"_s;
        t.conversionRate = 1.08;
        t.currencyCode = u"USD"_s;
        // With the currency marked reviewed, the EUR reading of 100 must not replace the converted
        // -108 USD.
        t.currencyReviewed = true;
    });
    readings.insert(u"ONE"_s, readingOf(u"Acme Inc Misread"_s, 2));
    ParsedReceipt eur = readingOf(u"Shop 2"_s, 100);
    eur.currencyCode = u"EUR"_s;
    readings.insert(u"TWO"_s, eur);

    // Three runs show the result stays the same when repeated.
    for (int i = 0; i < 3; ++i)
        refine();
    EXPECT_EQ(tx(u"1"_s).merchant, u"Acme"_s);
    EXPECT_EQ(tx(u"9"_s).merchant, u"Acme Inc Misread"_s) << "a refine renames nothing";
    EXPECT_DOUBLE_EQ(tx(u"2"_s).amount, -108.0);
    EXPECT_EQ(tx(u"2"_s).currencyCode, u"USD"_s);
}

namespace {

// Learning that already holds the user's merchant as the receipt's
// confirmed label (how a pin is made), and records what reaches it.
class PinnedLabelLearning final : public CorrectionLearning {
public:
    // Claims every field, so each field's feedback reaches this object.
    bool tracksField(const QString &) override { return true; }
    std::optional<bool> recordUserFeedback(const QString &key, bool confirmed) override
    {
        // Records the key with + for confirmed or - for rejected.
        feedback.append(key + (confirmed ? u"+"_s : u"-"_s));
        return std::nullopt;
    }
    void teachCorrection(const QString &field, const QString &text, std::optional<double>,
                         const QString &) override
    {
        // Records each teaching, so the test can check that none happens.
        taught.append(field + u"="_s + text);
    }
    std::optional<Label> confirmedLabel(const QString &field, const QString &) override
    {
        // Only merchant has a confirmed label, Acme, which matches the pinned value.
        return field == u"merchant"_s ? std::optional<Label>(Label{u"Acme"_s, std::nullopt}) : std::nullopt;
    }
    QStringList feedback;
    QStringList taught;
};

} // namespace

// Each new reading that gets a pinned value wrong is a miss of the parser:
// counted in the accuracy and reported to graduation, while the pin keeps
// its value and the value, learned already, is not taught again.
TEST_F(RefineRunTest, AContradictedPinIsSampledAndReportedEachTime)
{
    auto learning = std::make_shared<PinnedLabelLearning>();
    store->setCorrectionLearning(learning);
    plant(u"1"_s, u"one.pdf"_s, u"ONE"_s);
    DataStoreTestAccess::mutate(*store, [](AppData &d) {
        d.txns[0].merchant = u"Acme"_s;
        d.txns[0].pinnedFields = {u"merchant"_s};
    });
    readings.insert(u"ONE"_s, readingOf(u"Acme Inc Misread"_s, 2));
    // Baseline count, since the store may hold samples already.
    const qsizetype samples = store->data().parserAccuracy.size();
    for (int i = 0; i < 2; ++i)
        refine();
    EXPECT_EQ(tx(u"1"_s).merchant, u"Acme"_s);
    // One sample per run, each with one field shown and one corrected: the pinned merchant read as
    // another name.
    ASSERT_EQ(store->data().parserAccuracy.size(), samples + 2);
    EXPECT_EQ(store->data().parserAccuracy.last().fieldsPresented, 1);
    EXPECT_EQ(store->data().parserAccuracy.last().fieldsCorrected, 1);
    // Each run sends one rejection for merchant, because the reading disagreed with the confirmed
    // label.
    EXPECT_EQ(learning->feedback, (QStringList{u"merchant-"_s, u"merchant-"_s}));
    // Nothing is taught, since the pinned value is already the confirmed label.
    EXPECT_TRUE(learning->taught.isEmpty());
}

TEST_F(RefineRunTest, IdleLoopHoldsWhileTheUserOrAnImportIsBusy)
{
    plant(u"1"_s, u"one.pdf"_s, u"ONE"_s);
    readings.insert(u"ONE"_s, readingOf(u"Alpha Foods"_s, 12.5));
    store->setLoggedIn(true);
    // Cleared so the test can see when an idle run takes place.
    DataStoreTestAccess::mutate(*store, [](AppData &d) { d.lastAnalysisDate.reset(); });

    // Each kind of busy, kept up for three minutes (the reading row makes
    // progress, the key presses go on), then over.
    ImportRecord reading;
    reading.id = u"r-parsing"_s;
    reading.status = u"Parsing\u2026"_s;
    // The three kinds of busy are a parsing row kept fresh by progress times, an open
    // new-transaction sheet, and repeated user activity.
    const std::function<void()> begin[] = {
        [&] { DataStoreTestAccess::mutate(*store, [&](AppData &d) { d.imports.append(reading); }); },
        [&] { store->setSheet(AppSheet::txnNew()); },
        [] {},
    };
    const std::function<void()> keep[] = {
        [&] { store->setLastImportProgressAt(manualClock.now()); },
        [] {},
        [&] { store->noteUserActivity(); },
    };
    const std::function<void()> end[] = {
        [&] { DataStoreTestAccess::mutate(*store, [](AppData &d) { d.imports.removeLast(); }); },
        [&] { store->setSheet(std::nullopt); },
        [] {},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        begin[i]();
        // Six 30 s steps make three minutes, with the busy state refreshed before each step.
        for (int step = 0; step < 6; ++step) {
            keep[i]();
            manualClock.advance(30s);
        }
        // No receipt is read and no analysis is dated while the app is busy.
        EXPECT_TRUE(ocr->readOrder.isEmpty());
        EXPECT_FALSE(store->data().lastAnalysisDate.has_value());
        end[i]();
    }
    // Three idle minutes after the last busy state ends start the run.
    manualClock.advance(3min);
    EXPECT_EQ(ocr->readOrder, QStringList({u"one.pdf"_s}));
    EXPECT_TRUE(store->data().lastAnalysisDate.has_value());
    EXPECT_EQ(tx(u"1"_s).merchant, u"Alpha Foods"_s);
}
