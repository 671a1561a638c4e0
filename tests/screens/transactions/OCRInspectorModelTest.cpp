/*
 * Tests OCRInspectorModel in two layers. The first layer is its static rules: when two field
 * values agree, the tone and agreement score of a column against the chosen truth, the score's
 * text and colour, and how column widths and dragged shares are split. The second layer is a
 * loaded model over a test store. It covers how confirmed labels and merchant memory fill the
 * columns, how a missing or deleted transaction is followed, and what committing a category or a
 * locked value writes into the store and NelkaLearning. The fixture wipes all learning state
 * around each test and restores the default locale that the locking test changes.
 */
#include "TransactionsTestSupport.h"

#include "common/TestSupport.h"
#include "common/WriteFailures.h"
#include "kestova/learning/NelkaLearning.h"
#include "kestova/screens/transactions/OCRInspectorModel.h"

#include <QDir>
#include <QLocale>

namespace kestova::test {
namespace {

using Tone = OCRInspectorModel::Tone;
using Agreement = OCRInspectorModel::Agreement;

// Shared OCR text for the deli receipts; NelkaLearning::realLabels(deliText) reads back the labels
// stored for exactly this text.
const QString deliText = QStringLiteral("CORNER DELI\n12 Main St\nReceipt 4471\nTOTAL 12.40\n03/05/2024\n");

TEST(OCRInspectorComparison, ValuesAgreeAsTheComparisonRulesSay)
{
    // Cases the comparison must honour: "12.50" agrees with "12.51" but not "12.53", case, outer
    // whitespace and formatting such as "$" and "," are ignored, and containment in either
    // direction counts ("Shell" in "Shell Oil Station", "acme" in "acme inc."). An empty side
    // disagrees with a filled one, yet empty against blank agrees. Dates agree across separators
    // but not across field orders.
    const struct {
        const char *value;
        const char *truth;
        bool agree;
    } cases[] = {
        {"12.5", "12.50", true},
        {"12.50", "12.53", false},
        {"12.50", "12.51", true},
        {"$1,234.50", "1234.5", true},
        {"Shell", "Shell Oil Station", true},
        {"acme inc.", "acme", true},
        {"  ACME\n", "acme", true},
        {"Cafe", "Deli", false},
        {"", "Deli", false},
        {"Deli", "", false},
        {"", " ", true},
        {"2024-03-05", "2024/03/05", true},
        {"03/05/2024", "2024-03-05", false},
        {"1.2.3", "1.2", true}, // not numbers: "1.2.3" contains "1.2"
        {".", "..", true},      // no digits: containment
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OCRInspectorModel::valuesAgree(QString::fromUtf8(c.value), QString::fromUtf8(c.truth)),
                  c.agree)
            << c.value << " vs " << c.truth;
    }
}

TEST(OCRInspectorComparison, TonesAndAgreementCountOnlyTheTruthsFilledFields)
{
    // A column that is itself the truth is always Tone::truth, even when its value differs from
    // the other one.
    EXPECT_EQ(OCRInspectorModel::tone(Source::fm, Source::fm, "x", "y"), Tone::truth);
    // A blank truth value (only whitespace) mutes the cell whatever the column holds.
    EXPECT_EQ(OCRInspectorModel::tone(Source::nelka, Source::regex, "anything", " \t"), Tone::muted);
    EXPECT_EQ(OCRInspectorModel::tone(Source::nelka, Source::regex, "12.5", "12.50"), Tone::agree);
    // An empty value against a filled truth counts as disagreement, not as muted.
    EXPECT_EQ(OCRInspectorModel::tone(Source::nelka, Source::regex, "", "12.50"), Tone::disagree);

    // Only filled truth fields are counted: "Tax" is blank and "Phone" is absent from the truth,
    // so the nelka column scores Merchant (agrees, case aside) and Amount (12.90 against 12.40,
    // disagrees), giving {1, 2}.
    const OCRInspectorModel::Values truth{{"Merchant", "Corner Deli"}, {"Amount", "12.40"}, {"Tax", " "}};
    const OCRInspectorModel::Values nelka{
        {"Merchant", "corner deli"}, {"Amount", "12.90"}, {"Tax", "0.99"}, {"Phone", "555"}};
    // No score exists for the column chosen as truth, so the optional stays empty.
    EXPECT_FALSE(OCRInspectorModel::agreement(Source::regex, Source::regex, nelka, truth));
    EXPECT_EQ(OCRInspectorModel::agreement(Source::nelka, Source::regex, nelka, truth), (Agreement{1, 2}));
    // An empty truth leaves nothing to count, giving {0, 0} rather than no score.
    EXPECT_EQ(OCRInspectorModel::agreement(Source::nelka, Source::regex, nelka, {}), (Agreement{0, 0}));
}

TEST(OCRInspectorComparison, AgreementTextAndColour)
{
    const QColor grey(0x93, 0x9a, 0xa6);
    // Text is "agreed/counted · percent", with the percent rounded: 9/11 is 81.8, shown as 82.
    // Colours by that percent: 80 and up green, 50 to 67 amber, 33 and below red, and nothing
    // counted is grey.
    const struct {
        Agreement agreement;
        const char *text;
        QColor color;
    } cases[] = {
        {{0, 0}, "0/0 \u00b7 0%", grey},
        {{9, 11}, "9/11 \u00b7 82%", OCRInspectorModel::green},
        {{4, 5}, "4/5 \u00b7 80%", OCRInspectorModel::green},
        {{2, 3}, "2/3 \u00b7 67%", OCRInspectorModel::amber},
        {{1, 2}, "1/2 \u00b7 50%", OCRInspectorModel::amber},
        {{1, 3}, "1/3 \u00b7 33%", OCRInspectorModel::red},
        {{0, 4}, "0/4 \u00b7 0%", OCRInspectorModel::red},
        {{1, 8}, "1/8 \u00b7 13%", OCRInspectorModel::red}, // 12.5 rounds away from zero
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OCRInspectorModel::agreementText(c.agreement), QString::fromUtf8(c.text));
        EXPECT_EQ(OCRInspectorModel::agreementColor(c.agreement), c.color) << c.text;
    }
}

TEST(OCRInspectorColumns, WidthsShareTheRoomAndNeverDropBelowSixty)
{
    // Default shares, as the drag cases below imply: 0.20, 0.17, 0.20, 0.20, 0.23.
    const auto shares = OCRInspectorModel::defaultShares;
    // With the receipt, 1160 leaves 1128 pixels for five columns: 1128 × 0.17 = 191.76 and 1128 ×
    // 0.23 = 259.44. Without it, 1136 pixels go to four columns and their shares are divided by
    // their sum of 0.8.
    const struct {
        double width;
        bool receipt;
        QList<double> widths;
    } cases[] = {
        {1160, true, {225.6, 191.76, 225.6, 225.6, 259.44}},
        // Hidden receipt: four columns by shares 2 to 5 over 1136 pixels.
        {1160, false, {1136 * 0.17 / 0.8, 1136 * 0.2 / 0.8, 1136 * 0.2 / 0.8, 1136 * 0.23 / 0.8}},
        // Too narrow: every column keeps 60, wider than the window together.
        {200, true, {60, 60, 60, 60, 60}},
    };
    for (const auto &c : cases) {
        const QList<double> widths = OCRInspectorModel::columnWidths(c.width, shares, c.receipt);
        ASSERT_EQ(widths.size(), c.widths.size()) << c.width;
        for (qsizetype i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.widths[i], 1e-9) << c.width << " column " << i;
    }
}

// The pixel move is turned into a share through `available`: 50 of 1000 pixels moves 0.05 from the
// column right of the handle to the one on its left (0.17 to 0.22, 0.20 to 0.15). A huge move
// stops when one side reaches 0.10, and its partner takes the rest of the pair's total (0.37 gives
// 0.27). Columns away from the handle keep their shares.
TEST(OCRInspectorColumns, DraggingMovesOneBoundaryAndStopsAtATenthShare)
{
    const auto base = OCRInspectorModel::defaultShares;
    const double available = 1000;
    const struct {
        int handle;
        double dx;
        std::array<double, 5> shares;
    } cases[] = {
        {1, 50, {0.20, 0.22, 0.15, 0.20, 0.23}},    {1, 5000, {0.20, 0.27, 0.10, 0.20, 0.23}},
        {1, -5000, {0.20, 0.10, 0.27, 0.20, 0.23}}, {0, -5000, {0.10, 0.27, 0.20, 0.20, 0.23}},
        {3, 5000, {0.20, 0.17, 0.20, 0.33, 0.10}},
    };
    for (const auto &c : cases) {
        const auto shares = OCRInspectorModel::draggedShares(base, c.handle, c.dx, available);
        for (size_t i = 0; i < shares.size(); ++i)
            EXPECT_NEAR(shares[i], c.shares[i], 1e-9)
                << "handle " << c.handle << " dx " << c.dx << " share " << i;
    }
}

class OCRInspectorModelTest : public TransactionsScreenTest {
protected:
    void SetUp() override
    {
        TransactionsScreenTest::SetUp();
        // The locking test changes the default locale per case; saved here so TearDown can put it
        // back.
        locale = QLocale();
        // Learning data on disk, cached state and seed rows are all cleared, so only labels
        // written by the test itself are seen.
        QDir(NelkaLearning::folderPath()).removeRecursively();
        NelkaLearning::resetForTesting();
        NelkaLearning::setSeedRowsForTesting(QList<nelka::NelkaExample>{});
    }
    void TearDown() override
    {
        // A commit can start a retrain in the background; it must finish, for up to two minutes,
        // before its folder is removed underneath it.
        spinUntil([] { return !NelkaLearning::retrainRunningNow(); }, 120000);
        NelkaLearning::setSeedRowsForTesting(std::nullopt);
        NelkaLearning::resetForTesting();
        QDir(NelkaLearning::folderPath()).removeRecursively();
        QLocale::setDefault(locale);
        TransactionsScreenTest::TearDown();
    }

    QLocale locale;

    // Builds a Corner Deli transaction of -12.4 in "Other". The text argument sets its OCR:
    // nullopt stores no text at all, and an empty QString stores empty text.
    static Transaction deli(const QString &id, const QString &merchant = QStringLiteral("Corner Deli"),
                            const std::optional<QString> &text = deliText)
    {
        Transaction t = tx(id, "2024-03-05", merchant, -12.4, QStringLiteral("Other"));
        t.rawOCRText = text;
        return t;
    }

    // A loaded model whose language model answers `answer` (none: no answer).
    std::unique_ptr<OCRInspectorModel> open(DataStore &s, const QString &id,
                                            std::optional<ParsedReceipt> answer = std::nullopt)
    {
        // Stands in for the language-model parse: it ignores the OCR text and answers `answer`, or
        // nothing.
        auto model = std::make_unique<OCRInspectorModel>(
            s, id, [answer](QString) -> QCoro::Task<std::optional<ParsedReceipt>> { co_return answer; });
        model->load();
        // A missing transaction never finishes loading the model column, so the wait also ends as
        // soon as the transaction is known to be absent.
        EXPECT_TRUE(spinUntil([&] { return !model->transactionExists() || !model->fmLoading(); }, 30000));
        return model;
    }
};

TEST_F(OCRInspectorModelTest, LoadingPutsConfirmedValuesOverTheMerchantsMemory)
{
    // A real label for this very text (address) and merchant memory for the address and phone. The
    // label must win for the address, and the phone comes from memory only.
    NelkaLearning::recordRealLabel(QStringLiteral("address"), QStringLiteral("12 Main St"), std::nullopt,
                                   deliText);
    NelkaLearning::confirmVendorField(QStringLiteral("Corner Deli"), QStringLiteral("address"),
                                      QStringLiteral("Old Rd 1"));
    NelkaLearning::confirmVendorField(QStringLiteral("Corner Deli"), QStringLiteral("phone"),
                                      QStringLiteral("555-0101"));
    // "b" shares the OCR text but has an empty merchant, so it sees the label for the text yet
    // none of the merchant's memory.
    DataStore &s = storeWith({deli("a"), deli("b", QString())});

    ParsedReceipt answer;
    answer.merchant = QStringLiteral("Corner Deli");
    answer.amount = 12.4;
    const auto model = open(s, "a", answer);
    EXPECT_TRUE(model->loaded());
    EXPECT_EQ(model->title(), "Extraction inspector \u00b7 Corner Deli");
    EXPECT_EQ(model->value("Address", Source::nelka), "12 Main St");
    EXPECT_TRUE(model->isConfirmed("Address"));
    EXPECT_FALSE(model->isFamiliar("Address"));
    EXPECT_EQ(model->value("Phone", Source::nelka), "555-0101");
    EXPECT_TRUE(model->isFamiliar("Phone"));
    // The answer's 12.4 is shown with two decimals, and a field missing from the answer shows
    // empty.
    EXPECT_EQ(model->value("Amount", Source::fm), "12.40");
    EXPECT_EQ(model->value("Merchant", Source::fm), "Corner Deli");
    EXPECT_EQ(model->value("Date", Source::fm), "");
    EXPECT_EQ(model->characterCountText(), QStringLiteral("%1 chars").arg(deliText.size()));

    // An empty merchant skips the merchant's memory.
    const auto blank = open(s, "b");
    EXPECT_EQ(blank->title(), "Extraction inspector");
    EXPECT_TRUE(blank->isConfirmed("Address"));
    EXPECT_FALSE(blank->isFamiliar("Phone"));
    EXPECT_NE(blank->value("Phone", Source::nelka), "555-0101");
    // No answer: the column is empty and editable.
    EXPECT_FALSE(blank->fmLoading());
    // Without an answer the model column holds no values, and Confirm stays off until a value is
    // typed.
    EXPECT_TRUE(blank->values(Source::fm).isEmpty());
    EXPECT_FALSE(blank->canConfirm("Amount"));
    blank->setFmValue("Amount", "3.00");
    EXPECT_TRUE(blank->canConfirm("Amount"));
}

TEST_F(OCRInspectorModelTest, MissingTransactionLoadsNothingAndTextWithoutOcrShowsDefaults)
{
    DataStore &s = storeWith({deli("a", QStringLiteral("Corner Deli"), std::nullopt)});
    const auto missing = open(s, "gone");
    EXPECT_FALSE(missing->transactionExists());
    EXPECT_FALSE(missing->loaded());
    // Added later, it is still never loaded in this window.
    DataStoreTestAccess::mutate(s, [](AppData &d) { d.txns.append(deli("gone")); });
    EXPECT_TRUE(missing->transactionExists());
    missing->load();
    EXPECT_FALSE(missing->loaded());

    const auto empty = open(s, "a");
    // Nullopt OCR text shows the placeholder and counts 0 characters. With no text, the nelka
    // column is empty while the regex column still falls back to "Unknown Merchant".
    EXPECT_EQ(empty->rawShown(), OCRInspectorModel::noOcrText);
    EXPECT_EQ(empty->characterCountText(), "0 chars");
    EXPECT_TRUE(empty->values(Source::nelka).isEmpty());
    EXPECT_EQ(empty->value("Merchant", Source::regex), "Unknown Merchant");

    // Deleting the transaction is followed.
    s.deleteTransaction(QStringLiteral("a"));
    EXPECT_FALSE(empty->transactionExists());
}

TEST_F(OCRInspectorModelTest, CharactersAreCountedAsTheUserSeesThem)
{
    // Counts what the user sees: a letter with a combining accent is one character, an emoji
    // beyond the basic plane is one though it takes two UTF-16 units, and CR LF is one.
    EXPECT_EQ(OCRInspectorModel::perceivedLength(QString()), 0);
    EXPECT_EQ(OCRInspectorModel::perceivedLength(QStringLiteral("Cafe\u0301")), 4);
    EXPECT_EQ(OCRInspectorModel::perceivedLength(QStringLiteral("\U0001F9FE x")), 3);
    EXPECT_EQ(OCRInspectorModel::perceivedLength(QStringLiteral("a\r\nb")), 3);
}

TEST_F(OCRInspectorModelTest, CategoryRemembersTheMerchantAndRefilesUnpinnedTransactions)
{
    Transaction pinned = deli("p");
    pinned.pinnedFields.insert(QStringLiteral("category"));
    // Refiling must skip "p", whose category is pinned, and "x", which belongs to another
    // merchant.
    DataStore &s = storeWith({deli("a"), deli("b"), pinned, deli("x", QStringLiteral("Other Shop"))});
    const auto model = open(s, "a");
    EXPECT_TRUE(OCRInspectorModel::confirmable("Category"));
    // Before any value is typed the tip shows the empty category, which leaves two spaces before
    // "for".
    EXPECT_EQ(model->confirmTip("Category"),
              "Confirm \u2014 remember Corner Deli \u21d2  for future receipts");
    model->setFmValue("Category", " Food \n");
    // The stored category is trimmed to "Food" and learned under the lowercase merchant name. The
    // tip, though, repeats the value as typed.
    model->commit("Category");
    EXPECT_TRUE(model->isConfirmed("Category"));
    EXPECT_EQ(model->confirmTip("Category"), "Confirmed: Corner Deli \u2192  Food \n");
    const QList<Transaction> &txns = s.data().txns;
    EXPECT_EQ(txns[0].category, "Food");
    EXPECT_EQ(txns[1].category, "Food");
    EXPECT_EQ(txns[2].category, "Other") << "pinned";
    EXPECT_EQ(txns[3].category, "Other") << "another merchant";
    EXPECT_EQ(s.learnedCategory(QStringLiteral("corner deli")), "Food");
    // The mark lives in this window only.
    EXPECT_FALSE(open(s, "a")->isConfirmed("Category"));
}

TEST_F(OCRInspectorModelTest, LockTeachesTheValueReadInTheUsersLocale)
{
    // Amounts are read in the default locale. A negative amount is taught as its magnitude, and
    // text that is not a number is kept as a string with no number.
    const struct {
        const char *locale;
        const char *typed;
        std::optional<double> number;
    } cases[] = {
        {"en_US", "$12.40", 12.4},
        {"de_DE", "12,40", 12.4},
        {"de_DE", "-12,40", 12.4}, // the magnitude
        {"en_US", "twelve", std::nullopt},
    };
    int n = 0;
    for (const auto &c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // Labels are keyed by OCR text, so each case gets text and an id of its own and cannot
        // read a label from an earlier case.
        const QString text = deliText + QString::number(n);
        const QString id = QStringLiteral("t%1").arg(n++);
        DataStore &s = storeWith({deli(id, QStringLiteral("Corner Deli"), text)});
        const auto model = open(s, id);
        model->setFmValue("Amount", QString::fromUtf8(c.typed));
        model->commit("Amount");
        const NelkaLearning::FieldValues stored = NelkaLearning::realLabels(text);
        ASSERT_TRUE(stored.contains("total")) << c.typed;
        EXPECT_EQ(stored["total"].number(), c.number) << c.typed;
        if (!c.number) {
            EXPECT_EQ(stored["total"].string(), QString::fromUtf8(c.typed));
        }
        EXPECT_TRUE(model->isConfirmed("Amount")) << c.typed;
        EXPECT_TRUE(model->notice().isEmpty()) << c.typed;
        EXPECT_EQ(model->confirmTip("Amount"),
                  "Confirmed \u2014 this amount is final for this receipt (overrides re-scans)");
    }
    // A merchant carries no number.
    DataStore &s = storeWith({deli("m")});
    const auto model = open(s, "m");
    // A merchant label is stored as text only, and the nelka column then shows it.
    model->setFmValue("Merchant", "Corner Deli & Co");
    model->commit("Merchant");
    EXPECT_EQ(NelkaLearning::realLabels(deliText)["merchant"].string(), "Corner Deli & Co");
    EXPECT_EQ(model->value("Merchant", Source::nelka), "Corner Deli & Co");
}

TEST_F(OCRInspectorModelTest, LockIsConfirmedOnlyWhenTheLabelWasStored)
{
    // No OCR text: only the merchant's memory is written.
    DataStore &s = storeWith({deli("a", QStringLiteral("Corner Deli"), QString()), deli("b")});
    const auto bare = open(s, "a");
    bare->setFmValue("Phone", "555-0199");
    bare->commit("Phone");
    EXPECT_FALSE(bare->isConfirmed("Phone"));
    // A phone can still go into the merchant's memory, so it is familiar but not confirmed, and
    // the notice says so.
    EXPECT_TRUE(bare->isFamiliar("Phone"));
    EXPECT_EQ(bare->notice(),
              "No OCR text is stored for this receipt \u2014 the phone was kept for this merchant only");
    bare->setFmValue("Amount", "9.99");
    // An amount has no merchant-memory fallback, so without OCR text it is neither confirmed nor
    // kept.
    bare->commit("Amount");
    EXPECT_FALSE(bare->isConfirmed("Amount"));
    EXPECT_EQ(bare->notice(), "No OCR text is stored for this receipt \u2014 the amount could not be locked");
    // The other receipt of the merchant now shows the phone as familiar.
    EXPECT_TRUE(open(s, "b")->isFamiliar("Phone"));

    // A write that fails is said, and nothing looks final.
    const auto other = open(s, "b");
    ASSERT_TRUE(QDir().mkpath(NelkaLearning::folderPath()));
    // A directory at the label file's path makes writing the label fail.
    ASSERT_TRUE(QDir().mkpath(NelkaLearning::realDocsPath())); // a folder where the file goes
    other->setFmValue("Date", "2024-03-05");
    other->commit("Date");
    EXPECT_FALSE(other->isConfirmed("Date"));
    EXPECT_EQ(other->notice(), "Couldn't save the confirmed date \u2014 it is not final for this receipt");
    EXPECT_TRUE(NelkaLearning::realLabels(deliText).isEmpty());
}

} // namespace
} // namespace kestova::test
