/*
 * Wraps QRegularExpression for the recognition rules. The constructor compiles the pattern with
 * Unicode properties, plus case folding when asked, then records its group count and optimizes it.
 * A pattern that fails to compile logs a warning and marks the object invalid. After that, every
 * lookup yields nothing and replaced returns the text unchanged. firstMatch and allMatches wrap
 * engine results in Match objects carrying the group count, and replaced is built on allMatches.
 */
#include "kestova/recognition/RegexPattern.h"

#include <QLoggingCategory>

namespace kestova {

Q_LOGGING_CATEGORY(lcRegex, "kestova.recognition.regex")

RegexPattern::RegexPattern(const QString &pattern, Case sensitivity)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (sensitivity == Case::Insensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    m_regex = QRegularExpression(pattern, options);
    m_valid = m_regex.isValid();
    if (!m_valid) {
        qCWarning(lcRegex) << "pattern does not compile, its rule is switched off:" << pattern
                           << m_regex.errorString();
        return;
    }
    // Stored so that Match::hasGroup and the $n reader in replaced can bound group numbers.
    m_groups = m_regex.captureCount();
    // Compile (and JIT) now, while only one thread holds the pattern.
    m_regex.optimize();
}

std::optional<RegexPattern::Match> RegexPattern::firstMatch(const QString &text, qsizetype from) const
{
    // A start outside the text returns none instead of reaching the engine.
    if (!m_valid || from < 0 || from > text.size())
        return std::nullopt;
    QRegularExpressionMatch match = m_regex.match(text, from);
    if (!match.isValid() || !match.hasMatch())
        return std::nullopt;
    return Match(std::move(match), m_groups);
}

QList<RegexPattern::Match> RegexPattern::allMatches(const QString &text) const
{
    QList<Match> out;
    if (!m_valid)
        return out;
    QRegularExpressionMatchIterator it = m_regex.globalMatch(text);
    if (!it.isValid())
        return out;
    while (it.hasNext()) {
        QRegularExpressionMatch match = it.next();
        // Stops at the first result without a hit rather than storing an empty Match.
        if (!match.hasMatch())
            break;
        out.append(Match(std::move(match), m_groups));
    }
    return out;
}

QString RegexPattern::replaced(const QString &text, const QString &replacementTemplate) const
{
    const QList<Match> found = allMatches(text);
    if (found.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    // End of the last match handled, so the text between matches is copied verbatim.
    qsizetype copied = 0;
    for (const Match &m : found) {
        out.append(QStringView(text).mid(copied, m.start() - copied));
        const qsizetype n = replacementTemplate.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = replacementTemplate.at(i);
            // A backslash copies the next character as is, so "\$1" yields a literal "$1". A lone
            // trailing backslash or "$" falls through to the last branch and is copied.
            if (c == u'\\' && i + 1 < n) {
                out.append(replacementTemplate.at(++i));
            } else if (c == u'$' && i + 1 < n && replacementTemplate.at(i + 1).isDigit() &&
                       replacementTemplate.at(i + 1).unicode() < 128) {
                // The first digit always names the group; further digits are
                // taken while the number still names an existing group.
                int group = replacementTemplate.at(++i).unicode() - '0';
                while (i + 1 < n && replacementTemplate.at(i + 1).unicode() >= '0' &&
                       replacementTemplate.at(i + 1).unicode() <= '9') {
                    // Example with three groups: "$12" reads 1, then 12 exceeds 3, so group 1 is
                    // appended and the "2" is copied as a literal afterwards.
                    const int next = group * 10 + (replacementTemplate.at(i + 1).unicode() - '0');
                    if (next > m_groups)
                        break;
                    group = next;
                    ++i;
                }
                out.append(m.captured(group));
            } else {
                out.append(c);
            }
        }
        copied = m.end();
    }
    // Copies whatever follows the last match.
    out.append(QStringView(text).mid(copied));
    return out;
}

} // namespace kestova
