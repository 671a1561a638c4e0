/*
 * Answers whether a text holds any term of a fixed list. Terms of two or more units are filed
 * under a slot hashed from their first two units, with that slot's bit set in a filter. foundIn
 * then tests each position of the text only against the terms of its slot. of keeps one set per
 * distinct list and thread.
 */
#include "kestova/reading/TermSet.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace kestova {

TermSet::TermSet(const QStringList &terms) : m_terms(terms)
{
    std::vector<std::pair<size_t, qsizetype>> longer;
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const QString &term = terms.at(i);
        if (term.isEmpty()) {
            m_hasEmpty = true;
        } else if (term.size() == 1) {
            m_singleUnits.push_back(term.at(0).unicode());
        } else {
            const size_t s = slot(term.at(0).unicode(), term.at(1).unicode());
            m_filter[s / 64] |= uint64_t(1) << (s % 64);
            longer.emplace_back(s, i);
        }
    }
    // Sorting by slot, counting each slot's terms and summing the counts gives each slot a
    // contiguous range. Terms in slots 3, 3 and 7 give slot 3 the range 0 to 2 and slot 7 the
    // range 2 to 3.
    std::sort(longer.begin(), longer.end());
    m_slotStart.assign(kSlots + 1, 0);
    for (const auto &[s, index] : longer) {
        ++m_slotStart[s + 1];
        m_bySlot.push_back(index);
    }
    for (size_t s = 0; s < kSlots; ++s)
        m_slotStart[s + 1] += m_slotStart[s];
}

bool TermSet::foundIn(QStringView text) const
{
    if (m_hasEmpty)
        return true;
    const auto *units = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    for (const char16_t single : m_singleUnits) {
        if (std::find(units, units + n, single) != units + n)
            return true;
    }
    if (m_bySlot.empty())
        return false;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const size_t s = slot(units[i], units[i + 1]);
        if (((m_filter[s / 64] >> (s % 64)) & 1u) == 0)
            continue;
        for (uint32_t k = m_slotStart[s]; k < m_slotStart[s + 1]; ++k) {
            const QString &term = m_terms.at(m_bySlot[k]);
            const auto *t = reinterpret_cast<const char16_t *>(term.constData());
            // A slot match can be a collision; the length check keeps the full comparison within
            // the text.
            if (term.size() <= n - i && std::equal(t, t + term.size(), units + i))
                return true;
        }
    }
    return false;
}

const TermSet &TermSet::of(const QStringList &terms)
{
    // Term lists come from the fixed tables of a few regions and fields, so
    // the cache stays small. Entries are never dropped: callers keep the
    // reference while they work.
    thread_local QHash<QStringList, std::shared_ptr<const TermSet>> cache;
    auto it = cache.constFind(terms);
    // The sets live behind shared pointers, so a reference returned earlier stays valid when the
    // hash grows and moves its entries.
    if (it == cache.cend())
        it = cache.insert(terms, std::make_shared<const TermSet>(terms));
    return **it;
}

} // namespace kestova
