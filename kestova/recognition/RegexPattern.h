#pragma once

#include <QList>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>

#include <optional>

namespace kestova {

// One receipt regular expression. Patterns are written in the ICU dialect, where
// \b \w \d \s are Unicode-aware, so every pattern is compiled with Unicode
// properties on. A pattern that fails to compile matches nothing, and a match the
// engine gives up on (match limits, malformed text) counts as no match: a rule
// that cannot run simply finds nothing. Instances are meant to be function-local
// statics, built once and then shared read-only by every thread.
class RegexPattern {
public:
    enum class Case { Sensitive, Insensitive };

    // One successful match. Offsets are UTF-16 positions in the searched text.
    class Match {
    public:
        // Number of capture groups of the pattern (whether they took part or not).
        int groupCount() const { return m_groups; }
        // True when group n exists and took part in the match.
        bool hasGroup(int n) const { return n >= 0 && n <= m_groups && m_match.hasCaptured(n); }
        QString captured(int n = 0) const { return hasGroup(n) ? m_match.captured(n) : QString(); }
        qsizetype start(int n = 0) const { return hasGroup(n) ? m_match.capturedStart(n) : -1; }
        qsizetype end(int n = 0) const { return hasGroup(n) ? m_match.capturedEnd(n) : -1; }
        qsizetype length(int n = 0) const { return hasGroup(n) ? m_match.capturedLength(n) : 0; }

    private:
        friend class RegexPattern;
        Match(QRegularExpressionMatch match, int groups) : m_match(std::move(match)), m_groups(groups) {}
        QRegularExpressionMatch m_match;
        int m_groups = 0;
    };

    explicit RegexPattern(const QString &pattern, Case sensitivity = Case::Sensitive);

    bool isValid() const { return m_valid; }
    QString pattern() const { return m_regex.pattern(); }

    // The first match at or after `from`, or none.
    std::optional<Match> firstMatch(const QString &text, qsizetype from = 0) const;
    // All non-overlapping matches, left to right.
    QList<Match> allMatches(const QString &text) const;
    bool matches(const QString &text) const { return firstMatch(text).has_value(); }

    // Replaces every match by `replacementTemplate` read the ICU way: "$n" is
    // group n (as many digits as still name a group), "\x" is a literal x,
    // anything else is copied. A group that did not take part gives nothing.
    QString replaced(const QString &text, const QString &replacementTemplate) const;

private:
    QRegularExpression m_regex;
    int m_groups = 0;
    bool m_valid = false;
};

} // namespace kestova
