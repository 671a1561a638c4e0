/*
 * Extracts field values for a schema from text, tokens or an image, and builds engines and
 * training rows from bundled resources. Every input is first normalised into tokens; images go
 * through the text source. Each extraction takes one snapshot of the classifier and miss ledger.
 * It then generates candidates per candidate family, lets select fill one shared result for that
 * family's fields, and finally composes totals declared as sums of other fields. Classifier and
 * ledger are replaced as whole shared snapshots, so reads take no lock; ledger writers serialize
 * on a mutex.
 */
#include "nelka/Nelka.h"

#include "nelka/NelkaFiles.h"

#include "nelka/NelkaTrainingRows.h"

#include "nelka/BlockCandidateGenerator.h"
#include "nelka/NelkaError.h"
#include "nelka/NelkaForest.h"
#include "nelka/NelkaResources.h"
#include "nelka/NelkaText.h"
#include "nelka/Tokenizer.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace nelka {

namespace {

// Resource files are small; anything larger is not ours.
constexpr qint64 maxResourceBytes = 16 * 1024 * 1024;

// Extraction time grows with the tokens. A document past this many (many
// times any receipt or multi-page invoice, about 40 KB of text) is read from
// its first ones only, which keeps one extraction well under a second.
constexpr qsizetype maxExtractedTokens = 8'000;

// Empty paths, unreadable files and files over the size cap all yield nullopt alike.
std::optional<QByteArray> readSmallFile(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    std::optional<QByteArray> bytes = NelkaFiles::read(path);
    if (!bytes || bytes->size() > maxResourceBytes)
        return std::nullopt;
    return bytes;
}

} // namespace

Nelka::Nelka(NelkaSchema schema, std::shared_ptr<const TextSource> textSource)
    : m_schema(std::move(schema)), m_textSource(std::move(textSource)), m_matcher(m_schema),
      m_ledger(std::make_shared<const NelkaMissLedger>())
{
    // Stop labels are kept in comparison form. Labels whose form is empty are dropped, and
    // duplicates collapse in the set.
    for (const QString &label : m_schema.stopLabels) {
        const QString form = text::comparisonForm(label);
        if (!form.isEmpty())
            m_stopSet.insert(form);
    }
}

std::shared_ptr<const NelkaClassifier> Nelka::model() const
{
    return m_model.load();
}

void Nelka::setModel(std::shared_ptr<const NelkaClassifier> model)
{
    m_model.store(std::move(model));
}

// An empty optional clears the model.
void Nelka::setModel(std::optional<NelkaClassifier> model)
{
    setModel(model ? std::make_shared<const NelkaClassifier>(std::move(*model)) : nullptr);
}

std::shared_ptr<const NelkaMissLedger> Nelka::missLedgerSnapshot() const
{
    return m_ledger.load();
}

void Nelka::setMissLedger(NelkaMissLedger ledger)
{
    // Shares its mutex with updateMissLedger, so a replacement cannot interleave with a concurrent
    // update.
    const std::lock_guard lock(m_ledgerWriteMutex);
    m_ledger.store(std::make_shared<const NelkaMissLedger>(std::move(ledger)));
}

void Nelka::updateMissLedger(const std::function<void(NelkaMissLedger &)> &change)
{
    const std::lock_guard lock(m_ledgerWriteMutex);
    // Copy-on-write: the change is applied to a copy, so snapshots already handed out stay
    // unchanged. The lock keeps two updates from starting from the same base and losing one.
    auto next = std::make_shared<NelkaMissLedger>(*m_ledger.load());
    change(*next);
    m_ledger.store(std::move(next));
}

Nelka::State Nelka::state() const
{
    return State{m_model.load(), m_ledger.load()};
}

QList<NelkaToken> Nelka::tokensFromText(const QString &text)
{
    return Tokenizer::tokenize(text);
}

QList<NelkaToken> Nelka::normalise(const QList<NelkaToken> &tokens)
{
    // Lines are reassigned before split dates are merged.
    return Tokenizer::mergeSplitDates(Tokenizer::reline(tokens));
}

NelkaResult Nelka::extract(const QString &text) const
{
    return extractCore(normalise(Tokenizer::tokenize(text)));
}

NelkaResult Nelka::extract(const QList<NelkaToken> &tokens) const
{
    return extractCore(normalise(tokens));
}

QCoro::Task<QList<NelkaToken>> Nelka::tokens(NelkaInput input) const
{
    switch (input.kind()) {
    case NelkaInput::Kind::text:
        co_return normalise(Tokenizer::tokenize(input.textValue()));
    case NelkaInput::Kind::tokens:
        co_return normalise(input.tokensValue());
    case NelkaInput::Kind::image:
        break;
    }
    // Only images need the text source; text and token inputs return without suspending.
    if (!m_textSource)
        throw NelkaError::noTextSource();
    // The local copy of the shared pointer keeps the source alive for the whole await.
    const std::shared_ptr<const TextSource> source = m_textSource;
    QList<NelkaToken> read = co_await source->tokens(input.imageValue());
    co_return normalise(read);
}

QCoro::Task<NelkaResult> Nelka::extractFrom(NelkaInput input) const
{
    QList<NelkaToken> normalised = co_await tokens(std::move(input));
    co_return extractCore(normalised);
}

NelkaResult Nelka::extractCore(const QList<NelkaToken> &allTokens) const
{
    // One snapshot for the whole extraction: a model swapped or a ledger
    // updated meanwhile takes effect from the next extraction on.
    return extractCore(allTokens, state());
}

NelkaResult Nelka::extractCore(const QList<NelkaToken> &allTokens, const State &s) const
{
    // Inputs past the cap are cut to their first maxExtractedTokens tokens; the rest are ignored.
    const QList<NelkaToken> tokens =
        allTokens.size() > maxExtractedTokens ? allTokens.first(maxExtractedTokens) : allTokens;
    NelkaResult result;
    LabelScoreCache labels;
    const NelkaDocumentMark document = NelkaDocumentMark::of(tokens);
    // Families run in the order of allCandidateFamilies. They all write into one result and share
    // one label score cache and document mark. A family with no schema fields, or an empty token
    // list, is skipped.
    for (const NelkaCandidateFamily fam : allCandidateFamilies) {
        QList<NelkaField> fields;
        for (const NelkaField &f : m_schema.fields) {
            if (family(f.type) == fam)
                fields.append(f);
        }
        if (fields.isEmpty() || tokens.isEmpty())
            continue;
        select(s, candidates(fam, tokens), fields, result, labels, &document);
    }
    // Runs after every family, so each sum sees every extracted part.
    composeSums(result);
    return result;
}

NelkaCandidateFamily Nelka::family(NelkaFieldType type)
{
    return familyOf(type);
}

QList<NelkaCandidate> Nelka::candidates(NelkaCandidateFamily family, const QList<NelkaToken> &tokens) const
{
    return BlockCandidateGenerator::candidates(family, tokens, m_stopSet);
}

// For each field with sumOf, the numbers of the parts present in the result are added. Parts
// without a number still count toward the confidence, which is the smallest among present parts.
// Fewer than two numeric parts give no total. An existing total is kept unless it lies within
// 0.005 of some part. For example, parts 12.30 and 4.25 with an extracted total of 4.25 replace
// that total with 16.55.
void Nelka::composeSums(NelkaResult &result) const
{
    for (const NelkaField &field : m_schema.fields) {
        if (!field.sumOf)
            continue;
        QList<double> parts;
        std::optional<double> smallestConfidence;
        for (const QString &name : *field.sumOf) {
            const auto it = result.values.constFind(name);
            if (it == result.values.constEnd())
                continue;
            if (it->number)
                parts.append(*it->number);
            smallestConfidence = std::min(smallestConfidence.value_or(it->confidence), it->confidence);
        }
        if (parts.size() < 2)
            continue;
        const auto existing = result.values.constFind(field.name);
        if (existing != result.values.constEnd()) {
            // A total that reads like one of its parts was a misread part.
            bool misread = false;
            if (existing->number) {
                for (const double p : parts)
                    misread = misread || std::abs(p - *existing->number) < 0.005;
            }
            if (!misread)
                continue;
        }
        double sum = 0;
        for (const double p : parts)
            sum += p;
        // Rounded to cents: a sum of 16.549999 becomes 16.55.
        const double total = std::round(sum * 100.0) / 100.0;
        // Parts too large to add give no total rather than an infinite one.
        if (!std::isfinite(total))
            continue;
        result.values.insert(field.name, NelkaValue{field.name, QString::asprintf("%.2f", total), total,
                                                    smallestConfidence.value_or(0.5), std::nullopt, false});
    }
}

std::shared_ptr<const NelkaClassifier> Nelka::loadClassifierFile(const QString &path)
{
    // Missing paths and non-regular files give no model without any parsing attempt.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    try {
        return std::make_shared<const NelkaClassifier>(NelkaClassifier::fromFile(path));
    } catch (const std::exception &) {
        // A damaged model file means no model; extraction runs without it.
        return nullptr;
    }
}

std::shared_ptr<const NelkaClassifier> Nelka::loadClassifier(const QString &directory, const QString &name)
{
    if (directory.isEmpty() || name.isEmpty())
        return nullptr;
    return loadClassifierFile(directory + QLatin1Char('/') + name + QStringLiteral(".mlmodel"));
}

void Nelka::loadSeedModels(const QString &directory)
{
    // An installed model is kept; only an engine without one receives the bundled core model.
    if (model())
        return;
    setModel(loadClassifier(directory, coreModelName));
}

std::optional<NelkaSchema> Nelka::schemaFromBundle(const QString &directory)
{
    if (directory.isEmpty())
        return std::nullopt;
    // Without a readable schema that parses as an object, the whole bundle yields nullopt.
    const auto bytes = readSmallFile(directory + QLatin1Char('/') + NelkaResources::schemaFile);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (!doc.isObject())
        return std::nullopt;
    NelkaSchema schema;
    try {
        schema = NelkaSchema::fromJson(doc.object());
    } catch (const std::exception &) {
        return std::nullopt;
    }
    // The negative-label file is optional. A missing file, malformed content or an empty list
    // leaves the schema as parsed, and one non-string entry discards every extra label.
    const auto negative = readSmallFile(directory + QLatin1Char('/') + NelkaResources::negativeFile);
    if (!negative)
        return schema;
    const QJsonDocument negativeDoc = QJsonDocument::fromJson(*negative);
    const QJsonValue labels = negativeDoc.object().value(QStringLiteral("stopLabels"));
    if (!negativeDoc.isObject() || !labels.isArray() || labels.toArray().isEmpty())
        return schema;
    QStringList extra;
    for (const QJsonValue &v : labels.toArray()) {
        if (!v.isString())
            return schema;
        extra.append(v.toString());
    }
    // Appended after the schema's own labels; duplicates collapse when the constructor builds the
    // stop set.
    schema.stopLabels += extra;
    return schema;
}

std::unique_ptr<Nelka> Nelka::receiptsWithSeed(const QString &directory, const QString &learnedModelPath)
{
    // Falls back to the built-in receipts schema when the bundle gives none.
    auto engine = std::make_unique<Nelka>(schemaFromBundle(directory).value_or(NelkaSchema::receipts()));
    // A model at learnedModelPath takes precedence over the bundled core model. If neither loads,
    // the engine runs without a model.
    std::shared_ptr<const NelkaClassifier> classifier = loadClassifierFile(learnedModelPath);
    if (!classifier)
        classifier = loadClassifier(directory, coreModelName);
    engine->setModel(std::move(classifier));
    return engine;
}

std::unique_ptr<Nelka> Nelka::receiptsWithSeed()
{
    // Passes only the bundle directory, giving no learned model path.
    return receiptsWithSeed(NelkaResources::bundleDirectory());
}

// Each training call builds a NelkaTrainingRows from the engine's schema, matcher and stop set, so
// rows use the same stop labels as extraction.
QList<NelkaExample> Nelka::trainingRows(const QList<NelkaDoc> &documents,
                                        const NelkaClassifier *miningModel) const
{
    return NelkaTrainingRows(m_schema, m_matcher, m_stopSet).fromDocuments(documents, miningModel);
}

void Nelka::appendTrainingRows(const QHash<QString, NelkaFieldValue> &truth,
                               const QHash<QString, QString> &wrongPicks, const QList<NelkaToken> &tokens,
                               QList<NelkaExample> &rows, const NelkaClassifier *miningModel) const
{
    NelkaTrainingRows(m_schema, m_matcher, m_stopSet).append(truth, wrongPicks, tokens, rows, miningModel);
}

QList<NelkaExample>
Nelka::trainingExamples(const QList<std::pair<QString, QHash<QString, double>>> &texts) const
{
    return NelkaTrainingRows(m_schema, m_matcher, m_stopSet).fromNumberTruths(texts);
}

} // namespace nelka
