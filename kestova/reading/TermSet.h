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
    // Positions are filtered by their first two units through a table small
    // enough to stay in the nearest cache: most positions start no term, and
    // a text is tested against several sets in turn.
    static constexpr size_t kSlots = 1024;
    static size_t slot(char16_t a, char16_t b) { return (size_t(a) * 31u + size_t(b)) & (kSlots - 1); }

    QStringList m_terms;
    bool m_hasEmpty = false;
    // One-unit terms, looked for on their own: few sets have any.
    std::vector<char16_t> m_singleUnits;
    uint64_t m_filter[kSlots / 64] = {};
    // The longer terms grouped by slot: those of slot s are
    // m_bySlot[m_slotStart[s]] up to m_bySlot[m_slotStart[s + 1]].
    std::vector<uint32_t> m_slotStart;
    std::vector<qsizetype> m_bySlot;
};

} // namespace kestova
