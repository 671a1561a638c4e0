#pragma once

#include <QStringList>

#include <bitset>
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

    QStringList m_terms;
    bool m_hasEmpty = false;
    // One-unit terms, and a filter on the first two units of the longer ones.
    std::bitset<kFilterBits> m_singles;
    std::bitset<kFilterBits> m_pairs;
    std::vector<char16_t> m_singleUnits;
    // The longer terms by their first two units (high word first unit), sorted.
    std::vector<std::pair<uint32_t, qsizetype>> m_byPair;
};

} // namespace kestova
