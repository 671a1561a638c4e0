#pragma once

#include "nelka/NelkaSchema.h"
#include "nelka/WordEmbedding.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace nelka {

// Scores how strongly a label text names each schema field. Immutable after
// construction; safe to read from several threads.
class NelkaLabelMatcher {
public:
    // Uses the English word embedding.
    explicit NelkaLabelMatcher(const NelkaSchema &schema);
    // `embedding` may be null: no vectors at all.
    NelkaLabelMatcher(const NelkaSchema &schema, std::shared_ptr<const WordEmbedding> embedding);

    // Field name to the best lexical similarity with one of its hints, 0 to 1.
    QHash<QString, double> lexicalScores(const QString &label) const;
    // Field name to the larger of the best hint-vector cosine and the lexical score.
    QHash<QString, double> scores(const QString &label) const;
    // The best entry of `scores`; none for an empty schema.
    std::optional<std::pair<QString, double>> best(const QString &label) const;

private:
    // A text prepared for lexical comparison: its letters-only lower-case form,
    // that form's length in characters and its distinct letter words, sorted.
    struct LexicalForm {
        QString letters;
        double length = 0;
        QStringList words;
        // A bit per word (by its hash): two forms share no word when they
        // share no bit.
        quint64 wordBits = 0;
    };

    struct FieldRef {
        QString name;
        QStringList hints;
        QList<QList<double>> vecs;
        // Per hint, prepared once so scoring a label does only the comparisons.
        QList<LexicalForm> forms;
    };

    static FieldRef makeFieldRef(const NelkaField &field, const WordEmbedding *embedding);
    static QStringList letterWords(const QString &text);
    static std::optional<QList<double>> phraseVector(const QString &text, const WordEmbedding *embedding);
    static double cosine(const QList<double> &u, const QList<double> &w);
    static double lexicalSimilarity(const QString &label, const QString &hint);
    static LexicalForm lexicalForm(const QString &text);
    static double lexicalSimilarity(const LexicalForm &label, const LexicalForm &hint);
    static double bestLexical(const LexicalForm &label, const FieldRef &ref);

    std::shared_ptr<const WordEmbedding> emb;
    QList<FieldRef> fields;
};

} // namespace nelka
