#pragma once

#include "nelka/NelkaClassifier.h"
#include "nelka/NelkaDoc.h"
#include "nelka/NelkaExample.h"
#include "nelka/NelkaLabelMatcher.h"
#include "nelka/NelkaSchema.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <utility>

namespace nelka {

// Turns labelled documents into training rows: per schema field, the
// candidates holding the true value become "match" rows, and a few chosen
// others (the known wrong pick, candidates of other fields, and the
// negatives a scorer ranks highest) become "none" rows. Reads its schema,
// label matcher and stop set only; the same input always gives the same rows.
class NelkaTrainingRows {
public:
    // With the schema's own matcher and stop set.
    explicit NelkaTrainingRows(const NelkaSchema &schema);
    // With an engine's matcher and stop set (comparison forms).
    NelkaTrainingRows(const NelkaSchema &schema, const NelkaLabelMatcher &matcher,
                      const QSet<QString> &stopSet);

    static inline const QString matchLabel = QStringLiteral("match");
    static inline const QString noneLabel = QStringLiteral("none");

    // Rows of every document in order. A document whose tokens are at least
    // half boxed is used a second time without positions. `miningModel` ranks
    // the hard negatives by its "match" probability; without one the
    // hand-weighted heuristic ranks them.
    QList<NelkaExample> fromDocuments(const QList<NelkaDoc> &documents,
                                      const NelkaClassifier *miningModel = nullptr) const;

    // One pass over one document's normalised tokens, appended to `rows`.
    void append(const QHash<QString, NelkaFieldValue> &truth, const QHash<QString, QString> &wrongPicks,
                const QList<NelkaToken> &tokens, QList<NelkaExample> &rows,
                const NelkaClassifier *miningModel = nullptr) const;

    // Each text with its field amounts as number truths, no scorer.
    QList<NelkaExample>
    fromNumberTruths(const QList<std::pair<QString, QHash<QString, double>>> &texts) const;

    // The tokens a document is read as: its own tokens, else its tokenised
    // text, after re-lining and date merging.
    static QList<NelkaToken> documentTokens(const NelkaDoc &document);

private:
    NelkaSchema m_schema;
    NelkaLabelMatcher m_matcher;
    QSet<QString> m_stopSet;
};

} // namespace nelka
