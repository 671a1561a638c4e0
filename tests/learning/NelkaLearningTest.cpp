/*
 * Tests the learning store's files and the helpers beside them. The files cover the corpus and its
 * retrain count, real labels per receipt text, the cap on stored receipts, vendor memory, and
 * undecodable files kept aside. The helpers cover value formatting, number parsing, seed splitting
 * and training summaries. The NelkaLearningFiles fixture resets the engine and deletes the
 * learning folder around each test. restart() resets only memory, so anything read after it shows
 * what the files hold.
 */
#include "kestova/learning/NelkaLearning.h"
#include "kestova/model/VendorNames.h"

#include "nelka/NelkaStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kestova;
using nelka::NelkaExample;
using nelka::NelkaFieldValue;

namespace {

class NelkaLearningFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        restart();
        QDir(NelkaLearning::folderPath()).removeRecursively();
    }
    void TearDown() override
    {
        restart();
        QDir(NelkaLearning::folderPath()).removeRecursively();
    }
    // A new start: caches and counters gone, files kept.
    static void restart() { NelkaLearning::resetForTesting(); }

    // Creates the parent folder first, so a test can plant a file before the store has made its
    // folder. An ASSERT failure here ends only this helper.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Builds count rows with one feature, isMaxValue, equal to the row index, so rows differ and their
// positions can be checked. All rows share one label.
QList<NelkaExample> rows(int count, const char *label = "none")
{
    QList<NelkaExample> out;
    for (int i = 0; i < count; ++i)
        out.append(NelkaExample{
            {{QStringLiteral("isMaxValue"), double(i)}}, QString::fromLatin1(label), std::nullopt});
    return out;
}

// A missing key comes back as the text "(absent)", so a failed comparison prints a readable value
// instead of failing the lookup.
NelkaFieldValue at(const NelkaLearning::FieldValues &values, const char *key)
{
    const auto it = values.constFind(QString::fromLatin1(key));
    return it == values.constEnd() ? NelkaFieldValue::fromText(QStringLiteral("(absent)")) : *it;
}

} // namespace

// The key is the first three words, lower-cased. Tabs, newlines and repeated spaces all separate
// words, and blank input gives an empty key.
TEST(VendorNameKeyTest, FirstThreeWordsLowerCased)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Harbor Supply Store No 12", "harbor supply store"},
        {"HARBOR SUPPLY STORE", "harbor supply store"},
        {"  \tAcme\t\tCorp  ", "acme corp"},
        {"Acme\nCorp Ltd Four", "acme corp ltd"},
        {"Unknown Merchant", "unknown merchant"},
        {" \t ", ""},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(vendorNameKey(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// Twenty-three rows leave no retrain due, and the 24th makes one due. While it is pending, 30 more
// rows each return false yet still count. After clearRetrainPending, one more row brings the count
// to 31, so it returns true. Each call raises the corpus version by one: 33 calls, 23 + 1 + 30 + 1
// = 55 rows.
TEST_F(NelkaLearningFiles, LearnedRowsMakeARetrainDueEveryTwentyFourRows)
{
    EXPECT_FALSE(NelkaLearning::recordLearnedRows(rows(23)));
    const nelka::NelkaCorpus first = nelka::NelkaStore(NelkaLearning::folderPath()).loadCorpus();
    EXPECT_EQ(first.version, 1);
    EXPECT_EQ(first.examples.size(), 23);

    EXPECT_TRUE(NelkaLearning::recordLearnedRows(rows(1, "match")));
    EXPECT_TRUE(NelkaLearning::retrainPending());
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(NelkaLearning::recordLearnedRows(rows(1)));
    NelkaLearning::clearRetrainPending();
    EXPECT_TRUE(NelkaLearning::recordLearnedRows(rows(1))) << "rows counted while the job ran stay counted";

    const nelka::NelkaCorpus corpus = nelka::NelkaStore(NelkaLearning::folderPath()).loadCorpus();
    EXPECT_EQ(corpus.version, 33);
    EXPECT_EQ(corpus.examples.size(), 55);
}

// An unparsable corpus is copied aside byte for byte under .corrupt. The new corpus holds only the
// two new rows; false just means no retrain is due.
TEST_F(NelkaLearningFiles, CorruptCorpusIsKeptAsideAndReplaced)
{
    writeFile(NelkaLearning::corpusPath(), "{\"examples\":[");
    EXPECT_FALSE(NelkaLearning::recordLearnedRows(rows(2)));
    EXPECT_EQ(readFile(NelkaLearning::corpusPath() + QStringLiteral(".corrupt")),
              QByteArray("{\"examples\":["));
    EXPECT_EQ(nelka::NelkaStore(NelkaLearning::folderPath()).loadCorpus().examples.size(), 2);
}

// Labels are kept per exact OCR text, so a trailing space or an empty text finds nothing. A later
// label replaces an earlier one for the same field, so merchant becomes ACME Inc. When a number is
// given, the stored text is dropped, while realLabelStrings still shows the total as 12.00.
TEST_F(NelkaLearningFiles, RealLabelsPerDocument)
{
    const QString ocr = QStringLiteral("ACME\nTOTAL 12.00");
    NelkaLearning::recordRealLabel(QStringLiteral("total"), QStringLiteral("12.00"), 12.0, ocr);
    NelkaLearning::recordRealLabel(QStringLiteral("merchant"), QStringLiteral("Acme"), std::nullopt, ocr);
    NelkaLearning::recordRealLabel(QStringLiteral("merchant"), QStringLiteral("ACME Inc"), std::nullopt, ocr);

    const NelkaLearning::FieldValues labels = NelkaLearning::realLabels(ocr);
    EXPECT_EQ(labels.size(), 2);
    EXPECT_EQ(at(labels, "total"), NelkaFieldValue::fromNumber(12.0));
    EXPECT_EQ(at(labels, "merchant"), NelkaFieldValue::fromText(QStringLiteral("ACME Inc")));
    EXPECT_EQ(NelkaLearning::realLabelStrings(ocr),
              (QMap<QString, QString>{{QStringLiteral("total"), QStringLiteral("12.00")},
                                      {QStringLiteral("merchant"), QStringLiteral("ACME Inc")}}));
    EXPECT_TRUE(NelkaLearning::realLabels(ocr + QLatin1Char(' ')).isEmpty());
    EXPECT_TRUE(NelkaLearning::realLabels(QString()).isEmpty());
    EXPECT_EQ(NelkaLearning::storedRealDocs().first().fields.value(QStringLiteral("total")),
              (NelkaLearning::RealLabel{std::nullopt, 12.0}))
        << "a number wins and its text is dropped";

    // A label with neither a number nor a text is no usable truth.
    NelkaLearning::recordRealLabel(QStringLiteral("tax"), QString(), std::nullopt, QStringLiteral("other"));
    EXPECT_TRUE(NelkaLearning::realLabels(QStringLiteral("other")).isEmpty());
    NelkaLearning::recordRealLabel(QStringLiteral("tax"), QStringLiteral("1"), std::nullopt, QString());
    // realDocuments() yields only the receipt with usable labels, while storedRealDocs() counts
    // all three stored texts after the restart.
    const QList<nelka::NelkaDoc> docs = NelkaLearning::realDocuments();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().text, ocr);
    EXPECT_EQ(docs.first().fields, labels);

    restart();
    EXPECT_EQ(NelkaLearning::realLabels(ocr), labels) << "the file is read back after a restart";
    EXPECT_EQ(NelkaLearning::storedRealDocs().size(), 3);

    // Several labels go in one write; labels the receipt already holds are
    // not written again (the removed file stays away).
    using Label = NelkaLearning::RealLabel;
    QFile::remove(NelkaLearning::realDocsPath());
    EXPECT_TRUE(NelkaLearning::recordRealLabels(
        {{QStringLiteral("merchant"), Label{QStringLiteral("ACME Inc"), std::nullopt}},
         {QStringLiteral("total"), Label{std::nullopt, 12.0}}},
        ocr));
    // The file staying away shows that nothing is written when the receipt already holds every
    // given label.
    EXPECT_FALSE(QFile::exists(NelkaLearning::realDocsPath()));
    // The new date label makes this call write. After the restart the receipt holds three labels,
    // and all three stored documents are back from that write.
    EXPECT_TRUE(NelkaLearning::recordRealLabels(
        {{QStringLiteral("merchant"), Label{QStringLiteral("ACME Inc"), std::nullopt}},
         {QStringLiteral("date"), Label{QStringLiteral("2026-01-10"), std::nullopt}}},
        ocr));
    restart();
    EXPECT_EQ(NelkaLearning::realLabels(ocr).size(), 3);
    EXPECT_EQ(NelkaLearning::storedRealDocs().size(), 3);
}

// The file is seeded with 500 documents whose texts run from 0 to 499. A label for the known text
// 499 adds no document. The new text 500 pushes out the oldest, text 0, so the list runs from 1 to
// 500.
TEST_F(NelkaLearningFiles, RealDocumentsKeepTheNewestFiveHundred)
{
    QByteArray stored = R"({"docs":[)";
    for (int i = 0; i < 500; ++i)
        stored += (i ? "," : "") +
                  QStringLiteral(R"({"rawOCRText":"%1","fields":{"total":{"number":%1}}})").arg(i).toUtf8();
    writeFile(NelkaLearning::realDocsPath(), stored + "]}");
    NelkaLearning::recordRealLabel(QStringLiteral("tax"), std::nullopt, 1.0, QStringLiteral("499"));
    EXPECT_EQ(NelkaLearning::storedRealDocs().size(), 500) << "a known text adds no document";
    NelkaLearning::recordRealLabel(QStringLiteral("total"), std::nullopt, 500.0, QStringLiteral("500"));
    const QList<NelkaLearning::RealDoc> docs = NelkaLearning::storedRealDocs();
    ASSERT_EQ(docs.size(), 500);
    EXPECT_EQ(docs.first().rawOCRText, QStringLiteral("1"));
    EXPECT_EQ(docs.last().rawOCRText, QStringLiteral("500"));
}

// The second document has no fields, and the test expects the whole file to count as undecodable.
// It reads as empty, the next write keeps it aside as .corrupt, and the store then holds only
// receipt C.
TEST_F(NelkaLearningFiles, UndecodableRealDocsFileIsKeptAside)
{
    const QByteArray bad = R"({"docs":[{"rawOCRText":"A","fields":{}},{"rawOCRText":"B"}]})";
    writeFile(NelkaLearning::realDocsPath(), bad);
    EXPECT_TRUE(NelkaLearning::realDocuments().isEmpty());
    NelkaLearning::recordRealLabel(QStringLiteral("total"), std::nullopt, 3.0, QStringLiteral("C"));
    EXPECT_EQ(readFile(NelkaLearning::realDocsPath() + QStringLiteral(".corrupt")), bad);
    restart();
    ASSERT_EQ(NelkaLearning::storedRealDocs().size(), 1);
    EXPECT_EQ(NelkaLearning::storedRealDocs().first().rawOCRText, QStringLiteral("C"));
}

// Of the six calls, only two are expected to be kept: Harbor Supply Store's phone, spaces and all,
// and a taxId under unknown merchant. The merchant field, a blank value, the one-word
// unknownmerchant and a blank vendor leave nothing. The data survives a restart. A file holding []
// reads as empty and is kept aside on the next write.
TEST_F(NelkaLearningFiles, VendorMemory)
{
    NelkaLearning::confirmVendorField(QStringLiteral("Harbor Supply Store No 12"), QStringLiteral("phone"),
                                      QStringLiteral(" 555-0100 "));
    NelkaLearning::confirmVendorField(QStringLiteral("Harbor Supply"), QStringLiteral("merchant"),
                                      QStringLiteral("Harbor"));
    NelkaLearning::confirmVendorField(QStringLiteral("Harbor Supply"), QStringLiteral("email"),
                                      QStringLiteral(" \t "));
    NelkaLearning::confirmVendorField(QStringLiteral("unknownmerchant"), QStringLiteral("phone"),
                                      QStringLiteral("1"));
    NelkaLearning::confirmVendorField(QStringLiteral("Unknown Merchant"), QStringLiteral("taxId"),
                                      QStringLiteral("X1"));
    NelkaLearning::confirmVendorField(QStringLiteral("  "), QStringLiteral("phone"), QStringLiteral("1"));

    const auto expected = QMap<QString, QString>{{QStringLiteral("phone"), QStringLiteral(" 555-0100 ")}};
    EXPECT_EQ(NelkaLearning::confirmedVendorStrings(QStringLiteral("HARBOR SUPPLY STORE")), expected);
    EXPECT_TRUE(NelkaLearning::confirmedVendorFields(QStringLiteral("Harbor Supply")).isEmpty());
    EXPECT_TRUE(NelkaLearning::confirmedVendorFields(QStringLiteral("unknownmerchant")).isEmpty());
    EXPECT_EQ(NelkaLearning::confirmedVendorFields(QStringLiteral("unknown merchant")).size(), 1);

    restart();
    EXPECT_EQ(NelkaLearning::confirmedVendorStrings(QStringLiteral("Harbor Supply Store")), expected);

    writeFile(NelkaLearning::vendorMemoryPath(), "[]");
    restart();
    EXPECT_TRUE(NelkaLearning::confirmedVendorFields(QStringLiteral("Harbor Supply Store")).isEmpty());
    NelkaLearning::confirmVendorField(QStringLiteral("Acme"), QStringLiteral("website"),
                                      QStringLiteral("acme.test"));
    EXPECT_EQ(readFile(NelkaLearning::vendorMemoryPath() + QStringLiteral(".corrupt")), QByteArray("[]"));
}

// The expected map leaves out tip, loyaltyId and the empty date, and shows the numeric total with
// two decimals. userRecalledFields returns the keys whose value has userRecalled set.
TEST(NelkaLearningTest, ValueStringsShowListedFieldsOnly)
{
    nelka::NelkaResult result;
    const auto put = [&](const char *field, const char *text, std::optional<double> number) {
        nelka::NelkaValue value;
        value.field = QString::fromLatin1(field);
        value.text = QString::fromLatin1(text);
        value.number = number;
        result.values.insert(value.field, value);
    };
    put("total", "12.5", 12.5);
    put("merchant", "Acme", std::nullopt);
    put("tip", "n/a", std::nullopt);
    put("loyaltyId", "X", std::nullopt);
    put("date", "", std::nullopt);
    EXPECT_EQ(NelkaLearning::valueStrings(result),
              (QMap<QString, QString>{{QStringLiteral("total"), QStringLiteral("12.50")},
                                      {QStringLiteral("merchant"), QStringLiteral("Acme")}}));
    result.values[QStringLiteral("merchant")].userRecalled = true;
    EXPECT_EQ(NelkaLearning::userRecalledFields(result), QSet<QString>{QStringLiteral("merchant")});
}

// Currency signs and grouping commas are stripped, and a leading dot is accepted. Two dots, a lone
// dot or minus, empty text and letters give no number.
TEST(NelkaLearningTest, NumbersFromLanguageModelValues)
{
    EXPECT_EQ(NelkaLearning::numberFromValue(QStringLiteral("$1,234.50")), 1234.5);
    EXPECT_EQ(NelkaLearning::numberFromValue(QStringLiteral("12")), 12.0);
    EXPECT_EQ(NelkaLearning::numberFromValue(QStringLiteral(".5")), 0.5);
    for (const char *none : {"12.34.56", ".", "", "abc", "-"})
        EXPECT_EQ(NelkaLearning::numberFromValue(QString::fromLatin1(none)), std::nullopt) << none;
}

// Thirteen rows with a corpus of 5000 hold out rows 0 and 7 and sample the other 11. 2100 rows
// with a corpus of 1000 hold out 300 and sample 450. trainingRows appends each corpus row four
// times after the sample: 11 + 4 = 15.
TEST(NelkaLearningTest, SeedSampleAndTrainingRows)
{
    const NelkaLearning::SeedSplit small = NelkaLearning::splitSeedRows(rows(13), 5000);
    EXPECT_EQ(small.holdout, (QList<NelkaExample>{rows(13).at(0), rows(13).at(7)}));
    EXPECT_EQ(small.sampled.size(), 11);

    const NelkaLearning::SeedSplit large = NelkaLearning::splitSeedRows(rows(2100), 1000);
    EXPECT_EQ(large.holdout.size(), 300);
    EXPECT_EQ(large.sampled.size(), 450);
    EXPECT_EQ(large.sampled.at(1), rows(2100).at(5)) << "stride 4 over the rows left after the holdout";

    const QList<NelkaExample> training = NelkaLearning::trainingRows(small, rows(1, "match"));
    EXPECT_EQ(training.size(), 15);
    EXPECT_EQ(training.mid(11), QList<NelkaExample>(4, rows(1, "match").first()));
}

// Without an evaluation, the status puts "real: no labeled docs yet" before the reason, and the
// single line names the gate result. With one, the status shows 0.83 as 83% along with both
// counts. "worst" lists per-field accuracy from lowest upward, where tax is 4 of 10, or 40%.
// "shortcuts" lists famMoney and yPos with their values from the first and second map, and leaves
// out xPos and nChars.
TEST(NelkaLearningTest, TrainingSummaryText)
{
    nelka::NelkaRealGateOutcome outcome;
    outcome.reason = QStringLiteral("real 80% vs 80% [ok]; synth floor 86% vs 95% [ok]");
    outcome.promoted = false;

    const NelkaLearning::TrainingSummary none = NelkaLearning::summaryText(std::nullopt, {}, {}, outcome);
    EXPECT_EQ(none.status, QStringLiteral("real: no labeled docs yet · ") + outcome.reason);
    EXPECT_EQ(none.lines, QStringList{QStringLiteral("gate:rolled-back")});

    nelka::NelkaRealEval eval;
    eval.overall = 0.83;
    eval.fieldsScored = 42;
    eval.docCount = 10;
    eval.perFieldTotal = {
        {QStringLiteral("tax"), 10}, {QStringLiteral("date"), 10}, {QStringLiteral("total"), 10}};
    eval.perFieldCorrect = {
        {QStringLiteral("tax"), 4}, {QStringLiteral("date"), 7}, {QStringLiteral("total"), 10}};
    outcome.promoted = true;
    const NelkaLearning::TrainingSummary full = NelkaLearning::summaryText(
        eval,
        {{QStringLiteral("famMoney"), 0.12},
         {QStringLiteral("yPos"), 0.20},
         {QStringLiteral("xPos"), 0.20},
         {QStringLiteral("nChars"), 0.01}},
        {{QStringLiteral("famMoney"), 0.01}, {QStringLiteral("yPos"), 0.09}, {QStringLiteral("xPos"), 0.10}},
        outcome);
    EXPECT_EQ(full.status, QStringLiteral("REAL 83% · 42 fields / 10 docs · ") + outcome.reason);
    EXPECT_EQ(
        full.lines,
        (QStringList{QStringLiteral("gate:promoted"), QStringLiteral("worst: tax 40% date 70% total 100%"),
                     QStringLiteral("shortcuts: famMoney(s0.12/r0.01) yPos(s0.20/r0.09)")}));
}

// Without real labels, realPct is empty; after one confirmed receipt it is a percentage from 0 to
// 100. A file at the learned model path that fails to load still sets the source to learned. It
// gives an 8-character stamp and no corpus version, lock id or synthetic percentage.
TEST_F(NelkaLearningFiles, ModelIdentityOfTheSharedEngine)
{
    NelkaModelIdentity id = NelkaLearning::modelIdentity();
    EXPECT_EQ(id.source, NelkaModelIdentity::seedSource);
    EXPECT_FALSE(id.realPct) << "no confirmed receipts yet";
    EXPECT_FALSE(id.corpusVersion);

    NelkaLearning::recordRealLabel(QStringLiteral("total"), QStringLiteral("12.00"), 12.0,
                                   QStringLiteral("ACME STORE\nTOTAL 12.00"));
    id = NelkaLearning::modelIdentity();
    ASSERT_TRUE(id.realPct);
    EXPECT_GE(*id.realPct, 0);
    EXPECT_LE(*id.realPct, 100);

    // A learned model file names the identity even when it does not load.
    writeFile(NelkaLearning::learnedModelPath(), "not a model");
    id = NelkaLearning::modelIdentity();
    EXPECT_EQ(id.source, NelkaModelIdentity::learnedSource);
    EXPECT_EQ(id.stamp.size(), 8);
    EXPECT_EQ(id.corpusVersion, 0);
    EXPECT_FALSE(id.lockId);
    EXPECT_FALSE(id.synthPct);
}
