#pragma once

#include "kestova/reading/TermWeight.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Declarative descriptions of the receipt fields the rule extractors look for:
// label lexicon, veto words, value kind, zone priors and arithmetic relations.
namespace kestova::FieldSpecRegistry {

enum class ValueType { money, date, id, text, qty, percent };

QString rawValue(ValueType type);

struct FieldSpec {
    QString field;
    ReceiptFieldMapper::TermWeights lexicon;
    // Words that disqualify a line or label for the field.
    QStringList vetoes;
    ValueType valueType = ValueType::text;
    // Weight added for a candidate in a receipt zone, keyed by zone name.
    QMap<QString, double> zonePriors;
    // Relations to other fields, for reading only; the extractors apply them.
    QStringList constraints;
    bool solverEnabled = false;

    friend bool operator==(const FieldSpec &, const FieldSpec &) = default;
};

// The fifteen built-in specs, in table order.
const QList<FieldSpec> &specs();

// The spec named exactly `field` (case-sensitive), or none.
std::optional<FieldSpec> spec(const QString &field);

} // namespace kestova::FieldSpecRegistry
