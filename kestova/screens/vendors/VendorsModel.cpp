/*
 * Supplies the vendors screen's data. VendorCardList keeps one VendorSummary per vendor, each with
 * its precomputed Card. VendorCardProxy filters by type and sorts by the figure sum. VendorsModel
 * ties both to the DataStore. Store signals only set dirty flags, and the store's dataChanged then
 * runs one refresh(). That refresh either patches the rows touched by a single in-place
 * transaction edit, or rebuilds the attribution and reloads every card. Either way the proxy is
 * sorted again, largest first, and changed() tells the view. The chips and their counts are
 * rebuilt only on the full path.
 */
#include "kestova/screens/vendors/VendorsModel.h"

#include "kestova/metrics/MoneyFormat.h"
#include "kestova/store/DataStore.h"

#include <QSet>

#include <algorithm>

namespace kestova {

// ---- VendorCardList ----

int VendorCardList::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant VendorCardList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const Card &card = m_cards.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // Screen readers read the vendor name, the same as the display text.
    case Qt::AccessibleTextRole:
        return card.name;
    case IdRole:
        return card.id;
    case CardRole:
        // The whole Card travels as one variant, registered by Q_DECLARE_METATYPE, so a delegate
        // gets every field in one call.
        return QVariant::fromValue(card);
    case SumRole:
        return card.sum;
    case TypeRole:
        // Returned as an int, so the proxy can compare it with int(*m_type).
        return int(card.type);
    default:
        return {};
    }
}

void VendorCardList::setSummaries(QList<VendorSummary> summaries)
{
    QList<Card> cards;
    cards.reserve(summaries.size());
    // Cards are built from the summaries before the list is moved into m_summaries below.
    for (const VendorSummary &s : std::as_const(summaries))
        cards.append(VendorsModel::cardFor(s));
    // The same cards in the same order change in place, so the view keeps
    // its current card and scroll position.
    bool sameCards = cards.size() == m_cards.size();
    for (qsizetype i = 0; sameCards && i < cards.size(); ++i)
        sameCards = cards.at(i).id == m_cards.at(i).id;
    if (sameCards) {
        m_summaries = std::move(summaries);
        m_cards = std::move(cards);
        // For three cards this signals rows 0 to 2. An empty list sends nothing, because index(-1)
        // would be invalid.
        if (!m_cards.isEmpty())
            emit dataChanged(index(0), index(int(m_cards.size()) - 1));
        return;
    }
    // Any change in count, ids or order resets the model. The view then loses its current card,
    // which VendorsView::render() sets back to the first shown card.
    beginResetModel();
    m_summaries = std::move(summaries);
    m_cards = std::move(cards);
    endResetModel();
}

void VendorCardList::updateSummaries(const QList<std::pair<int, VendorSummary>> &changed)
{
    // Rows are source-list rows, not proxy rows. Each changed row sends its own dataChanged. The
    // proxy is not sorted again here; refresh() does that.
    for (const auto &[row, summary] : changed) {
        m_summaries[row] = summary;
        m_cards[row] = VendorsModel::cardFor(summary);
        emit dataChanged(index(row), index(row));
    }
}

// A linear search by id. The pointer goes into m_summaries and holds only until the summaries are
// next replaced.
const Vendor *VendorCardList::vendor(const QString &id) const
{
    for (const VendorSummary &s : m_summaries) {
        if (s.vendor.id == id)
            return &s.vendor;
    }
    return nullptr;
}

// ---- VendorCardProxy ----

void VendorCardProxy::setTypeFilter(std::optional<Vendor::VendorType> type)
{
    m_type = type;
    // Runs filterAcceptsRow() again over every source row.
    invalidateFilter();
}

bool VendorCardProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_type)
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(VendorCardList::TypeRole).toInt() == int(*m_type);
}

bool VendorCardProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Read straight from the cards: a sort of thousands of them compares
    // them tens of thousands of times.
    if (const auto *cards = qobject_cast<const VendorCardList *>(sourceModel())) {
        const QList<VendorCardList::Card> &list = cards->cardList();
        // The only sort key is the sum. refresh() sorts descending, so the largest figures come
        // first.
        return list.at(left.row()).sum < list.at(right.row()).sum;
    }
    // For any other source model, the sum is read through SumRole variants instead.
    return left.data(VendorCardList::SumRole).toDouble() < right.data(VendorCardList::SumRole).toDouble();
}

// ---- VendorsModel ----

VendorsModel::VendorsModel(DataStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    m_proxy.setSourceModel(&m_list);
    // Sorted again after each refresh, as a whole: a stable sort over the
    // ledger order keeps equal cards in that order.
    m_proxy.setDynamicSortFilter(false);
    // A change of several parts sends one signal per part and then
    // dataChanged(): work once, at the end.
    connect(&store, &DataStore::vendorsChanged, this, [this] { m_vendorsDirty = true; });
    connect(&store, &DataStore::transactionsChanged, this, [this] { m_transactionsDirty = true; });
    connect(&store, &DataStore::invoicesChanged, this, [this] { m_figuresDirty = true; });
    connect(&store, &DataStore::dataChanged, this, [this] {
        // A dataChanged with no flag set does nothing.
        if (m_vendorsDirty || m_figuresDirty || m_transactionsDirty)
            refresh();
    });
    // Marking the figures dirty skips the single-transaction path, so the first refresh builds the
    // attribution from scratch.
    m_figuresDirty = true;
    refresh();
}

VendorsModel::Card VendorsModel::cardAt(int row) const
{
    // row is a proxy row. Out of range, it gives an invalid index, an empty variant and so a
    // default Card.
    return m_proxy.index(row, 0).data(VendorCardList::CardRole).value<Card>();
}

QString VendorsModel::contactLine(const Vendor &vendor)
{
    QStringList parts;
    if (!vendor.details->email.isEmpty())
        parts.append(vendor.details->email);
    if (!vendor.details->phone.isEmpty())
        parts.append(vendor.details->phone);
    if (!parts.isEmpty())
        return parts.join(QStringLiteral(" \u00b7 "));
    return vendor.details->address;
}

QString VendorsModel::countText(int count)
{
    // Zero or negative gives an empty string, 1 gives "1 txn" and 12 gives "12 txns".
    if (count < 1)
        return {};
    return QString::number(count) + (count == 1 ? QStringLiteral(" txn") : QStringLiteral(" txns"));
}

VendorsModel::Card VendorsModel::cardFor(const VendorSummary &summary)
{
    Card card;
    card.id = summary.vendor.id;
    card.name = summary.vendor.name;
    card.type = summary.vendor.type;
    card.contactLine = contactLine(summary.vendor);
    card.countText = countText(summary.transactionCount);
    card.paid = wholeDollars(summary.totalPaid);
    card.received = wholeDollars(summary.totalReceived);
    card.owed = wholeDollars(summary.totalOwed);
    card.paidPositive = summary.totalPaid > 0;
    card.receivedPositive = summary.totalReceived > 0;
    // Owed is shown only when positive. Paid and received always have text, and their flags only
    // mark whether they are above zero.
    card.owedShown = summary.totalOwed > 0;
    card.sum = summary.figureSum();
    return card;
}

void VendorsModel::refresh()
{
    const AppData &data = m_store.data();
    // followTransaction() is tried only when vendors and invoices are clean. If it returns false,
    // control falls through to the full rebuild with m_transactionsDirty still set.
    if (!m_vendorsDirty && !m_figuresDirty && followTransaction()) {
        m_transactionsDirty = false;
        // Changed rows are placed again by sum. The chips stay as they are, since a transaction
        // edit does not change how many vendors each type has.
        m_proxy.invalidate();
        m_proxy.sort(0, Qt::DescendingOrder);
        emit changed();
        return;
    }
    // A vendors-only change reuses the existing attribution and only summarises it again for the
    // new vendor list.
    if (m_figuresDirty || m_transactionsDirty)
        m_attribution = VendorAttribution(data.txns, data.invoices);
    // Stored so the next followTransaction() asks only for changes made after this rebuild.
    m_revision = m_store.transactionsRevision();
    m_vendorsDirty = false;
    m_figuresDirty = false;
    m_transactionsDirty = false;
    m_list.setSummaries(m_attribution.summarize(data.vendors));
    m_proxy.invalidate();
    m_proxy.sort(0, Qt::DescendingOrder);
    rebuildChips();
    emit changed();
}

bool VendorsModel::followTransaction()
{
    // One transaction written in place moves the figures of its names only.
    const quint64 revision = m_store.transactionsRevision();
    // A null result sends refresh() to the full rebuild.
    const DataStore::TransactionChange *change = m_store.transactionChangeSince(m_revision);
    if (!change)
        return false;
    // Either side of the change may be absent and is passed on as null.
    const Transaction *before = change->before ? &*change->before : nullptr;
    const Transaction *after = change->after ? &*change->after : nullptr;
    // If apply() refuses, m_revision is left unchanged and the full rebuild takes over.
    if (!m_attribution.apply(before, after))
        return false;
    m_revision = revision;

    // The cards that count the changed names: one each.
    QSet<int> rows;
    // A set, so an edit that keeps the merchant touches one row, while moving it from one vendor
    // to another touches both. A negative ownerOf() means no card counts that merchant.
    for (const Transaction *t : {before, after}) {
        if (!t)
            continue;
        if (const qsizetype row = m_attribution.ownerOf(t->merchant); row >= 0)
            rows.insert(int(row));
    }
    QList<std::pair<int, VendorSummary>> changed;
    for (int row : std::as_const(rows))
        changed.append({row, m_attribution.summarize(row)});
    m_list.updateSummaries(changed);
    return true;
}

void VendorsModel::rebuildChips()
{
    const QList<Vendor> &vendors = m_store.data().vendors;
    // All comes first, counting every vendor, and is selected when there is no filter.
    m_chips.clear();
    m_chips.append(Chip{QStringLiteral("All (") + QString::number(vendors.size()) + QLatin1Char(')'),
                        std::nullopt, !m_filter});
    for (Vendor::VendorType type : allCases<Vendor::VendorType>()) {
        const auto count = std::count_if(vendors.cbegin(), vendors.cend(),
                                         [type](const Vendor &v) { return v.type == type; });
        // Types with no vendors get no chip. A filter left on such a type leaves no chip selected.
        if (count == 0)
            continue;
        m_chips.append(Chip{rawValue(type) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'),
                            type, m_filter == type});
    }
}

void VendorsModel::selectFilter(std::optional<Vendor::VendorType> type)
{
    m_filter = type;
    m_proxy.setTypeFilter(type);
    // Re-sorted after filtering. The same type is not checked for, so choosing it again just
    // rebuilds and emits.
    m_proxy.sort(0, Qt::DescendingOrder);
    rebuildChips();
    emit changed();
}

void VendorsModel::addContact()
{
    m_store.setSheet(AppSheet::vendorNew());
}

void VendorsModel::openDetail(const QString &id)
{
    // An unknown id does nothing, and the same holds in the three methods below.
    if (const Vendor *v = m_list.vendor(id))
        m_store.setSheet(AppSheet::vendorDetail(*v));
}

void VendorsModel::editContact(const QString &id)
{
    if (const Vendor *v = m_list.vendor(id))
        m_store.setSheet(AppSheet::vendorEdit(*v));
}

void VendorsModel::mergeWith(const QString &id)
{
    if (const Vendor *v = m_list.vendor(id))
        m_store.setSheet(AppSheet::mergeVendor(*v));
}

void VendorsModel::removeContact(const QString &id)
{
    // Goes straight to the store. The store's change signals then lead to refresh().
    m_store.deleteContact(id);
}

} // namespace kestova
