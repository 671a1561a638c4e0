/*
 * Checks how the language-model stage and the learned-parser pass turn answers into stored
 * transactions, queue rows, graduation counts and learning labels. The fixture builds on
 * ImportTest. It shares a manual clock as the Clock, starts from an empty learning folder and a
 * fresh graduation state, and makes a new LanguageModelBackend the shared one, which useServer
 * points at a StubModelServer. Some tests plant one transaction with its queue row and call the
 * store's apply and teach methods directly. Others import files and spin until no row parses, then
 * look at the requests sent, the rows, the transactions and the labels stored for the text.
 * TearDown closes the store and waits out any retrain before it clears the shared backend and
 * clock.
 */
#include "ImportSupport.h"

#include "common/StubModelServer.h"

#include "kestova/language_model/FoundationModelsParser.h"
#include "kestova/language_model/LanguageModelBackend.h"
#include "kestova/learning/NelkaGraduation.h"
#include "kestova/learning/NelkaLearning.h"
#include "kestova/learning/NelkaTraceStore.h"
#include "kestova/services/BoundedFile.h"
#include "kestova/store/GraduationLearning.h"

#include "nelka/NelkaFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include "kestova/metrics/MoneyFormat.h"
#include "kestova/metrics/VendorSummary.h"

#include <atomic>
#include <limits>
#include <thread>

using namespace kestova;
using namespace Qt::StringLiterals;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

// Non-finite figures put into answers, so the cases can check that neither the amount nor the
// subtotal or tax takes them.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The rule-readable receipt most tests use: 10.00 + 0.80 = 10.80, which is read as the expense
// -10.8. It is also the text that learning labels are stored and looked up under.
const QString cafeText = u"CORNER CAFE\n12 Main Street\nDate: 2026-01-10\nReceipt No: 1001\n"
                         "SUBTOTAL   10.00\nTAX   0.80\nTOTAL   10.80\nVISA\n"_s;

// The full-record answer the stub serves. Its amount of 10.8 matches the printed total, so the
// import test sees only the merchant, date, receipt number and method change. Its date of
// 2026-03-14 lies before the fixture's today.
const QByteArray modelAnswer = R"({"merchant":"Greenleaf Market","amount":10.8,"date":"2026-03-14",
"category":"Food","paymentMethod":"Cash","invoiceNumber":null,"receiptNumber":"R-77",
"merchantAddress":"1 Main St, Springfield, IL","merchantPhone":"(217) 555-0100",
"merchantEmail":null,"merchantWebsite":null,"documentNotes":null,"billedTo":null,
"subtotal":10.0,"taxAmount":0.8,"cityTax":null,"stateTax":null,"federalTax":null})";

// Counts every graduation trace, whatever its field, so a test can compare the count before and
// after a run of passes.
qsizetype graduationTraces()
{
    qsizetype n = 0;
    for (const NelkaTraceRecord &r : NelkaTraceStore::shared().records())
        n += r.id == u"graduation"_s ? 1 : 0;
    return n;
}

// Makes `key` graduated, as thirty agreeing receipts would.
void graduate(const QString &key)
{
    // The key is read and expected as the same text thirty times. ASSERT_TRUE in this void helper
    // returns only from the helper, and it marks the test failed if thirty observations ever stop
    // being enough.
    for (int i = 0; i < 30; ++i)
        NelkaGraduation::observe({{key, nelka::NelkaFieldType::text, u"x"_s, u"x"_s}});
    ASSERT_TRUE(NelkaGraduation::graduatedKeys().contains(key));
}

class LanguageModelStageTest : public ImportTest {
protected:
    // The clock is shared before anything reads it. The learning folder is deleted and then its
    // state reset, so no label or cached reading from an earlier test carries over.
    void SetUp() override
    {
        ImportTest::SetUp();
        // Today is after every receipt's and every answer's date here.
        manualClock.setNow(QDateTime(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc()));
        Clock::setShared(&manualClock);
        QDir(NelkaLearning::folderPath()).removeRecursively();
        NelkaLearning::resetForTesting();
        // Retraining (which teaching may start) runs on a small seed.
        NelkaLearning::setSeedRowsForTesting(QList<nelka::NelkaExample>{});
        // Graduation starts from nothing, so only graduate() or the passes a test runs make a key
        // graduated.
        NelkaGraduation::reset();
        FoundationModelsParser::setRegionalContext({});
        // A fresh backend has no endpoint and no model. The no-server test relies on that to send
        // nothing.
        backend = std::make_unique<LanguageModelBackend>();
        LanguageModelBackend::setShared(backend.get());
    }

    void TearDown() override
    {
        // The store goes first. The always-false wait then just pumps events for the short span,
        // so work queued by the closed store can run out.
        store.reset();
        spinUntil([] { return false; }, 20);
        // A retrain the teaching started finishes before the files go.
        spinUntil([] { return !NelkaLearning::retrainRunningNow(); }, 120000);
        // The shared pointer is cleared before the backend it names is destroyed, and the shared
        // clock before the fixture's clock goes.
        LanguageModelBackend::setShared(nullptr);
        backend.reset();
        Clock::setShared(nullptr);
        NelkaLearning::setSeedRowsForTesting(std::nullopt);
        ImportTest::TearDown();
    }

    void useServer()
    {
        // setEndpoint returns an empty string when it takes the URL. Any other text is an error,
        // and it fails the test here.
        ASSERT_EQ(backend->setEndpoint(server.url()), QString());
        backend->setModel(u"test-model"_s);
    }

    // A transaction read by the rules, planted with its queue row.
    Transaction plant(double amount, const QSet<QString> &pinned = {})
    {
        // The fixed ids are the ones the apply and teach calls name. The Review status, the cafe
        // text and an empty original snapshot make the transaction look like a fresh rule reading.
        Transaction t;
        t.id = u"t-00000001"_s;
        t.merchant = u"Corner Cafe"_s;
        t.date = u"2026-01-10"_s;
        t.amount = amount;
        t.status = Transaction::Status::Review;
        t.rawOCRText = cafeText;
        t.pinnedFields = pinned;
        t.originalParsedFields = ParsedFieldSnapshot{};
        ImportRecord r;
        r.id = u"r-00000001"_s;
        r.status = u"Parsed"_s;
        r.linkedTxnId = t.id;
        r.merchant = t.merchant;
        // Both are prepended, so planted() and imports.front() find them even when a test adds
        // more.
        DataStoreTestAccess::mutate(*store, [&](AppData &d) {
            d.txns.prepend(t);
            d.imports.prepend(r);
        });
        return t;
    }

    // Valid only while the planted transaction stays first. The moved-on test appends its copy, so
    // the front is still the planted one.
    const Transaction &planted() const { return store->data().txns.front(); }

    // One scripted recognition serves every import in a test. Tests fill its texts before they
    // import.
    std::shared_ptr<ScriptedOCR> ocr = std::make_shared<ScriptedOCR>();
    StubModelServer server;
    std::unique_ptr<LanguageModelBackend> backend;
};

// Each answer names Greenleaf Market and by default a date after the planted 2026-01-10, so a
// changed field shows that the answer was taken.
ParsedReceipt answer(std::optional<double> total, std::optional<double> subtotal, std::optional<double> tax,
                     const QString &date = u"2026-03-14"_s)
{
    ParsedReceipt a;
    a.merchant = u"Greenleaf Market"_s;
    a.amount = total;
    a.subtotal = subtotal;
    a.taxAmount = tax;
    a.date = date;
    return a;
}

// Passed as both family arguments when a test means that every family was asked for and answered.
const FMFamilies all{FMFamily::financials, FMFamily::identity, FMFamily::documentMeta, FMFamily::payment};

TEST_F(LanguageModelStageTest, AnswerFillsUnguardedFieldsAndGuardedOnesKeepTheirs)
{
    openStore(ocr);
    struct Case {
        const char *name;
        double amount;
        QSet<QString> pinned;
        QString graduatedKey;
        ParsedReceipt given;
        QString merchant;
        double wantAmount;
        QString wantDate;
    };
    const QString cafe = u"Corner Cafe"_s;
    const QString greenleaf = u"Greenleaf Market"_s;
    const QString dayBefore = u"2026-01-10"_s;
    const QString dayAfter = u"2026-03-14"_s;
    // Worked cases. "unguarded": 12.125 rounds to 12.13 and is stored as the expense -12.13.
    // "consistent": 10 + 0.6 = 10.6 replaces the planted -10. "negative parts": 10 + (-1) = 9, but
    // the parts are rejected and -10 stays. A graduated total keeps 0, while a graduated merchant
    // and date keep the cafe and its day.
    for (const Case &c : {
             Case{"unguarded", 0, {}, {}, answer(12.125, {}, {}), greenleaf, -12.13, dayAfter},
             Case{"consistent answer over an inconsistent amount",
                  -10,
                  {},
                  {},
                  answer(10.6, 10, 0.6),
                  greenleaf,
                  -10.6,
                  dayAfter},
             Case{"pinned",
                  0,
                  {u"amount"_s, u"merchant"_s, u"date"_s},
                  {},
                  answer(12, {}, {}),
                  cafe,
                  0,
                  dayBefore},
             Case{"graduated total", 0, {}, u"total"_s, answer(12, {}, {}), greenleaf, 0, dayAfter},
             Case{"graduated merchant and date",
                  0,
                  {},
                  u"merchant"_s,
                  answer(12, {}, {}),
                  cafe,
                  -12,
                  dayBefore},
             Case{"NaN total", 0, {}, {}, answer(notANumber, notANumber, notANumber), greenleaf, 0, dayAfter},
             Case{"infinite total", 0, {}, {}, answer(infinity, {}, {}), greenleaf, 0, dayAfter},
             Case{"negative parts", -10, {}, {}, answer(9, 10, -1), greenleaf, -10, dayAfter},
             Case{"impossible date",
                  -10,
                  {},
                  {},
                  answer({}, {}, {}, u"2026-02-30"_s),
                  greenleaf,
                  -10,
                  dayBefore},
             Case{
                 "printed date", -10, {}, {}, answer({}, {}, {}, u"14/03/2026"_s), greenleaf, -10, dayBefore},
             Case{"a year read decades ahead",
                  -10,
                  {},
                  {},
                  answer({}, {}, {}, u"2078-03-14"_s),
                  greenleaf,
                  -10,
                  dayBefore},
             Case{"tomorrow",
                  -10,
                  {},
                  {},
                  answer({}, {}, {}, u"2026-03-21"_s),
                  greenleaf,
                  -10,
                  u"2026-03-21"_s},
         }) {
        // Graduation is reset for each case, so a key graduated by an earlier case cannot guard
        // this one.
        NelkaGraduation::reset();
        if (!c.graduatedKey.isEmpty())
            graduate(c.graduatedKey);
        // The merchant case graduates the date too, which is why its expected date stays at the
        // planted day.
        if (c.graduatedKey == u"merchant"_s)
            graduate(u"date"_s);
        // Clearing both lists keeps the fixed ids unique when plant runs again.
        DataStoreTestAccess::mutate(*store, [](AppData &d) {
            d.txns.clear();
            d.imports.clear();
        });
        plant(c.amount, c.pinned);
        // Emptied, so the save check below sees only what this case committed.
        persistence->saved.clear();
        store->applyLanguageModelAnswer(u"t-00000001"_s, u"r-00000001"_s, c.given, all, all);
        EXPECT_EQ(planted().merchant, c.merchant) << c.name;
        EXPECT_DOUBLE_EQ(planted().amount, c.wantAmount) << c.name;
        EXPECT_EQ(planted().date, c.wantDate) << c.name;
        // When the amount changes, the queue row shows its magnitude as money. For example, -12.13
        // shows as formatMoney(12.13).
        if (c.wantAmount != c.amount) {
            EXPECT_EQ(store->data().imports.front().amount, formatMoney(-c.wantAmount, std::nullopt))
                << c.name;
        }
        // In every case, any subtotal left is positive and any tax is not negative, including
        // after the NaN and negative-parts answers.
        if (planted().subtotal) {
            EXPECT_GT(*planted().subtotal, 0) << c.name;
        }
        EXPECT_FALSE(planted().taxAmount && *planted().taxAmount < 0) << c.name;
        // Saving waits for the commit delay on the manual clock, so the clock is moved past it
        // before the save is checked.
        manualClock.advance(DataStore::commitDelay);
        EXPECT_FALSE(persistence->saved.isEmpty()) << c.name << ": the ledger saves";
    }
}

TEST_F(LanguageModelStageTest, FamilyAnswerTouchesOnlyItsFamiliesAndARowMovedOnIsLeftAlone)
{
    openStore(ocr);
    plant(0);
    // A re-scan moved the row on to a newer transaction.
    DataStoreTestAccess::mutate(*store, [](AppData &d) {
        // The copy keeps the planted fields under a new id, and the row now links to it. The
        // answer below still names the planted transaction and the row.
        Transaction newer = d.txns[0];
        newer.id = u"t-newer"_s;
        d.txns.append(newer);
        d.imports[0].linkedTxnId = newer.id;
    });
    ParsedReceipt a = answer(12, {}, {});
    a.paymentMethod = u"Cash"_s;
    // Only identity and payment are named, so the merchant and method change while the answer's
    // amount of 12 and its date are left unused.
    store->applyLanguageModelAnswer(u"t-00000001"_s, u"r-00000001"_s, a,
                                    {FMFamily::identity, FMFamily::payment},
                                    {FMFamily::identity, FMFamily::payment});
    EXPECT_EQ(planted().merchant, u"Greenleaf Market"_s);
    EXPECT_EQ(planted().method, u"Cash"_s);
    EXPECT_EQ(planted().amount, 0);
    EXPECT_EQ(planted().date, u"2026-01-10"_s);
    // The row's merchant stays as planted because the row no longer links to the answered
    // transaction.
    EXPECT_EQ(store->data().imports[0].merchant, u"Corner Cafe"_s)
        << "the row speaks for another transaction";
}

// Whichever reader names a receipt's merchant, the receipt counts on a vendor
// card: the cards' "Paid" adds up to the ledger's spending.
TEST_F(LanguageModelStageTest, EveryNamedReceiptCountsOnAVendorCard)
{
    openStore(ocr);
    // Adds up what every vendor card shows as paid, with the attribution built from the ledger's
    // transactions and invoices.
    const auto paidOnCards = [&] {
        double paid = 0;
        const AppData &d = store->data();
        for (const VendorSummary &s : VendorAttribution(d.txns, d.invoices).summarize(d.vendors))
            paid += s.totalPaid;
        return paid;
    };
    // Spending counts only expenses (negative amounts), each by its size.
    const auto spending = [&] {
        double spent = 0;
        for (const Transaction &t : store->data().txns)
            spent += t.amount < 0 ? -t.amount : 0;
        return spent;
    };
    const auto reading = [](const QString &merchant, double total) {
        ParsedReceipt p;
        p.merchant = merchant;
        p.amount = total;
        p.date = u"2026-01-10"_s;
        return p;
    };

    // Two receipts of one shop; the model renames the second to a spelling
    // the first one's card does not take in.
    const QString shop = u"ACME HARDWARE SDN BHD"_s;
    // Two expenses come to 10.80 + 4.20 = 15.00. After the rename, the cards must still show 15.00
    // paid, so the renamed receipt has to stay on a card.
    store->applyParsedReceipt(reading(shop, 10.80), u"r-1"_s, u"t-1"_s, shop + u"\nTOTAL 10.80"_s, {});
    store->applyParsedReceipt(reading(shop, 4.20), u"r-2"_s, u"t-2"_s, shop + u"\nTOTAL 4.20"_s, {});
    ParsedReceipt renamed;
    renamed.merchant = u"Acme Hardware Sdn. Bhd."_s;
    store->applyLanguageModelAnswer(u"t-2"_s, u"r-2"_s, renamed, all, all);
    ASSERT_TRUE(txn(u"t-2"_s));
    ASSERT_EQ(txn(u"t-2"_s)->merchant, renamed.merchant);
    EXPECT_DOUBLE_EQ(paidOnCards(), spending());

    // The rules read no merchant and the model is silent; the learned parser
    // recalls the name the user taught for this shop.
    const QString unnamed = u"TAX INVOICE\nHARBOR STATIONERS SDN BHD\nDATE 12/03/2018\nTOTAL 8.20\n"_s;
    NelkaLearning::teach(u"merchant"_s, u"HARBOR STATIONERS SDN BHD"_s, std::nullopt, unnamed);
    // The rule reading has no merchant. applyNelkaValues then fills it from the taught label, and
    // the 8.20 brings spending to 23.20, which the cards must match.
    store->applyParsedReceipt(reading({}, 8.20), u"r-3"_s, u"t-3"_s, unnamed, {});
    store->applyNelkaValues(u"t-3"_s, u"r-3"_s);
    ASSERT_TRUE(txn(u"t-3"_s));
    ASSERT_EQ(txn(u"t-3"_s)->merchant, u"HARBOR STATIONERS SDN BHD"_s);
    EXPECT_DOUBLE_EQ(paidOnCards(), spending());
}

TEST_F(LanguageModelStageTest, ImportTakesTheModelsFieldsFromTheLocalServer)
{
    useServer();
    // Every chat request gets the same answer, the warm-up included. That is why parses are told
    // apart by their schema name.
    server.setChatHandler([](const auto &) { return StubModelServer::answer(modelAnswer); });
    openStore(ocr);
    ocr->texts = {{u"a.pdf"_s, cafeText}};
    importPaths({writeFile(u"a.pdf"_s, receiptBytes("a"))});
    // Waiting for the auto-retry sweep to end as well keeps a late retry from sending a second
    // parse after the count is taken.
    ASSERT_TRUE(spinUntil([&] { return noneParsing() && !store->isAutoRetrying(); }));
    ASSERT_TRUE(spinUntil([&] { return store->hasPendingInsightRefresh(); }));
    QList<StubModelServer::Request> parses;
    for (const StubModelServer::Request &r : server.chatRequests()) {
        if (!StubModelServer::schemaName(r).isEmpty())
            parses.append(r); // the warm-up asks for no record
    }
    // Exactly one record was asked for, and it is the full-receipt schema, not a family attempt.
    ASSERT_EQ(parses.size(), 1);
    EXPECT_EQ(StubModelServer::schemaName(parses[0]), u"ParsedReceiptFM"_s);
    EXPECT_TRUE(QString::fromUtf8(parses[0].body).contains(u"Regional context: "_s));
    const ImportRecord *r = row(u"a.pdf"_s);
    const Transaction *t = txn(r->linkedTxnId);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->merchant, u"Greenleaf Market"_s);
    EXPECT_EQ(t->date, u"2026-03-14"_s);
    EXPECT_EQ(t->receiptNumber, u"R-77"_s);
    EXPECT_EQ(t->method, u"Cash"_s);
    EXPECT_DOUBLE_EQ(t->amount, -10.8);
    EXPECT_GE(t->parsedConfidence->value(u"merchant"_s), 0.9);
    EXPECT_EQ(r->merchant, u"Greenleaf Market"_s);
    // Nothing is left refining and the done count stays at zero, so the run does not count as
    // pending refinement.
    EXPECT_TRUE(store->refiningTxIds().isEmpty());
    EXPECT_EQ(store->refineDone(), 0);
}

TEST_F(LanguageModelStageTest, WithoutAServerImportsFinishOnRulesAndSendNothing)
{
    // The backend keeps its defaults: no model chosen.
    openStore(ocr);
    // An empty reading for b.pdf makes its scan fail. The sweep then retries it until it gives up.
    ocr->texts = {{u"a.pdf"_s, cafeText}, {u"b.pdf"_s, u""_s}};
    importPaths({writeFile(u"a.pdf"_s, receiptBytes("a")), writeFile(u"b.pdf"_s, receiptBytes("b"))});
    ASSERT_TRUE(spinUntil([&] { return noneParsing() && store->hasPendingInsightRefresh(); }));
    // With no model chosen, the backend sends no request of any kind, the warm-up included.
    EXPECT_TRUE(server.requests().isEmpty());
    const Transaction *t = txn(row(u"a.pdf"_s)->linkedTxnId);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->merchant.contains(u"CORNER CAFE"_s, Qt::CaseInsensitive));
    EXPECT_DOUBLE_EQ(t->amount, -10.8);
    EXPECT_FALSE(store->isAutoRetrying());
    EXPECT_EQ(row(u"b.pdf"_s)->status, u"Scan Failed"_s);
    // The retry count shows the sweep tried five times before it marked the row failed and raised
    // the toast.
    EXPECT_EQ(row(u"b.pdf"_s)->retryCount, 5) << "the sweep gave up on the empty reading";
    EXPECT_EQ(
        store->toast(),
        u"Couldn't scan \"b.pdf\" after 5 tries \u2014 likely a temporary issue, try re-importing it"_s);
}

TEST_F(LanguageModelStageTest, SilentModelGetsOneAttemptAndThreePassesTheLastAFullParse)
{
    useServer();
    graduate(u"total"_s);
    graduate(u"merchant"_s);
    // A slow handler never answers in time, so each request ends only when the clock passes the
    // inference timeout.
    server.setChatHandler([](const auto &) { return StubModelServer::slow(); });
    openStore(ocr);
    ocr->texts = {{u"a.pdf"_s, cafeText}};
    importPaths({writeFile(u"a.pdf"_s, receiptBytes("a"))});
    const auto parses = [&] {
        QStringList names;
        for (const StubModelServer::Request &r : server.chatRequests()) {
            if (!StubModelServer::schemaName(r).isEmpty())
                names.append(StubModelServer::schemaName(r)); // the warm-up asks for no record
        }
        return names;
    };
    // Each request is left unanswered until its time runs out.
    for (int k = 1; k <= 7; ++k) {
        ASSERT_TRUE(spinUntil([&] { return parses().size() >= k; })) << k;
        manualClock.advance(FoundationModelsParser::inferenceTimeout);
    }
    ASSERT_TRUE(spinUntil([&] { return noneParsing() && store->hasPendingInsightRefresh(); }));
    const QStringList schemas = parses();
    const QStringList familyAttempt{u"DocumentMetaFM"_s, u"PaymentFM"_s};
    EXPECT_EQ(schemas, familyAttempt + familyAttempt + familyAttempt + QStringList{u"ParsedReceiptFM"_s});
    const Transaction *t = txn(row(u"a.pdf"_s)->linkedTxnId);
    ASSERT_TRUE(t);
    // Every model request timed out, so the amount read by the rules stays.
    EXPECT_DOUBLE_EQ(t->amount, -10.8) << "the rule reading stays";
    EXPECT_TRUE(store->refiningTxIds().isEmpty());
}

TEST_F(LanguageModelStageTest, AgreeingTotalsGraduateOnceAndTheModelsTotalIsNoLongerApplied)
{
    openStore(ocr);
    // Checks that the learned parser shipped with the app reads a total from the cafe text, since
    // the passes below need a value to agree with.
    const std::optional<nelka::NelkaValue> nelkaTotal = NelkaLearning::extract(cafeText)[u"total"_s];
    ASSERT_TRUE(nelkaTotal && nelkaTotal->number) << "the shipped model reads the total";
    // Only the total is answered: nothing disagrees, so nothing is taught.
    ParsedReceipt agreeing;
    agreeing.amount = *nelkaTotal->number;
    const qsizetype tracesBefore = graduationTraces();
    // Thirty agreeing passes graduate the total. The trace count below then shows that the
    // graduation was traced once, not once per pass.
    for (int i = 0; i < 30; ++i)
        store->runLearnedParserPass(agreeing, {}, cafeText, all);
    // Lets queued work from the passes run before the graduation state is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(NelkaGraduation::graduatedKeys().contains(u"total"_s));
    qsizetype totalTraces = 0;
    for (const NelkaTraceRecord &r : NelkaTraceStore::shared().records()) {
        if (r.id == u"graduation"_s && r.flags == QStringList{u"field:total"_s, u"graduated"_s})
            ++totalTraces;
    }
    EXPECT_EQ(totalTraces, 1);
    EXPECT_GT(graduationTraces(), tracesBefore);
    // A graduated total takes the financials family out of what the store asks the model for.
    EXPECT_FALSE(store->fmFamiliesToRequest().contains(FMFamily::financials));

    plant(0);
    // The answer's 99 is not applied, because the graduated total guards the amount.
    store->applyLanguageModelAnswer(u"t-00000001"_s, u"r-00000001"_s, answer(99, {}, {}), all, all);
    EXPECT_EQ(planted().amount, 0);
}

TEST_F(LanguageModelStageTest, AFamilyAnswerObservesOnlyItsFamilies)
{
    openStore(ocr);
    graduate(u"total"_s);
    // The payment family's answer is blank for the total: that must not
    // count as agreement, nor as disagreement.
    for (int i = 0; i < 60; ++i)
        store->runLearnedParserPass(ParsedReceipt{}, {}, cafeText, {FMFamily::payment});
    const auto reports = NelkaGraduation::reports();
    for (const NelkaGraduation::Report &r : reports) {
        if (r.descriptor.key == u"total"_s) {
            EXPECT_EQ(r.applicable, 30) << "no observation beyond the thirty that graduated it";
        }
        if (r.descriptor.key == u"merchant"_s) {
            EXPECT_EQ(r.applicable, 0);
        }
    }
}

TEST_F(LanguageModelStageTest, IdentityTeachingSkipsPinnedAndGuardedFields)
{
    openStore(ocr);
    plant(-10.8, {u"merchant"_s});
    ParsedReceipt a = answer(10.8, {}, {});
    // Whitespace-only, so the phone must not be taught even when nothing guards it.
    a.merchantPhone = u"  \t"_s;
    a.merchantWebsite = u"greenleaf.example"_s;
    a.paymentMethod = u"Cash"_s;
    // recalled guards the website and graduated guards the payment method. With the merchant
    // pinned, the first teach leaves no label at all.
    DataStore::LearnedParserPass guards;
    guards.recalled = {u"website"_s};
    guards.graduated = {u"paymentMethod"_s};
    store->teachIdentityFields(u"t-00000001"_s, a, guards);
    EXPECT_TRUE(NelkaLearning::realLabels(cafeText).isEmpty());

    // With the guards cleared, the website and method are taught. The pinned merchant and the
    // blank phone still are not.
    guards = {};
    store->teachIdentityFields(u"t-00000001"_s, a, guards);
    const auto labels = NelkaLearning::realLabelStrings(cafeText);
    EXPECT_EQ(labels.value(u"website"_s), u"greenleaf.example"_s);
    EXPECT_EQ(labels.value(u"paymentMethod"_s), u"Cash"_s);
    EXPECT_FALSE(labels.contains(u"merchant"_s));
    EXPECT_FALSE(labels.contains(u"phone"_s));
}

// A value the user left as read teaches nothing: only a correction becomes a
// confirmed label of the receipt, which a later import of the same text
// would take and pin.
TEST_F(LanguageModelStageTest, SavedCorrectionsLabelTheReceiptButKeptValuesDoNot)
{
    openStore(ocr);
    struct Case {
        const char *name;
        void (*edit)(ParsedFieldSnapshot &);
        QStringList labelled;
    };
    for (const Case &c : {
             Case{"merchant corrected",
                  [](ParsedFieldSnapshot &s) { s.merchant = u"Corner Cafe Ltd"_s; },
                  {u"merchant"_s}},
             Case{"total corrected", [](ParsedFieldSnapshot &s) { s.amount = 11.8; }, {u"total"_s}},
             Case{"receipt number cleared", [](ParsedFieldSnapshot &s) { s.receiptNumber = QString(); }, {}},
         }) {
        // Learning is wiped for each case, so the labels counted are only this case's.
        QDir(NelkaLearning::folderPath()).removeRecursively();
        NelkaLearning::resetForTesting();
        DataStoreTestAccess::mutate(*store, [](AppData &d) {
            d.txns.clear();
            d.imports.clear();
        });
        plant(-10.8);
        ParsedFieldSnapshot parsed;
        parsed.merchant = u"Corner Cafe"_s;
        parsed.amount = 10.8;
        parsed.date = u"2026-01-10"_s;
        parsed.receiptNumber = u"1001"_s;
        parsed.subtotal = 10.0;
        ParsedFieldSnapshot edited = parsed;
        c.edit(edited);
        // Labels come from the difference between the parsed and the edited snapshots. Clearing
        // the receipt number produces no label.
        store->recordTransactionCorrections(u"t-00000001"_s, parsed, edited);
        QStringList keys = NelkaLearning::realLabelStrings(cafeText).keys();
        keys.sort();
        EXPECT_EQ(keys, c.labelled) << c.name;
    }
}

TEST_F(LanguageModelStageTest, ConsistentMoneyIsTaughtOnlyWhenItAddsUp)
{
    openStore(ocr);
    struct Case {
        const char *name;
        std::optional<double> subtotal, tax;
        QSet<QString> pinned;
        QStringList taught;
    };
    for (const Case &c : {
             // 9.79 + 1.01 = 10.80 matches the planted 10.8, so all three are taught. 9.79 + 1.04
             // = 10.83 does not, so nothing is. A pinned amount keeps the total from being taught
             // but still lets the parts be taught. -1 + 11.8 adds up, but the subtotal is
             // negative, so nothing is taught.
             Case{"adds up", 9.79, 1.01, {}, {u"subtotal"_s, u"tax"_s, u"total"_s}},
             Case{"a cent off", 9.79, 1.04, {}, {}},
             Case{"amount pinned", 9.79, 1.01, {u"amount"_s}, {u"subtotal"_s, u"tax"_s}},
             Case{"negative subtotal", -1, 11.8, {}, {}},
             Case{"NaN tax", 9.79, notANumber, {}, {}},
         }) {
        QDir(NelkaLearning::folderPath()).removeRecursively();
        NelkaLearning::resetForTesting();
        DataStoreTestAccess::mutate(*store, [](AppData &d) {
            d.txns.clear();
            d.imports.clear();
        });
        plant(-10.8, c.pinned);
        DataStoreTestAccess::mutate(*store, [&](AppData &d) {
            d.txns[0].subtotal = c.subtotal;
            d.txns[0].taxAmount = c.tax;
        });
        store->teachConsistentMoney(u"t-00000001"_s);
        QStringList keys = NelkaLearning::realLabelStrings(cafeText).keys();
        keys.sort();
        EXPECT_EQ(keys, c.taught) << c.name;
    }
}

// Teaching as the application does, except on receipts whose text holds
// `marker`: there the learning file "cannot be written" and the step throws.
class LearningThatFailsOnOneReceipt final : public GraduationLearning {
public:
    explicit LearningThatFailsOnOneReceipt(QString marker) : m_marker(std::move(marker)) {}

    void teachCorrection(const QString &field, const QString &text, std::optional<double> number,
                         const QString &ocrText) override
    {
        // The failure is counted before the throw, so the test can tell how many teaching steps
        // reached the failing receipt.
        if (ocrText.contains(m_marker)) {
            ++failures;
            throw std::runtime_error("the learning file cannot be written");
        }
        // Every other receipt is taught through the normal graduation learning.
        GraduationLearning::teachCorrection(field, text, number, ocrText);
    }

    int failures = 0;

private:
    QString m_marker;
};

TEST_F(LanguageModelStageTest, ALearningStepThatThrowsEndsItsJobAloneAndTheRunFinishes)
{
    struct Receipt {
        QString file, text, receiptNumber;
        double total, subtotal, tax;
    };
    const QList<Receipt> receipts = {
        {u"a.pdf"_s, cafeText, u"R-77"_s, 10.8, 10, 0.8},
        {u"b.pdf"_s,
         u"HARBOR DELI\n4 Pier Road\nDate: 2026-02-03\nReceipt No: 5512\nSUBTOTAL 20.00\nTAX 1.60\n"
         "TOTAL 21.60\nVISA\n"_s,
         u"R-5512"_s, 21.6, 20, 1.6},
        {u"c.pdf"_s,
         u"MILL BAKERY\n9 Oak Lane\nDate: 2026-02-05\nReceipt No: 77\nSUBTOTAL 7.00\nTAX 0.50\n"
         "TOTAL 7.50\nCASH\n"_s,
         u"R-0077"_s, 7.5, 7, 0.5},
    };
    useServer();
    // Each receipt gets its own answer, so none is parked as another's twin.
    server.setChatHandler([receipts](const StubModelServer::Request &request) {
        const QString body = QString::fromUtf8(request.body);
        for (const Receipt &r : receipts) {
            if (body.contains(r.text.section(u'\n', 0, 0))) {
                QJsonObject a = QJsonDocument::fromJson(modelAnswer).object();
                // The merchant gets " Co" added, and the receipt number, figures and website are
                // the receipt's own. The address and phone are null, so they are not part of the
                // answer.
                a[u"merchant"_s] = r.text.section(u'\n', 0, 0) + u" Co"_s;
                a[u"receiptNumber"_s] = r.receiptNumber;
                a[u"amount"_s] = r.total;
                a[u"subtotal"_s] = r.subtotal;
                a[u"taxAmount"_s] = r.tax;
                a[u"merchantAddress"_s] = QJsonValue::Null;
                a[u"merchantPhone"_s] = QJsonValue::Null;
                // A field no recall guards: its teaching is reached.
                a[u"merchantWebsite"_s] = r.receiptNumber.toLower() + u".example"_s;
                return StubModelServer::answer(QJsonDocument(a).toJson(QJsonDocument::Compact));
            }
        }
        // Requests that name none of the receipts, such as the warm-up, get the stock answer.
        return StubModelServer::answer(modelAnswer);
    });
    openStore(ocr);
    // Only b.pdf's text holds the marker, so it is the only receipt whose teaching throws.
    const auto learning = std::make_shared<LearningThatFailsOnOneReceipt>(u"HARBOR DELI"_s);
    store->setCorrectionLearning(learning);
    // Counts changes of the auto-retry flag. Two changes mean the sweep both started and ended.
    QSignalSpy sweep(store.get(), &DataStore::isAutoRetryingChanged);
    QStringList paths;
    for (const Receipt &r : receipts) {
        ocr->texts.insert(r.file, r.text);
        paths.append(writeFile(r.file, receiptBytes(qPrintable(r.file))));
    }
    importPaths(paths);
    ASSERT_TRUE(spinUntil(
        [&] { return noneParsing() && sweep.count() >= 2 && store->hasPendingInsightRefresh(); }, 30000))
        << "the run went on to the retry sweep and its end";

    // Two teaching steps reach b.pdf, and each throws once without stopping the run.
    EXPECT_EQ(learning->failures, 2) << "the model's fields' teaching, then the amounts'";
    for (const Receipt &r : receipts) {
        SCOPED_TRACE(r.file.toStdString());
        const ImportRecord *queued = row(r.file);
        ASSERT_TRUE(queued);
        EXPECT_EQ(queued->status, u"Parsed"_s);
        const Transaction *t = txn(queued->linkedTxnId);
        ASSERT_TRUE(t);
        // The model's answer was applied (the failing receipt's before its
        // teaching threw).
        EXPECT_EQ(t->date, u"2026-03-14"_s);
        // The answer's receipt number wins over the printed one. For example, c.pdf prints 77 but
        // stores R-0077.
        EXPECT_EQ(t->receiptNumber, r.receiptNumber);
        EXPECT_DOUBLE_EQ(t->amount, -r.total);
        const bool failing = r.text.contains(u"HARBOR DELI"_s);
        // Only the failing receipt is left without labels. The other receipts were still taught.
        EXPECT_EQ(NelkaLearning::realLabels(r.text).isEmpty(), failing)
            << "the other receipts' teaching went ahead";
    }
    EXPECT_TRUE(store->refiningTxIds().isEmpty());
    EXPECT_EQ(store->refineTotal(), 0);
    EXPECT_EQ(store->refineDone(), 0);
    EXPECT_FALSE(store->isAutoRetrying());
}

// Holds the graduation file's writer inside its next write until released:
// every write first reads the old file through the learned parser's reader.
class HeldGraduationWrite {
public:
    HeldGraduationWrite()
    {
        // exchange(true) lets only the first read of the graduation file block. It waits up to
        // 30000 ms on the semaphore, and every later read passes straight through.
        nelka::NelkaFiles::setReader([this](const QString &path) {
            if (path == NelkaGraduation::filePath() && !m_held.exchange(true))
                m_release.tryAcquire(1, 30000);
            return BoundedFile::readOrLog(path, BoundedFile::Kind::Model);
        });
    }
    ~HeldGraduationWrite()
    {
        m_release.release();
        NelkaGraduation::flush();
        nelka::NelkaFiles::setReader(
            [](const QString &path) { return BoundedFile::readOrLog(path, BoundedFile::Kind::Model); });
    }
    bool held() const { return m_held; }
    // Lets the write go on after a moment, from another thread.
    std::thread releaseSoon()
    {
        // The 100 ms sleep lets the main thread start signing out or closing while the write is
        // still held.
        return std::thread([this] {
            QThread::msleep(100);
            m_release.release();
        });
    }

private:
    QSemaphore m_release;
    std::atomic<bool> m_held{false};
};

TEST_F(LanguageModelStageTest, SigningOutOrClosingTheStoreWritesWhatWasObserved)
{
    for (const bool signOut : {true, false}) {
        SCOPED_TRACE(signOut ? "sign-out" : "store closes");
        openStore(ocr);
        // Reset must succeed, so the count on disk after the test starts from zero.
        ASSERT_TRUE(NelkaGraduation::reset());
        HeldGraduationWrite hold;
        ParsedReceipt agreeing;
        agreeing.amount = 10.8;
        // The first pass starts a graduation write, which is held inside its read of the old file.
        store->runLearnedParserPass(agreeing, {}, cafeText, all);
        ASSERT_TRUE(spinUntil([&] { return hold.held(); }, 30000));
        // The second observation arrives while the first write is held. Only a write made at
        // sign-out or close can still put it on disk.
        store->runLearnedParserPass(agreeing, {}, cafeText, all);
        std::thread releaser = hold.releaseSoon();
        if (signOut)
            store->signOut();
        else
            store.reset();
        releaser.join();
        QFile file(NelkaGraduation::filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject total =
            QJsonDocument::fromJson(file.readAll()).object()[u"fields"_s].toObject()[u"total"_s].toObject();
        // An applicable count of 2 shows that the second observation reached the file after the
        // held write, before hold's destructor runs.
        EXPECT_EQ(total[u"applicable"_s].toInt(), 2) << "both readings are on disk";
    }
}

} // namespace
