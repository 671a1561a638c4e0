#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace nelka {

// A per-word vector lookup for label matching; a word may have no vector.
class WordEmbedding {
public:
    virtual ~WordEmbedding() = default;

    virtual std::optional<QList<double>> vector(const QString &word) const = 0;

    // The English embedding of this system. No word-vector table ships here,
    // so it finds no vector for any word and label scores stay lexical.
    static std::shared_ptr<const WordEmbedding> english();
};

} // namespace nelka
