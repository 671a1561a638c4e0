/*
 * Answers whether a text holds any of a fixed list of terms in one scan. The constructor sorts the
 * terms into three groups: the empty term, one-unit terms (each searched for directly), and longer
 * terms. Longer terms are filed under their first two units, both in a bit filter and in a sorted
 * key list. foundIn slides over every adjacent pair in the text, skips pairs the filter rules out,
 * and compares the rest of each candidate term in full. of() keeps one set per list and per
 * thread.
 */
#include "kestova/recognition/TermSet.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace kestova {

TermSet::TermSet(const QStringList &terms) : m_terms(terms)
{
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const QString &term = terms.at(i);
        if (term.isEmpty()) {
            m_hasEmpty = true;
        } else if (term.size() == 1) {
            m_singleUnits.push_back(term.at(0).unicode());
        } else {
            const char16_t a = term.at(0).unicode();
            const char16_t b = term.at(1).unicode();
            // Example: "ab" gives units 97 and 98 and sets bit 97*128+98 = 12514. A pair with a
            // unit of 128 or more, such as 228 and 108, hashes to slot (228*31+108) % 4096 = 3080.
            if ((a | b) < 128)
                setBit(m_asciiPairs, size_t(a) * 128 + b);
            else
                setBit(m_pairs, slot(a, b));
            // Key 0x00610062 for "ab". The index points back into m_terms, so one key can lead to
            // several terms.
            m_byPair.emplace_back((uint32_t(a) << 16) | b, i);
        }
    }
    // Pairs sort by key first, so all terms sharing their first two units lie together for
    // lower_bound.
    std::sort(m_byPair.begin(), m_byPair.end());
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
    if (m_byPair.empty())
        return false;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const char16_t a = units[i];
        const char16_t b = units[i + 1];
        if (!mayStartPair(a, b))
            continue;
        const uint32_t key = (uint32_t(a) << 16) | b;
        // Every stored index is at least 0, so pairing the key with 0 lands on the first entry
        // with that key.
        auto it = std::lower_bound(m_byPair.cbegin(), m_byPair.cend(), std::pair<uint32_t, qsizetype>(key, 0));
        for (; it != m_byPair.cend() && it->first == key; ++it) {
            const QString &term = m_terms.at(it->second);
            // The length test keeps the term within the remaining text. Only units after the first
            // two are compared, since the key already matched those.
            if (term.size() <= n - i && text.mid(i + 2, term.size() - 2) == QStringView(term).mid(2))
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
    if (it == cache.cend())
        it = cache.insert(terms, std::make_shared<const TermSet>(terms));
    return **it;
}

} // namespace kestova
