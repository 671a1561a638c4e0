#pragma once

#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace kestova {

// A fixed list of terms looked for together. Asking whether a text holds any of
// them takes one pass over the text instead of one search per term; the rules
// ask this of every line for lists of a few dozen words. Terms are compared
// code unit for code unit, as QString::contains does. Meant to be a
// function-local static, like the patterns.
class TermSet {
public:
    explicit TermSet(const QStringList &terms);

    const QStringList &terms() const { return m_terms; }
    // True when at least one term occurs in `text` (any text holds the empty term).
    bool foundIn(QStringView text) const;

    // The set of a term list that is not a fixed table (one per region, say),
    // built on this thread's first use of that list and kept for the thread's life.
    static const TermSet &of(const QStringList &terms);

private:
    static constexpr size_t kFilterBits = 4096;
    static size_t slot(char16_t a, char16_t b) { return (size_t(a) * 31u + size_t(b)) % kFilterBits; }
    static bool bit(const uint64_t *words, size_t i) { return (words[i >> 6] >> (i & 63)) & 1u; }
    static void setBit(uint64_t *words, size_t i) { words[i >> 6] |= uint64_t(1) << (i & 63); }
    // Whether a term longer than one unit may start with units `a` and `b`:
    // exact for two ASCII units (nearly all receipt text), a filter otherwise.
    bool mayStartPair(char16_t a, char16_t b) const
    {
        return (a | b) < 128 ? bit(m_asciiPairs, size_t(a) * 128 + b) : bit(m_pairs, slot(a, b));
    }

    QStringList m_terms;
    bool m_hasEmpty = false;
    // One-unit terms, looked for on their own: few sets have any.
    std::vector<char16_t> m_singleUnits;
    // The first two units of the longer terms. Testing every position of a
    // text against one table takes no branch that the text can make hard to
    // predict; most positions start no term.
    uint64_t m_asciiPairs[128 * 128 / 64] = {};
    uint64_t m_pairs[kFilterBits / 64] = {};
    // The longer terms by their first two units (high word first unit), sorted.
    std::vector<std::pair<uint32_t, qsizetype>> m_byPair;
};

} // namespace kestova
