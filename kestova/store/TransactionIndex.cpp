#include "kestova/store/TransactionIndex.h"

#include "kestova/model/VendorNames.h"

#include <cmath>

namespace kestova {

namespace {

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

// The one entry of `bucket` with `id`, or -1 when there is none or more than one.
qsizetype onlyEntryWithId(const QList<TransactionIndex::Entry> &bucket, const QString &id)
{
    qsizetype found = -1;
    for (qsizetype i = 0; i < bucket.size(); ++i) {
        if (bucket[i].id != id)
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

void countOut(QHash<QString, int> &ids, const QString &id)
{
    const auto it = ids.find(id);
    if (it != ids.end() && --*it <= 0)
        ids.erase(it);
}

QString merchantForm(const QString &merchant)
{
    return merchant.toLower().normalized(QString::NormalizationForm_C);
}

} // namespace

TransactionIndex::Entry TransactionIndex::entryOf(const Transaction &txn)
{
    Entry entry;
    entry.id = txn.id;
    if (txn.receiptNumber)
        entry.receiptNumber = trimBlanks(*txn.receiptNumber);
    entry.date = txn.date;
    entry.magnitude = std::abs(txn.amount);
    return entry;
}

void TransactionIndex::build(const QList<Transaction> &txns)
{
    m_ids.clear();
    m_byNameKey.clear();
    m_merchants.clear();
    m_ids.reserve(txns.size());
    for (const Transaction &txn : txns) {
        m_ids[txn.id] += 1;
        m_merchants[merchantForm(txn.merchant)] += 1;
        const QString key = vendorNameKey(txn.merchant);
        if (!key.isEmpty())
            m_byNameKey[key].append(entryOf(txn));
    }
    m_built = true;
}

void TransactionIndex::drop()
{
    m_built = false;
    m_ids.clear();
    m_byNameKey.clear();
    m_merchants.clear();
}

int TransactionIndex::merchantCount(const QString &merchant) const
{
    return m_merchants.value(merchantForm(merchant));
}

const QList<TransactionIndex::Entry> *TransactionIndex::withNameKey(const QString &key) const
{
    const auto it = m_byNameKey.constFind(key);
    return it == m_byNameKey.cend() ? nullptr : &*it;
}

void TransactionIndex::prepended(const Transaction &txn)
{
    if (!m_built)
        return;
    m_ids[txn.id] += 1;
    m_merchants[merchantForm(txn.merchant)] += 1;
    const QString key = vendorNameKey(txn.merchant);
    if (!key.isEmpty())
        m_byNameKey[key].prepend(entryOf(txn));
}

void TransactionIndex::removed(const Transaction &txn)
{
    if (!m_built)
        return;
    countOut(m_ids, txn.id);
    countOut(m_merchants, merchantForm(txn.merchant));
    const QString key = vendorNameKey(txn.merchant);
    if (key.isEmpty())
        return;
    auto bucket = m_byNameKey.find(key);
    const qsizetype at = bucket == m_byNameKey.end() ? -1 : onlyEntryWithId(*bucket, txn.id);
    // Two transactions sharing an id in one bucket: which one went is unknown.
    if (at < 0)
        return drop();
    bucket->removeAt(at);
    if (bucket->isEmpty())
        m_byNameKey.erase(bucket);
}

void TransactionIndex::replaced(const Transaction &before, const Transaction &after)
{
    if (!m_built)
        return;
    const QString key = vendorNameKey(before.merchant);
    // A transaction moving to another bucket would need its place among
    // that bucket's transactions: build again instead.
    if (key != vendorNameKey(after.merchant))
        return drop();
    if (before.id != after.id) {
        countOut(m_ids, before.id);
        m_ids[after.id] += 1;
    }
    if (before.merchant != after.merchant) {
        countOut(m_merchants, merchantForm(before.merchant));
        m_merchants[merchantForm(after.merchant)] += 1;
    }
    if (key.isEmpty())
        return;
    auto bucket = m_byNameKey.find(key);
    const qsizetype at = bucket == m_byNameKey.end() ? -1 : onlyEntryWithId(*bucket, before.id);
    if (at < 0)
        return drop();
    (*bucket)[at] = entryOf(after);
}

} // namespace kestova
