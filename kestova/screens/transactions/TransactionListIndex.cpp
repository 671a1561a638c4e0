/*
 * Indexes a transaction list for the list screen's filtering and sorting, without copying the
 * transactions. setTransactions keeps a pointer to the caller's list, so that list must outlive
 * the index. Each text column interns its distinct texts once; rows then hold small ids, and a
 * column builds its ids and sort ranks lazily the first time it is used. After the list changes by
 * one row, apply patches the row ids, so the ledger is not rescanned. filtered picks rows by kind
 * and search text, and order sorts them with ties kept in ledger order.
 */
#include "kestova/screens/transactions/TransactionListIndex.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestova {

// Linear scan that returns the first transaction with this id, or nullptr when none has it.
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
    // Amount has no text key; it sorts by the magnitudes kept in m_magnitude instead.
    return {};
}

// The columns searched by their lower-cased texts.
bool searched(TxColumn column)
{
    return column == TxColumn::merchant || column == TxColumn::category;
}

const QList<Transaction> &noTransactions()
{
    static const QList<Transaction> none;
    return none;
}

// Sorts `rows` (ascending positions) by key, ties in the given order, in
// one counting pass: keys run from 0 to keyCount - 1.
void countingSort(std::vector<int> &rows, const std::vector<int> &keyOfRow, int keyCount, bool ascending)
{
    // Buckets are shifted one place up so the prefix sum leaves each bucket's start index.
    // Descending flips a key to keyCount - 1 - key; with three keys, key 2 goes to bucket 0. Rows
    // are placed in their input order within a bucket, which keeps the sort stable.
    std::vector<int> start(size_t(keyCount) + 1, 0);
    for (int row : rows) {
        const int key = keyOfRow[size_t(row)];
        ++start[size_t(ascending ? key : keyCount - 1 - key) + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<int> sorted(rows.size());
    for (int row : rows) {
        const int key = keyOfRow[size_t(row)];
        sorted[size_t(start[size_t(ascending ? key : keyCount - 1 - key)]++)] = row;
    }
    rows = std::move(sorted);
}

} // namespace

TransactionListIndex::TransactionListIndex() = default;
TransactionListIndex::~TransactionListIndex() = default;
TransactionListIndex::TransactionListIndex(TransactionListIndex &&) noexcept = default;
TransactionListIndex &TransactionListIndex::operator=(TransactionListIndex &&) noexcept = default;

const QList<Transaction> &TransactionListIndex::transactions() const
{
    return m_txns ? *m_txns : noTransactions();
}

void TransactionListIndex::setTransactions(const QList<Transaction> &txns)
{
    // Only the pointer is kept; the list itself must stay alive for as long as the index uses it.
    m_txns = &txns;
    for (TextColumn &c : m_columns)
        c = TextColumn();
    const qsizetype n = txns.size();
    m_magnitude.assign(size_t(n), 0.0);
    // Many rows share a merchant or category: each text is kept (and
    // lower-cased) once.
    for (TxColumn c : {TxColumn::merchant, TxColumn::category}) {
        TextColumn &col = column(c);
        col.rowText.resize(size_t(n));
        col.built = true;
    }
    TextColumn &merchants = column(TxColumn::merchant);
    TextColumn &categories = column(TxColumn::category);
    for (qsizetype i = 0; i < n; ++i) {
        const Transaction &t = txns.at(i);
        merchants.rowText[size_t(i)] = textId(TxColumn::merchant, t.merchant);
        categories.rowText[size_t(i)] = textId(TxColumn::category, t.category);
        m_magnitude[size_t(i)] = std::abs(t.amount);
    }
}

int TransactionListIndex::textId(TxColumn c, const QString &text) const
{
    // Interns `text`: a text already seen returns its old id, and a new text gets the next id. If
    // the column is already ranked, the new text is placed into the ranking too, so the ranking
    // never has to be rebuilt.
    TextColumn &col = column(c);
    const auto found = col.idOf.constFind(text);
    if (found != col.idOf.cend())
        return *found;
    const int id = int(col.texts.size());
    col.idOf.insert(text, id);
    col.texts.append(text);
    if (searched(c))
        col.lowered.append(text.toLower());
    if (col.ranked)
        rankText(c, id);
    return id;
}

QCollator &TransactionListIndex::collator() const
{
    if (!m_collator) {
        // The C locale would compare code points, capitals first; names
        // sort the way people read them there too.
        QLocale locale;
        // The collator is created on first use and then kept.
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        m_collator = std::make_unique<QCollator>(locale);
        m_collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    return *m_collator;
}

const TransactionListIndex::TextColumn &TransactionListIndex::built(TxColumn c) const
{
    TextColumn &col = column(c);
    // Other columns get their row ids the first time they are sorted on.
    if (col.built)
        return col;
    const QList<Transaction> &txns = transactions();
    col.rowText.resize(size_t(txns.size()));
    for (qsizetype i = 0; i < txns.size(); ++i)
        col.rowText[size_t(i)] = textId(c, keyText(txns.at(i), c));
    col.built = true;
    return col;
}

const TransactionListIndex::TextColumn &TransactionListIndex::ranked(TxColumn c) const
{
    TextColumn &col = column(c);
    if (col.ranked)
        return col;
    built(c);
    const qsizetype d = col.texts.size();
    std::vector<int> order(static_cast<size_t>(d));
    std::iota(order.begin(), order.end(), 0);
    col.rank.assign(size_t(d), 0);
    // Ranks number the distinct orderings, so equal texts share one rank and counting sort can use
    // the rank as its key.
    if (c == TxColumn::date) {
        // Dates compare as plain text, character code by character code;
        // the texts are distinct, so each has a rank of its own.
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return col.texts.at(a) < col.texts.at(b); });
        for (size_t k = 0; k < order.size(); ++k)
            col.rank[size_t(order[k])] = int(k);
    } else {
        col.keys.clear();
        col.keys.reserve(d);
        for (const QString &text : std::as_const(col.texts))
            col.keys.append(collator().sortKey(text));
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return col.keys.at(a).compare(col.keys.at(b)) < 0; });
        // The collator ignores case, so texts such as "Acme" and "ACME" give equal keys and share
        // one rank. The rank goes up by one only when the key changes.
        for (size_t k = 1; k < order.size(); ++k) {
            const bool same = col.keys.at(order[k - 1]).compare(col.keys.at(order[k])) == 0;
            col.rank[size_t(order[k])] = col.rank[size_t(order[k - 1])] + (same ? 0 : 1);
        }
    }
    // byRank lists the text ids in sorted order; rankText searches it when a new text arrives.
    col.byRank = std::move(order);
    col.ranked = true;
    return col;
}

void TransactionListIndex::rankText(TxColumn c, int id) const
{
    TextColumn &col = column(c);
    const bool collated = c != TxColumn::date;
    if (collated)
        col.keys.append(collator().sortKey(col.texts.at(id)));
    const auto compare = [&](int a, int b) {
        if (collated)
            return col.keys.at(a).compare(col.keys.at(b));
        const QString &x = col.texts.at(a);
        const QString &y = col.texts.at(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    };
    // Binary search in byRank for the first text not less than the new one.
    const auto at = std::partition_point(col.byRank.begin(), col.byRank.end(),
                                         [&](int other) { return compare(other, id) < 0; });
    int rank = 0;
    // A text that compares equal, such as one differing only in case, shares that rank, and no
    // other rank moves.
    if (at != col.byRank.end() && compare(*at, id) == 0) {
        rank = col.rank[size_t(*at)];
    } else {
        // A text between two others: the ranks above it move up one.
        rank = at == col.byRank.begin() ? 0 : col.rank[size_t(*(at - 1))] + 1;
        for (int &r : col.rank)
            r += r >= rank ? 1 : 0;
    }
    col.rank.push_back(rank);
    col.byRank.insert(at, id);
}

bool TransactionListIndex::apply(const Transaction *before, const Transaction *after, qsizetype index)
{
    // before null means a row was inserted, after null means one was removed, and both mean a
    // replacement. m_txns must already hold the changed list.
    if (!m_txns || (!before && !after))
        return false;
    const qsizetype n = qsizetype(m_magnitude.size());
    // With 10 indexed rows, an insert expects 11 in the list and allows an index from 0 to 10. A
    // removal or a replacement needs an index from 0 to 9.
    const qsizetype expected = n + (before ? 0 : 1) - (after ? 0 : 1);
    const bool placed = before ? index >= 0 && index < n : index >= 0 && index <= n;
    // Returns false, changing nothing, when the list does not match the described change.
    if (!placed || m_txns->size() != expected || (after && m_txns->at(index).id != after->id))
        return false;
    for (TxColumn c : allTxColumns) {
        TextColumn &col = column(c);
        // Columns not yet built are left alone, because built() reads the whole list when they are
        // first needed.
        if (c == TxColumn::amount || !col.built)
            continue;
        const auto row = col.rowText.begin() + index;
        if (!after)
            col.rowText.erase(row);
        else if (!before)
            col.rowText.insert(row, textId(c, keyText(*after, c)));
        else
            *row = textId(c, keyText(*after, c));
    }
    const auto magnitude = m_magnitude.begin() + index;
    if (!after)
        m_magnitude.erase(magnitude);
    else if (!before)
        m_magnitude.insert(magnitude, std::abs(after->amount));
    else
        *magnitude = std::abs(after->amount);
    return true;
}

// Trims only spaces and tabs, then lower-cases, so the query matches the lower-cased texts that
// filtered() searches.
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

// `query` is matched as given against lower-cased texts, so it should come in the form
// normalizedQuery returns.
std::vector<int> TransactionListIndex::filtered(TxFilter filter, const QString &query) const
{
    const QList<Transaction> &txns = transactions();
    std::vector<int> rows;
    rows.reserve(size_t(txns.size()));
    // Each distinct text is searched once.
    const bool search = !query.isEmpty();
    const TextColumn &merchants = column(TxColumn::merchant);
    const TextColumn &categories = column(TxColumn::category);
    std::vector<char> merchantHit;
    std::vector<char> categoryHit;
    if (search) {
        for (const QString &text : merchants.lowered)
            merchantHit.push_back(text.contains(query) ? 1 : 0);
        for (const QString &text : categories.lowered)
            categoryHit.push_back(text.contains(query) ? 1 : 0);
    }
    for (int i = 0; i < int(txns.size()); ++i) {
        const Transaction &t = txns.at(i);
        // Processing rows are left out under every filter.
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
            // Revenue keeps each amount that is not negative, so a zero amount is listed as
            // revenue and not as an expense.
            if (t.amount < 0)
                continue;
            break;
        case TxFilter::review:
            if (t.status != Transaction::Status::Review)
                continue;
            break;
        }
        // A row matches when its merchant or its category contains the query. The hits are looked
        // up by text id, so each text is checked only once.
        if (search && !merchantHit[size_t(merchants.rowText[size_t(i)])] &&
            !categoryHit[size_t(categories.rowText[size_t(i)])])
            continue;
        rows.push_back(i);
    }
    return rows;
}

void TransactionListIndex::order(std::vector<int> &rows, TxColumn column, bool ascending,
                                 const QSet<QString> &refining) const
{
    // Ties fall back to the ledger position: the rows go in ascending.
    if (!std::is_sorted(rows.begin(), rows.end()))
        std::sort(rows.begin(), rows.end());
    // Both sorts are stable, so rows that tie keep the ascending ledger order set above.
    const auto sortPart = [&](std::vector<int> &part) {
        if (column == TxColumn::amount) {
            std::stable_sort(part.begin(), part.end(), [&](int a, int b) {
                const double ma = m_magnitude[size_t(a)];
                const double mb = m_magnitude[size_t(b)];
                return ascending ? ma < mb : ma > mb;
            });
            return;
        }
        const TextColumn &col = ranked(column);
        // Sized to the whole ledger because it is indexed by row position, not by place in `part`.
        std::vector<int> rankOfRow(m_magnitude.size());
        int rankCount = 0;
        for (int row : part) {
            const int rank = col.rank[size_t(col.rowText[size_t(row)])];
            rankOfRow[size_t(row)] = rank;
            // The bucket count covers only the ranks present in this part; an empty part gives 0
            // buckets and is left unchanged.
            rankCount = std::max(rankCount, rank + 1);
        }
        countingSort(part, rankOfRow, rankCount, ascending);
    };
    if (refining.isEmpty()) {
        sortPart(rows);
        return;
    }
    const QList<Transaction> &txns = transactions();
    std::vector<int> first;
    std::vector<int> rest;
    // Rows whose ids are in `refining` come first, and each group is sorted on its own.
    for (int row : rows)
        (refining.contains(txns.at(row).id) ? first : rest).push_back(row);
    sortPart(first);
    sortPart(rest);
    rows = std::move(first);
    rows.insert(rows.end(), rest.begin(), rest.end());
}

} // namespace kestova
