/*
 * Builds the detail sheet's data for one vendor id. refresh finds the vendor in the store's data,
 * summarizes it through VendorAttribution, and fills two VendorDetailRows lists: the transactions
 * whose merchant and the invoices whose client are attributed to that vendor. The constructor
 * refreshes once, then again on any dataChanged that follows at least one vendors, transactions or
 * invoices change. The title, tile, contact and count getters read only the vendor and summary
 * stored by the last refresh. The intents hand a sheet to the store or ask the view to close.
 */
#include "kestova/screens/vendors/VendorDetailModel.h"

#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Palette.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace kestova {

// ---- VendorDetailRows ----

int VendorDetailRows::rowCount(const QModelIndex &parent) const
{
    // A flat list: valid parents have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant VendorDetailRows::data(const QModelIndex &index, int role) const
{
    // Out-of-range rows give an empty QVariant instead of reading past the list.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    if (role == RowRole)
        return QVariant::fromValue(row);
    // Display and accessible text join the title and the amount, for example "Software $12.00".
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.title + QLatin1Char(' ') + row.amount;
    return {};
}

void VendorDetailRows::setRows(QList<Row> rows)
{
    // The whole list is replaced, so a reset is used instead of per-row signals.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// ---- VendorDetailModel ----

VendorDetailModel::VendorDetailModel(DataStore &store, QString vendorId, QObject *parent)
    : QObject(parent), m_store(store), m_vendorId(std::move(vendorId))
{
    // This flag is shared by the two kinds of connections and owned by neither. A dataChanged that
    // comes with none of the three change signals before it skips the refresh.
    auto dirty = std::make_shared<bool>(false);
    for (auto signal :
         {&DataStore::vendorsChanged, &DataStore::transactionsChanged, &DataStore::invoicesChanged})
        connect(&store, signal, this, [dirty] { *dirty = true; });
    connect(&store, &DataStore::dataChanged, this, [this, dirty] {
        if (!*dirty)
            return;
        *dirty = false;
        refresh();
    });
    // The first refresh runs here, so the getters hold data before any signal arrives.
    refresh();
}

QString VendorDetailModel::invoiceAmount(double total)
{
    // When the formatter yields no digits, the amount reads "$0.00".
    const QString digits = twoDecimalFormatter().string(total);
    return QLatin1Char('$') + (digits.isEmpty() ? QStringLiteral("0.00") : digits);
}

void VendorDetailModel::refresh()
{
    const AppData &data = m_store.data();
    // Both values are cleared first, so a vendor that has since been removed leaves the title at
    // "Contact", no tiles and empty lists.
    m_vendor.reset();
    m_summary.reset();
    for (const Vendor &v : data.vendors) {
        if (v.id == m_vendorId) {
            m_vendor = v;
            break;
        }
    }
    QList<VendorDetailRows::Row> txnRows;
    QList<VendorDetailRows::Row> invoiceRows;
    if (m_vendor) {
        VendorAttribution attribution(data.txns, data.invoices);
        attribution.setVendors(data.vendors);
        // The vendor's index in data.vendors. m_vendor was found by this same id, so the index
        // points at a real entry.
        const qsizetype position = std::find_if(data.vendors.cbegin(), data.vendors.cend(),
                                                [&](const Vendor &v) { return v.id == m_vendorId; }) -
                                   data.vendors.cbegin();
        m_summary = attribution.summarize(position);
        // The rows the card's figures count. Most names repeat: decide each
        // distinct one once.
        QHash<QString, bool> belongs;
        // Memoizes the attribution per distinct name, so each name calls ownerOf only once however
        // many rows carry it.
        const auto matches = [&](const QString &name) {
            auto it = belongs.constFind(name);
            if (it == belongs.cend())
                it = belongs.insert(name, attribution.ownerOf(name) == position);
            return *it;
        };
        for (const Transaction &t : data.txns) {
            if (!matches(t.merchant))
                continue;
            // Amounts are shown without their sign; the color carries it, copper for negative
            // amounts and green otherwise.
            txnRows.append({t.category, shortDateLabel(t.date),
                            formatMoney(std::fabs(t.amount), t.currencyCode),
                            t.amount < 0 ? Palette::copper() : Palette::green(), QString()});
        }
        for (const Invoice &inv : data.invoices) {
            if (!matches(inv.client))
                continue;
            // A receipt's invoice is in the receipt's currency.
            const std::optional<QString> currency = m_store.invoiceCurrency(inv);
            // An invoice with a currency is formatted in that currency; without one it falls back
            // to the dollar format of invoiceAmount.
            invoiceRows.append({inv.number, shortDateLabel(inv.issueDate),
                                currency ? formatMoney(inv.total(), currency) : invoiceAmount(inv.total()),
                                Palette::ink(), rawValue(inv.status)});
        }
    }
    m_transactions.setRows(std::move(txnRows));
    m_invoices.setRows(std::move(invoiceRows));
    // Emitted once, after both lists are set, so listeners see them consistent with each other.
    emit changed();
}

QString VendorDetailModel::title() const
{
    return m_vendor ? m_vendor->name : QStringLiteral("Contact");
}

QList<VendorDetailModel::Tile> VendorDetailModel::tiles() const
{
    QList<Tile> tiles;
    // No summary means the vendor was not found, so no tiles are returned.
    if (!m_summary)
        return tiles;
    tiles.append({QStringLiteral("Total Paid"), QStringLiteral("arrow.up.right.circle"),
                  wholeDollars(m_summary->totalPaid), false, Palette::copper()});
    tiles.append({QStringLiteral("Total Received"), QStringLiteral("arrow.down.left.circle"),
                  wholeDollars(m_summary->totalReceived), false, Palette::green()});
    // Outstanding appears only for a positive owed total. It is an accent tile, so its tint is
    // left invalid.
    if (m_summary->totalOwed > 0)
        tiles.append({QStringLiteral("Outstanding"), QStringLiteral("clock.badge.exclamationmark"),
                      wholeDollars(m_summary->totalOwed), true, QColor()});
    return tiles;
}

QList<VendorDetailModel::ContactRow> VendorDetailModel::contactRows() const
{
    QList<ContactRow> rows;
    if (!m_vendor)
        return rows;
    // Always in the order email, phone, address, website. Empty fields get no row.
    const std::pair<const char *, const QString *> fields[] = {{"envelope", &m_vendor->details->email},
                                                               {"phone", &m_vendor->details->phone},
                                                               {"location", &m_vendor->details->address},
                                                               {"globe", &m_vendor->details->website}};
    for (const auto &[symbol, text] : fields) {
        if (!text->isEmpty())
            rows.append({QString::fromLatin1(symbol), *text});
    }
    return rows;
}

QString VendorDetailModel::transactionsTitle() const
{
    // Reads zero when there is no summary.
    return QStringLiteral("TRANSACTIONS (") + QString::number(m_summary ? m_summary->transactionCount : 0) +
           QLatin1Char(')');
}

void VendorDetailModel::edit()
{
    // Does nothing once the vendor is gone. The same holds for merge.
    if (m_vendor)
        m_store.setSheet(AppSheet::vendorEdit(*m_vendor));
}

void VendorDetailModel::merge()
{
    if (m_vendor)
        m_store.setSheet(AppSheet::mergeVendor(*m_vendor));
}

void VendorDetailModel::done()
{
    // The view answers this by rejecting the dialog.
    emit closing();
}

} // namespace kestova
