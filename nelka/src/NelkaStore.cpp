/*
 * Keeps a corpus as compact JSON in one folder and reads classifier files from the same folder.
 * Loading is forgiving: a missing or unreadable corpus file, unparsable JSON, or a document the
 * corpus rejects all yield an empty corpus, and an absent or failing model file yields no value.
 * Saving first makes sure the folder exists, then writes the file, and throws SaveError when
 * either step reports an error.
 */
#include "nelka/NelkaStore.h"

#include "nelka/NelkaFiles.h"
#include "nelka/NelkaJson.h"
#include "nelka/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace nelka {

QString NelkaStore::corpusPath() const
{
    return QDir(m_directory).filePath(corpusFileName());
}

std::optional<NelkaCorpus> NelkaStore::decodeCorpus(const QByteArray &bytes)
{
    // A parse error, a top-level value that is not an object, and a JsonError thrown while
    // building the corpus all map to nullopt.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return NelkaCorpus::fromJson(document.object());
    } catch (const JsonError &) {
        return std::nullopt;
    }
}

NelkaCorpus NelkaStore::loadCorpus() const
{
    const std::optional<QByteArray> bytes = NelkaFiles::read(corpusPath());
    if (!bytes)
        return {};
    return decodeCorpus(*bytes).value_or(NelkaCorpus{});
}

void NelkaStore::save(const NelkaCorpus &corpus) const
{
    if (const QString why = PrivateFiles::makeFolder(m_directory); !why.isEmpty())
        throw SaveError(
            QStringLiteral("cannot create the folder %1: %2").arg(m_directory, why).toStdString());
    const QByteArray bytes = QJsonDocument(corpus.toJson()).toJson(QJsonDocument::Compact);
    const QString error = NelkaFiles::replace(
        corpusPath(), bytes, [](const QByteArray &old) { return decodeCorpus(old).has_value(); });
    if (!error.isEmpty())
        throw SaveError(error.toStdString());
}

QString NelkaStore::modelSpecURL(const QString &name, qint64 version) const
{
    // Name and version form the file name, e.g. "total" with version 3 gives
    // nelka_total_v3.mlmodel inside the store folder.
    return QDir(m_directory).filePath(QStringLiteral("nelka_%1_v%2.mlmodel").arg(name).arg(version));
}

std::optional<NelkaClassifier> NelkaStore::loadModel(const QString &name, qint64 version) const
{
    const QString path = modelSpecURL(name, version);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    try {
        // Any exception from loading counts as no model, the same as a missing file.
        return NelkaClassifier::fromFile(path);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace nelka
