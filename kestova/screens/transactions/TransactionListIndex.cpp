#include "kestova/screens/transactions/TransactionListIndex.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestova {

const Transaction *findTransaction(const QList<Transaction> &txns, const QString &id)
{
    for (const Transaction &t : txns) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString keyText(const Transaction &t, TxColumn column)
{
    switch (column) {
    case TxColumn::date:
        return t.date;
    case TxColumn::merchant:
        return t.merchant;
    case TxColumn::category:
        return t.category;
    case TxColumn::method:
        return t.method;
    case TxColumn::status:
        return rawValue(t.status);
    case TxColumn::amount:
        break;
    }
    return {};
}

} // namespace

void TransactionListIndex::setTransactions(QList<Transaction> txns)
{
    m_txns = std::move(txns);
    const qsizetype n = m_txns.size();
    m_lowerMerchant.assign(size_t(n), QString());
    m_lowerCategory.assign(size_t(n), QString());
    m_magnitude.assign(size_t(n), 0.0);
    // Many rows share a merchant or category: lower-case each text once.
    QHash<QString, QString> lowered;
    auto lower = [&lowered](const QString &text) {
        auto it = lowered.constFind(text);
        if (it == lowered.constEnd())
            it = lowered.insert(text, text.toLower());
        return *it;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const Transaction &t = m_txns.at(i);
        m_lowerMerchant[size_t(i)] = lower(t.merchant);
        m_lowerCategory[size_t(i)] = lower(t.category);
        m_magnitude[size_t(i)] = std::abs(t.amount);
    }
    for (auto &r : m_ranks)
        r.reset();
}

QString TransactionListIndex::normalizedQuery(const QString &search)
{
    qsizetype begin = 0;
    qsizetype end = search.size();
    while (begin < end && isSpaceOrTab(search.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(search.at(end - 1)))
        --end;
    return search.mid(begin, end - begin).toLower();
}

std::vector<int> TransactionListIndex::filtered(TxFilter filter, const QString &query) const
{
    std::vector<int> rows;
    rows.reserve(size_t(m_txns.size()));
    const bool search = !query.isEmpty();
    for (int i = 0; i < int(m_txns.size()); ++i) {
        const Transaction &t = m_txns.at(i);
        if (t.status == Transaction::Status::Processing)
            continue;
        switch (filter) {
        case TxFilter::all:
            break;
        case TxFilter::expense:
            if (!(t.amount < 0))
                continue;
            break;
        case TxFilter::revenue:
            if (t.amount < 0)
                continue;
            break;
        case TxFilter::review:
            if (t.status != Transaction::Status::Review)
                continue;
            break;
        }
        if (search && !m_lowerMerchant[size_t(i)].contains(query) &&
            !m_lowerCategory[size_t(i)].contains(query))
            continue;
        rows.push_back(i);
    }
    return rows;
}

const std::vector<int> &TransactionListIndex::ranks(TxColumn column) const
{
    std::optional<std::vector<int>> &slot = m_ranks[size_t(column)];
    if (slot)
        return *slot;

    // Rank the distinct texts once, then give every row its text's rank.
    QHash<QString, int> distinctIndex;
    QStringList distinct;
    std::vector<int> rowDistinct(size_t(m_txns.size()));
    for (qsizetype i = 0; i < m_txns.size(); ++i) {
        const QString text = keyText(m_txns.at(i), column);
        auto it = distinctIndex.constFind(text);
        if (it == distinctIndex.constEnd()) {
            it = distinctIndex.insert(text, int(distinct.size()));
            distinct.append(text);
        }
        rowDistinct[size_t(i)] = *it;
    }

    std::vector<int> order(size_t(distinct.size()));
    std::iota(order.begin(), order.end(), 0);
    std::vector<int> distinctRank(size_t(distinct.size()), 0);
    if (column == TxColumn::date) {
        // Dates compare as plain text, character code by character code.
        auto cmp = [&](int a, int b) { return distinct.at(a) < distinct.at(b); };
        std::sort(order.begin(), order.end(), cmp);
        for (size_t k = 1; k < order.size(); ++k)
            distinctRank[size_t(order[k])] = distinctRank[size_t(order[k - 1])] +
                                             (distinct.at(order[k - 1]) == distinct.at(order[k]) ? 0 : 1);
    } else {
        // The C locale would compare code points, capitals first; names
        // sort the way people read them there too.
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(distinct.size()));
        for (const QString &text : std::as_const(distinct))
            keys.push_back(collator.sortKey(text));
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        for (size_t k = 1; k < order.size(); ++k) {
            const bool same = keys[size_t(order[k - 1])].compare(keys[size_t(order[k])]) == 0;
            distinctRank[size_t(order[k])] = distinctRank[size_t(order[k - 1])] + (same ? 0 : 1);
        }
    }

    std::vector<int> rowRank(rowDistinct.size());
    for (size_t i = 0; i < rowDistinct.size(); ++i)
        rowRank[i] = distinctRank[size_t(rowDistinct[i])];
    slot = std::move(rowRank);
    return *slot;
}

void TransactionListIndex::order(std::vector<int> &rows, TxColumn column, bool ascending,
                                 const QSet<QString> &refining) const
{
    std::vector<char> first;
    if (!refining.isEmpty()) {
        first.assign(size_t(m_txns.size()), 0);
        for (int row : rows)
            first[size_t(row)] = refining.contains(m_txns.at(row).id) ? 1 : 0;
    }
    // A tie falls back to the ledger position, which makes the sort stable.
    auto refiningFirst = [&](int a, int b, bool &decided) {
        decided = !first.empty() && first[size_t(a)] != first[size_t(b)];
        return decided && first[size_t(a)];
    };
    if (column == TxColumn::amount) {
        std::sort(rows.begin(), rows.end(), [&](int a, int b) {
            bool decided = false;
            const bool before = refiningFirst(a, b, decided);
            if (decided)
                return before;
            const double ma = m_magnitude[size_t(a)];
            const double mb = m_magnitude[size_t(b)];
            if (ma != mb)
                return ascending ? ma < mb : ma > mb;
            return a < b;
        });
        return;
    }
    const std::vector<int> &rank = ranks(column);
    std::sort(rows.begin(), rows.end(), [&](int a, int b) {
        bool decided = false;
        const bool before = refiningFirst(a, b, decided);
        if (decided)
            return before;
        const int ra = rank[size_t(a)];
        const int rb = rank[size_t(b)];
        if (ra != rb)
            return ascending ? ra < rb : ra > rb;
        return a < b;
    });
}

} // namespace kestova
