#pragma once

#include "nelka/NelkaToken.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace nelka {

// Turns receipt text into tokens, classifies single words, and the two passes
// every extraction runs on its tokens (re-lining by boxes, merging dates
// written with month names). Stateless; safe from any thread.
class Tokenizer {
public:
    Tokenizer() = delete;

    // Trimmed from both ends of a word before classification.
    static const QString edgePunctuation;
    // "$£€¥₹₩₽¢", compared per code point.
    static const QString currencySymbols;
    // Lower-case month names and abbreviations to month numbers.
    static const QHash<QString, int> &monthNumbers();

    // Plain text (lines joined with line feeds) to tokens without boxes.
    static QList<NelkaToken> tokenize(const QString &text);

    // One word as split (untrimmed) to its kind and value.
    static std::pair<NelkaToken::Kind, std::optional<double>> classify(const QString &word);

    static std::optional<double> parseMoney(const QString &trimmedWord);
    static std::optional<double> parsePercent(const QString &trimmedWord);
    static bool isDate(const QString &trimmedWord);
    static bool isPhoneLike(const QString &trimmedWord);
    static bool isID(const QString &trimmedWord);

    // Regroups boxed tokens into printed lines by their vertical centres.
    static QList<NelkaToken> reline(const QList<NelkaToken> &tokens);
    // Joins "Jan 15, 2024" / "12 Jan 2024" spread over tokens of one line.
    static QList<NelkaToken> mergeSplitDates(const QList<NelkaToken> &tokens);

    static QString trimEdgePunctuation(const QString &word);
};

} // namespace nelka
