/*
 * Keeps one integer id for each transaction, parallel to the transaction list, that names the
 * transaction's month text. Ids are handed out in the order months are first seen. build fills the
 * column. inserted, removed, removedAll and replaced keep it aligned only while it is built; drop
 * empties it and resets the ids.
 */
#include "kestova/metrics/MonthColumn.h"

#include "kestova/model/Transaction.h"

namespace kestova {

qint32 MonthColumn::intern(const Transaction &txn)
{
    const QString month = monthOf(txn.date).toString();
    const auto it = m_texts.constFind(month);
    if (it != m_texts.cend())
        return *it;
    // The next unused id: the first month seen gets 0, the second 1.
    const qint32 id = qint32(m_texts.size());
    m_texts.insert(month, id);
    return id;
}

void MonthColumn::build(const QList<Transaction> &txns)
{
    drop();
    m_ids.reserve(txns.size());
    for (const Transaction &t : txns)
        m_ids.append(intern(t));
    m_built = true;
}

void MonthColumn::drop()
{
    m_built = false;
    m_ids.clear();
    m_texts.clear();
}

void MonthColumn::inserted(qsizetype index, const Transaction &txn)
{
    if (m_built)
        m_ids.insert(index, intern(txn));
}

void MonthColumn::removed(qsizetype index)
{
    if (m_built)
        m_ids.removeAt(index);
}

// indexes must be ascending. With ids [a,b,c,d] and indexes {1,2}, d moves to slot 1 and the
// column becomes [a,d].
void MonthColumn::removedAll(const QList<qsizetype> &indexes)
{
    if (!m_built || indexes.isEmpty())
        return;
    qsizetype kept = indexes.constFirst();
    qsizetype next = 0;
    for (qsizetype at = kept; at < m_ids.size(); ++at) {
        if (next < indexes.size() && indexes.at(next) == at) {
            ++next;
            continue;
        }
        m_ids[kept++] = m_ids.at(at);
    }
    m_ids.resize(kept);
}

void MonthColumn::replaced(qsizetype index, const Transaction &txn)
{
    if (m_built)
        m_ids[index] = intern(txn);
}

} // namespace kestova
