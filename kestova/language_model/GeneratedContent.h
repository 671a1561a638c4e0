#pragma once

#include "kestova/language_model/GenerationSchema.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace kestova {

// The model's answer for one record shape after it has been checked against
// the shape's schema. The answer is outside input: it is only accepted when
// it is one JSON object whose properties have the declared types, whose
// numbers are finite and of a size money can have, whose texts are of a
// sensible length and which carries every required property.
class GeneratedContent {
public:
    // Longest text accepted for one property, in UTF-16 code units.
    static constexpr qsizetype maxTextLength = 4096;
    // Largest magnitude accepted for a number; keeps cents exact in a double.
    static constexpr double maxMagnitude = 1e12;

    // Nothing when the answer does not fit the schema. Properties the schema
    // does not declare are ignored; null reads as absent.
    static std::optional<GeneratedContent> fromJson(const QByteArray &json, const GenerationSchema &schema);

    std::optional<QString> text(const QString &name) const;
    std::optional<double> number(const QString &name) const;

private:
    QHash<QString, QString> m_texts;
    QHash<QString, double> m_numbers;
};

} // namespace kestova
