/*
 * Keeps the files and counters behind the learned parser: the process-wide State, the
 * confirmed-receipt and vendor-memory JSON files with their lazily loaded caches, the corpus row
 * counter that decides when a retrain is due, and the pure helpers that split seed rows and build
 * the training summary. Each cache is loaded on first use under its own lock and replaced only
 * when the write succeeds, except vendor memory, whose cache is updated before its save. A file
 * that failed to decode at load is written with a decoder check. A finite number wins over text
 * whenever a label is stored or turned into a field value.
 */
#include "kestova/learning/NelkaLearning.h"

#include "kestova/learning/NelkaLearningState.h"
#include "kestova/learning/NelkaTraceStore.h"
#include "kestova/model/VendorNames.h"
#include "kestova/services/Clock.h"

#include "nelka/NelkaFiles.h"
#include "nelka/NelkaForest.h"
#include "nelka/NelkaJson.h"
#include "nelka/NelkaStore.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <charconv>
#include <cmath>

namespace kestova {

using nelka::JsonReader;
using nelka::NelkaExample;
using nelka::NelkaFieldValue;
using nelkalearning::state;

namespace nelkalearning {

// A function-local static, built on first call. Its locks then live for the rest of the process.
State &state()
{
    static State s;
    return s;
}

} // namespace nelkalearning

namespace {

// Only a top-level JSON object is accepted; an array, scalar or parse error gives none.
std::optional<QJsonObject> parseObject(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Builds a dotted path such as "docs[2].fields.total" for each entry, so a JsonError from a bad
// label names where it sits.
NelkaLearning::LabelMap labelMapFromJson(const QJsonObject &object, const QString &path)
{
    NelkaLearning::LabelMap labels;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString at = path + QLatin1Char('.') + it.key();
        // An entry that is not an object, or a label with a wrongly typed member, throws. The
        // whole decode then fails instead of dropping that entry.
        labels.insert(it.key(),
                      NelkaLearning::RealLabel::fromJson(nelka::jsonObjectElement(it.value(), at), at));
    }
    return labels;
}

QJsonObject labelMapToJson(const NelkaLearning::LabelMap &labels)
{
    QJsonObject object;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        object.insert(it.key(), it.value().toJson());
    return object;
}

// Expects {"docs":[{"rawOCRText":…,"fields":{field: label}}]}. Any mismatch anywhere gives none,
// never a partial list.
std::optional<QList<NelkaLearning::RealDoc>> decodeRealDocs(const QByteArray &bytes)
{
    const std::optional<QJsonObject> object = parseObject(bytes);
    if (!object)
        return std::nullopt;
    try {
        const QJsonArray docs = JsonReader(*object).array(QStringLiteral("docs"));
        QList<NelkaLearning::RealDoc> out;
        out.reserve(docs.size());
        for (qsizetype i = 0; i < docs.size(); ++i) {
            const QString path = QStringLiteral("docs[%1]").arg(i);
            const JsonReader doc(nelka::jsonObjectElement(docs.at(i), path), path);
            out.append({doc.string(QStringLiteral("rawOCRText")),
                        labelMapFromJson(doc.objectAt(QStringLiteral("fields")),
                                         doc.pathOf(QStringLiteral("fields")))});
        }
        return out;
    } catch (const nelka::JsonError &) {
        return std::nullopt;
    }
}

// Expects {"byMerchant":{merchantKey:{field: label}}}. Like decodeRealDocs, any mismatch gives
// none rather than partial memory.
std::optional<QHash<QString, NelkaLearning::LabelMap>> decodeVendorMemory(const QByteArray &bytes)
{
    const std::optional<QJsonObject> object = parseObject(bytes);
    if (!object)
        return std::nullopt;
    try {
        const QJsonObject byMerchant = JsonReader(*object).objectAt(QStringLiteral("byMerchant"));
        QHash<QString, NelkaLearning::LabelMap> out;
        for (auto it = byMerchant.constBegin(); it != byMerchant.constEnd(); ++it) {
            const QString path = QStringLiteral("byMerchant.") + it.key();
            out.insert(it.key(), labelMapFromJson(nelka::jsonObjectElement(it.value(), path), path));
        }
        return out;
    } catch (const nelka::JsonError &) {
        return std::nullopt;
    }
}

// Writes the learned-parser file; a failure keeps the old file and is not
// reported, as the callers have nobody to tell.
bool writeQuietly(const QString &path, const QJsonObject &object, const nelka::NelkaFiles::Decoder &decodes)
{
    // An empty return from replace counts as success.
    return nelka::NelkaFiles::replace(path, QJsonDocument(object).toJson(QJsonDocument::Compact), decodes)
        .isEmpty();
}

// The caller must hold realDocsLock. A missing file gives an empty list with the bad flag cleared.
// A file that exists but does not decode gives an empty list with the bad flag set, so the next
// save checks what it replaces.
QList<NelkaLearning::RealDoc> &loadedRealDocs()
{
    auto &cache = state().realDocs;
    if (!cache) {
        const std::optional<QByteArray> bytes = nelka::NelkaFiles::read(NelkaLearning::realDocsPath());
        std::optional<QList<NelkaLearning::RealDoc>> decoded = bytes ? decodeRealDocs(*bytes) : std::nullopt;
        state().realDocsFileBad = bytes && !decoded;
        cache = decoded.value_or(QList<NelkaLearning::RealDoc>{});
    }
    return *cache;
}

// Same rules as loadedRealDocs, under vendorLock and with the vendor bad flag.
QHash<QString, NelkaLearning::LabelMap> &loadedVendorMemory()
{
    auto &cache = state().vendorMemory;
    if (!cache) {
        const std::optional<QByteArray> bytes = nelka::NelkaFiles::read(NelkaLearning::vendorMemoryPath());
        std::optional<QHash<QString, NelkaLearning::LabelMap>> decoded =
            bytes ? decodeVendorMemory(*bytes) : std::nullopt;
        state().vendorFileBad = bytes && !decoded;
        cache = decoded.value_or(QHash<QString, NelkaLearning::LabelMap>{});
    }
    return *cache;
}

// Writes every document in list order. The caller's list order, oldest first, is what later
// trimming relies on.
bool saveRealDocs(const QList<NelkaLearning::RealDoc> &docs)
{
    QJsonArray array;
    for (const NelkaLearning::RealDoc &doc : docs) {
        QJsonObject object;
        object.insert(QStringLiteral("rawOCRText"), doc.rawOCRText);
        object.insert(QStringLiteral("fields"), labelMapToJson(doc.fields));
        array.append(object);
    }
    QJsonObject root;
    root.insert(QStringLiteral("docs"), array);
    // Only a file found undecodable at loading is checked (and kept aside).
    bool &bad = state().realDocsFileBad;
    const bool written = writeQuietly(NelkaLearning::realDocsPath(), root,
                                      bad ? nelka::NelkaFiles::Decoder([](const QByteArray &bytes) {
                                          return decodeRealDocs(bytes).has_value();
                                      })
                                          : nelka::NelkaFiles::Decoder());
    // A successful write clears the flag: the file on disk now decodes, so later saves skip the
    // check.
    if (written)
        bad = false;
    return written;
}

// Unlike saveRealDocs, the result is not returned, so confirmVendorField cannot tell a failed
// write.
void saveVendorMemory(const QHash<QString, NelkaLearning::LabelMap> &memory)
{
    QJsonObject byMerchant;
    for (auto it = memory.cbegin(); it != memory.cend(); ++it)
        byMerchant.insert(it.key(), labelMapToJson(it.value()));
    QJsonObject root;
    root.insert(QStringLiteral("byMerchant"), byMerchant);
    bool &bad = state().vendorFileBad;
    const bool written = writeQuietly(NelkaLearning::vendorMemoryPath(), root,
                                      bad ? nelka::NelkaFiles::Decoder([](const QByteArray &bytes) {
                                          return decodeVendorMemory(bytes).has_value();
                                      })
                                          : nelka::NelkaFiles::Decoder());
    if (written)
        bad = false;
}

// Always two decimals, for example 12.5 gives "12.50" and 3 gives "3.00".
QString moneyDigits(double value)
{
    return QString::asprintf("%.2f", value);
}

// Takes a share from 0 to 1, for example 0.873 gives "87%".
QString percent(double share)
{
    return QString::asprintf("%.0f%%", share * 100);
}

bool isPlainSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

// Only these keys are read as numbers by valueStrings.
const QStringList NelkaLearning::moneyFieldKeys{QStringLiteral("total"),    QStringLiteral("subtotal"),
                                                QStringLiteral("tax"),      QStringLiteral("stateTax"),
                                                QStringLiteral("cityTax"),  QStringLiteral("federalTax"),
                                                QStringLiteral("tender"),   QStringLiteral("change"),
                                                QStringLiteral("discount"), QStringLiteral("tip")};

// Only these keys are read as text by valueStrings; a key in neither list is left out of its map.
const QStringList NelkaLearning::textFieldKeys{
    QStringLiteral("merchant"),      QStringLiteral("address"),       QStringLiteral("phone"),
    QStringLiteral("email"),         QStringLiteral("website"),       QStringLiteral("date"),
    QStringLiteral("paymentMethod"), QStringLiteral("receiptNumber"), QStringLiteral("invoiceNumber"),
    QStringLiteral("taxId"),         QStringLiteral("dueDate")};

// The only fields confirmVendorField will remember for a merchant.
const QSet<QString> NelkaLearning::vendorFieldKeys{QStringLiteral("address"), QStringLiteral("phone"),
                                                   QStringLiteral("email"), QStringLiteral("website"),
                                                   QStringLiteral("taxId")};

QJsonObject NelkaLearning::RealLabel::toJson() const
{
    QJsonObject object;
    // Both members are written when both are set. realLabel never builds such a label, but
    // fromJson accepts one.
    if (text)
        object.insert(QStringLiteral("text"), *text);
    // A NaN or infinite number is left out of the JSON, since it cannot be written as a JSON
    // number.
    if (number && std::isfinite(*number))
        object.insert(QStringLiteral("number"), *number);
    return object;
}

NelkaLearning::RealLabel NelkaLearning::RealLabel::fromJson(const QJsonObject &object, const QString &path)
{
    const JsonReader reader(object, path);
    return {reader.optionalString(QStringLiteral("text")), reader.optionalNumber(QStringLiteral("number"))};
}

QString NelkaLearning::folderPath()
{
    // Every learned-parser file lives in this one folder under the platform's generic data
    // location.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Kestova/Nelka");
}

QString NelkaLearning::corpusPath()
{
    return nelka::NelkaStore(folderPath()).corpusPath();
}

QString NelkaLearning::missLedgerPath()
{
    return folderPath() + QStringLiteral("/nelka_miss_ledger.json");
}

QString NelkaLearning::learnedModelPath()
{
    return folderPath() + QLatin1Char('/') + nelka::NelkaForest::learnedModelFileName;
}

QString NelkaLearning::realDocsPath()
{
    return folderPath() + QStringLiteral("/nelka_real_docs.json");
}

QString NelkaLearning::vendorMemoryPath()
{
    return folderPath() + QStringLiteral("/nelka_confirmed_vendor.json");
}

QMap<QString, QString> NelkaLearning::valueStrings(const nelka::NelkaResult &result)
{
    QMap<QString, QString> out;
    // A money field is listed only when it has a number, even if it has text.
    for (const QString &key : moneyFieldKeys)
        if (const auto value = result[key]; value && value->number)
            out.insert(key, moneyDigits(*value->number));
    for (const QString &key : textFieldKeys)
        if (const auto value = result[key]; value && !value->text.isEmpty())
            out.insert(key, value->text);
    return out;
}

QSet<QString> NelkaLearning::userRecalledFields(const nelka::NelkaResult &result)
{
    QSet<QString> out;
    for (auto it = result.values.cbegin(); it != result.values.cend(); ++it)
        if (it->userRecalled)
            out.insert(it.key());
    return out;
}

// Keeps only ASCII digits and points, so "$1,234.50" becomes "1234.50" and reads as 1234.5. Text
// with no digits, only a point, or two points such as "1.2.3" gives none.
std::optional<double> NelkaLearning::numberFromValue(const QString &value)
{
    QByteArray kept;
    for (const QChar c : value)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            kept.append(static_cast<char>(c.unicode()));
    if (kept.isEmpty() || kept.count('.') > 1 || kept == ".")
        return std::nullopt;
    double number = 0;
    const char *end = kept.constData() + kept.size();
    const auto [ptr, error] = std::from_chars(kept.constData(), end, number);
    // from_chars must consume every kept character and give a finite value.
    if (error != std::errc() || ptr != end || !std::isfinite(number))
        return std::nullopt;
    return number;
}

bool NelkaLearning::recordRowsInCorpus(const QList<NelkaExample> &rows,
                                       const std::function<void()> &whileLocked)
{
    nelkalearning::State &s = state();
    // Load, add, version bump, save and the counter update all happen under one lock, so
    // concurrent teachings never lose each other's rows.
    QMutexLocker lock(&s.corpusLock);
    const nelka::NelkaStore store(folderPath());
    nelka::NelkaCorpus corpus = store.loadCorpus();
    corpus.add(rows);
    corpus.bumpVersion();
    try {
        // A failed save is caught and not returned. The miss ledger is still saved and the rows
        // still counted below.
        store.save(corpus);
    } catch (const std::exception &) {
        // The rows stay counted; the old corpus file is intact.
    }
    if (whileLocked)
        whileLocked();
    s.pendingRows += rows.size();
    // With the due count at 24, 20 pending plus 5 new gives 25: the flag is set, the counter
    // restarts at 0 and true asks the caller to start a retrain. While a retrain is pending, rows
    // keep adding up and nothing new is asked.
    if (s.pendingRows < retrainDueRows || s.retrainPending)
        return false;
    s.retrainPending = true;
    s.pendingRows = 0;
    return true;
}

bool NelkaLearning::retrainPending()
{
    QMutexLocker lock(&state().corpusLock);
    return state().retrainPending;
}

qint64 NelkaLearning::pendingRows()
{
    QMutexLocker lock(&state().corpusLock);
    return state().pendingRows;
}

void NelkaLearning::clearRetrainPending()
{
    QMutexLocker lock(&state().corpusLock);
    state().retrainPending = false;
}

NelkaLearning::FieldValues NelkaLearning::fieldValues(const LabelMap &labels)
{
    FieldValues out;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        // A finite number wins over text. A label with neither a finite number nor non-empty text
        // is left out.
        if (it->number && std::isfinite(*it->number))
            out.insert(it.key(), NelkaFieldValue::fromNumber(*it->number));
        else if (it->text && !it->text->isEmpty())
            out.insert(it.key(), NelkaFieldValue::fromText(*it->text));
    }
    return out;
}

NelkaLearning::RealLabel NelkaLearning::realLabel(const std::optional<QString> &text,
                                                  const std::optional<double> &number)
{
    // A number that is not finite cannot be stored; the text then stands.
    const bool hasNumber = number && std::isfinite(*number);
    // For example, a value with text "12.50" and number 12.5 is stored as 12.5 alone; with a NaN
    // number it is stored as its text alone.
    return hasNumber ? RealLabel{std::nullopt, number} : RealLabel{text, std::nullopt};
}

bool NelkaLearning::recordRealLabel(const QString &field, const std::optional<QString> &text,
                                    const std::optional<double> &number, const QString &ocrText)
{
    return recordRealLabels({{field, realLabel(text, number)}}, ocrText);
}

bool NelkaLearning::recordRealLabels(const LabelMap &labels, const QString &ocrText)
{
    // Nothing to record counts as success, and no file is read.
    if (labels.isEmpty())
        return true;
    QMutexLocker lock(&state().realDocsLock);
    // Works on a copy, so the cache keeps the old labels when the write fails.
    QList<RealDoc> docs = loadedRealDocs();
    // A receipt is matched by exact OCR text, so two readings of one paper differing in any
    // character are two documents.
    auto found =
        std::find_if(docs.begin(), docs.end(), [&](const RealDoc &d) { return d.rawOCRText == ocrText; });
    if (found != docs.end()) {
        // Saving a receipt again confirms what it already holds: no write.
        bool changed = false;
        // Labels of fields not named here stay as they were: recording only adds or replaces,
        // never removes.
        for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
            const auto held = found->fields.constFind(it.key());
            if (held == found->fields.cend() || !(*held == it.value())) {
                found->fields.insert(it.key(), it.value());
                changed = true;
            }
        }
        if (!changed)
            return true;
    } else {
        docs.append(RealDoc{ocrText, labels});
        // Keeps the newest 500: with 501 documents, the first, which is the oldest, is dropped.
        if (docs.size() > maxRealDocs)
            docs.remove(0, docs.size() - maxRealDocs);
    }
    // Held in memory only once on disk: a label that was not kept must not
    // look final for the rest of the session.
    if (!saveRealDocs(docs))
        return false;
    // Only after a successful write does the cache take the new list.
    state().realDocs = docs;
    return true;
}

NelkaLearning::FieldValues NelkaLearning::realLabels(const QString &ocrText)
{
    if (ocrText.isEmpty())
        return {};
    QMutexLocker lock(&state().realDocsLock);
    // The first document with this exact text wins, and numbers come back ahead of text as in
    // fieldValues.
    for (const RealDoc &doc : loadedRealDocs())
        if (doc.rawOCRText == ocrText)
            return fieldValues(doc.fields);
    return {};
}

QMap<QString, QString> NelkaLearning::realLabelStrings(const QString &ocrText)
{
    QMap<QString, QString> out;
    const FieldValues values = realLabels(ocrText);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out.insert(it.key(), it->number() ? moneyDigits(*it->number()) : it->string().value_or(QString()));
    return out;
}

QList<nelka::NelkaDoc> NelkaLearning::realDocuments()
{
    QMutexLocker lock(&state().realDocsLock);
    QList<nelka::NelkaDoc> out;
    for (const RealDoc &doc : loadedRealDocs()) {
        // Documents with no text or no labels, or whose labels give no usable value, are skipped,
        // so evaluation never meets an empty receipt.
        if (doc.rawOCRText.isEmpty() || doc.fields.isEmpty())
            continue;
        const FieldValues values = fieldValues(doc.fields);
        if (!values.isEmpty())
            out.append(nelka::NelkaDoc::fromText(doc.rawOCRText, values));
    }
    return out;
}

QList<NelkaLearning::RealDoc> NelkaLearning::storedRealDocs()
{
    QMutexLocker lock(&state().realDocsLock);
    // Returns a copy of the cache, so the caller may use it after the lock is released.
    return loadedRealDocs();
}

void NelkaLearning::confirmVendorField(const QString &merchant, const QString &field, const QString &value)
{
    const QString key = vendorNameKey(merchant);
    // A merchant whose key is empty or is the placeholder key, or a field outside vendorFieldKeys,
    // is not remembered.
    if (key.isEmpty() || key == QStringLiteral("unknownmerchant") || !vendorFieldKeys.contains(field))
        return;
    // An empty value also returns here, since all_of holds on an empty range. Other whitespace,
    // such as a newline, is not treated as blank.
    if (std::all_of(value.cbegin(), value.cend(), isPlainSpaceOrTab))
        return;
    QMutexLocker lock(&state().vendorLock);
    QHash<QString, LabelMap> memory = loadedVendorMemory();
    memory[key].insert(field, RealLabel{value, std::nullopt});
    // The cache takes the new memory before the save and keeps it even when the write fails.
    state().vendorMemory = memory;
    saveVendorMemory(memory);
}

NelkaLearning::FieldValues NelkaLearning::confirmedVendorFields(const QString &merchant)
{
    const QString key = vendorNameKey(merchant);
    if (key.isEmpty())
        return {};
    QMutexLocker lock(&state().vendorLock);
    const QHash<QString, LabelMap> &memory = loadedVendorMemory();
    const auto entry = memory.constFind(key);
    if (entry == memory.constEnd())
        return {};
    FieldValues out;
    // Only labels with non-empty text are returned; a stored number is ignored for vendor fields.
    for (auto it = entry->cbegin(); it != entry->cend(); ++it)
        if (it->text && !it->text->isEmpty())
            out.insert(it.key(), NelkaFieldValue::fromText(*it->text));
    return out;
}

QMap<QString, QString> NelkaLearning::confirmedVendorStrings(const QString &merchant)
{
    QMap<QString, QString> out;
    const FieldValues values = confirmedVendorFields(merchant);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out.insert(it.key(), it->string().value_or(QString()));
    return out;
}

NelkaLearning::SeedSplit NelkaLearning::splitSeedRows(const QList<NelkaExample> &seedRows,
                                                      qsizetype corpusSize)
{
    SeedSplit split;
    QList<NelkaExample> remaining;
    // Every seventh row from position 0 goes to the holdout: of 70 rows, positions 0, 7, …, 63
    // give 10, leaving 60.
    for (qsizetype i = 0; i < seedRows.size(); ++i)
        (i % 7 == 0 ? split.holdout : remaining).append(seedRows.at(i));
    const qsizetype n = remaining.size();
    // The corpus-scaled share never exceeds n, so up to 400 remaining rows are all kept. For 1200
    // remaining rows and a corpus of 200, share is 600 and wins; with a corpus of 1000, share is
    // 200 and the floor of 400 applies.
    const auto share =
        static_cast<qsizetype>(static_cast<double>(n) * 200.0 / static_cast<double>(corpusSize + 200));
    qsizetype target = std::max(std::min<qsizetype>(n, 400), share);
    // With no remaining rows, target is forced to 1 and the stride to 1, and the loop below adds
    // nothing.
    if (target < 1)
        target = 1;
    // The integer stride can give more rows than target: 1000 rows with target 400 gives stride 2
    // and 500 rows.
    const qsizetype stride = target <= n ? n / target : 1;
    for (qsizetype j = 0; j < n; j += stride)
        split.sampled.append(remaining.at(j));
    return split;
}

QList<NelkaExample> NelkaLearning::trainingRows(const SeedSplit &split, const QList<NelkaExample> &corpus)
{
    QList<NelkaExample> rows = split.sampled;
    rows.reserve(rows.size() + 4 * corpus.size());
    // Four copies weigh each corpus row four times against a sampled seed row.
    for (int copy = 0; copy < 4; ++copy)
        rows.append(corpus);
    return rows;
}

NelkaLearning::TrainingSummary NelkaLearning::summaryText(const std::optional<nelka::NelkaRealEval> &eval,
                                                          const QList<FeatureImportance> &holdoutImportance,
                                                          const QHash<QString, double> &realImportance,
                                                          const nelka::NelkaRealGateOutcome &outcome)
{
    const QString separator = QStringLiteral(" · ");
    QString realLine = QStringLiteral("real: no labeled docs yet");
    QStringList worst;
    if (eval) {
        realLine = QStringLiteral("REAL ") + percent(eval->overall) + separator +
                   QString::number(eval->fieldsScored) + QStringLiteral(" fields / ") +
                   QString::number(eval->docCount) + QStringLiteral(" docs");
        const QList<nelka::NelkaRealEval::FieldAccuracy> fields = eval->perField();
        // Takes at most the first four entries in the order perField returns them.
        for (qsizetype i = 0; i < fields.size() && i < 4; ++i)
            worst.append(fields.at(i).field + QLatin1Char(' ') + percent(fields.at(i).accuracy));
    }
    QStringList shortcuts;
    // Looks at the first six holdout importances. A feature is listed when it drops the holdout
    // score by more than 0.01 and the real rows by less than half that: s 0.08 with r 0.03 is
    // listed, r 0.05 is not. A feature missing from real rows counts as r 0.
    for (qsizetype i = 0; i < holdoutImportance.size() && i < 6; ++i) {
        const FeatureImportance &entry = holdoutImportance.at(i);
        const double s = entry.drop;
        // Written as a negation so a NaN drop is skipped too.
        if (!(s > 0.01))
            continue;
        const double r = realImportance.value(entry.feature, 0.0);
        if (!(r < s * 0.5))
            continue;
        shortcuts.append(entry.feature + QString::asprintf("(s%.2f/r%.2f)", s, r));
    }
    TrainingSummary summary;
    summary.lines.append(QStringLiteral("gate:") +
                         (outcome.promoted ? QStringLiteral("promoted") : QStringLiteral("rolled-back")));
    if (!worst.isEmpty())
        summary.lines.append(QStringLiteral("worst: ") + worst.join(QLatin1Char(' ')));
    if (!shortcuts.isEmpty())
        summary.lines.append(QStringLiteral("shortcuts: ") + shortcuts.join(QLatin1Char(' ')));
    // The gate's reason follows the real-data line in the status; the gate result itself is the
    // first of the lines.
    summary.status = realLine + separator + outcome.reason;
    return summary;
}

void NelkaLearning::recordTrainingTrace(const QString &status, const QStringList &lines,
                                        const nelka::NelkaRealGateOutcome &outcome)
{
    NelkaTraceRecord record;
    record.id = QStringLiteral("nelka learned");
    record.time = Clock::shared().now();
    // Reuses the shared trace record's fields: the status goes in merchantNelka, the summary lines
    // in flags, and the gate's counts in the two money fields.
    record.merchantNelka = status;
    record.flags = lines;
    record.moneyProposed = outcome.trainedOn;
    record.moneyApplied = outcome.realEvaluatedOn;
    NelkaTraceStore::post(std::move(record));
}

} // namespace kestova
