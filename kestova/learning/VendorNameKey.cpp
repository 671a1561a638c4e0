/*
 * Turns a merchant name into its lookup key. The name is lower-cased and trimmed of spaces and
 * tabs at both ends, then split on any whitespace; the first three non-empty words are joined by
 * single spaces. Example: "  Blue  Bottle Coffee Co " becomes "blue bottle coffee".
 */
#include "kestova/learning/VendorNameKey.h"

#include <QStringList>

namespace kestova {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Splitting uses every whitespace character, while trimming uses only spaces and tabs. Runs of
// breaks give no empty words because only non-empty words are kept.
bool isBreak(QChar c)
{
    return c.isSpace();
}

} // namespace

QString vendorNameKey(const QString &merchant)
{
    const QString lower = merchant.toLower();
    qsizetype start = 0;
    qsizetype end = lower.size();
    while (start < end && isBlank(lower.at(start)))
        ++start;
    while (end > start && isBlank(lower.at(end - 1)))
        --end;
    QStringList words;
    QString word;
    // The loop stops once three words are in. The trailing word is then added only while fewer
    // than three are held.
    for (qsizetype i = start; i < end && words.size() < 3; ++i) {
        if (isBreak(lower.at(i))) {
            if (!word.isEmpty())
                words.append(std::exchange(word, QString()));
        } else {
            word.append(lower.at(i));
        }
    }
    if (!word.isEmpty() && words.size() < 3)
        words.append(word);
    return words.join(QLatin1Char(' '));
}

} // namespace kestova
