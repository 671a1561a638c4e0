#pragma once

#include "kestova/reading/ReceiptEvidence.h"
#include "kestova/reading/RegexPattern.h"
#include "kestova/reading/TermSet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kestova::ReceiptFieldMapper {

// The rules' reading of one text field. The empty result has no value, score 0,
// confidence 0 and no line.
struct TextResult {
    std::optional<QString> value;
    double score = 0;
    // 0 to 1: how clearly the value beat the other values found.
    double confidence = 0;
    std::optional<qint64> lineIndex;

    friend bool operator==(const TextResult &, const TextResult &) = default;
};

// One scored candidate of a text field; the order of a list decides ties.
struct TextCandidate {
    QString value;
    double score = 0;
    std::optional<qint64> lineIndex;
};

// One identifier pattern: the lexicon term that weighs it, a pattern finding
// label and identifier on one line (the identifier in a capture group) and a
// pattern recognising a line that holds only the label.
struct IDPattern {
    QString term;
    std::shared_ptr<const RegexPattern> inlinePattern;
    std::shared_ptr<const RegexPattern> nextLineLabel;
    // Lower-case words one of which every line either pattern finds holds. A
    // plain ASCII line (where the patterns' caseless matching is ASCII case
    // folding) without any of them is passed over unsearched. None: every line
    // is searched.
    std::shared_ptr<const TermSet> cues;
    // Whether the label names the number itself ("Invoice No", "Receipt #")
    // rather than the document ("INVOICE") or nothing (a lone "#"). Only such
    // a label makes a number in the shape of a company registration number
    // the document's own.
    bool namesNumber = true;
};

using ZoneMap = QHash<qint64, ReceiptEvidence::Zone>;

// The zone of every line of the receipt evidence built from `lines`.
ZoneMap zoneMap(const QStringList &lines);

// The highest-scoring candidate (the first on ties) with its margin confidence
// over the best different value.
TextResult bestTextResult(const QList<TextCandidate> &candidates);

// The field spec's prior for the zone of line `index`; 0 when unknown.
double zonePrior(const QMap<QString, double> &zonePriors, const ZoneMap &zones, qint64 index);

// Runs the patterns of one identifier field over the lines.
TextResult bestID(const QString &field, const QList<IDPattern> &patterns, const QStringList &lines,
                  const ZoneMap &zones);

} // namespace kestova::ReceiptFieldMapper
