/*
 * Keeps lookups by id, merchant form and vendor name key in step with the ledger list as it is
 * written. build() numbers the transactions 0 to n-1, and each prepend takes the next number below
 * (-1, -2, …), so m_order stays ascending while removals leave gaps. The lists by merchant and by
 * key store these numbers, and positionOfOrder() turns a number back into a place. When a write
 * finds an entry missing, drop() clears everything and isBuilt() turns false, so the index must be
 * built again. buildKeys() needs build() first, on the same list.
 */
#include "kestova/store/TransactionIndex.h"

#include "kestova/model/VendorNames.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace kestova {

namespace {

// Only spaces and tabs count, not other whitespace: "  12\t" gives "12". When nothing is trimmed,
// the text is returned as given.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

// lower_bound keeps the list ascending, and an equal number goes in before its twin.
void insertOrdered(QList<qint64> &orders, qint64 order)
{
    orders.insert(std::lower_bound(orders.cbegin(), orders.cend(), order) - orders.cbegin(), order);
}

} // namespace

// `first` is for a prepend: its number is below every other, so putting it at the front keeps the
// list ascending without a search. A form enters the ordered set only when its list was empty, and
// only once that set exists.
void TransactionIndex::addMerchant(const QString &form, qint64 order, bool first)
{
    QList<qint64> &orders = m_merchants[form];
    if (orders.isEmpty() && m_formsOrdered)
        m_formsInOrder.insert(form);
    if (first)
        orders.prepend(order);
    else
        insertOrdered(orders, order);
}

// Returns false when the form or the number is missing, which callers take as the index having
// lost track. An emptied list is erased so that counts and the forms' order never see an empty
// form.
bool TransactionIndex::removeMerchant(const QString &form, qint64 order)
{
    const auto list = m_merchants.find(form);
    if (list == m_merchants.end())
        return false;
    const auto at = std::lower_bound(list->cbegin(), list->cend(), order);
    if (at == list->cend() || *at != order)
        return false;
    list->removeAt(at - list->cbegin());
    if (list->isEmpty()) {
        m_merchants.erase(list);
        if (m_formsOrdered)
            m_formsInOrder.erase(form);
    }
    return true;
}

// An id's first keeps the smallest number seen, but once it is unknown it stays unknown here.
// m_sharedIds rises only on the step from one holder to two, so each shared id counts once.
void TransactionIndex::countIn(const QString &id, qint64 order)
{
    IdUse &use = m_ids[id];
    if (use.count == 0)
        use.first = order;
    else if (use.first != unknownFirst)
        use.first = std::min(use.first, order);
    use.count += 1;
    if (use.count == 2)
        ++m_sharedIds;
}

// The step from two holders to one takes the id out of m_sharedIds. Taking out the first holder
// leaves first unknown rather than searching the others.
void TransactionIndex::countOut(const QString &id, qint64 order)
{
    const auto it = m_ids.find(id);
    if (it == m_ids.end())
        return;
    if (it->count == 2)
        --m_sharedIds;
    if (--it->count <= 0) {
        m_ids.erase(it);
        return;
    }
    // The next of the others is not known without a walk.
    if (it->first == order)
        it->first = unknownFirst;
}

// The stored first is checked against m_order, because its number may no longer be in the list.
qsizetype TransactionIndex::firstPositionOf(const QString &id) const
{
    const auto it = m_ids.constFind(id);
    if (it == m_ids.cend())
        return -1;
    if (it->first == unknownFirst)
        return unknownPosition;
    const qsizetype at = positionOfOrder(it->first);
    if (at == m_order.size() || m_order.at(at) != it->first)
        return unknownPosition;
    return at;
}

qsizetype TransactionIndex::positionOfOrder(qint64 order) const
{
    // The numbers rise by one along the list but where a transaction went:
    // a number's place is at most its distance from the first number, and
    // at least that less the numbers missing, so only that stretch is
    // searched (a place or two after a load), not the whole list.
    const qsizetype size = m_order.size();
    // An empty list gives place 0, where any number would go.
    if (size == 0)
        return 0;
    // Example: m_order [-1,0,2,3] has first -1 and missing 3-(-1)+1-4 = 1. For number 2, high is
    // clamp(3)+1 = 4 and low is clamp(3-1) = 2, so only places 2 to 3 are searched and place 2 is
    // found.
    const qint64 first = m_order.constFirst();
    const qint64 missing = m_order.constLast() - first + 1 - size;
    const qint64 high = std::clamp<qint64>(order - first, 0, size - 1) + 1;
    const qint64 low = std::clamp<qint64>(order - first - missing, 0, high - 1);
    return std::lower_bound(m_order.cbegin() + low, m_order.cbegin() + high, order) - m_order.cbegin();
}

// Lower-casing then composing makes "CAFÉ" and "café", written with a combining accent, the same
// form.
QString TransactionIndex::merchantForm(const QString &merchant)
{
    return merchant.toLower().normalized(QString::NormalizationForm_C);
}

// The cache grows by one form per distinct merchant string and is emptied only by drop().
const QString &TransactionIndex::formOf(const QString &merchant) const
{
    auto it = m_forms.constFind(merchant);
    if (it == m_forms.cend())
        it = m_forms.insert(merchant, merchantForm(merchant));
    return *it;
}

TransactionIndex::Entry TransactionIndex::entryOf(const Transaction &txn, qint64 order)
{
    Entry entry;
    entry.id = txn.id;
    if (txn.receiptNumber)
        entry.receiptNumber = trimSpacesAndTabs(*txn.receiptNumber);
    entry.date = txn.date;
    entry.magnitude = std::abs(txn.amount);
    entry.order = order;
    return entry;
}

// drop() runs first so that no counts are left over from an earlier build. Numbers equal places
// here, so appending in loop order keeps each merchant list ascending, and the first prepend
// afterwards takes -1.
void TransactionIndex::build(const QList<Transaction> &txns)
{
    drop();
    m_order.resize(txns.size());
    m_ids.reserve(txns.size());
    for (qsizetype i = 0; i < txns.size(); ++i) {
        const Transaction &txn = txns.at(i);
        m_order[i] = i;
        countIn(txn.id, i);
        m_merchants[formOf(txn.merchant)].append(i);
    }
    m_built = true;
}

// m_order.at(i) gives each transaction the number it holds now, since writes after build() may
// have left gaps between the numbers.
void TransactionIndex::buildKeys(const QList<Transaction> &txns)
{
    Q_ASSERT(m_built && txns.size() == m_order.size());
    m_byNameKey.clear();
    for (qsizetype i = 0; i < txns.size(); ++i)
        addKeyEntry(txns.at(i), m_order.at(i));
    m_keysBuilt = true;
}

void TransactionIndex::drop()
{
    m_built = false;
    m_keysBuilt = false;
    m_order.clear();
    m_nextFirst = -1;
    m_ids.clear();
    m_sharedIds = 0;
    m_merchants.clear();
    m_formsOrdered = false;
    m_formsInOrder.clear();
    m_byNameKey.clear();
    m_forms.clear();
}

// The form is worked out afresh here and not through the cache.
int TransactionIndex::merchantCount(const QString &merchant) const
{
    const auto it = m_merchants.constFind(merchantForm(merchant));
    return it == m_merchants.cend() ? 0 : int(it->size());
}

QList<qsizetype> TransactionIndex::positionsOfMerchantForm(const QString &form) const
{
    QList<qsizetype> positions;
    const auto it = m_merchants.constFind(form);
    if (it == m_merchants.cend())
        return positions;
    positions.reserve(it->size());
    for (qint64 order : *it)
        positions.append(positionOfOrder(order));
    return positions;
}

// Each distinct form is one key of the hash, so `matches` runs once per form. The lists are merged
// and sorted to give ascending places.
QList<qsizetype>
TransactionIndex::positionsOfMerchantForms(const std::function<bool(const QString &form)> &matches) const
{
    QList<qint64> orders;
    for (auto it = m_merchants.cbegin(); it != m_merchants.cend(); ++it) {
        if (matches(it.key()))
            orders += *it;
    }
    std::sort(orders.begin(), orders.end());
    QList<qsizetype> positions;
    positions.reserve(orders.size());
    for (qint64 order : std::as_const(orders))
        positions.append(positionOfOrder(order));
    return positions;
}

QList<qsizetype> TransactionIndex::positionsOfMerchantFormsAround(
    const QStringList &names, const std::function<bool(const QString &form)> &matches) const
{
    // The ordered set is made on the first call. From then on, addMerchant and removeMerchant keep
    // it up to date.
    if (!m_formsOrdered) {
        m_formsInOrder.clear();
        for (auto it = m_merchants.cbegin(); it != m_merchants.cend(); ++it)
            m_formsInOrder.insert(it.key());
        m_formsOrdered = true;
    }
    QSet<QString> asked;
    QList<qint64> orders;
    const auto ask = [&](const QString &form) {
        if (asked.contains(form))
            return;
        asked.insert(form);
        const auto it = m_merchants.constFind(form);
        if (it != m_merchants.cend() && matches(form))
            orders += *it;
    };
    for (const QString &name : names) {
        // The beginnings of the name (it counts only those of 4 code units
        // or more, and itself), then the forms that begin with it, which
        // follow it in the forms' order.
        for (qsizetype length = std::min<qsizetype>(4, name.size()); length < name.size(); ++length) {
            // For "coffee" this asks "coff" and "coffe". A name of fewer than 4 code units asks no
            // beginning, and the name itself comes from the search below.
            const QString beginning = name.first(length);
            if (m_merchants.contains(beginning))
                ask(beginning);
        }
        // In code-unit order, all forms that start with `name` lie together from its lower bound
        // on. `asked` stops a form reached through two names from adding its numbers twice.
        for (auto it = m_formsInOrder.lower_bound(name); it != m_formsInOrder.cend() && it->startsWith(name);
             ++it)
            ask(*it);
    }
    std::sort(orders.begin(), orders.end());
    QList<qsizetype> positions;
    positions.reserve(orders.size());
    for (qint64 order : std::as_const(orders))
        positions.append(positionOfOrder(order));
    return positions;
}

// The pointer points into the hash, and is null when no transaction has the key.
const QList<TransactionIndex::Entry> *TransactionIndex::withNameKey(const QString &key) const
{
    Q_ASSERT(m_keysBuilt);
    const auto it = m_byNameKey.constFind(key);
    return it == m_byNameKey.cend() ? nullptr : &*it;
}

// A merchant with an empty key gets no entry. The bucket is kept ascending by order number.
void TransactionIndex::addKeyEntry(const Transaction &txn, qint64 order)
{
    const QString key = vendorNameKey(txn.merchant);
    if (key.isEmpty())
        return;
    QList<Entry> &bucket = m_byNameKey[key];
    const auto at = std::lower_bound(bucket.cbegin(), bucket.cend(), order,
                                     [](const Entry &e, qint64 o) { return e.order < o; });
    bucket.insert(at - bucket.cbegin(), entryOf(txn, order));
}

// An empty key counts as removed, since addKeyEntry never stored it.
bool TransactionIndex::removeKeyEntry(const QString &key, qint64 order)
{
    if (key.isEmpty())
        return true;
    const auto bucket = m_byNameKey.find(key);
    if (bucket == m_byNameKey.end())
        return false;
    const auto at = std::lower_bound(bucket->cbegin(), bucket->cend(), order,
                                     [](const Entry &e, qint64 o) { return e.order < o; });
    if (at == bucket->cend() || at->order != order)
        return false;
    bucket->removeAt(at - bucket->cbegin());
    if (bucket->isEmpty())
        m_byNameKey.erase(bucket);
    return true;
}

void TransactionIndex::prepended(const Transaction &txn)
{
    if (!m_built)
        return;
    // Post-decrement hands out -1, -2, … so each prepend lies below every number in use.
    const qint64 order = m_nextFirst--;
    m_order.prepend(order);
    countIn(txn.id, order);
    // Setting first outright also restores a first that countOut had marked unknown.
    m_ids[txn.id].first = order; // the first of the list is the first of its id
    addMerchant(formOf(txn.merchant), order, true);
    if (m_keysBuilt)
        addKeyEntry(txn, order);
}

void TransactionIndex::removed(qsizetype position, const Transaction &txn)
{
    if (!m_built)
        return;
    // A place outside the list means the index and the list disagree.
    if (position < 0 || position >= m_order.size())
        return drop();
    const qint64 order = m_order.takeAt(position);
    countOut(txn.id, order);
    // An entry missing where it belongs: the index lost track, build again.
    if (!removeMerchant(formOf(txn.merchant), order))
        return drop();
    if (m_keysBuilt && !removeKeyEntry(vendorNameKey(txn.merchant), order))
        return drop();
}

// `positions` must be ascending: only its first and last are checked against the list's size.
void TransactionIndex::removedAll(const QList<qsizetype> &positions, const QList<Transaction> &taken)
{
    if (!m_built)
        return;
    Q_ASSERT(positions.size() == taken.size());
    if (!positions.isEmpty() && (positions.constFirst() < 0 || positions.constLast() >= m_order.size()))
        return drop();
    QList<qint64> orders;
    orders.reserve(positions.size());
    // The list is compacted in place from the first taken place. For [0,1,2,3,4] with positions
    // [1,3], it becomes [0,2,4] and orders becomes [1,3], matching `taken`.
    qsizetype kept = positions.isEmpty() ? m_order.size() : positions.constFirst();
    qsizetype nextTaken = 0;
    for (qsizetype at = kept; at < m_order.size(); ++at) {
        if (nextTaken < positions.size() && positions.at(nextTaken) == at) {
            orders.append(m_order.at(at));
            ++nextTaken;
            continue;
        }
        m_order[kept++] = m_order.at(at);
    }
    m_order.resize(kept);
    for (qsizetype i = 0; i < taken.size(); ++i) {
        const Transaction &txn = taken.at(i);
        countOut(txn.id, orders.at(i));
        if (!removeMerchant(formOf(txn.merchant), orders.at(i)))
            return drop();
        if (m_keysBuilt && !removeKeyEntry(vendorNameKey(txn.merchant), orders.at(i)))
            return drop();
    }
}

void TransactionIndex::replaced(qsizetype position, const Transaction &before, const Transaction &after)
{
    if (!m_built)
        return;
    if (position < 0 || position >= m_order.size())
        return drop();
    const qint64 order = m_order.at(position);
    // The transaction keeps its order number, so the counts change only when the id does.
    if (before.id != after.id) {
        countOut(before.id, order);
        countIn(after.id, order);
    }
    follow(order, before.merchant, after);
}

void TransactionIndex::merchantChanged(qsizetype position, const QString &before, const Transaction &after)
{
    if (!m_built)
        return;
    if (position < 0 || position >= m_order.size())
        return drop();
    follow(m_order.at(position), before, after);
}

void TransactionIndex::follow(qint64 order, const QString &beforeMerchant, const Transaction &after)
{
    // Forms that come out equal, as "Cafe" becomes "CAFE", leave the merchant lists as they stand.
    if (beforeMerchant != after.merchant) {
        const QString from = formOf(beforeMerchant);
        const QString to = formOf(after.merchant);
        if (from != to) {
            if (!removeMerchant(from, order))
                return drop();
            addMerchant(to, order, false);
        }
    }
    if (!m_keysBuilt)
        return;
    const QString fromKey = vendorNameKey(beforeMerchant);
    const QString toKey = beforeMerchant == after.merchant ? fromKey : vendorNameKey(after.merchant);
    // Within the same bucket the order number is unchanged, so the entry is overwritten in place
    // to pick up a new date, amount or receipt.
    if (fromKey == toKey && !fromKey.isEmpty()) {
        // Same bucket: the entry is put over where it stands.
        const auto bucket = m_byNameKey.find(fromKey);
        if (bucket == m_byNameKey.end())
            return drop();
        const auto at = std::lower_bound(bucket->begin(), bucket->end(), order,
                                         [](const Entry &e, qint64 o) { return e.order < o; });
        if (at == bucket->end() || at->order != order)
            return drop();
        *at = entryOf(after, order);
        return;
    }
    // An empty old key removes as success and an empty new key adds nothing, so a merchant can
    // move into or out of having a key.
    if (!removeKeyEntry(fromKey, order))
        return drop();
    addKeyEntry(after, order);
}

} // namespace kestova
