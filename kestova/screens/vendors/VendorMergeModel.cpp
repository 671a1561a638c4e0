/*
 * Finds the other vendor cards that could be folded into a kept one, and holds the merge sheet's
 * state. Transactions are counted per vendorMatchForm of the merchant. Candidates are suggested
 * when the address or phone digits match under a different matched name, and they are ordered
 * suggested first, then by locale collation. MergeCandidateList shows them as a checkable list
 * whose check marks read a selection set owned by VendorMergeModel. That model rebuilds the
 * candidates from the store on construction and after vendor or transaction changes, and passes
 * the chosen ids and name to mergeVendors.
 */
#include "kestova/screens/vendors/VendorMergeModel.h"

#include "kestova/metrics/VendorSummary.h"
#include "kestova/model/Transaction.h"
#include "kestova/model/VendorNames.h"
#include "kestova/store/DataStore.h"

#include <QCollator>

#include <algorithm>

namespace kestova {

namespace {

// Lower-cases before trimming, so two addresses that differ only in case, or in what
// trimVendorBlanks strips, compare equal.
QString normalAddress(const QString &address)
{
    return trimVendorBlanks(address.toLower());
}

QString phoneDigits(const QString &phone)
{
    QString digits;
    // Walks whole code points and keeps every Unicode number, so "+1 (555) 010" becomes "1555010".
    for (char32_t c : QStringView(phone).toUcs4()) {
        if (QChar::isNumber(c))
            digits += QString::fromUcs4(&c, 1);
    }
    return digits;
}

} // namespace

QHash<QString, int> merchantCounts(const QList<Transaction> &transactions)
{
    QHash<QString, int> raw;
    // Exact merchant strings are counted first, then folded, so vendorMatchForm runs once per
    // distinct merchant rather than once per transaction.
    for (const Transaction &t : transactions)
        ++raw[t.merchant];
    QHash<QString, int> counts;
    counts.reserve(raw.size());
    for (auto it = raw.cbegin(); it != raw.cend(); ++it)
        counts[vendorMatchForm(it.key())] += *it;
    return counts;
}

QList<MergeCandidate> mergeCandidates(const Vendor &kept, const QList<Vendor> &vendors,
                                      const QHash<QString, int> &counts)
{
    const QString keptAddress = normalAddress(kept.details->address);
    const QString keptDigits = phoneDigits(kept.details->phone);
    const QString keptName = vendorMatchForm(kept.name);
    QList<MergeCandidate> candidates;
    for (const Vendor &v : vendors) {
        if (v.id == kept.id)
            continue;
        // An empty kept address or phone never matches, so two cards that both lack one are not
        // paired on it.
        const bool sameAddress = !keptAddress.isEmpty() && normalAddress(v.details->address) == keptAddress;
        const bool samePhone = !keptDigits.isEmpty() && phoneDigits(v.details->phone) == keptDigits;
        MergeCandidate c;
        c.vendor = v;
        const QString name = vendorMatchForm(v.name);
        // Same-named cards still get a reason but are not suggested, because the match forms must
        // differ.
        c.suggested = (sameAddress || samePhone) && name != keptName;
        if (sameAddress && samePhone)
            c.reason = QStringLiteral("same address \u00b7 same phone");
        else if (sameAddress)
            c.reason = QStringLiteral("same address");
        else if (samePhone)
            c.reason = QStringLiteral("same phone");
        // A name with no transactions looks up to 0.
        c.txns = counts.value(name);
        candidates.append(std::move(c));
    }
    // Sort keys once per name, not per comparison.
    // The user's locale; without one (the C locale compares code points),
    // English rules.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(size_t(candidates.size()));
    for (qsizetype i = 0; i < candidates.size(); ++i)
        keys.emplace_back(collator.sortKey(candidates.at(i).vendor.name), i);
    // Suggested cards sort before the rest, then by collation key. The sort is stable, so equal
    // keys keep the vendors' order.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        const bool sa = candidates.at(a.second).suggested;
        const bool sb = candidates.at(b.second).suggested;
        if (sa != sb)
            return sa;
        return a.first.compare(b.first) < 0;
    });
    QList<MergeCandidate> sorted;
    sorted.reserve(candidates.size());
    for (const auto &key : keys)
        sorted.append(std::move(candidates[key.second]));
    return sorted;
}

// ---- MergeCandidateList ----

int MergeCandidateList::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_candidates.size());
}

QVariant MergeCandidateList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_candidates.size())
        return {};
    const MergeCandidate &c = m_candidates.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return c.vendor.name;
    case Qt::CheckStateRole:
        // Before setCandidates the pointer is null and every row reads unchecked.
        return m_selected && m_selected->contains(c.vendor.id) ? Qt::Checked : Qt::Unchecked;
    case IdRole:
        return c.vendor.id;
    case CandidateRole:
        return QVariant::fromValue(c);
    default:
        return {};
    }
}

Qt::ItemFlags MergeCandidateList::flags(const QModelIndex &index) const
{
    // setData is not overridden, so a check mark changes only through the selection set.
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}

void MergeCandidateList::setCandidates(QList<MergeCandidate> candidates, const QSet<QString> *selected)
{
    beginResetModel();
    m_candidates = std::move(candidates);
    // Keeps a pointer to a set owned by the caller, which must outlive this list; VendorMergeModel
    // passes its own member.
    m_selected = selected;
    endResetModel();
}

void MergeCandidateList::selectionChanged()
{
    // Signals every row, since any check may have flipped. An empty list is skipped because
    // index(-1) would be invalid.
    if (!m_candidates.isEmpty())
        emit dataChanged(index(0), index(int(m_candidates.size()) - 1), {Qt::CheckStateRole});
}

// ---- VendorMergeModel ----

VendorMergeModel::VendorMergeModel(DataStore &store, Vendor kept, QObject *parent)
    : QObject(parent), m_store(store), m_primaryId(kept.id), m_finalName(kept.name)
{
    // The shared flag lets vendor and transaction changes mark the model stale. Only the next
    // dataChanged rebuilds it, and other store changes cause no refresh.
    auto dirty = std::make_shared<bool>(false);
    connect(&store, &DataStore::vendorsChanged, this, [dirty] { *dirty = true; });
    connect(&store, &DataStore::transactionsChanged, this, [dirty] { *dirty = true; });
    connect(&store, &DataStore::dataChanged, this, [this, dirty] {
        if (!*dirty)
            return;
        *dirty = false;
        refresh();
    });
    refresh();
}

QString VendorMergeModel::countText(int txns)
{
    return QString::number(txns) + (txns == 1 ? QStringLiteral(" txn") : QStringLiteral(" txns"));
}

void VendorMergeModel::refresh()
{
    const AppData &data = m_store.data();
    // Cleared first, so a kept card that has gone from the store leaves m_primary empty and no
    // candidates.
    m_primary.reset();
    for (const Vendor &v : data.vendors) {
        if (v.id == m_primaryId) {
            m_primary = v;
            break;
        }
    }
    QList<MergeCandidate> candidates;
    m_primaryTxns = 0;
    if (m_primary) {
        const QHash<QString, int> counts = merchantCounts(data.txns);
        m_primaryTxns = counts.value(vendorMatchForm(m_primary->name));
        candidates = mergeCandidates(*m_primary, data.vendors, counts);
    }
    // The selection is not cleared here; only appear() and toggle() change it.
    m_list.setCandidates(std::move(candidates), &m_selected);
    emit changed();
}

int VendorMergeModel::selectedTxnCount() const
{
    int sum = 0;
    // Sums only the cards still listed, so selected ids that no longer appear add nothing.
    for (const MergeCandidate &c : m_list.candidates()) {
        if (m_selected.contains(c.vendor.id))
            sum += c.txns;
    }
    return sum;
}

QString VendorMergeModel::resultText() const
{
    // With 5 transactions on the kept card and 3 selected, this gives "Result: 8 txns · 1 card".
    return QStringLiteral("Result: ") + QString::number(m_primaryTxns + selectedTxnCount()) +
           QStringLiteral(" txns \u00b7 1 card");
}

void VendorMergeModel::appear()
{
    // Any earlier choice is replaced by exactly the suggested cards.
    m_selected.clear();
    for (const MergeCandidate &c : m_list.candidates()) {
        if (c.suggested)
            m_selected.insert(c.vendor.id);
    }
    m_list.selectionChanged();
    emit changed();
}

void VendorMergeModel::toggle(const QString &id)
{
    // remove() returns false when the id was absent, in which case it is added instead.
    if (!m_selected.remove(id))
        m_selected.insert(id);
    m_list.selectionChanged();
    emit changed();
}

void VendorMergeModel::merge()
{
    const QSet<QString> chosen = m_selected;
    m_store.mergeVendors(m_primaryId, chosen, m_finalName);
    // Closing after a merge uses the same path as cancelling.
    cancel();
}

void VendorMergeModel::cancel()
{
    emit closing();
    m_store.setSheet(std::nullopt);
}

} // namespace kestova
