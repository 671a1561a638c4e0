#pragma once

#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <functional>
#include <memory>
#include <optional>

namespace kestova {

// One receipt regular expression. Patterns are written in the ICU dialect, where
// \b \w \d \s are Unicode-aware, so every pattern is compiled with Unicode
// properties on. A pattern that fails to compile matches nothing, and a match the
// engine gives up on (match limits, malformed text) counts as no match: a rule
// that cannot run simply finds nothing. Instances are meant to be function-local
// statics, built once and then shared read-only by every thread.
//
// The rules run thousands of matches per receipt, so the pattern talks to the
// regular expression engine directly: it is compiled (and JIT-compiled) once,
// and each thread reuses its own match buffers; a match costs no allocation
// beyond its result. Text that is all ASCII, nearly every receipt line, runs a
// second compilation without Unicode properties, which means the same there
// and matches faster.
class RegexPattern {
public:
    enum class Case { Sensitive, Insensitive };

    // One successful match. Offsets are UTF-16 positions in the searched text.
    class Match {
    public:
        // Number of capture groups of the pattern (whether they took part or not).
        int groupCount() const { return m_groups; }
        // True when group n exists and took part in the match.
        bool hasGroup(int n) const
        {
            return n >= 0 && n <= m_groups && 2 * n + 1 < m_offsets.size() && m_offsets[2 * n] >= 0;
        }
        QString captured(int n = 0) const
        {
            return hasGroup(n) ? m_subject.mid(m_offsets[2 * n], m_offsets[2 * n + 1] - m_offsets[2 * n])
                               : QString();
        }
        qsizetype start(int n = 0) const { return hasGroup(n) ? m_offsets[2 * n] : -1; }
        qsizetype end(int n = 0) const { return hasGroup(n) ? m_offsets[2 * n + 1] : -1; }
        qsizetype length(int n = 0) const
        {
            return hasGroup(n) ? m_offsets[2 * n + 1] - m_offsets[2 * n] : 0;
        }

    private:
        friend class RegexPattern;
        Match(const QString &subject, int groups) : m_subject(subject), m_groups(groups) {}
        QString m_subject;
        // Start and end of each group in turn; -1 for a group that took no part.
        QVarLengthArray<qsizetype, 8> m_offsets;
        int m_groups = 0;
    };

    explicit RegexPattern(const QString &pattern, Case sensitivity = Case::Sensitive);
    // A pattern every match of which holds a run of at least `digitRun`
    // digits in a row (of any script): text without such a run is not
    // searched. Most receipt lines hold no postcode or card number, and the
    // engine would try the pattern at each of their characters.
    RegexPattern(const QString &pattern, Case sensitivity, int digitRun);

    bool isValid() const { return m_compiled != nullptr; }
    QString pattern() const { return m_pattern; }

    // The first match at or after `from`, or none.
    std::optional<Match> firstMatch(const QString &text, qsizetype from = 0) const;
    // All non-overlapping matches, left to right.
    QList<Match> allMatches(const QString &text) const;
    // The same matches handed to `visit` one at a time, until it returns
    // false: a line of many matches is walked without keeping them all.
    void forEachMatch(const QString &text, const std::function<bool(const Match &)> &visit) const;
    // Whether the text holds a match, without building one.
    bool matches(const QString &text) const;

    // Replaces every match by `replacementTemplate` read the ICU way: "$n" is
    // group n (as many digits as still name a group), "\x" is a literal x,
    // anything else is copied. A group that did not take part gives nothing.
    QString replaced(const QString &text, const QString &replacementTemplate) const;

    struct Compiled;

private:
    // What a text holds, as far as the engine cares: only ASCII, no
    // surrogates, anything (which the engine must check), or anything the
    // engine has already found well-formed (the rest of a search for all
    // matches, which would otherwise check the rest of the text each time).
    enum class Units { ascii, noSurrogates, any, checked };
    static Units unitsOf(const QString &text);
    // The engine's answer at `from` with its extra options: the number of
    // groups set (above 0) or an engine code (0 or below).
    int run(const QString &text, qsizetype from, unsigned options, Units kind) const;
    // Whether the engine need not run on `text`, by the digit run every match holds.
    bool ruledOut(const QString &text, Units kind) const;
    Match lastMatch(const QString &text) const;

    QString m_pattern;
    std::shared_ptr<const Compiled> m_compiled;
    int m_groups = 0;
    int m_digitRun = 0;
};

} // namespace kestova
