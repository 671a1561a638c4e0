#pragma once

#include "nelka/NelkaClassifier.h"
#include "nelka/NelkaCorpus.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace nelka {

// The learned-parser folder as seen by the corpus: every call goes to the
// file system, the store itself holds only the folder.
class NelkaStore {
public:
    // A folder that cannot be made or a corpus that cannot be written.
    class SaveError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit NelkaStore(QString directory) : m_directory(std::move(directory)) {}

    const QString &directory() const { return m_directory; }
    QString corpusPath() const;

    static QString corpusFileName() { return QStringLiteral("nelka_corpus.json"); }

    // The stored corpus, or the default one when it is missing or undecodable.
    NelkaCorpus loadCorpus() const;
    // Writes atomically. Throws SaveError (folder, write) or JsonError (a
    // non-finite feature value); nothing is written then. A stored file that
    // does not decode is kept aside as "<file>.corrupt" first.
    void save(const NelkaCorpus &corpus) const;

    // "nelka_<name>_v<version>.mlmodel" in the folder.
    QString modelSpecURL(const QString &name, qint64 version) const;
    // The classifier in that file; none when missing or unloadable.
    std::optional<NelkaClassifier> loadModel(const QString &name, qint64 version) const;

    // The corpus in `bytes`; none when they do not decode.
    static std::optional<NelkaCorpus> decodeCorpus(const QByteArray &bytes);

private:
    QString m_directory;
};

} // namespace nelka
