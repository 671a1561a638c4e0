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
            const char16_t u = term.at(0).unicode();
            m_singles.set(u % kFilterBits);
            m_singleUnits.push_back(u);
        } else {
            const char16_t a = term.at(0).unicode();
            const char16_t b = term.at(1).unicode();
            m_pairs.set(slot(a, b));
            m_byPair.emplace_back((uint32_t(a) << 16) | b, i);
        }
    }
    std::sort(m_byPair.begin(), m_byPair.end());
}

bool TermSet::foundIn(QStringView text) const
{
    if (m_hasEmpty)
        return true;
    const auto *units = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = units[i];
        if (m_singles.test(a % kFilterBits) &&
            std::find(m_singleUnits.cbegin(), m_singleUnits.cend(), a) != m_singleUnits.cend())
            return true;
        if (i + 1 >= n || !m_pairs.test(slot(a, units[i + 1])))
            continue;
        const uint32_t key = (uint32_t(a) << 16) | units[i + 1];
        auto it = std::lower_bound(m_byPair.cbegin(), m_byPair.cend(), std::pair<uint32_t, qsizetype>(key, 0));
        for (; it != m_byPair.cend() && it->first == key; ++it) {
            const QString &term = m_terms.at(it->second);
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
