/*
 * Wraps a shared forest model to score feature rows, given either as name-keyed dictionaries or as
 * positional vectors from PairFeatureBuilder. The constructor finds the output that carries
 * probabilities and maps each model input to its column in the builder's feature list. The scoring
 * methods then give zeros or empty results when the model is missing, lacks that output, or cannot
 * predict a row.
 */
#include "nelka/NelkaClassifier.h"

#include "nelka/PairFeatureBuilder.h"

namespace nelka {

NelkaClassifier::NelkaClassifier(std::shared_ptr<const NelkaForest> model)
    : m_model(std::move(model)), m_probName(NelkaForest::probabilityOutputName),
      m_className(NelkaForest::labelOutputName)
{
    if (!m_model)
        return;
    // Takes the first dictionary-valued output as the probability output; NelkaForest::outputs
    // marks only its probability output as a dictionary.
    for (const NelkaForest::Output &output : m_model->outputs()) {
        if (output.isDictionary) {
            m_probName = output.name;
            break;
        }
    }
    if (!m_model->predictedFeatureName().isEmpty())
        m_className = m_model->predictedFeatureName();
    const QStringList &columns = PairFeatureBuilder::featureNames();
    // Any model input missing from the builder's columns empties the mapping.
    // columnMatchProbabilities then fails its size check and returns zeros, unless the model has
    // no inputs.
    for (const QString &input : m_model->inputNames()) {
        const qsizetype at = columns.indexOf(input);
        if (at < 0) {
            m_columns.clear();
            break;
        }
        m_columns.append(at);
    }
}

NelkaClassifier NelkaClassifier::fromFile(const QString &path)
{
    return NelkaClassifier(NelkaForest::load(path, PairFeatureBuilder::featureNames()));
}

QList<double> NelkaClassifier::matchProbabilities(const QList<FeatureDictionary> &rows,
                                                  const QString &label) const
{
    QList<double> out;
    // With no rows or no model, the result is one zero per row, so it still lines up with rows.
    if (rows.isEmpty() || !m_model)
        return QList<double>(rows.size(), 0.0);
    // One batch when every row can be predicted; otherwise row by row, so a
    // bad row costs only its own entry.
    const bool hasOutput = m_probName == NelkaForest::probabilityOutputName;
    // predictBatch fails as a whole if any row lacks an input or holds a non-finite value. The
    // loop below then scores each row alone, and probabilities() gives an empty map for failing
    // rows, so they read as 0. If the model lacks the probability output, every batch entry is 0.
    if (const auto batch = m_model->predictBatch(rows)) {
        for (const auto &p : *batch)
            out.append(hasOutput ? p.value(label, 0.0) : 0.0);
        return out;
    }
    for (const FeatureDictionary &row : rows)
        out.append(probabilities(row).value(label, 0.0));
    return out;
}

QList<double> NelkaClassifier::columnMatchProbabilities(const QList<PairFeatureBuilder::PairVector> &rows,
                                                        const QString &label) const
{
    QList<double> out(rows.size(), 0.0);
    // As by name: a row that cannot be predicted, or a model without the
    // probability output, gives 0.
    if (!m_model || m_probName != NelkaForest::probabilityOutputName ||
        m_columns.size() != m_model->inputNames().size())
        return out;
    // This buffer is reused for each row, holding that row's values reordered into the model's
    // input order.
    QList<double> inputs(m_columns.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            inputs[i] = rows[r][size_t(m_columns[i])];
        // classProbability gives nullopt for non-finite inputs, which leaves the row at 0; an
        // unknown label gives 0.0.
        if (const std::optional<double> p = m_model->classProbability(
                std::span<const double>(inputs.constData(), size_t(inputs.size())), label))
            out[r] = *p;
    }
    return out;
}

NelkaForest::Probabilities NelkaClassifier::probabilities(const FeatureDictionary &row) const
{
    if (!m_model || m_probName != NelkaForest::probabilityOutputName)
        return {};
    return m_model->predict(row).value_or(NelkaForest::Probabilities{});
}

std::pair<QString, double> NelkaClassifier::classify(const FeatureDictionary &row) const
{
    const auto p = probabilities(row);
    if (p.isEmpty())
        return {QStringLiteral("none"), 0.0};
    // Only a strictly greater value replaces best, so on a tie the entry met first in iteration
    // order wins.
    auto best = p.constBegin();
    for (auto it = p.constBegin(); it != p.constEnd(); ++it)
        if (it.value() > best.value())
            best = it;
    return {best.key(), best.value()};
}

} // namespace nelka
