// Measures receipt reading on a folder of labelled receipts laid out like the
// public scanned receipts (box/NNN.csv transcripts, img/NNN.jpg scans,
// key/NNN.json labels): merchant, date, address and total against the keys.
// Prints per-field coverage (a value was found) and accuracy (the value
// matches the key) of the rule parse, and the median parse time; then the
// same for what the import writes into the transaction (the rule parse
// settled, then the learned parser filling what the rules left missing), and
// how often the printed merchant, date and total appear in the text at all
// (what recognition kept, whatever the parser makes of it). The receipts
// measure the rules; they are not a set to tune them on.
//
//   bench_receipt_measure [FOLDER] [--region XX] [--images] [--json] [--learning-curve]
//                         [--teach all|corrections] [--folds N] [--misses] [--dump DIR]
//                         [--texts DIR] [--half a|b] [--invoices] [--ids] [--why ID]
//
// FOLDER defaults to $KESTOVA_SHARED_DIR/data/receipts-public (else the
// compiled-in shared folder); the region to "MY". --images reads each scan
// through the application's OCR path instead of the transcript. --json writes
// one JSON object instead of the text report. --learning-curve confirms the
// first k receipts through the learned parser's real learning path (user
// corrections, confirmed labels, a retrain through its gates) for k = 0, 10,
// 25, 50 and scores, each time on the receipts after the fiftieth, the learned
// parser alone and what the import writes. --teach all (the default) teaches
// every labelled field of a confirmed receipt; --teach corrections only the
// fields the import read wrong at that moment, as a user correcting them in
// the editor would. --folds N repeats the curve on N rotations of the
// receipts, each from a fresh learned parser, and adds up the held-out
// scores. --misses lists every rule-parse miss with the value read and the
// key's. --dump writes each receipt's text to DIR/NNN.txt; --texts reads the
// texts from such a folder instead (to re-score recognised texts without
// recognising again). With --images each photo is also read by one plain
// engine pass (English, its default page layout, no preparation), in turn
// with the OCR path so that both see the same load: the report gives what
// the import writes from the plain text and the time and processor time per
// photo of each, the OCR path's reader process included (run it with
// OMP_THREAD_LIMIT=1, the limit the reader runs under, so that the plain pass
// reads on one thread too). --half a or b keeps every other receipt (the
// first, third, ... or the second, fourth, ...), to try a change on one half
// and check it on the other. --invoices instead takes the receipts through
// the import's apply step and counts the item rows read and kept, the invoices
// made from them, those that total their receipt and those that need an
// Adjustment or Rounding line, and the receipts booked in a foreign currency
// (with --images or --texts, as recognition read the photos); with --misses
// it lists the invoices that do not total their receipt and every itemised
// receipt's rows read and invoice made. --ids lists, per receipt, the invoice
// number, receipt number and phone number the rule parse read (the labels
// hold none of them: compare two runs' listings). --why ID reads the one
// receipt ID (its transcript, its photo with --images, its text with --texts)
// and prints each of its clean lines with what the item reader made of it
// (item, name, note, figure, header, left out, or none of these) and the rule
// that decided, then the rows and the invoice the import made of it. Runs in
// a scratch data folder and
// leaves the user's alone. Exits 77 (skipped) when the folder holds no
// receipts.
#include "bench/ReceiptKeys.h"
#include "bench/StoreDoubles.h"
#include "kestova/import/ModelAnswer.h"
#include "kestova/import/ReceiptInterpreter.h"
#include "kestova/learning/NelkaLearning.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/ocr/VisionOCRService.h"
#include "kestova/reading/QuickParse.h"
#include "kestova/reading/items/ItemBlock.h"
#include "kestova/store/DataStore.h"
#include "nelka/DocumentTextSource.h"
#include "nelka/RecognizedDocument.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>
#include <tesseract/baseapi.h>

#include "../tests/common/DataStoreTestAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace kestova;
using namespace Qt::StringLiterals;

namespace {

using receiptkeys::keyAmount;
using receiptkeys::keyDate;
using receiptkeys::normalised;
using receiptkeys::printsAmount;
using receiptkeys::printsDate;

QString defaultFolder()
{
    return qEnvironmentVariable("KESTOVA_SHARED_DIR", QStringLiteral(KESTOVA_SHARED_DIR)) +
           u"/data/receipts-public"_s;
}

struct Receipt {
    QString name;
    QString text;
    // The positioned words recognition gave for the text; kept here because
    // the service's cache holds only the newest few receipts.
    QList<nelka::NelkaToken> tokens;
    QJsonObject key;
    QString plainText; // the plain engine pass's, with --images
};

// Puts the receipt's positioned words back at the front of the service's
// cache, as right after its recognition, so whatever reads or teaches the
// receipt next sees them.
void present(const Receipt &receipt)
{
    if (!receipt.tokens.isEmpty())
        VisionOCRService::storeTokens(receipt.tokens, receipt.text);
}

// A transcript as the OCR path would hand it on: each transcribed phrase a
// recognised line with its box, laid out into text lines by the service's own
// layout (phrases of one printed row joined left to right), with the
// positioned tokens the learned parser reads. Falls back to the rows top to
// bottom when the image size is unknown.
void readTranscript(Receipt &receipt, const QString &boxPath, const QString &imagePath)
{
    QFile file(boxPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QSize size = QImageReader(imagePath).size();
    nelka::RecognizedDocument document;
    QStringList transcript;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        // Eight corner coordinates, then the transcript (which may hold commas).
        const QStringList parts = QString::fromUtf8(raw).trimmed().split(u',');
        if (parts.size() < 9) {
            continue;
        }
        double xs[4];
        double ys[4];
        for (int i = 0; i < 4; ++i) {
            xs[i] = parts[2 * i].toDouble();
            ys[i] = parts[2 * i + 1].toDouble();
        }
        const double minX = *std::min_element(xs, xs + 4);
        const double maxX = *std::max_element(xs, xs + 4);
        const double minY = *std::min_element(ys, ys + 4);
        const double maxY = *std::max_element(ys, ys + 4);
        const QString text = parts.mid(8).join(u',');
        const double w = size.isValid() ? size.width() : 1.0;
        const double h = size.isValid() ? size.height() : 1.0;
        document.lines.append(
            {text, nelka::NelkaBox{minX / w, 1.0 - maxY / h, (maxX - minX) / w, (maxY - minY) / h}});
        transcript.append(text);
    }
    document.transcript = transcript.join(u'\n');
    receipt.tokens = nelka::DocumentTextSource::tokens(document);
    receipt.text = VisionOCRService::layoutText(receipt.tokens);
    if (receipt.text.isEmpty())
        receipt.tokens.clear();
}

// What one reader made of one receipt, and which of its values the learned
// parser recalled from the user's earlier corrections.
struct Reading {
    std::optional<QString> merchant;
    std::optional<QDate> date;
    std::optional<QString> address;
    std::optional<double> total;
    QSet<QString> recalled;
};

struct Tally {
    int keyed = 0;   // receipts whose key has the field
    int found = 0;   // of those, the reader gave a value
    int correct = 0; // of those, the value matches

    double percent() const { return keyed ? 100.0 * correct / keyed : 0.0; }
    Tally &operator+=(const Tally &o)
    {
        keyed += o.keyed;
        found += o.found;
        correct += o.correct;
        return *this;
    }
    QJsonObject toJson() const
    {
        return {{u"keyed"_s, keyed}, {u"found"_s, found}, {u"correct"_s, correct}, {u"percent"_s, percent()}};
    }
};

struct Scores {
    Tally merchant;
    Tally date;
    Tally address;
    Tally total;
    int recalled = 0;      // values written from the learned parser's recall
    int recalledRight = 0; // of those, the value matches

    double average() const
    {
        return (merchant.percent() + date.percent() + address.percent() + total.percent()) / 4.0;
    }
    Scores &operator+=(const Scores &o)
    {
        merchant += o.merchant;
        date += o.date;
        address += o.address;
        total += o.total;
        recalled += o.recalled;
        recalledRight += o.recalledRight;
        return *this;
    }
    void add(const Reading &r, const QJsonObject &key)
    {
        const auto tally = [&](Tally &t, const QString &field, bool found, bool correct) {
            ++t.keyed;
            t.found += found ? 1 : 0;
            t.correct += found && correct ? 1 : 0;
            if (r.recalled.contains(field)) {
                ++recalled;
                recalledRight += found && correct ? 1 : 0;
            }
        };
        if (const QString k = key.value(u"company"_s).toString(); !k.isEmpty()) {
            const bool found = r.merchant && !r.merchant->isEmpty();
            tally(merchant, u"merchant"_s, found, found && normalised(*r.merchant) == normalised(k));
        }
        if (const QString k = key.value(u"date"_s).toString(); !k.isEmpty()) {
            const std::optional<QDate> want = keyDate(k);
            tally(date, u"date"_s, r.date.has_value(), r.date && want && *r.date == *want);
        }
        if (const QString k = key.value(u"address"_s).toString(); !k.isEmpty()) {
            const bool found = r.address && !r.address->isEmpty();
            tally(address, u"address"_s, found, found && normalised(*r.address) == normalised(k));
        }
        if (const QString k = key.value(u"total"_s).toString(); !k.isEmpty()) {
            const std::optional<double> want = keyAmount(k);
            tally(total, u"total"_s, r.total.has_value(),
                  r.total && want && std::abs(*r.total - *want) < 0.005);
        }
    }
    // The labelled fields the reading got wrong or left empty.
    static QSet<QString> missed(const Reading &r, const QJsonObject &key)
    {
        Scores one;
        one.add(r, key);
        QSet<QString> out;
        for (const auto &[field, t] :
             {std::pair{u"merchant"_s, one.merchant}, std::pair{u"date"_s, one.date},
              std::pair{u"address"_s, one.address}, std::pair{u"total"_s, one.total}}) {
            if (t.keyed && !t.correct)
                out.insert(field);
        }
        return out;
    }
    QJsonObject toJson() const
    {
        return {{u"merchant"_s, merchant.toJson()}, {u"date"_s, date.toJson()},
                {u"address"_s, address.toJson()},   {u"total"_s, total.toJson()},
                {u"average"_s, average()},          {u"recalled"_s, recalled},
                {u"recalledRight"_s, recalledRight}};
    }
};

void print(const char *field, const Tally &t)
{
    std::printf("%-9s keyed %3d  found %3d (%5.1f %%)  correct %3d (%5.1f %% of keyed, %5.1f %% of found)\n",
                field, t.keyed, t.found, t.keyed ? 100.0 * t.found / t.keyed : 0.0, t.correct,
                t.keyed ? 100.0 * t.correct / t.keyed : 0.0, t.found ? 100.0 * t.correct / t.found : 0.0);
}

Reading ruleReading(const QString &text, const QString &region)
{
    const ParsedReceipt r =
        ReceiptFieldMapper::quickParse(text, ReceiptFieldMapper::ParseHints::empty(), region);
    Reading out;
    if (!r.merchant.isEmpty() && r.merchant != u"Unknown Merchant"_s) {
        out.merchant = r.merchant;
    }
    if (r.date) {
        const QDate d = QDate::fromString(*r.date, u"yyyy-MM-dd"_s);
        if (d.isValid()) {
            out.date = d;
        }
    }
    out.address = r.merchantAddress;
    out.total = r.amount;
    return out;
}

Reading learnedReading(const Receipt &receipt)
{
    present(receipt);
    const nelka::NelkaResult result = NelkaLearning::extract(receipt.text);
    const QMap<QString, QString> values = NelkaLearning::valueStrings(result);
    Reading out;
    if (const QString v = values.value(u"merchant"_s); !v.isEmpty()) {
        out.merchant = v;
    }
    if (const QString v = values.value(u"date"_s); !v.isEmpty()) {
        const QDate iso = QDate::fromString(v.left(10), u"yyyy-MM-dd"_s);
        out.date = iso.isValid() ? std::optional<QDate>(iso) : keyDate(v);
    }
    if (const QString v = values.value(u"address"_s); !v.isEmpty()) {
        out.address = v;
    }
    if (const QString v = values.value(u"total"_s); !v.isEmpty()) {
        out.total = keyAmount(v);
    }
    out.recalled = NelkaLearning::userRecalledFields(result);
    return out;
}

// What the import would write for the receipt when no language model
// answers: the rule parse settled into a new transaction, then the learned
// parser's reading filling what the rules left missing; the address as the
// vendor card gets it.
Reading pipelineReading(const Receipt &receipt, const QString &region)
{
    namespace RI = ReceiptInterpreter;
    present(receipt);
    const QString &text = receipt.text;
    const std::optional<ParsedReceipt> parsed = RI::quickRuleParse(text, region);
    if (!parsed) {
        return {};
    }
    ParsedReceipt parse = *parsed;
    const std::optional<QString> printed = RI::settleParse(parse, text, region);
    if (parse.merchant.isEmpty()) {
        parse.merchant = RI::unknownMerchant;
    }
    RI::RecordInputs in;
    in.txId = u"measure"_s;
    in.today = dayKey(QDate::currentDate());
    in.rawText = text;
    if (!receipt.tokens.isEmpty()) {
        in.tokens = VisionOCRService::ocrTokens(receipt.tokens);
    }
    in.printedCurrency = printed;
    Transaction txn = RI::buildRecords(parse, in).txn;
    const Transaction before = txn;
    const nelka::NelkaResult learned = NelkaLearning::extract(text);
    ModelAnswer::fillFromNelka(txn, learned, region);

    Reading out;
    if (!txn.merchant.isEmpty() && txn.merchant != RI::unknownMerchant) {
        out.merchant = txn.merchant;
    }
    if (const QDate d = QDate::fromString(txn.date.left(10), u"yyyy-MM-dd"_s); d.isValid()) {
        out.date = d;
    }
    const std::optional<QString> learnedAddress = ModelAnswer::nelkaContactText(u"address"_s, learned);
    if (parse.merchantAddress && !parse.merchantAddress->isEmpty()) {
        out.address = parse.merchantAddress;
    } else {
        out.address = learnedAddress;
    }
    if (std::abs(txn.amount) >= 0.005) {
        out.total = std::abs(txn.amount);
    }
    // A field the fill changed while the learned parser's value was recalled
    // came from the recall.
    const QSet<QString> recalled = NelkaLearning::userRecalledFields(learned);
    if (recalled.contains(u"merchant"_s) && txn.merchant != before.merchant)
        out.recalled.insert(u"merchant"_s);
    if (recalled.contains(u"date"_s) && txn.date != before.date)
        out.recalled.insert(u"date"_s);
    if (recalled.contains(u"total"_s) && txn.amount != before.amount)
        out.recalled.insert(u"total"_s);
    if (recalled.contains(u"address"_s) && learnedAddress && out.address == learnedAddress)
        out.recalled.insert(u"address"_s);
    return out;
}

// Processor seconds of this process and of its children, living ones
// included: a reader process that serves several photos has not ended when
// a photo's time is taken, and the kernel counts only ended children.
double processorSeconds()
{
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    rusage self{};
    rusage ended{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &ended);
    double total =
        seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(ended.ru_utime) + seconds(ended.ru_stime);
    const QByteArray parent = QByteArray::number(qint64(getpid()));
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit()) {
            continue;
        }
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // The fields after the command's closing bracket: state, parent,
        // ..., user and system ticks (the 12th and 13th).
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12 && fields[1] == parent) {
            total += (fields[11].toDouble() + fields[12].toDouble()) / tick;
        }
    }
    return total;
}

// The time and processor time one way of reading spent on the photos.
struct Cost {
    std::vector<double> wall; // seconds per photo
    double processor = 0;     // seconds, all photos

    double meanWall() const
    {
        double sum = 0;
        for (const double w : wall) {
            sum += w;
        }
        return wall.empty() ? 0.0 : sum / double(wall.size());
    }
    double medianWall() const
    {
        std::vector<double> sorted = wall;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    }
    double meanProcessor() const { return wall.empty() ? 0.0 : processor / double(wall.size()); }
    QJsonObject toJson() const
    {
        return {{u"meanSeconds"_s, meanWall()},
                {u"medianSeconds"_s, medianWall()},
                {u"meanProcessorSeconds"_s, meanProcessor()}};
    }
};

// Runs `read`, adding what it cost to `cost`.
template <typename Read> QString timed(Cost &cost, Read read)
{
    const double processorBefore = processorSeconds();
    QElapsedTimer timer;
    timer.start();
    QString text = read();
    cost.wall.push_back(double(timer.nsecsElapsed()) / 1e9);
    cost.processor += processorSeconds() - processorBefore;
    return text;
}

// One plain engine pass: English, the engine's default page layout, the
// photo as decoded. What a user of the bare engine gets, and the yardstick
// for the OCR path's cost.
class PlainEngine {
public:
    PlainEngine()
    {
        m_api.SetVariable("debug_file", "/dev/null");
        m_ready = m_api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0;
        if (m_ready) {
            m_api.SetPageSegMode(tesseract::PSM_AUTO);
        }
    }
    ~PlainEngine() { m_api.End(); }
    PlainEngine(const PlainEngine &) = delete;
    PlainEngine &operator=(const PlainEngine &) = delete;

    QString read(const QString &path)
    {
        QImageReader reader(path);
        reader.setAutoTransform(false);
        // Phone photos of 35 megapixels pass Qt's default allocation limit.
        QImageReader::setAllocationLimit(0);
        const QImage grey = reader.read().convertToFormat(QImage::Format_Grayscale8);
        if (!m_ready || grey.isNull()) {
            return {};
        }
        m_api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
        const std::unique_ptr<char[]> text(m_api.GetUTF8Text());
        m_api.Clear();
        return text ? QString::fromUtf8(text.get()) : QString();
    }

private:
    tesseract::TessBaseAPI m_api;
    bool m_ready = false;
};

struct PhotoCosts {
    Cost service;
    Cost plain;
};

// One receipt's text (its transcript, or its scan read by the OCR path) and
// the positioned words recognition gave for it; with `plain`, the scan is
// also read by the plain engine pass into its plainText, each reading timed.
void readReceipt(Receipt &receipt, const QDir &folder, bool images, const QString &region, PhotoCosts &costs,
                 PlainEngine *plain)
{
    const QString image = folder.filePath(u"img/"_s + receipt.name + u".jpg"_s);
    if (!images) {
        readTranscript(receipt, folder.filePath(u"box/"_s + receipt.name + u".csv"_s), image);
        return;
    }
    if (!QFileInfo::exists(image)) {
        return;
    }
    if (plain) {
        receipt.plainText = timed(costs.plain, [&] { return plain->read(image); });
    }
    receipt.text = timed(costs.service, [&] {
        VisionOCRService service;
        return QCoro::waitFor(service.recognizeText(QUrl::fromLocalFile(image), region));
    });
    receipt.tokens = VisionOCRService::cachedTokens(receipt.text).value_or(QList<nelka::NelkaToken>());
}

QList<Receipt> loadReceipts(const QDir &folder, bool images, const QString &region, const QString &half,
                            PhotoCosts &costs, const QString &only = QString())
{
    QList<Receipt> out;
    const QStringList keys =
        QDir(folder.filePath(u"key"_s)).entryList({u"*.json"_s}, QDir::Files, QDir::Name);
    std::unique_ptr<PlainEngine> plain = images ? std::make_unique<PlainEngine>() : nullptr;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if ((half == u"a"_s && i % 2 != 0) || (half == u"b"_s && i % 2 != 1)) {
            continue;
        }
        const QString &keyName = keys[i];
        if (!only.isEmpty() && QFileInfo(keyName).completeBaseName() != only)
            continue;
        QFile keyFile(folder.filePath(u"key/"_s + keyName));
        if (!keyFile.open(QIODevice::ReadOnly)) {
            continue;
        }
        Receipt receipt;
        receipt.name = QFileInfo(keyName).completeBaseName();
        const QString boxPath = folder.filePath(u"box/"_s + receipt.name + u".csv"_s);
        const QString imgPath = folder.filePath(u"img/"_s + receipt.name + u".jpg"_s);
        if (!QFileInfo::exists(images ? imgPath : boxPath)) {
            continue;
        }
        receipt.key = QJsonDocument::fromJson(keyFile.readAll()).object();
        readReceipt(receipt, folder, images, region, costs, plain.get());
        out.append(receipt);
    }
    return out;
}

enum class Teaching { all, corrections };

void waitForRetrain()
{
    while (NelkaLearning::retrainRunningNow()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::yieldCurrentThread();
    }
    QCoreApplication::processEvents();
}

// Confirms one receipt the way the user does in the editor and the vendor
// card: each value taught is a correction and a confirmed label for the
// real-data gate, in the form the editor holds it (the date as a day, the
// total with two decimals). `all` teaches every labelled field; `corrections`
// only those the import read wrong, which are the ones a user changes; the
// others are kept as read and, as in the application, teach nothing.
void confirm(const Receipt &receipt, Teaching teaching, const QString &region)
{
    // A retrain finishing in the middle would make the figures depend on timing.
    waitForRetrain();
    QSet<QString> fields{u"merchant"_s, u"date"_s, u"address"_s, u"total"_s};
    if (teaching == Teaching::corrections)
        fields = Scores::missed(pipelineReading(receipt, region), receipt.key);
    present(receipt);
    auto teach = [&](const QString &field, const QString &text, std::optional<double> number) {
        if (text.isEmpty() || !fields.contains(field)) {
            return;
        }
        NelkaLearning::teach(field, text, number, receipt.text);
        NelkaLearning::recordRealLabel(field, text, number, receipt.text);
    };
    teach(u"merchant"_s, receipt.key.value(u"company"_s).toString().trimmed(), std::nullopt);
    const QString date = receipt.key.value(u"date"_s).toString();
    const std::optional<QDate> day = keyDate(date);
    teach(u"date"_s, day ? day->toString(u"yyyy-MM-dd"_s) : date.trimmed(), std::nullopt);
    teach(u"address"_s, receipt.key.value(u"address"_s).toString().trimmed(), std::nullopt);
    if (const std::optional<double> total = keyAmount(receipt.key.value(u"total"_s).toString());
        total && *total > 0)
        teach(u"total"_s, QString::asprintf("%.2f", *total), total);
}

struct CurvePoint {
    int k = 0;
    Scores learned;
    Scores import;
    QStringList gates;
};

// A fresh learned parser, as on a new installation: its folder emptied and
// every cache of it forgotten.
void forgetLearning()
{
    waitForRetrain();
    QDir(NelkaLearning::folderPath()).removeRecursively();
    NelkaLearning::resetForTesting();
}

QList<CurvePoint> learningCurve(const QList<Receipt> &receipts, Teaching teaching, int folds,
                                const QString &region)
{
    constexpr int steps[] = {0, 10, 25, 50};
    // The receipts after the last step are scored at every step, so each point
    // reads the same unseen receipts; with fewer receipts the second half is.
    const qsizetype heldOutFrom = receipts.size() > 50 ? 50 : receipts.size() / 2;
    QList<CurvePoint> out;
    for (int fold = 0; fold < folds; ++fold) {
        forgetLearning();
        // Each fold starts the order elsewhere, so every receipt is held out
        // in some fold when the folds cover the set.
        QList<Receipt> order = receipts;
        if (!order.isEmpty())
            std::rotate(order.begin(), order.begin() + (order.size() * fold / folds) % order.size(),
                        order.end());
        qsizetype confirmed = 0;
        qsizetype point = 0;
        for (const int k : steps) {
            if (k > heldOutFrom) {
                break;
            }
            if (out.size() <= point) {
                out.append(CurvePoint{});
                out.last().k = k;
            }
            CurvePoint &p = out[point++];
            for (; confirmed < k; ++confirmed) {
                confirm(order[confirmed], teaching, region);
            }
            waitForRetrain();
            if (k > 0) {
                const std::optional<nelka::NelkaRealGateOutcome> outcome = NelkaLearning::retrain();
                p.gates.append(!outcome
                                   ? u"skipped"_s
                                   : (outcome->promoted ? u"promoted"_s : u"kept: "_s + outcome->reason));
            }
            for (qsizetype i = heldOutFrom; i < order.size(); ++i) {
                p.learned.add(learnedReading(order[i]), order[i].key);
                p.import.add(pipelineReading(order[i], region), order[i].key);
            }
        }
    }
    return out;
}

// Whether the printed key values survive in a text at all, whatever the
// parser makes of it.
struct Survival {
    int merchant = 0;
    int date = 0;
    int total = 0;
    void add(const QString &text, const QJsonObject &key)
    {
        const QString flat = normalised(text);
        const QString company = normalised(key.value(u"company"_s).toString());
        merchant += !company.isEmpty() && flat.contains(company) ? 1 : 0;
        // The key's day in any shape the text prints it, two-digit years too;
        // its total with either decimal separator.
        const QString d = key.value(u"date"_s).toString();
        const std::optional<QDate> day = keyDate(d);
        date += (!normalised(d).isEmpty() && flat.contains(normalised(d))) || (day && printsDate(text, *day))
                    ? 1
                    : 0;
        if (const std::optional<double> t = keyAmount(key.value(u"total"_s).toString()))
            total += printsAmount(text, *t) ? 1 : 0;
    }
};

struct Options {
    QString dump;
    QString texts;
    QString folder = defaultFolder();
    QString region = u"MY"_s;
    QString half;
    Teaching teaching = Teaching::all;
    int folds = 1;
    bool images = false;
    bool json = false;
    bool curve = false;
    bool misses = false;
    bool invoices = false;
    bool ids = false;
    QString why; // the receipt whose lines to explain
};

std::optional<Options> parseOptions(const QStringList &args)
{
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--images"_s) {
            o.images = true;
        } else if (a == u"--json"_s) {
            o.json = true;
        } else if (a == u"--learning-curve"_s) {
            o.curve = true;
        } else if (a == u"--misses"_s) {
            o.misses = true;
        } else if (a == u"--invoices"_s) {
            o.invoices = true;
        } else if (a == u"--ids"_s) {
            o.ids = true;
        } else if (a == u"--dump"_s && i + 1 < args.size()) {
            o.dump = args[++i];
        } else if (a == u"--why"_s && i + 1 < args.size()) {
            o.why = args[++i];
        } else if (a == u"--texts"_s && i + 1 < args.size()) {
            o.texts = args[++i];
        } else if (a == u"--region"_s && i + 1 < args.size()) {
            o.region = args[++i];
        } else if (a == u"--teach"_s && i + 1 < args.size() &&
                   (args[i + 1] == u"all"_s || args[i + 1] == u"corrections"_s)) {
            o.teaching = args[++i] == u"all"_s ? Teaching::all : Teaching::corrections;
        } else if (a == u"--folds"_s && i + 1 < args.size()) {
            bool ok = false;
            o.folds = args[++i].toInt(&ok);
            if (!ok || o.folds < 1 || o.folds > 100) {
                return std::nullopt;
            }
        } else if (a == u"--half"_s && i + 1 < args.size() &&
                   (args[i + 1] == u"a"_s || args[i + 1] == u"b"_s)) {
            o.half = args[++i];
        } else if (!a.startsWith(u"--"_s)) {
            o.folder = a;
        } else {
            return std::nullopt;
        }
    }
    return o;
}

void printCurve(const char *title, const QList<CurvePoint> &curve, Scores CurvePoint::*scores, bool gates)
{
    std::printf("%s\n", title);
    for (const CurvePoint &p : curve) {
        const Scores &s = p.*scores;
        std::printf("k %3d  merchant %5.1f %%  date %5.1f %%  address %5.1f %%  total %5.1f %%  "
                    "average %5.1f %%  recalled %d (%d right)",
                    p.k, s.merchant.percent(), s.date.percent(), s.address.percent(), s.total.percent(),
                    s.average(), s.recalled, s.recalledRight);
        if (gates && !p.gates.isEmpty())
            std::printf("  %s", qPrintable(p.gates.join(u" | "_s)));
        std::printf("\n");
    }
}

// What the import's apply step made of the receipts: invoices, and the line
// items kept on the transactions out of those the rules read.
struct InvoiceFigures {
    int receipts = 0;
    int withItemRows = 0; // receipts whose rule parse read item rows
    int keepingItems = 0; // receipts whose transaction keeps items
    int invoices = 0;
    int exact = 0;       // invoices totalling the receipt's amount to the cent
    int untotalled = 0;  // invoices of receipts without a total (made "Sent", nothing to equal)
    int adjusted = 0;    // invoices with an "Adjustment" line
    int rounded = 0;     // invoices with a "Rounding" line
    int itemsRead = 0;   // item rows (not notes) of the rule parse
    int itemsKept = 0;   // item rows on the transaction the import wrote
    int codeOnly = 0;    // kept items described by a code alone
    int foreign = 0;     // receipts booked in a currency other than the home region's
    QStringList misses;  // invoices that do not total their receipt
    QStringList listing; // every receipt's kept items and invoice lines

    double keptPerReceipt() const { return keepingItems > 0 ? double(itemsKept) / keepingItems : 0.0; }

    QJsonObject toJson() const
    {
        return {{u"receipts"_s, receipts},
                {u"receiptsWithItemRows"_s, withItemRows},
                {u"receiptsKeepingItems"_s, keepingItems},
                {u"invoices"_s, invoices},
                {u"exactTotals"_s, exact},
                {u"untotalledInvoices"_s, untotalled},
                {u"adjustmentLines"_s, adjusted},
                {u"roundingLines"_s, rounded},
                {u"itemsRead"_s, itemsRead},
                {u"itemsKept"_s, itemsKept},
                {u"itemsKeptPerReceipt"_s, keptPerReceipt()},
                {u"itemsDropped"_s, itemsRead - itemsKept},
                {u"codeOnlyItems"_s, codeOnly},
                {u"foreignCurrency"_s, foreign}};
    }
};

// A description that names nothing: no word of three letters ("9551234567012",
// "3 017", "A1-77").
bool onlyACode(const QString &description)
{
    static const QRegularExpression word(u"\\p{L}{3}"_s, QRegularExpression::UseUnicodePropertiesOption);
    return !word.match(description).hasMatch();
}

qsizetype itemRows(const auto &lines)
{
    return std::count_if(lines.cbegin(), lines.cend(), [](const auto &line) { return !line.isNote; });
}

qint64 cents(double value)
{
    return std::llround(value * 100.0);
}

InvoiceFigures measureInvoices(const QList<Receipt> &receipts, const QString &region)
{
    namespace RI = ReceiptInterpreter;
    DataStore store(std::make_shared<bench::NoPersistence>(), std::make_shared<bench::NoAuth>(),
                    std::make_shared<bench::NoOCR>());
    // Edits wait for the ledger's load to resolve.
    while (!store.loadResolved())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    DataStoreTestAccess::mutate(store, [&](AppData &data) { data.settings.defaultTaxRegion = region; });

    InvoiceFigures out;
    int n = 0;
    for (const Receipt &receipt : receipts) {
        present(receipt);
        const std::optional<ParsedReceipt> parsed = RI::quickRuleParse(receipt.text, region);
        ++out.receipts;
        if (!parsed)
            continue;
        const int read = int(itemRows(parsed->lineItems));
        out.itemsRead += read;
        out.withItemRows += read > 0 ? 1 : 0;
        ImportRecord row;
        row.id = u"r-measure%1"_s.arg(n);
        const QString txId = u"t-measure%1"_s.arg(n++);
        DataStoreTestAccess::mutate(store, [&](AppData &data) { data.imports.prepend(row); });
        std::optional<QList<OCRToken>> tokens;
        if (!receipt.tokens.isEmpty())
            tokens = VisionOCRService::ocrTokens(receipt.tokens);
        const std::optional<QString> invoiceId =
            store.applyParsedReceipt(parsed, row.id, txId, receipt.text, tokens);
        const AppData &data = store.data();
        const auto txn = std::find_if(data.txns.cbegin(), data.txns.cend(),
                                      [&](const Transaction &t) { return t.id == txId; });
        if (txn == data.txns.cend())
            continue;
        out.foreign += txn->originalCurrency ? 1 : 0;
        const int kept = int(itemRows(txn->lineItems));
        out.itemsKept += kept;
        out.keepingItems += kept > 0 ? 1 : 0;
        for (const TransactionLineItem &item : txn->lineItems)
            out.codeOnly += !item.isNote && onlyACode(item.description) ? 1 : 0;
        if (read > 0 || kept > 0) {
            out.listing.append(u"%1 read %2 item rows, kept %3 (%4)"_s.arg(receipt.name)
                                   .arg(read)
                                   .arg(kept)
                                   .arg(txn->currencyCode.value_or(u"home"_s)));
            const auto figure = [](std::optional<double> v) {
                return v ? QString::number(*v, 'f', 2) : u"-"_s;
            };
            out.listing.append(u"  figures total %1 subtotal %2 tax %3"_s.arg(
                figure(parsed->amount), figure(parsed->subtotal), figure(parsed->taxAmount)));
            for (const ParsedLineItem &item : parsed->lineItems)
                out.listing.append(u"  read %1%2 x %3 = %4 [%5]"_s.arg(item.isNote ? u"note "_s : QString())
                                       .arg(item.quantity)
                                       .arg(item.unitPrice, 0, 'f', 2)
                                       .arg(item.amount, 0, 'f', 2)
                                       .arg(item.description));
        }
        if (!invoiceId)
            continue;
        const auto invoice = std::find_if(data.invoices.cbegin(), data.invoices.cend(),
                                          [&](const Invoice &i) { return i.id == *invoiceId; });
        if (invoice == data.invoices.cend())
            continue;
        ++out.invoices;
        QStringList lines;
        bool adjusted = false;
        bool rounded = false;
        for (const Invoice::LineItem &line : invoice->items) {
            lines.append(u"%1 x %2 [%3]"_s.arg(line.qty).arg(line.rate, 0, 'f', 2).arg(line.desc));
            adjusted = adjusted || line.desc == u"Adjustment"_s;
            rounded = rounded || line.desc == u"Rounding"_s;
        }
        out.adjusted += adjusted ? 1 : 0;
        out.rounded += rounded ? 1 : 0;
        const QString described = u"%1 receipt %2 invoice %3 (%4, tax %5 %) items: %6"_s.arg(receipt.name)
                                      .arg(std::abs(txn->amount), 0, 'f', 2)
                                      .arg(invoice->total(), 0, 'f', 2)
                                      .arg(rawValue(invoice->status))
                                      .arg(invoice->taxRate)
                                      .arg(lines.join(u"; "_s));
        out.listing.append(u"  "_s + described);
        if (txn->amount == 0)
            ++out.untotalled;
        else if (cents(invoice->total()) == cents(std::abs(txn->amount)))
            ++out.exact;
        else
            out.misses.append(described);
    }
    return out;
}

// Why each line of one receipt became what it did: the item reader's record
// of the quick parse, then what the import's apply step kept of its rows.
void explain(const Receipt &receipt, const QString &region)
{
    present(receipt);
    ReceiptFieldMapper::ItemTrace trace;
    ReceiptFieldMapper::ParseHints hints;
    hints.itemTrace = &trace;
    const ParsedReceipt parse = ReceiptFieldMapper::quickParse(receipt.text, hints, region);
    const auto figure = [](std::optional<double> v) { return v ? QString::number(*v, 'f', 2) : u"-"_s; };
    std::printf("receipt %s, %lld lines read; figures total %s subtotal %s tax %s service charge %s; "
                "the items %s\n",
                qPrintable(receipt.name), static_cast<long long>(trace.lines.size()),
                qPrintable(figure(parse.amount)), qPrintable(figure(parse.subtotal)),
                qPrintable(figure(parse.taxAmount)), qPrintable(figure(parse.serviceCharge)),
                trace.addsUp ? "come to one of them" : "come to none of them");
    for (const QString &line : trace.describe())
        std::printf("%s\n", qPrintable(line));
    const InvoiceFigures figures = measureInvoices({receipt}, region);
    std::printf("what the import made of it:\n");
    for (const QString &line : figures.listing)
        std::printf("%s\n", qPrintable(line));
}

} // namespace

int main(int argc, char **argv)
{
    // The learning curve teaches and retrains, and the pipeline figure reads
    // with the learned parser as shipped: keep both out of the user's data.
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", scratch.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const std::optional<Options> options = parseOptions(app.arguments());
    if (!options) {
        std::fprintf(
            stderr,
            "usage: bench_receipt_measure [FOLDER] [--region XX] [--images] [--json] [--learning-curve]\n"
            "                             [--teach all|corrections] [--folds N] [--misses] [--dump DIR]\n"
            "                             [--texts DIR] [--half a|b] [--invoices] [--ids] [--why ID]\n");
        return 2;
    }
    const QDir folder(options->folder);
    if (QDir(folder.filePath(u"key"_s)).entryList({u"*.json"_s}, QDir::Files).isEmpty()) {
        std::printf("no receipts under %s (set KESTOVA_SHARED_DIR or name a folder); skipped\n",
                    qPrintable(folder.path()));
        return 77;
    }
    const bool recognise = options->images && options->texts.isEmpty();
    PhotoCosts costs;
    QList<Receipt> receipts =
        loadReceipts(folder, recognise, options->region, options->half, costs, options->why);
    if (!options->texts.isEmpty()) {
        // Texts read back have no positions.
        for (Receipt &r : receipts) {
            QFile f(options->texts + u"/"_s + r.name + u".txt"_s);
            r.text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
            r.tokens.clear();
        }
    }
    if (!options->dump.isEmpty()) {
        QDir().mkpath(options->dump);
        for (const Receipt &r : receipts) {
            QFile f(options->dump + u"/"_s + r.name + u".txt"_s);
            if (f.open(QIODevice::WriteOnly)) {
                f.write(r.text.toUtf8());
            }
        }
    }
    if (!options->why.isEmpty()) {
        if (receipts.isEmpty()) {
            std::fprintf(stderr, "no receipt %s under %s\n", qPrintable(options->why),
                         qPrintable(folder.path()));
            return 2;
        }
        explain(receipts.first(), options->region);
        return 0;
    }
    if (options->ids) {
        // The rules' reading, and the learned parser's where the import takes
        // it: a missing number, and a phone for the vendor card.
        int invoiceNumbers = 0;
        int receiptNumbers = 0;
        int phones = 0;
        int learnedPhones = 0;
        for (const Receipt &receipt : receipts) {
            present(receipt);
            const ParsedReceipt p = ReceiptFieldMapper::quickParse(
                receipt.text, ReceiptFieldMapper::ParseHints::empty(), options->region);
            const nelka::NelkaResult learned = NelkaLearning::extract(receipt.text);
            const std::optional<QString> learnedPhone = ModelAnswer::nelkaContactText(u"phone"_s, learned);
            const auto learnedText = [&](const QString &key) {
                const std::optional<nelka::NelkaValue> v = learned[key];
                return v ? v->text : QString();
            };
            invoiceNumbers += p.invoiceNumber ? 1 : 0;
            receiptNumbers += p.receiptNumber ? 1 : 0;
            phones += p.merchantPhone ? 1 : 0;
            learnedPhones += learnedPhone ? 1 : 0;
            std::printf(
                "%s invoice [%s] receipt [%s] phone [%s]; learned invoice [%s] receipt [%s] "
                "phone [%s]\n",
                qPrintable(receipt.name), qPrintable(p.invoiceNumber.value_or(QString())),
                qPrintable(p.receiptNumber.value_or(QString())),
                qPrintable(p.merchantPhone.value_or(QString())), qPrintable(learnedText(u"invoiceNumber"_s)),
                qPrintable(learnedText(u"receiptNumber"_s)), qPrintable(learnedPhone.value_or(QString())));
        }
        std::printf("%lld receipts: invoice numbers %d, receipt numbers %d, phone numbers %d; "
                    "learned phone numbers %d\n",
                    static_cast<long long>(receipts.size()), invoiceNumbers, receiptNumbers, phones,
                    learnedPhones);
        return 0;
    }
    if (options->invoices) {
        const InvoiceFigures figures = measureInvoices(receipts, options->region);
        if (options->json) {
            std::printf("%s", QJsonDocument(figures.toJson()).toJson(QJsonDocument::Indented).constData());
            return 0;
        }
        std::printf("%d receipts through the import's apply step, region %s\n", figures.receipts,
                    qPrintable(options->region));
        std::printf("receipts with item rows %d, keeping items %d; items read %d, kept %d "
                    "(%.1f per receipt keeping items), described by a code alone %d\n",
                    figures.withItemRows, figures.keepingItems, figures.itemsRead, figures.itemsKept,
                    figures.keptPerReceipt(), figures.codeOnly);
        std::printf("invoices made %d, of receipts without a total %d, totalling the receipt's amount "
                    "exactly %d; with an Adjustment line %d, with a Rounding line %d\n",
                    figures.invoices, figures.untotalled, figures.exact, figures.adjusted, figures.rounded);
        std::printf("booked in a foreign currency %d\n", figures.foreign);
        if (options->misses) {
            for (const QString &miss : figures.misses)
                std::printf("MISS %s\n", qPrintable(miss));
            for (const QString &line : figures.listing)
                std::printf("%s\n", qPrintable(line));
        }
        return 0;
    }
    Survival survival;
    for (const Receipt &r : receipts) {
        survival.add(r.text, r.key);
    }

    Scores rules;
    std::vector<double> micros;
    for (const Receipt &receipt : receipts) {
        QElapsedTimer timer;
        timer.start();
        const Reading r = ruleReading(receipt.text, options->region);
        micros.push_back(double(timer.nsecsElapsed()) / 1000.0);
        rules.add(r, receipt.key);
        if (options->misses) {
            Scores one;
            one.add(r, receipt.key);
            auto show = [&](const char *field, const Tally &t, const QString &got, const QString &want) {
                if (t.keyed && !t.correct)
                    std::printf("MISS %s %-8s got [%s] want [%s]\n", qPrintable(receipt.name), field,
                                qPrintable(got), qPrintable(want));
            };
            show("merchant", one.merchant, r.merchant.value_or(QString()),
                 receipt.key.value(u"company"_s).toString());
            show("date", one.date, r.date ? r.date->toString(Qt::ISODate) : QString(),
                 receipt.key.value(u"date"_s).toString());
            show("address", one.address, r.address.value_or(QString()),
                 receipt.key.value(u"address"_s).toString());
            show("total", one.total, r.total ? QString::number(*r.total) : QString(),
                 receipt.key.value(u"total"_s).toString());
        }
    }
    Scores pipeline;
    for (const Receipt &receipt : receipts) {
        pipeline.add(pipelineReading(receipt, options->region), receipt.key);
    }
    // What the import writes from the plain engine's text (which comes
    // without positioned words).
    Scores plain;
    Survival plainSurvival;
    if (recognise) {
        for (const Receipt &receipt : receipts) {
            Receipt plainReceipt;
            plainReceipt.name = receipt.name;
            plainReceipt.text = receipt.plainText;
            plainReceipt.key = receipt.key;
            plain.add(pipelineReading(plainReceipt, options->region), receipt.key);
            plainSurvival.add(receipt.plainText, receipt.key);
        }
    }
    std::sort(micros.begin(), micros.end());
    const double median = micros.empty() ? 0.0 : micros[micros.size() / 2];
    const double slowest = micros.empty() ? 0.0 : micros.back();

    QList<CurvePoint> curve;
    if (options->curve) {
        curve = learningCurve(receipts, options->teaching, options->folds, options->region);
    }
    const QString teaching = options->teaching == Teaching::all ? u"all"_s : u"corrections"_s;

    if (options->json) {
        QJsonObject out{{u"folder"_s, folder.path()},
                        {u"source"_s, options->images ? u"images"_s : u"transcripts"_s},
                        {u"region"_s, options->region},
                        {u"receipts"_s, int(receipts.size())},
                        {u"rules"_s, rules.toJson()},
                        {u"pipeline"_s, pipeline.toJson()},
                        {u"printed"_s, QJsonObject{{u"merchant"_s, survival.merchant},
                                                   {u"date"_s, survival.date},
                                                   {u"total"_s, survival.total}}},
                        {u"medianParseMicros"_s, median},
                        {u"maxParseMicros"_s, slowest}};
        if (recognise) {
            out.insert(u"plain"_s, plain.toJson());
            out.insert(u"plainPrinted"_s, QJsonObject{{u"merchant"_s, plainSurvival.merchant},
                                                      {u"date"_s, plainSurvival.date},
                                                      {u"total"_s, plainSurvival.total}});
            out.insert(u"photoCost"_s, QJsonObject{{u"service"_s, costs.service.toJson()},
                                                   {u"plain"_s, costs.plain.toJson()}});
        }
        if (options->curve) {
            QJsonArray points;
            for (const CurvePoint &p : curve) {
                QJsonObject point = p.learned.toJson();
                point.insert(u"k"_s, p.k);
                point.insert(u"import"_s, p.import.toJson());
                point.insert(u"gate"_s, p.gates.join(u" | "_s));
                points.append(point);
            }
            out.insert(u"learningCurve"_s, points);
            out.insert(u"teaching"_s, teaching);
            out.insert(u"folds"_s, options->folds);
        }
        std::printf("%s", QJsonDocument(out).toJson(QJsonDocument::Indented).constData());
        return 0;
    }

    std::printf("%lld receipts, region %s\n", static_cast<long long>(receipts.size()),
                qPrintable(options->region));
    print("merchant", rules.merchant);
    print("date", rules.date);
    print("address", rules.address);
    print("total", rules.total);
    std::printf("median parse time %.0f us (max %.0f us)\n", median, slowest);
    if (options->images) {
        std::printf("source: images through the OCR path\n");
    }
    std::printf(
        "what the import writes (rule parse, then the learned parser where the rules found nothing)\n");
    print("merchant", pipeline.merchant);
    print("date", pipeline.date);
    print("address", pipeline.address);
    print("total", pipeline.total);
    std::printf("printed in the text: merchant %d, date %d, total %d of %lld\n", survival.merchant,
                survival.date, survival.total, static_cast<long long>(receipts.size()));
    if (recognise) {
        std::printf("what the import writes from one plain engine pass (English, default layout)\n");
        print("merchant", plain.merchant);
        print("date", plain.date);
        print("address", plain.address);
        print("total", plain.total);
        std::printf("printed in the plain text: merchant %d, date %d, total %d\n", plainSurvival.merchant,
                    plainSurvival.date, plainSurvival.total);
        const auto cost = [](const char *who, const Cost &c) {
            std::printf("%-12s %6.2f s per photo (median %5.2f s), processor %6.2f s per photo\n", who,
                        c.meanWall(), c.medianWall(), c.meanProcessor());
        };
        cost("OCR path", costs.service);
        cost("plain pass", costs.plain);
        if (costs.plain.meanWall() > 0 && costs.plain.meanProcessor() > 0) {
            std::printf("OCR path / plain pass: %.2f x the time, %.2f x the processor time\n",
                        costs.service.meanWall() / costs.plain.meanWall(),
                        costs.service.meanProcessor() / costs.plain.meanProcessor());
        }
    }
    if (options->curve) {
        std::printf("learning curve, teaching %s, %d fold%s, scored on the receipts after the fiftieth\n",
                    qPrintable(teaching), options->folds, options->folds == 1 ? "" : "s");
        printCurve("the learned parser alone", curve, &CurvePoint::learned, true);
        printCurve("what the import writes", curve, &CurvePoint::import, false);
    }
    return 0;
}
