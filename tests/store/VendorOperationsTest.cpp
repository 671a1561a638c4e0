/*
 * Exercises DataStore's vendor card operations: matching receipts to cards, renames, relinks,
 * merges, idle folding of duplicates, learned merchant categories and the validation of stored
 * corrections. VendorIndex is checked against walkMatch, a plain walk over the list that serves as
 * the reference answer. countedOnACard applies the cards' own counting rule (vendorNameAttributes
 * on match forms), and many tests assert that every transaction still counts on some card after a
 * change. VendorStoreTest::loaded builds the store on the fixture's fakes and waits for its first
 * insight refresh before attaching a TeachingRecorder. plant then overwrites the vendors and
 * transactions in place through DataStoreTestAccess.
 */
#include "StoreFakes.h"
#include "common/DataStoreTestAccess.h"

#include "kestova/import/ModelAnswer.h"
#include "kestova/import/ReceiptInterpreter.h"
#include "kestova/language_model/FoundationModelsParser.h"
#include "kestova/metrics/VendorSummary.h"
#include "kestova/model/VendorNames.h"
#include "kestova/store/CorrectionLearning.h"
#include "kestova/store/VendorIndex.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace kestova;
using namespace kestova::test;

namespace {

// Test text is written as UTF-8 literals, some holding accents, a decomposed accent or a
// non-breaking space, so every string goes through fromUtf8.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Phone and address default to empty strings, which several tests rely on to stand for a blank
// contact.
Vendor card(const char *id, const char *name, const char *phone = "", const char *address = "")
{
    Vendor v;
    v.id = u8(id);
    v.name = u8(name);
    v.details->phone = u8(phone);
    v.details->address = u8(address);
    return v;
}

// The amount of -10 makes each transaction spending. A pinned one has "merchant" in pinnedFields,
// which the deduplication test uses to keep a pair of cards apart.
Transaction merchantTxn(const QString &id, const char *merchant, bool pinned = false)
{
    Transaction t;
    t.id = id;
    t.merchant = u8(merchant);
    t.amount = -10;
    if (pinned)
        t.pinnedFields.insert(QStringLiteral("merchant"));
    return t;
}

QStringList names(const QList<Vendor> &cards)
{
    QStringList out;
    for (const Vendor &v : cards)
        out.append(v.name);
    return out;
}

QStringList merchants(const QList<Transaction> &txns)
{
    QStringList out;
    for (const Transaction &t : txns)
        out.append(t.merchant);
    return out;
}

// Whether some card's figures take in the merchant (the cards' own rule).
bool countedOnACard(const QList<Vendor> &cards, const QString &merchant)
{
    // Both names are reduced with vendorMatchForm before the attribute test, the same pairing
    // walkMatch uses to filter cards.
    return std::any_of(cards.cbegin(), cards.cend(), [&](const Vendor &v) {
        return vendorNameAttributes(vendorMatchForm(v.name), vendorMatchForm(merchant));
    });
}

// This holds trivially for a ledger with no transactions.
bool everyTransactionHasACard(const AppData &data)
{
    return std::all_of(data.txns.cbegin(), data.txns.cend(),
                       [&](const Transaction &t) { return countedOnACard(data.vendors, t.merchant); });
}

// Each teaching is stored as "name|ocrText", so tests compare whole pairs as strings, for example
// "Acme Hardware|ACME HW\nTOTAL 10.00".
class TeachingRecorder final : public CorrectionLearning {
public:
    void teachMerchantName(const QString &name, const QString &ocrText) override
    {
        taught.append(name + QLatin1Char('|') + ocrText);
    }
    QStringList taught;
};

// Recognition that gives a fixed text for every file.
class TextOCR final : public OCRService {
public:
    // reads counts the calls, which lets the validation test show that recognition has not started
    // when validateVendorCorrection returns.
    QCoro::Task<QString> recognizeText(QUrl, QString) override
    {
        ++reads;
        co_return text;
    }
    QString text;
    int reads = 0;
};

// The matching test walked over the list, as the index must answer it.
qsizetype walkMatch(const QList<Vendor> &cards, const QString &merchant, const QString &corrected)
{
    // A card passes when its first receipt's name equals the merchant ignoring case, or when
    // closestVendorKey of its name against the single key of the corrected name returns that key.
    const QString key = vendorNameKey(corrected);
    const auto passes = [&](const Vendor &v) {
        return (v.details->originalParsedFields &&
                vendorTextsEqual(v.details->originalParsedFields->name.toLower(), merchant.toLower())) ||
               closestVendorKey(v.name, {key}) == key;
    };
    // Uncorrected, the card that counts the name comes first when it passes.
    if (vendorMatchForm(corrected) == vendorMatchForm(merchant)) {
        QStringList keys;
        for (const Vendor &v : cards)
            keys.append(vendorMatchForm(v.name));
        // A negative owner means no key owns the name, and the walk falls through to the scan in
        // list order.
        const qsizetype owner = vendorNameOwner(keys, vendorMatchForm(merchant));
        if (owner >= 0 && (keys.at(owner) == vendorMatchForm(merchant) || passes(cards.at(owner))))
            return owner;
    }
    // The scan keeps list order, so the earliest card that qualifies wins. A card named like the
    // correction is taken before the attribute filter, even if its figures would not count the
    // merchant. The result is -1 when no card qualifies.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const Vendor &v = cards.at(i);
        if (vendorTextsEqual(v.name.toLower(), corrected.toLower()))
            return i;
        // Beyond the corrected name, only a card whose figures count the name.
        if (!vendorNameAttributes(vendorMatchForm(v.name), vendorMatchForm(merchant)))
            continue;
        if (passes(v))
            return i;
    }
    return -1;
}

// Builds one to four words from the pool. A quarter of the names start with a blank, and a fifth
// of the gaps are tabs. The pool mixes case variants, misspellings, composed and decomposed
// accents, a branch number and a non-breaking space, so match forms and keys collide often.
QString randomName(QRandomGenerator &random)
{
    static const char *words[] = {"acme",      "ACME",       "acm",  "hardware", "hardwre", "supply",   "co",
                                  "caf\u00e9", "cafe\u0301", "ikea", "ikeas",    "bolt",    "plumbing", "#12",
                                  "a",         "north",      "nord", "market",   "mkt",     "\u00a0"};
    const int count = random.bounded(1, 5);
    QString name = random.bounded(4) == 0 ? QStringLiteral(" ") : QString();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            name += random.bounded(5) == 0 ? QStringLiteral("\t") : QStringLiteral(" ");
        name += u8(words[random.bounded(int(std::size(words)))]);
    }
    return name;
}

class VendorStoreTest : public StoreTest {
protected:
    // The store runs on the fixture's manual clock, so commit delays move only when a test
    // advances it. The learner is attached after loading, so only teachings caused by the test's
    // own actions are recorded.
    DataStore &loaded(std::shared_ptr<OCRService> ocr = std::make_shared<FakeOCR>())
    {
        store = std::make_unique<DataStore>(persistence, auth, std::move(ocr), nullptr, &manualClock);
        EXPECT_TRUE(spinUntil([&] { return store->hasPendingInsightRefresh(); }));
        settle();
        store->setCorrectionLearning(learning);
        return *store;
    }
    void plant(const QList<Vendor> &vendors, const QList<Transaction> &txns = {})
    {
        // Only vendors and transactions are replaced; imports, corrections and settings keep
        // whatever the store already held. Calling plant without transactions clears them.
        DataStoreTestAccess::mutate(*store, [&](AppData &data) {
            data.vendors = vendors;
            data.txns = txns;
        });
    }
    std::shared_ptr<TeachingRecorder> learning = std::make_shared<TeachingRecorder>();
};

} // namespace

// The fixed seed makes the sequence repeatable. Each step appends (six in ten), replaces (two in
// ten) or removes (two in ten) a card in both the list and the index; an empty list always
// appends. The three queries use a corrected name different from the merchant one time in four.
TEST(VendorIndexTest, AnswersEqualAWalkOverTheListAsCardsChange)
{
    QRandomGenerator random(29);
    const QString idPool[] = {u8("v-1"), u8("v-2"), u8("v-3"), u8("v-4"), u8("v-5"), QString()};
    QList<Vendor> cards;
    VendorIndex index;
    index.build(cards);
    for (int step = 0; step < 150; ++step) {
        const int op = cards.isEmpty() ? 0 : random.bounded(10);
        if (op < 6) {
            Vendor v;
            v.name = randomName(random);
            // Ids from a small pool: some shared, some empty.
            v.id = idPool[random.bounded(int(std::size(idPool)))];
            // About a third of new cards get a first receipt's name, so the first branch of
            // walkMatch's pass test is exercised.
            if (random.bounded(3) == 0)
                v.details->originalParsedFields = VendorFieldSnapshot{randomName(random), {}, {}, {}, {}};
            cards.append(v);
            index.appended(v);
        } else if (op < 8) {
            const qsizetype at = random.bounded(int(cards.size()));
            cards[at].name = randomName(random);
            cards[at].id = idPool[random.bounded(int(std::size(idPool)))];
            // A replacement changes the name and id but keeps any first receipt's name, so the
            // index must drop the old name's entries and add the new.
            index.replaced(at, cards.at(at));
        } else {
            const qsizetype at = random.bounded(int(cards.size()));
            cards.removeAt(at);
            index.removed(at);
        }
        for (int query = 0; query < 3; ++query) {
            const QString merchant = randomName(random);
            const QString corrected = random.bounded(4) == 0 ? randomName(random) : merchant;
            ASSERT_EQ(index.findMatch(merchant, corrected), walkMatch(cards, merchant, corrected))
                << "step " << step << ": " << merchant.toStdString() << " / " << corrected.toStdString();
        }
        // The cards holding an id, where a walk finds them; an empty id is
        // held by none.
        for (const QString &id : idPool) {
            QList<qsizetype> walked;
            // For an empty id the loop condition stops at once, so walked stays empty and the
            // index must also report no card.
            for (qsizetype at = 0; at < cards.size() && !id.isEmpty(); ++at) {
                if (cards.at(at).id == id)
                    walked.append(at);
            }
            ASSERT_EQ(index.withId(id), walked) << "step " << step << ": " << id.toStdString();
        }
    }
    // A freshly built index must answer as the one kept up to date through appends, replacements
    // and removals.
    VendorIndex rebuilt;
    rebuilt.build(cards);
    for (int query = 0; query < 200; ++query) {
        const QString merchant = randomName(random);
        EXPECT_EQ(rebuilt.findMatch(merchant, merchant), index.findMatch(merchant, merchant));
    }
}

TEST_F(VendorStoreTest, ReceiptsJoinTheCardTheyBelongToOrMakeOne)
{
    // The three cards cover a short name, a longer one, and a card renamed after its first
    // receipt.
    DataStore &s = loaded();
    Vendor inc = card("v-1", "Acme Inc");
    Vendor supply = card("v-2", "Acme Hardware Supply");
    Vendor renamed = card("v-3", "Bolt PLB Plumbing & Heating");
    renamed.details->originalParsedFields = VendorFieldSnapshot{u8("BOLT PLB"), {}, {}, {}, {}};
    plant({inc, supply, renamed});

    // Neither the empty name nor "Unknown Merchant" without a source id adds a card; later in this
    // test the lower-case spelling with a source id does.
    s.findOrCreateVendor(QString(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, u8("t-0"));
    s.findOrCreateVendor(u8("Unknown Merchant"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, {});
    EXPECT_EQ(s.data().vendors.size(), 3);

    // The arguments after the name are, as the checks read them, the address, the phone, the
    // e-mail, one more field and the source transaction id.
    s.findOrCreateVendor(u8("ACME HARDWARE SUPPLY CO"), std::nullopt, u8("555-0100"), std::nullopt, u8(""),
                         u8("t-1"));
    s.findOrCreateVendor(u8("acme hardware supply"), std::nullopt, u8("555-0199"), u8("a@acme.test"),
                         std::nullopt, u8("t-2"));
    // Both spellings join the card at index 1. Its phone and source id stay as the first receipt
    // set them, while its empty e-mail is filled from the second receipt.
    const Vendor &joined = s.data().vendors[1];
    EXPECT_EQ(joined.name, u8("Acme Hardware Supply"));
    EXPECT_EQ(joined.details->phone, u8("555-0100")) << "a filled field is never overwritten";
    EXPECT_EQ(joined.details->email, u8("a@acme.test"));
    EXPECT_EQ(joined.details->sourceTxId, u8("t-1"));

    s.findOrCreateVendor(u8("Acme"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, {});
    s.findOrCreateVendor(u8("bolt plb"), u8("1 Pipe Rd"), std::nullopt, std::nullopt, std::nullopt, {});
    EXPECT_EQ(s.data().vendors.size(), 3)
        << "'Acme' joins 'Acme Inc'; the first receipt's name finds its card";
    EXPECT_EQ(s.data().vendors[2].details->address, u8("1 Pipe Rd"));

    s.findOrCreateVendor(u8("unknown merchant"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         u8("t-9"));
    ASSERT_EQ(s.data().vendors.size(), 4);
    const Vendor &made = s.data().vendors[3];
    // A new card's id is "v-" followed by eight upper-case hex digits, and its internal id is "V-"
    // followed by five digits, the first of them not zero.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^v-[0-9A-F]{8}$")).match(made.id).hasMatch())
        << made.id.toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^V-[1-9][0-9]{4}$")).match(made.details->internalId).hasMatch());
    EXPECT_EQ(made.type, Vendor::VendorType::Vendor);
    EXPECT_TRUE(made.details->notes.isEmpty());
    EXPECT_EQ(made.details->sourceTxId, u8("t-9"));

    // Only a card named 'Acme': a receipt 'Acme Inc' gets a card of its own.
    plant({card("v-1", "Acme")});
    s.findOrCreateVendor(u8("Acme Inc"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, {});
    EXPECT_EQ(names(s.data().vendors), QStringList({u8("Acme"), u8("Acme Inc")}));
}

// A receipt is filed under a card only where that card's figures count it:
// a near name the card's "Paid" would leave out gets a card of its own, and
// the walk goes on to a later card that does count it.
TEST_F(VendorStoreTest, AReceiptJoinsOnlyACardWhoseFiguresCountIt)
{
    // Each case plants its own cards, then files the receipt with phone 555-0100 and source t-1.
    // want lists the card names afterwards.
    DataStore &s = loaded();
    Vendor renamed = card("v-1", "Mr Fixit Hardware");
    renamed.details->originalParsedFields = VendorFieldSnapshot{u8("MR. FIXIT"), {}, {}, {}, {}};
    struct Case {
        const char *label;
        QList<Vendor> cards;
        const char *merchant;
        QStringList want;
    };
    const Case cases[] = {
        {"blanks differ",
         {card("v-1", "Harbor Stationers")},
         "HARBOR  STATIONERS",
         {u8("Harbor Stationers"), u8("HARBOR  STATIONERS")}},
        {"half the words in common",
         {card("v-1", "Blue Bottle Coffee")},
         "Blue Bottle Cafe",
         {u8("Blue Bottle Coffee"), u8("Blue Bottle Cafe")}},
        {"punctuation within two edits",
         {card("v-1", "Kedai Maju Jaya")},
         "Kedai-Maju Jaya",
         {u8("Kedai Maju Jaya"), u8("Kedai-Maju Jaya")}},
        {"the first receipt's name of a renamed card",
         {renamed},
         "mr. fixit",
         {u8("Mr Fixit Hardware"), u8("mr. fixit")}},
        {"a later card counts it",
         {card("v-1", "Blue Bottle Coffee"), card("v-2", "Blue Bottle")},
         "Blue Bottle Cafe",
         {u8("Blue Bottle Coffee"), u8("Blue Bottle")}},
        {"a longer name still joins",
         {card("v-1", "Acme Hardware Supply")},
         "ACME HARDWARE SUPPLY CO",
         {u8("Acme Hardware Supply")}},
        {"of two cards that could take it, the one that counts it",
         {card("v-1", "Acme Hardware"), card("v-2", "Acme Hardware Supply")},
         "ACME HARDWARE SUPPLY CO",
         {u8("Acme Hardware"), u8("Acme Hardware Supply")}},
    };
    // The card the receipt was filed under is the last one in every case, whether it was made new
    // or chosen further down the list, so its phone is checked there.
    for (const Case &c : cases) {
        plant(c.cards);
        s.findOrCreateVendor(u8(c.merchant), std::nullopt, u8("555-0100"), std::nullopt, std::nullopt,
                             u8("t-1"));
        EXPECT_EQ(names(s.data().vendors).join(u'|'), c.want.join(u'|')) << c.label;
        EXPECT_TRUE(countedOnACard(s.data().vendors, u8(c.merchant))) << c.label;
        // The card it was filed under (the last one) takes its phone.
        EXPECT_EQ(s.data().vendors.constLast().details->phone, u8("555-0100")) << c.label;
    }
}

TEST_F(VendorStoreTest, StoredCorrectionsRenameAndCompleteTheCard)
{
    // The stored correction maps the receipt's reading to the corrected name and phone.
    DataStore &s = loaded();
    VendorCorrection correction;
    correction.id = u8("vc-1");
    correction.original = VendorFieldSnapshot{u8("ACME HW"), {}, u8("555-0100"), {}, {}};
    correction.corrected = VendorFieldSnapshot{u8("Acme Hardware"), {}, u8("555-0199"), {}, {}};
    DataStoreTestAccess::mutate(s, [&](AppData &data) { data.vendorCorrections = {correction}; });

    // The name differs from the correction's original in case and the phone by a leading blank,
    // yet the correction still applies. The new card takes the corrected values and keeps the
    // receipt's own reading as originalParsedFields.
    s.findOrCreateVendor(u8("Acme HW"), std::nullopt, u8(" 555-0100"), std::nullopt, std::nullopt, u8("t-1"));
    ASSERT_EQ(s.data().vendors.size(), 1);
    const Vendor &made = s.data().vendors[0];
    EXPECT_EQ(made.name, u8("Acme Hardware"));
    EXPECT_EQ(made.details->phone, u8("555-0199"));
    ASSERT_TRUE(made.details->originalParsedFields);
    EXPECT_EQ(made.details->originalParsedFields->name, u8("Acme HW"));
    EXPECT_EQ(made.details->originalParsedFields->phone, u8(" 555-0100")) << "as the receipt gave it";

    // A later receipt in another case finds the same card rather than making a second one.
    s.findOrCreateVendor(u8("acme hw"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, u8("t-2"));
    EXPECT_EQ(s.data().vendors.size(), 1);
}

TEST_F(VendorStoreTest, RelinkRenamesOrFoldsTheOldNamesCard)
{
    // old and target each hold values the other lacks, so the fold below can show which side wins
    // each field.
    DataStore &s = loaded();
    Vendor old = card("v-1", "Acme HW", "555-0100", "1 Main St");
    old.details->notes = u8("Ask for Sam");
    old.details->email = u8("hw@acme.test");
    Vendor target = card("v-2", "Acme Hardware", "555-0199");
    target.details->notes = u8("Net 30");

    struct Case {
        const char *label;
        QList<Vendor> cards;
        const char *from, *to;
        QStringList want;
    };
    Vendor edited = card("v-3", "Acme Tools");
    edited.details->originalParsedFields = VendorFieldSnapshot{u8("ACME HW"), {}, {}, {}, {}};
    Vendor renamedAway = card("v-4", "Acme Hardware");
    renamedAway.details->originalParsedFields = VendorFieldSnapshot{u8("ACME HW"), {}, {}, {}, {}};
    // Each case plants its cards fresh and relinks from one name to another; want is the list of
    // names afterwards.
    const Case cases[] = {
        {"blank and case differences change nothing", {old}, "Acme HW", " ACME hw", {u8("Acme HW")}},
        {"renamed when the new name has no card", {old}, "Acme HW", "Acme Hardware", {u8("Acme Hardware")}},
        {"folded into the new name's card", {old, target}, "Acme HW", "Acme Hardware", {u8("Acme Hardware")}},
        {"no card of the old name: nothing made", {target}, "Bolt", "Bolt Plumbing", {u8("Acme Hardware")}},
        {"found by its first receipt's name", {edited}, "acme hw", "Acme Hardware", {u8("Acme Hardware")}},
        // A receipt the renamed card did not count got its own card, which
        // folds into the renamed one when the name follows.
        {"the card carrying the name before the first receipt's",
         {renamedAway, old},
         "Acme HW",
         "Acme Hardware",
         {u8("Acme Hardware")}},
    };
    for (const Case &c : cases) {
        plant(c.cards);
        s.relinkVendor(u8(c.from), u8(c.to));
        EXPECT_EQ(names(s.data().vendors), c.want) << c.label;
    }

    // The fold keeps the kept card's values and what the user typed on the other.
    plant({old, target});
    s.relinkVendor(u8("Acme HW"), u8("Acme Hardware"));
    ASSERT_EQ(s.data().vendors.size(), 1);
    const Vendor &kept = s.data().vendors[0];
    // The kept card's phone stays and its blank address and e-mail are filled from the folded
    // card. The notes read the kept card's notes, then the folded card's notes, then the folded
    // card's phone that lost out: "Net 30\nAsk for Sam\nPhone: 555-0100".
    EXPECT_EQ(kept.details->phone, u8("555-0199"));
    EXPECT_EQ(kept.details->address, u8("1 Main St"));
    EXPECT_EQ(kept.details->email, u8("hw@acme.test"));
    EXPECT_EQ(kept.details->notes, u8("Net 30\nAsk for Sam\nPhone: 555-0100"));
}

TEST_F(VendorStoreTest, RelinkKeepsACardOtherTransactionsStillCarry)
{
    DataStore &s = loaded();
    // One receipt got a better name; an older one still reads 'Acme HW'.
    plant({card("v-1", "Acme HW", "555-0100")},
          {merchantTxn("t-1", "Acme Hardware"), merchantTxn("t-2", "ACME HW")});
    // t-2 still carries the old name, so the old card stays and a new card for the new name is
    // added with the old card's phone copied across.
    s.relinkVendor(u8("Acme HW"), u8("Acme Hardware"));
    EXPECT_EQ(names(s.data().vendors), QStringList({u8("Acme HW"), u8("Acme Hardware")}));
    EXPECT_EQ(s.data().vendors[1].details->phone, u8("555-0100"));
    EXPECT_TRUE(everyTransactionHasACard(s.data()));

    // The editor's rename moves every transaction first, then the card follows.
    plant({card("v-1", "Acme HW")}, {merchantTxn("t-1", "Acme HW"), merchantTxn("t-2", "acme hw")});
    ParsedFieldSnapshot parsed;
    parsed.merchant = u8("Acme HW");
    ParsedFieldSnapshot editedFields = parsed;
    editedFields.merchant = u8("Acme Hardware");
    // Correcting one transaction's merchant renames the other transaction too, though it differs
    // in case. The card is then renamed rather than a second card made.
    s.recordTransactionCorrections(u8("t-1"), parsed, editedFields);
    EXPECT_EQ(names(s.data().vendors), QStringList({u8("Acme Hardware")}));
    EXPECT_EQ(merchants(s.data().txns), QStringList({u8("Acme Hardware"), u8("Acme Hardware")}));
}

TEST_F(VendorStoreTest, MergeFoldsTickedCardsAndMovesTheirTransactions)
{
    // kept has an e-mail but no phone, while the two cards to fold bring phones, an e-mail and
    // notes, so the merge rules for filled and blank fields all show.
    DataStore &s = loaded();
    Vendor kept = card("v-1", "Acme Hardware");
    kept.details->email = u8("shop@acme.test");
    Vendor hw = card("v-2", "ACME HW", "555-0100");
    hw.details->email = u8("hw@acme.test");
    hw.details->notes = u8("Gate code 42");
    Vendor hdwe = card("v-3", "Acme Hdwe", "555-0199");
    Transaction read = merchantTxn("t-1", "acme hw");
    read.rawOCRText = u8("ACME HW\nTOTAL 10.00");
    read.fmNeedsAttention = true;
    plant({kept, hw, card("v-4", "Bolt"), hdwe},
          {merchantTxn("t-0", "Acme HW #2"), read, merchantTxn("t-2", "ACME HDWE"),
           merchantTxn("t-3", "Acme Hardware")});
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        ImportRecord row;
        row.id = u8("r-1");
        row.merchant = u8("Acme Hdwe");
        data.imports = {row};
    });

    // The ticked set also holds the kept id and an unknown id; neither counts, so two cards fold.
    // The toast counts three vendors, the kept card included, and the typed name is trimmed.
    const int merged =
        s.mergeVendors(u8("v-1"), {u8("v-3"), u8("v-2"), u8("v-1"), u8("v-9")}, u8(" Acme Hardware "));
    EXPECT_EQ(merged, 2);
    EXPECT_EQ(s.toast(), u8("Merged 3 vendors into Acme Hardware"));
    EXPECT_EQ(names(s.data().vendors), QStringList({u8("Acme Hardware"), u8("Bolt")}));
    const Vendor &result = s.data().vendors[0];
    EXPECT_EQ(result.details->phone, u8("555-0100")) << "the first ticked card in list order fills the phone";
    EXPECT_EQ(result.details->email, u8("shop@acme.test"));
    EXPECT_EQ(result.details->notes, u8("Gate code 42\nEmail: hw@acme.test\nPhone: 555-0199"));
    // A branch of a folded card's name stays a branch, of the kept name: it
    // would otherwise count on no card.
    EXPECT_EQ(merchants(s.data().txns), QStringList({u8("Acme Hardware #2"), u8("Acme Hardware"),
                                                     u8("Acme Hardware"), u8("Acme Hardware")}));
    // A transaction moved to the new name is pinned so the name stays put, and its attention flag
    // is cleared.
    EXPECT_TRUE(s.data().txns[1].pinnedFields.contains(u8("merchant")));
    EXPECT_FALSE(s.data().txns[1].fmNeedsAttention);
    EXPECT_FALSE(s.data().txns[3].pinnedFields.contains(u8("merchant"))) << "already the new name";
    EXPECT_EQ(s.data().imports[0].merchant, u8("Acme Hardware"));
    // Only t-1 carries OCR text, so it alone teaches the new name, paired with that text.
    EXPECT_EQ(learning->taught, QStringList({u8("Acme Hardware|ACME HW\nTOTAL 10.00")}));
    EXPECT_FALSE(persistence->saved.isEmpty());
    EXPECT_TRUE(s.hasPendingInsightRefresh());

    // An unknown kept id folds nothing and leaves the list unchanged.
    EXPECT_EQ(s.mergeVendors(u8("v-404"), {u8("v-4")}, u8("X")), 0);
    EXPECT_EQ(s.data().vendors.size(), 2);
}

// A queue row follows its name as the transactions carrying it do: the
// folded card's name and its branches, in any case and in letters beyond
// plain ASCII, move; rows of other names stay as they are.
TEST_F(VendorStoreTest, MergeMovesTheQueueRowsOfTheNamesItMoves)
{
    // The queue rows spell names as transactions do, plus case variants and "Ac", which is only a
    // prefix of the folded card's name.
    DataStore &s = loaded();
    plant({card("v-1", "Acme Hardware"), card("v-2", "Acme HW"), card("v-3", "Bolt")},
          {merchantTxn("t-1", "Acme HW #2"), merchantTxn("t-2", "Acme HW Café"),
           merchantTxn("t-3", "Acme HW"), merchantTxn("t-4", "Bolt"), merchantTxn("t-5", "Acme HWX")});
    const char *rowNames[] = {"Acme HW #2", "acme hw #2", "Acme HW Café", "ACME HW", "Bolt",
                              "Acme HWX",   "Ac"};
    DataStoreTestAccess::mutate(s, [&](AppData &data) {
        data.imports.clear();
        for (const char *name : rowNames) {
            ImportRecord row;
            row.id = u8("r-") + QString::number(data.imports.size());
            row.merchant = u8(name);
            data.imports.append(row);
        }
    });
    const AppData before = s.data();

    // An empty final name keeps the kept card's name, and the one ticked card folds.
    ASSERT_EQ(s.mergeVendors(u8("v-1"), {u8("v-2")}, QString()), 1);
    const AppData &after = s.data();
    // A row spelt as a transaction is ends with the transaction's name.
    for (qsizetype r = 0; r < before.imports.size(); ++r) {
        const QString &name = before.imports.at(r).merchant;
        for (qsizetype t = 0; t < before.txns.size(); ++t) {
            if (before.txns.at(t).merchant == name) {
                EXPECT_EQ(after.imports.at(r).merchant, after.txns.at(t).merchant) << name.toStdString();
            }
        }
    }
    // The lower-case row "acme hw #2" matches no transaction exactly, yet it still moves and keeps
    // its branch number.
    EXPECT_EQ(after.imports.at(1).merchant, u8("Acme Hardware #2")) << "a branch keeps its number";
    EXPECT_EQ(after.imports.at(3).merchant, u8("Acme Hardware"));
    EXPECT_EQ(after.imports.at(4).merchant, u8("Bolt"));
    // A name that is only a start of the folded name is not moved.
    EXPECT_EQ(after.imports.at(6).merchant, u8("Ac"));
    EXPECT_EQ(after.txns.at(0).merchant, u8("Acme Hardware #2"));
}

TEST_F(VendorStoreTest, MergeWithNothingTickedRenames)
{
    DataStore &s = loaded();
    plant({card("v-1", "Acme Hardware")}, {merchantTxn("t-1", "acme hardware")});
    // With nothing ticked, the merge is a rename: the trimmed name goes to the card and to its
    // transactions, matched ignoring case.
    s.mergeVendors(u8("v-1"), {}, u8("  Acme Hardware Co "));
    EXPECT_EQ(s.data().vendors[0].name, u8("Acme Hardware Co"));
    EXPECT_EQ(s.data().txns[0].merchant, u8("Acme Hardware Co"));
    EXPECT_EQ(s.toast(), u8("Renamed to Acme Hardware Co"));

    // Blanks keep the name: nothing moves, nothing is saved.
    persistence->saved.clear();
    // A name of blanks only is ignored: nothing is saved and no commit is pending.
    s.mergeVendors(u8("v-1"), {}, u8("   "));
    EXPECT_TRUE(persistence->saved.isEmpty());
    EXPECT_FALSE(s.hasPendingCommit());

    // A change of case moves no transaction, but is saved with the next commit.
    plant({card("v-1", "acme")}, {merchantTxn("t-1", "acme")});
    s.setToast(std::nullopt);
    persistence->saved.clear();
    // The card takes the new case, but the transaction keeps "acme", no toast is shown, and the
    // change reaches storage only once the clock passes commitDelay.
    EXPECT_EQ(s.mergeVendors(u8("v-1"), {}, u8("Acme")), 0);
    EXPECT_EQ(s.data().vendors[0].name, u8("Acme"));
    EXPECT_EQ(s.data().txns[0].merchant, u8("acme"));
    EXPECT_FALSE(s.toast());
    manualClock.advance(DataStore::commitDelay);
    ASSERT_FALSE(persistence->saved.isEmpty());
    EXPECT_EQ(persistence->saved.last().vendors[0].name, u8("Acme"));
}

// However a card is renamed or merged, each receipt counts on one card: the
// cards' "Paid" adds up to the spending and their counts to the receipts.
TEST_F(VendorStoreTest, EveryReceiptCountsOnOneCardAfterARenameOrMerge)
{
    // The second case keeps "Kite Books" (v-2) but names it after another card's name with more
    // added.
    DataStore &s = loaded();
    const auto spent = [](const char *id, const char *merchant, double amount) {
        Transaction t = merchantTxn(u8(id), merchant);
        t.amount = amount;
        return t;
    };
    struct Case {
        const char *label;
        const char *kept;
        QSet<QString> ticked;
        const char *finalName;
    };
    const Case cases[] = {
        {"the first words of another card's name", "v-2", {}, "Harbor Stationers"},
        {"another card's name and more", "v-2", {}, "Harbor Stationers Supply Depot"},
        {"the first word of a card whose branches count on it", "v-2", {}, "Pine"},
        {"a merge named like the start of another card", "v-2", {u8("v-4")}, "Harbor"},
        {"a card named like a branch of another", "v-4", {}, "Pine Hardware #4"},
        {"the card a short name went to, made longer", "v-3", {}, "Pine Hardware Store"},
    };
    // Every case plants the same four cards and seven receipts, so each rename or merge starts
    // from the same ledger.
    for (const Case &c : cases) {
        plant({card("v-1", "Harbor Stationers Supply"), card("v-2", "Kite Books"),
               card("v-3", "Pine Hardware"), card("v-4", "Quay Tools")},
              {spent("t-1", "Harbor Stationers Supply", -12.34), spent("t-2", "Kite Books", -5),
               spent("t-3", "Pine Hardware", -40.1), spent("t-4", "Pine Hardware #4", -7.25),
               spent("t-5", "Quay Tools", -3.5), spent("t-6", "Kite Books", 20), spent("t-7", "Pine", -1.5)});
        s.mergeVendors(u8(c.kept), c.ticked, u8(c.finalName));
        const AppData &d = s.data();
        double paid = 0;
        int counted = 0;
        // Summaries come from VendorAttribution over transactions and invoices; a receipt counted
        // on two cards or on none would change the totals.
        for (const VendorSummary &summary : VendorAttribution(d.txns, d.invoices).summarize(d.vendors)) {
            paid += summary.totalPaid;
            counted += summary.transactionCount;
        }
        // The expected total is the sum of the spending amounts, 69.69. The +20 of t-6 is not part
        // of it, and every one of the seven receipts must be counted once.
        EXPECT_NEAR(paid, 12.34 + 5 + 40.1 + 7.25 + 3.5 + 1.5, 0.001) << c.label;
        EXPECT_EQ(counted, d.txns.size()) << c.label;
    }
    // After the last case, the rename of "Pine Hardware" to "Pine Hardware Store", the branch
    // receipt "Pine Hardware #4" follows with its number kept.
    EXPECT_EQ(s.data().txns[3].merchant, u8("Pine Hardware Store #4")) << "a branch keeps its number";
}

// A new name another card already carries would make two cards of one name;
// the user is told to tick that card instead.
TEST_F(VendorStoreTest, MergeRefusesTheNameOfACardNotTicked)
{
    DataStore &s = loaded();
    plant({card("v-1", "Kite Books"), card("v-2", "Pine Hardware")},
          {merchantTxn("t-1", "Kite Books"), merchantTxn("t-2", "Pine Hardware")});
    persistence->saved.clear();
    // The typed name clashes with another card ignoring case and blanks, so nothing changes. The
    // toast quotes the typed name without its leading blank, and nothing is saved.
    EXPECT_EQ(s.mergeVendors(u8("v-1"), {}, u8(" pine HARDWARE")), 0);
    EXPECT_EQ(names(s.data().vendors), QStringList({u8("Kite Books"), u8("Pine Hardware")}));
    EXPECT_EQ(merchants(s.data().txns), QStringList({u8("Kite Books"), u8("Pine Hardware")}));
    EXPECT_EQ(s.toast(),
              u8("Not renamed \u2014 another card is named pine HARDWARE. Tick it to merge the two."));
    EXPECT_TRUE(persistence->saved.isEmpty());

    // Ticked, it is folded in under that name.
    EXPECT_EQ(s.mergeVendors(u8("v-1"), {u8("v-2")}, u8("Pine Hardware")), 1);
    EXPECT_EQ(names(s.data().vendors), QStringList({u8("Pine Hardware")}));
}

// A ledger stored with two cards of one id (written before ids were
// checked): a rename or merge is refused when a card it changes, or one
// between the cards it changes, shares its id with another card, and goes
// through when the pair lies apart from what it changes. A blank typed name
// never empties the card's name.
TEST_F(VendorStoreTest, RenameOrMergeAmongCardsSharingAnIdIsJudgedByTheCardsItChanges)
{
    // Each case names the id the refusal should quote, or none when the change goes through;
    // namesAfter lists the cards afterwards.
    DataStore &s = loaded();
    struct Case {
        const char *label;
        QList<Vendor> cards;
        const char *kept;
        QSet<QString> ticked;
        const char *finalName;
        const char *refusedId; // nullptr when the change goes through
        QStringList namesAfter;
    };
    const Case cases[] = {
        {"the renamed card shares its id",
         {card("v-1", "Acme"), card("v-2", "Bolt"), card("v-1", "Kite")},
         "v-1",
         {},
         "Acme Co",
         "v-1",
         {}},
        {"a card between the kept and the folded one shares its id",
         {card("v-2", "Bolt"), card("v-1", "Acme"), card("v-1", "Kite"), card("v-4", "Quay", "555-0100")},
         "v-2",
         {u8("v-4")},
         "",
         "v-1",
         {}},
        {"the shared id is on a folded card",
         {card("v-2", "Bolt"), card("v-3", "Pine"), card("v-3", "Quay")},
         "v-2",
         {u8("v-3")},
         "Bolt",
         nullptr,
         {u8("Bolt")}},
        {"the kept card's id is also ticked",
         {card("v-1", "Acme"), card("v-2", "Bolt"), card("v-1", "Kite")},
         "v-1",
         {u8("v-1")},
         "Acme",
         nullptr,
         {u8("Acme"), u8("Bolt")}},
        {"the pair lies after the cards changed",
         {card("v-2", "Bolt"), card("v-4", "Quay", "555-0100"), card("v-1", "Acme"), card("v-1", "Kite")},
         "v-2",
         {u8("v-4")},
         "Bolt",
         nullptr,
         {u8("Bolt"), u8("Acme"), u8("Kite")}},
        {"the pair lies before the card renamed",
         {card("v-1", "Acme"), card("v-1", "Kite"), card("v-3", "Pine")},
         "v-3",
         {},
         "Pine Co",
         nullptr,
         {u8("Acme"), u8("Kite"), u8("Pine Co")}},
        {"cards without an id",
         {card("", "Acme"), card("", "Kite"), card("v-3", "Pine")},
         "",
         {},
         "Acme Co",
         nullptr,
         {u8("Acme Co"), u8("Kite"), u8("Pine")}},
        {"a blank name with a card folded in keeps the kept card's name",
         {card("v-1", "Acme"), card("v-2", "Acme Supply")},
         "v-1",
         {u8("v-2")},
         " \t ",
         nullptr,
         {u8("Acme")}},
    };
    for (const Case &c : cases) {
        // The whole ledger is replaced, not planted, with one transaction per card carrying its
        // name and no imports, so the store's card lookups are rebuilt from this list.
        AppData ledger = s.data();
        ledger.vendors = c.cards;
        ledger.txns.clear();
        // One receipt per card, carrying its name.
        for (const Vendor &v : c.cards) {
            Transaction t = merchantTxn(u8("t-") + QString::number(ledger.txns.size()), "");
            t.merchant = v.name;
            ledger.txns.append(t);
        }
        ledger.imports.clear();
        DataStoreTestAccess::setData(s, ledger);
        s.setToast(std::nullopt);
        const AppData before = s.data();

        s.mergeVendors(u8(c.kept), c.ticked, u8(c.finalName));
        // A refused change leaves all data equal to before, and the toast names the id that is
        // used twice.
        if (c.refusedId) {
            EXPECT_EQ(s.data(), before) << c.label;
            EXPECT_EQ(s.toast(),
                      u8("Not saved \u2014 \u201C") + u8(c.refusedId) + u8("\u201D is used twice in vendors"))
                << c.label;
        } else {
            EXPECT_EQ(names(s.data().vendors), c.namesAfter) << c.label;
            EXPECT_TRUE(everyTransactionHasACard(s.data())) << c.label;
        }
        // The card lookups still answer for the list as it stands: a receipt
        // of the last card's name joins that card.
        const Vendor last = s.data().vendors.constLast();
        s.findOrCreateVendor(last.name, std::nullopt, std::nullopt, std::nullopt, std::nullopt, QString());
        // Filing under the last card's name must add no card, which shows the lookups match the
        // list whether the change went through or not.
        EXPECT_EQ(s.data().vendors.size(), c.refusedId ? c.cards.size() : c.namesAfter.size()) << c.label;
    }
}

TEST_F(VendorStoreTest, IdleDeduplicationFoldsNearDuplicatesSharingAContact)
{
    // t-2 reads "acme hardwre", so "Acme Hardwre" has two transactions to the one of "Acme
    // Hardware" and is the card that survives.
    DataStore &s = loaded();
    Transaction read = merchantTxn("t-2", "acme hardwre");
    read.rawOCRText = u8("ACME HARDWRE");
    // v-1 and v-2 have the same phone digits with different punctuation. The other pairs share a
    // key but no contact, or share an address but have unrelated names.
    plant({card("v-1", "Acme Hardware", "(555) 010-0100"), card("v-2", "Acme Hardwre", "555.010.0100"),
           card("v-3", "Acme", "", "1 Main St"), card("v-4", "ACME", "", "1 main st"),
           card("v-5", "Bolt Plumbing", "", "9 Side St"), card("v-6", "Bolt Plumbin", "555-7"),
           card("v-7", "Cobalt Paint", "", "9 side st")},
          {merchantTxn("t-1", "Acme Hardwre"), read, merchantTxn("t-3", "Acme Hardware")});
    DataStoreTestAccess::mutate(s, [](AppData &data) {
        ImportRecord row;
        row.id = u8("r-1");
        row.merchant = u8("ACME HARDWRE");
        data.imports = {row};
    });
    const QList<ReceiptChange> changes = s.mergeNearDuplicateVendors();
    EXPECT_EQ(names(s.data().vendors),
              QStringList({u8("Acme Hardwre"), u8("Acme"), u8("ACME"), u8("Bolt Plumbing"),
                           u8("Bolt Plumbin"), u8("Cobalt Paint")}))
        << "more transactions survive; same keys, no shared contact or unrelated names stay apart";
    // The survivor keeps its own phone, and the folded card's phone is kept in the notes.
    EXPECT_EQ(s.data().vendors[0].details->phone, u8("555.010.0100"));
    EXPECT_EQ(s.data().vendors[0].details->notes, u8("Phone: (555) 010-0100"));
    // Only t-3 moves, and it is reported as one change from its old name to the survivor's.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].id, u8("t-3"));
    EXPECT_EQ(changes[0].fieldChanges[0].oldValue, u8("Acme Hardware"));
    EXPECT_EQ(changes[0].fieldChanges[0].newValue, u8("Acme Hardwre"));
    EXPECT_EQ(s.data().txns[2].merchant, u8("Acme Hardwre"));
    // The queue row already carries the survivor's name, so it is left as is.
    EXPECT_EQ(s.data().imports[0].merchant, u8("ACME HARDWRE")) << "the surviving name's row stays";
    // t-3 has no OCR text, so nothing is taught.
    EXPECT_TRUE(learning->taught.isEmpty()) << "the moved receipt has no text";

    // Equal counts: the earlier card survives. A pinned weaker name keeps its pair apart.
    plant({card("v-1", "Acme Hardware", "555"), card("v-2", "Acme Hardwre", "555")});
    // With no transactions both cards count zero, and the earlier one survives.
    s.mergeNearDuplicateVendors();
    EXPECT_EQ(names(s.data().vendors), QStringList({u8("Acme Hardware")}));
    plant({card("v-1", "Acme Hardware", "555"), card("v-2", "Acme Hardwre", "555")},
          {merchantTxn("t-1", "Acme Hardware"), merchantTxn("t-2", "Acme Hardware"),
           merchantTxn("t-3", "acme hardwre", true)});
    EXPECT_TRUE(s.mergeNearDuplicateVendors().isEmpty());
    EXPECT_EQ(s.data().vendors.size(), 2);
    EXPECT_TRUE(everyTransactionHasACard(s.data()));
}

TEST_F(VendorStoreTest, IdleDeduplicationMergesFiftyPairsACall)
{
    DataStore &s = loaded();
    QList<Vendor> cards;
    QList<Transaction> txns;
    for (int i = 0; i < 60; ++i) {
        const QByteArray n = QByteArray::number(1000 + i);
        const QByteArray phone = "555-" + n;
        cards.append(card(("v-a" + n).constData(), ("Harbor Goods " + n).constData(), phone.constData()));
        cards.append(card(("v-b" + n).constData(), ("Harbor Gods " + n).constData(), phone.constData()));
        // One transaction each: the earlier card survives and the later one's moves.
        txns.append(
            merchantTxn(QStringLiteral("t-a") + QString::fromLatin1(n), ("Harbor Goods " + n).constData()));
        Transaction t =
            merchantTxn(QStringLiteral("t-b") + QString::fromLatin1(n), ("harbor gods " + n).constData());
        t.rawOCRText = QStringLiteral("receipt ") + QString::fromLatin1(n);
        txns.append(t);
    }
    plant(cards, txns);
    // Sixty pairs share a phone each, but one call folds at most fifty. Each folded receipt
    // carries OCR text, so fifty teachings are recorded.
    EXPECT_EQ(s.mergeNearDuplicateVendors().size(), 50);
    EXPECT_EQ(s.data().vendors.size(), 70);
    EXPECT_EQ(learning->taught.size(), 50);
    // The next call folds the remaining ten, 70 cards down to 60, and a third finds nothing left.
    EXPECT_EQ(s.mergeNearDuplicateVendors().size(), 10);
    EXPECT_EQ(s.data().vendors.size(), 60);
    EXPECT_TRUE(s.mergeNearDuplicateVendors().isEmpty());
    EXPECT_TRUE(everyTransactionHasACard(s.data()));
    // Both receipts of pair 1000 now carry the survivor's name, counted ignoring case; the folded
    // spelling counts none.
    EXPECT_EQ(s.transactionCount(u8("HARBOR GOODS 1000")), 2);
    EXPECT_EQ(s.transactionCount(u8("harbor gods 1000")), 0);
}

TEST_F(VendorStoreTest, SameAddressCardsFoldIntoTheFirst)
{
    DataStore &s = loaded();
    // The two cards share a phone and an address that differs only in case and a trailing blank;
    // Bolt shares the address but no phone or e-mail.
    Vendor first = card("v-1", "Acme Hardware", "555-0100", "12 Main St");
    Vendor second = card("v-2", "ACME HW", "555-0100", "12 main st ");
    second.details->website = u8("acme.test");
    second.details->notes = u8("Side door");
    second.details->email = u8("hw@acme.test");
    plant({first, second, card("v-3", "Bolt", "", "12 Main St")},
          {merchantTxn("t-1", "ACME HW"), merchantTxn("t-2", "acme hw"), merchantTxn("t-3", "Bolt"),
           merchantTxn("t-4", "ACME HW ")});
    // One card folds into the earlier one, which gains the website, notes and e-mail it lacked.
    EXPECT_EQ(s.mergeSameAddressVendors(), 1);
    EXPECT_EQ(names(s.data().vendors), QStringList({u8("Acme Hardware"), u8("Bolt")}));
    EXPECT_EQ(s.data().vendors[0].details->website, u8("acme.test"));
    EXPECT_EQ(s.data().vendors[0].details->notes, u8("Side door"));
    EXPECT_EQ(s.data().vendors[0].details->email, u8("hw@acme.test"));
    // Only transactions spelt exactly as the folded card's name move; other case or a trailing
    // blank stays as it was.
    EXPECT_EQ(merchants(s.data().txns),
              QStringList({u8("Acme Hardware"), u8("acme hw"), u8("Bolt"), u8("ACME HW ")}))
        << "only the exact name follows";
    EXPECT_FALSE(persistence->saved.isEmpty());

    struct Case {
        const char *label;
        QList<Vendor> cards;
        QStringList want;
    };
    Vendor noPhone = card("v-1", "A", "", "12 Main St");
    Vendor mailA = card("v-1", "A", "1", "12 Main St");
    mailA.details->email = u8("a@x.test");
    Vendor mailB = card("v-2", "B", "2", "12 Main St");
    mailB.details->email = u8(" A@X.test");
    Vendor mailA2 = card("v-1", "A", "1", "5 Elm");
    Vendor mailB2 = card("v-2", "B", "1", "5 Elm");
    mailB2.details->email = u8("b@x.test");
    Vendor mailC2 = card("v-3", "C", "2", "5 Elm");
    mailC2.details->email = u8("b@x.test");
    // The cases cover a first card with no phone or e-mail, e-mails that differ only in case and a
    // leading blank, blank addresses, and a card that only matches after an earlier fold.
    const Case cases[] = {
        {"no phone or e-mail on the first card",
         {noPhone, card("v-2", "B", "1", "12 Main St")},
         {u8("A"), u8("B")}},
        {"different phones, same e-mail", {mailA, mailB}, {u8("A")}},
        {"blank addresses compare equal",
         {card("v-1", "A", "7", "  "), card("v-2", "B", "7", " ")},
         {u8("A")}},
        // C joins A once B's fold gave A the e-mail C shares.
        {"a card is looked at again after a fold", {mailA2, mailB2, mailC2}, {u8("A")}},
    };
    for (const Case &c : cases) {
        plant(c.cards);
        s.mergeSameAddressVendors();
        EXPECT_EQ(names(s.data().vendors), c.want) << c.label;
    }
}

TEST_F(VendorStoreTest, MerchantCategoriesRefileUnpinnedTransactions)
{
    DataStore &s = loaded();
    Transaction pinned = merchantTxn("t-3", "blue bottle coffee");
    pinned.category = u8("Travel");
    pinned.pinnedFields.insert(u8("category"));
    // t-1 differs from the key only in blanks, t-2 is a shorter name, and t-3 has its category
    // pinned.
    plant({}, {merchantTxn("t-1", "Blue  Bottle   Coffee"), merchantTxn("t-2", "Blue Bottle"), pinned});
    // The name is stored lower-cased with the non-breaking space taken as a plain blank, and the
    // category is trimmed; only t-1 is refiled.
    s.learnMerchantCategory(u8("blue bottle\u00a0coffee"), u8(" Meals "));
    EXPECT_EQ(s.data().merchantCategories.value(u8("blue bottle coffee")), u8("Meals"));
    EXPECT_EQ(s.data().txns[0].category, u8("Meals"));
    EXPECT_TRUE(s.data().txns[1].category.isEmpty()) << "the whole name counts";
    EXPECT_EQ(s.data().txns[2].category, u8("Travel"));
    // Lookups ignore case in the same way as storage.
    EXPECT_EQ(s.learnedCategory(u8("BLUE BOTTLE COFFEE")), u8("Meals"));
    EXPECT_TRUE(s.hasPendingCommit());

    s.learnMerchantCategory(u8("Blue Bottle Coffee"), u8("Office"));
    EXPECT_EQ(s.data().txns[0].category, u8("Office"));
    // A blank category does not erase the learned one, and a blank name adds no entry, so the map
    // still holds one entry.
    s.learnMerchantCategory(u8("Blue Bottle Coffee"), u8(" \t"));
    s.learnMerchantCategory(u8("  "), u8("Office"));
    EXPECT_EQ(s.data().merchantCategories.size(), 1);
    EXPECT_EQ(s.data().merchantCategories.value(u8("blue bottle coffee")), u8("Office"));
}

TEST_F(VendorStoreTest, MerchantCategoriesRefileExactlyTheNamesWhoseWordsMakeTheKey)
{
    // Blanks of any kind and length between words, composed and decomposed
    // accents, and near misses: a category reaches exactly the transactions
    // whose lower-cased words, joined by single spaces, are the key.
    const char *merchants[] = {"Caf\u00e9  Nord",    "Cafe\u0301 Nord",      "CAF\u00c9\u2000NORD",
                               "\tcaf\u00e9 nord\n", "Caf\u00e9 Nord Annex", "Caf\u00e9nord",
                               "caf\u00e9 nor",      "CAFE\u0301\u00a0NORD", "Nord Caf\u00e9"};
    // The keys are a plain spelling, one with a decomposed accent and extra blanks, and the words
    // in reverse order.
    const char *keys[] = {"caf\u00e9 nord", "Cafe\u0301  NORD", "nord caf\u00e9"};
    for (const char *asKey : keys) {
        // loaded makes a new store for each key, so categories learned for one key do not carry
        // over.
        DataStore &s = loaded();
        QList<Transaction> txns;
        for (const char *m : merchants)
            txns.append(merchantTxn(QStringLiteral("t-%1").arg(txns.size()), m));
        plant({}, txns);
        s.learnMerchantCategory(u8(asKey), u8("Meals"));
        const QString key = ReceiptInterpreter::merchantCategoryKey(u8(asKey));
        for (const Transaction &t : s.data().txns) {
            // merchantCategoryKey is used as the reference, so every merchant whose key equals the
            // learned key must take the category and no other.
            const bool expected = ReceiptInterpreter::merchantCategoryKey(t.merchant) == key;
            EXPECT_EQ(t.category == u8("Meals"), expected) << asKey << " / " << t.merchant.toStdString();
        }
    }
}

TEST_F(VendorStoreTest, CorrectionValidationStampsWhatTheReceiptBearsOut)
{
    auto ocr = std::make_shared<TextOCR>();
    DataStore &s = loaded(ocr);
    // The receipt image is written into the store's receipts folder; the second path lies outside
    // it.
    const QString inside = *DataStore::receiptsFolder() + QStringLiteral("/vendor-check.png");
    {
        QFile file(inside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("image");
    }
    const QString outside = QDir::temp().filePath(QStringLiteral("kestova-vendor-check.png"));

    VendorCorrection correction;
    correction.id = u8("vc-1");
    correction.sourceTxId = u8("t-1");
    // The corrected reading agrees with the receipt on e-mail and phone; the receipt's e-mail
    // differs only in case and a leading blank. other disagrees on the phone.
    correction.corrected = VendorFieldSnapshot{u8("Acme"), u8("hi@acme.test"), u8("555-0100"), {}, {}};
    ParsedReceipt agreeing;
    agreeing.merchantEmail = u8(" HI@acme.test");
    agreeing.merchantPhone = u8("555-0100");
    ParsedReceipt other = agreeing;
    other.merchantPhone = u8("555-0199");

    struct Case {
        const char *label;
        QString path;
        QString text;
        std::optional<ParsedReceipt> model; // none: the model is down
        bool removedMeanwhile;
        bool validated, confirmed;
    };
    const Case cases[] = {
        {"agrees", inside, u8("text"), agreeing, false, true, true},
        {"disagrees", inside, u8("text"), other, false, true, false},
        // The rules read no contact from this text, which bears out a
        // correction that emptied them all.
        {"model down: the rules read the text", inside, u8("ACME\nTOTAL 4.00"), std::nullopt, false, true,
         true},
        {"no text", inside, QString(), agreeing, false, false, false},
        {"outside the receipts folder", outside, u8("text"), agreeing, false, false, false},
        {"removed meanwhile", inside, u8("text"), agreeing, true, false, false},
    };
    for (const Case &c : cases) {
        // validated means the correction is stamped as checked and saved; confirmed means the
        // receipt bore it out, which also sets confidence to 1 instead of 0.
        ocr->text = c.text;
        ocr->reads = 0;
        const std::optional<ParsedReceipt> model = c.model;
        // The model reads the receipt with the workspace's region, not
        // whatever an earlier run left behind.
        FoundationModelsParser::setRegionalContext(u8("Regional context: left over."));
        QString askedWith;
        s.setReceiptModelReader(
            [&s, &c, &askedWith, model](QString) -> QCoro::Task<std::optional<ParsedReceipt>> {
                askedWith = FoundationModelsParser::regionalContext();
                if (c.removedMeanwhile)
                    DataStoreTestAccess::mutate(s, [](AppData &data) { data.vendorCorrections.clear(); });
                co_return model;
            });
        DataStoreTestAccess::mutate(s, [&](AppData &data) {
            ImportRecord row;
            row.id = u8("r-1");
            row.linkedTxnId = u8("t-1");
            row.storedPath = c.path;
            data.txns = {merchantTxn(u8("t-1"), "Acme")};
            data.imports = {row};
            data.settings.defaultTaxRegion = u8("DE");
            VendorCorrection stored = correction;
            // When the model is down the stored correction has no contacts left, so a rule-based
            // read that finds no contacts agrees with it.
            if (!c.model)
                stored.corrected = VendorFieldSnapshot{u8("Acme"), {}, {}, {}, {}};
            data.vendorCorrections = {stored};
        });
        persistence->saved.clear();
        s.validateVendorCorrection(s.data().vendorCorrections.constFirst());
        // Validation has not read anything yet when the call returns; the two processEvents calls
        // let it run to the end.
        EXPECT_EQ(ocr->reads, 0) << c.label << ": started after the caller returns";
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (c.validated || c.removedMeanwhile) {
            // The model was asked under the sentence for the workspace's DE region, not the stale
            // context.
            EXPECT_EQ(askedWith, ModelAnswer::regionalContextSentence(u8("DE"))) << c.label;
        }
        const bool present = !s.data().vendorCorrections.isEmpty();
        // When the correction was removed during the model call, no stamp is written back to it.
        ASSERT_EQ(present, !c.removedMeanwhile) << c.label;
        if (!present)
            continue;
        const VendorCorrection &stored = s.data().vendorCorrections[0];
        EXPECT_EQ(stored.lastValidatedAt.has_value(), c.validated) << c.label;
        EXPECT_EQ(stored.confirmedAt.has_value(), c.confirmed) << c.label;
        EXPECT_EQ(stored.confidence, c.confirmed ? 1 : 0) << c.label;
        // A save happens exactly when the correction was stamped as validated.
        EXPECT_EQ(persistence->saved.isEmpty(), !c.validated) << c.label;
    }

    // No source transaction, or no import row for it: never read.
    ocr->reads = 0;
    VendorCorrection manual = correction;
    manual.sourceTxId.clear();
    s.validateVendorCorrection(manual);
    manual.sourceTxId = u8("t-hand");
    s.validateVendorCorrection(manual);
    QCoreApplication::processEvents();
    EXPECT_EQ(ocr->reads, 0);
    // The file and the regional context are cleaned up so later tests start without them.
    QFile::remove(inside);
    FoundationModelsParser::setRegionalContext({});
}
