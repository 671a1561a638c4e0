/*
 * Holds labelled examples under a per-label cap, counts them by label, and converts the corpus to
 * and from JSON. add appends the new examples after the existing ones. It then keeps only the
 * newest maxPerLabel examples of each label, with labels in the order they first appear.
 */
#include "nelka/NelkaCorpus.h"

#include "nelka/NelkaJson.h"

#include <QJsonArray>

namespace nelka {

void NelkaCorpus::add(const QList<NelkaExample> &newExamples)
{
    if (newExamples.isEmpty())
        return;
    QList<NelkaExample> all = examples;
    all.append(newExamples);

    // order records each label's first appearance, so the kept examples come out in a stable label
    // order that the hash alone would not give.
    QStringList order;
    QHash<QString, QList<qsizetype>> groups;
    for (qsizetype i = 0; i < all.size(); ++i) {
        auto it = groups.find(all.at(i).label);
        if (it == groups.end()) {
            order.append(all.at(i).label);
            it = groups.insert(all.at(i).label, {});
        }
        it->append(i);
    }

    // A negative cap is treated as zero, which drops every example.
    const qsizetype cap = maxPerLabel < 0 ? 0 : static_cast<qsizetype>(maxPerLabel);
    QList<NelkaExample> kept;
    for (const QString &label : order) {
        const QList<qsizetype> &indices = groups.value(label);
        // The loop skips the oldest entries of a label; e.g. 5 examples with cap 3 start at k = 2
        // and keep indices 2, 3 and 4.
        for (qsizetype k = indices.size() > cap ? indices.size() - cap : 0; k < indices.size(); ++k)
            kept.append(all.at(indices.at(k)));
    }
    examples = std::move(kept);
}

QHash<QString, qint64> NelkaCorpus::labelCounts() const
{
    QHash<QString, qint64> counts;
    for (const NelkaExample &example : examples)
        ++counts[example.label];
    return counts;
}

QJsonObject NelkaCorpus::toJson() const
{
    QJsonObject object;
    QJsonArray rows;
    for (const NelkaExample &example : examples)
        rows.append(example.toJson());
    object.insert(QStringLiteral("examples"), rows);
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("maxPerLabel"), maxPerLabel);
    return object;
}

NelkaCorpus NelkaCorpus::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    NelkaCorpus corpus;
    const QJsonArray rows = reader.array(QStringLiteral("examples"));
    corpus.examples.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString path = QStringLiteral("examples[%1]").arg(i);
        corpus.examples.append(NelkaExample::fromJson(jsonObjectElement(rows.at(i), path), path));
    }
    corpus.version = reader.integer(QStringLiteral("version"));
    corpus.maxPerLabel = reader.integer(QStringLiteral("maxPerLabel"));
    // A negative cap is refused on load, even though add tolerates one.
    if (corpus.maxPerLabel < 0)
        throw JsonError(JsonError::Kind::invalidValue, QStringLiteral("maxPerLabel"),
                        QStringLiteral("must not be negative"));
    return corpus;
}

} // namespace nelka
