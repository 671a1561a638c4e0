/*
 * Builds a snapshot of which classifier model the learned parser would use and how it scores.
 * make() prefers the learned model file in the learned folder: when it exists, it stamps and dates
 * that file and takes the corpus version from a callback or from the corpus file beside it.
 * Otherwise it reports the shipped seed and, given a bundle directory, stamps and dates the seed
 * rows and copies the manifest's lock id and synthetic percentage. The real score and the
 * language-model status come from optional callbacks in Inputs, so an unset callback just leaves
 * its field absent or empty. NelkaLearning::modelIdentity fills those callbacks from its own
 * folder and shared engine.
 */
#include "kestova/learning/NelkaModelIdentity.h"

#include "kestova/language_model/FoundationModelsParser.h"
#include "kestova/learning/NelkaGraduation.h"
#include "kestova/learning/NelkaLearning.h"
#include "kestova/services/BoundedFile.h"
#include "nelka/Nelka.h"
#include "nelka/NelkaExample.h"
#include "nelka/NelkaForest.h"
#include "nelka/NelkaJson.h"
#include "nelka/NelkaResources.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace kestova {

namespace {

// A file that BoundedFile refuses and a file that fails to parse both give none, so callers cannot
// tell a missing file from a malformed one.
std::optional<QJsonDocument> readJson(const QString &path)
{
    const std::optional<QByteArray> bytes = BoundedFile::readOrLog(path, BoundedFile::Kind::Model);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc;
}

// A JSON number that holds a whole value that fits.
std::optional<qint64> wholeNumber(const QJsonValue &v, qint64 lo, qint64 hi)
{
    // Only JSON numbers qualify, so a numeric string such as "42" is refused. Both bounds are
    // checked in double before the cast, which keeps the conversion defined. Example: 42.0 passes,
    // 42.5 fails the trunc test, and infinity fails isfinite.
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < double(lo) || d > double(hi))
        return std::nullopt;
    return qint64(d);
}

} // namespace

std::optional<QString> NelkaModelIdentity::modelStamp(const QString &path)
{
    // A pipe or device put in the file's place would block the open or never
    // end; any file is stamped, whatever its content, up to the model cap.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > BoundedFile::maxBytes(BoundedFile::Kind::Model))
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Mapped when the platform allows, read otherwise.
    if (f.size() > 0) {
        // map() can return null where mapping is not possible. Reading then falls back to
        // streaming through addData(QIODevice*), which reports a read failure as false. The
        // mapping is released only after hashing, because the view points into it.
        if (uchar *mapped = f.map(0, f.size())) {
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(mapped), f.size()));
            f.unmap(mapped);
        } else if (!hash.addData(&f)) {
            return std::nullopt;
        }
    }
    // For an empty file no data is added, so the stamp comes from the hash of no input. left(4)
    // keeps the first four bytes, and toHex turns them into 8 lowercase digits.
    return QString::fromLatin1(hash.result().left(4).toHex());
}

std::optional<QDateTime> NelkaModelIdentity::modificationDate(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}

std::optional<int> NelkaModelIdentity::realPercent(double overall)
{
    const double pct = overall * 100.0;
    // The range check keeps the int cast defined. Example: 0.876 gives 87.6, which becomes 88.
    // With lround, -0.005 gives -0.5, which becomes -1.
    if (!std::isfinite(pct) || std::abs(pct) > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(std::lround(pct));
}

qint64 NelkaModelIdentity::corpusVersionIn(const QString &folder)
{
    const std::optional<QJsonDocument> doc =
        readJson(QDir(folder).filePath(QStringLiteral("nelka_corpus.json")));
    if (!doc || !doc->isObject())
        return 0;
    // The version of a corpus that reads as a whole; anything else is the
    // default corpus, version 0.
    try {
        // maxPerLabel and every example are read only to check that the corpus reads as a whole,
        // and their values are thrown away. Any JsonError raised by one of them sends the version
        // back to 0.
        const nelka::JsonReader r(doc->object());
        const qint64 version = r.integer(QStringLiteral("version"));
        r.integer(QStringLiteral("maxPerLabel"));
        const QJsonArray examples = r.array(QStringLiteral("examples"));
        for (qsizetype i = 0; i < examples.size(); ++i) {
            // The element's path label, for example "examples[3]", is passed along with it.
            const QString p = QStringLiteral("examples[%1]").arg(i);
            nelka::NelkaExample::fromJson(nelka::jsonObjectElement(examples.at(i), p), p);
        }
        return version;
    } catch (const nelka::JsonError &) {
        return 0;
    }
}

NelkaModelIdentity::Manifest NelkaModelIdentity::readManifest(const QString &path)
{
    // A default Manifest has both fields absent and comes back unchanged when the file is
    // unreadable, not JSON, or not an object.
    Manifest m;
    const std::optional<QJsonDocument> doc = readJson(path);
    if (!doc || !doc->isObject())
        return m;
    const QJsonObject o = doc->object();
    const QJsonValue lock = o.value(QStringLiteral("lock_id"));
    if (lock.isString())
        m.lockId = lock.toString();
    // The bounds are the int range, so the later cast is exact. 87.0 is kept, while 87.5 or "87"
    // leaves synthPct absent.
    if (const auto pct = wholeNumber(o.value(QStringLiteral("nelka_overall_pct")),
                                     std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        m.synthPct = int(*pct);
    return m;
}

NelkaModelIdentity NelkaModelIdentity::make(const Inputs &inputs)
{
    NelkaModelIdentity id;
    // realPct stays absent when the callback is unset, when it returns none, or when the score is
    // not finite.
    if (inputs.realOverall) {
        if (const std::optional<double> overall = inputs.realOverall())
            id.realPct = realPercent(*overall);
    }
    if (inputs.fmStatus)
        id.fmStatus = inputs.fmStatus();

    // An empty folder gives an empty path. This skips the learned branch instead of letting QDir
    // resolve the file name against the current directory.
    const QString learned =
        inputs.learnedFolder.isEmpty()
            ? QString()
            : QDir(inputs.learnedFolder).filePath(nelka::NelkaForest::learnedModelFileName);
    // This branch returns early, so a learned model never gets a lockId or synthPct; only the seed
    // branch reads the manifest.
    if (!learned.isEmpty() && QFileInfo::exists(learned)) {
        id.source = learnedSource;
        id.stamp = modelStamp(learned).value_or(unknownStamp);
        id.date = modificationDate(learned);
        // A supplied corpusVersion callback wins over reading nelka_corpus.json.
        id.corpusVersion =
            inputs.corpusVersion ? inputs.corpusVersion() : corpusVersionIn(inputs.learnedFolder);
        return id;
    }

    // The seed branch leaves corpusVersion absent rather than 0.
    id.source = seedSource;
    id.stamp = unknownStamp;
    // Without a bundle the identity is just the seed source with an "unknown" stamp and no date.
    if (inputs.bundleDirectory.isEmpty())
        return id;
    const QString rows =
        nelka::NelkaResources::path(nelka::NelkaResources::seedRowsFile, inputs.bundleDirectory);
    // An empty path leaves the stamp "unknown" and the date absent.
    if (!rows.isEmpty()) {
        id.stamp = modelStamp(rows).value_or(unknownStamp);
        id.date = modificationDate(rows);
    }
    const QString manifest =
        nelka::NelkaResources::path(nelka::NelkaResources::manifestFile, inputs.bundleDirectory);
    if (!manifest.isEmpty()) {
        const Manifest m = readManifest(manifest);
        id.lockId = m.lockId;
        id.synthPct = m.synthPct;
    }
    return id;
}

NelkaModelIdentity::Inputs NelkaModelIdentity::defaultInputs()
{
    // realOverall and corpusVersion stay unset here, so make() reports no real score and reads the
    // corpus file for the version.
    Inputs in;
    in.learnedFolder = NelkaGraduation::folderPath();
    in.bundleDirectory = nelka::NelkaResources::bundleDirectory();
    in.fmStatus = &FoundationModelsParser::availabilityStatus;
    return in;
}

NelkaModelIdentity NelkaLearning::modelIdentity()
{
    NelkaModelIdentity::Inputs in = NelkaModelIdentity::defaultInputs();
    // Overrides the default graduation folder with the learning adapter's own folder.
    in.learnedFolder = folderPath();
    // Runs only when make() calls it. With no confirmed documents it returns none, so the engine
    // is never evaluated on an empty set.
    in.realOverall = []() -> std::optional<double> {
        const QList<nelka::NelkaDoc> docs = realDocuments();
        if (docs.isEmpty())
            return std::nullopt;
        return sharedEngine()->evaluate(docs).overall;
    };
    return NelkaModelIdentity::make(in);
}

} // namespace kestova
