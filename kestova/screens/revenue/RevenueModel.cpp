/*
 * Turns the store's metrics and invoices into ready-to-show strings for the revenue screen. These
 * are the summary figures, the chart bars and one row model each for products and invoices.
 * refresh() rebuilds all of it whenever products, invoices, the selected month or the tab change,
 * then emits changed(). The intents never edit data themselves: they switch the store's tab, open
 * a sheet, or ask the store to mark an invoice paid.
 */
#include "kestova/screens/revenue/RevenueModel.h"

#include "kestova/metrics/Metrics.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/model/Product.h"
#include "kestova/store/DataStore.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestova {

namespace {

// This returns the first character, keeping a surrogate pair whole so an emoji or other astral
// letter is not split; an empty name gives an empty string.
QString initialOf(const QString &name)
{
    if (name.isEmpty())
        return QString();
    const qsizetype length =
        name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate() ? 2 : 1;
    return name.left(length);
}

// The one column the list views read: the rows are painted whole by their
// delegates.
template <class Row>
QList<typename RecordTableModel<Row>::Column> oneColumn(const QString &header,
                                                        std::function<QVariant(const Row &)> display)
{
    // Each list has a single column whose display function reads one field of the row struct.
    typename RecordTableModel<Row>::Column column;
    column.header = header;
    column.display = std::move(display);
    QList<typename RecordTableModel<Row>::Column> columns;
    columns.append(column);
    return columns;
}

QVariant productName(const RevenueModel::ProductLine &line)
{
    return line.name;
}
// This is handed to the product table model as the id of a row.
QString productId(const RevenueModel::ProductLine &line)
{
    return line.id;
}
QVariant invoiceNumber(const RevenueModel::InvoiceLine &line)
{
    return line.number;
}
// This is handed to the invoice table model as the id of a row.
QString invoiceId(const RevenueModel::InvoiceLine &line)
{
    return line.id;
}

} // namespace

// The table models are built in the initialiser list with their single column and id function.
RevenueModel::RevenueModel(DataStore &store, QObject *parent)
    : QObject(parent), m_store(store),
      m_products(oneColumn<ProductLine>(QStringLiteral("Product"), &productName), &productId),
      m_invoices(oneColumn<InvoiceLine>(QStringLiteral("Invoice"), &invoiceNumber), &invoiceId)
{
    // Only what the screen shows: an import filling the queue leaves it alone.
    for (auto signal : {&DataStore::productsChanged, &DataStore::invoicesChanged,
                        &DataStore::selectedMonthChanged, &DataStore::revenueTabChanged})
        connect(&m_store, signal, this, &RevenueModel::refresh);
    // This fills everything once, so the screen has values before any store signal fires.
    refresh();
}

RevenueTab RevenueModel::tab() const
{
    return m_store.revenueTab();
}

QString RevenueModel::primaryButtonText() const
{
    return tab() == RevenueTab::invoices ? QStringLiteral("New invoice") : QStringLiteral("Add product");
}

QString RevenueModel::commissionText(double commissionPct)
{
    // Zero, negative and NaN rates all show an em dash instead of a percentage.
    if (!(commissionPct > 0))
        return QStringLiteral("\u2014");
    // The whole percent, the fraction dropped ("−12%" for 12.5).
    const double whole = std::trunc(std::min(commissionPct, 9.0e15));
    return QStringLiteral("\u2212") + QString::number(qint64(whole)) + QLatin1Char('%');
}

double RevenueModel::chartScale(const QList<ProdSeriesPoint> &series)
{
    // An empty series or a top of 1 or less scales by 1, so barHeight never divides by zero.
    if (series.isEmpty())
        return 1;
    double top = series.first().net;
    for (const ProdSeriesPoint &point : series)
        top = std::max(top, point.net);
    return top <= 1 ? 1 : top;
}

qreal RevenueModel::barHeight(double net, double scale)
{
    // Net 500 on a scale of 1000 gives half of maxBarHeight. A zero or negative net, or a
    // non-finite result, gets minBarHeight.
    const double height = net / scale * maxBarHeight;
    return std::isfinite(height) ? std::max<qreal>(height, minBarHeight) : minBarHeight;
}

QList<Invoice> RevenueModel::sortedByIssueDate(QList<Invoice> invoices)
{
    // The newest issue date comes first, and the stable sort keeps the store's order for equal
    // dates.
    std::stable_sort(invoices.begin(), invoices.end(),
                     [](const Invoice &a, const Invoice &b) { return a.issueDate > b.issueDate; });
    return invoices;
}

RevenueModel::ProductLine RevenueModel::productLine(const ProductRow &row)
{
    ProductLine line;
    line.id = row.id;
    line.name = row.name;
    line.initial = initialOf(row.name);
    line.colorHex = row.color;
    line.kind = rawValue(row.kind);
    line.sku = row.sku;
    line.price = formatMoney(row.price);
    // Units and the money columns are formatted here, so the delegates only draw strings.
    line.units = QLocale().toString(row.curUnits);
    line.gross = wholeDollars(row.curGross);
    line.hasCommission = row.commissionPct > 0;
    line.commission = commissionText(row.commissionPct);
    line.net = wholeDollars(row.curNet);
    return line;
}

RevenueModel::InvoiceLine RevenueModel::invoiceLine(const Invoice &invoice,
                                                    const std::optional<QString> &currency)
{
    InvoiceLine line;
    line.id = invoice.id;
    line.number = invoice.number;
    line.client = invoice.client;
    line.issued = shortDateLabel(invoice.issueDate);
    line.due = shortDateLabel(invoice.dueDate);
    line.amount = formatMoney(invoice.total(), currency);
    line.status = invoice.status;
    line.purchase = invoice.documentsPurchase();
    // An invoice that documents a purchase shows purchaseText instead of its status, and it can
    // never be marked paid.
    line.statusText = line.purchase ? purchaseText : rawValue(invoice.status);
    line.canMarkPaid = invoice.status != Invoice::Status::Paid && !line.purchase;
    return line;
}

void RevenueModel::refresh()
{
    const Metrics &metrics = m_store.metrics();

    m_netValue = wholeDollars(metrics.prodCur.net);
    // The sign decides the arrow; zero counts as positive and gets the up arrow.
    const qint64 mom = metrics.prodMomPct;
    m_deltaPositive = mom >= 0;
    m_deltaArrow = m_deltaPositive ? QStringLiteral("\u2191") : QStringLiteral("\u2193");
    // The magnitude; the most negative value has none in 64 bits.
    m_deltaLabel = (mom == std::numeric_limits<qint64>::min() ? QStringLiteral("9223372036854775808")
                                                              : QString::number(mom < 0 ? -mom : mom)) +
                   QLatin1Char('%');
    m_unitsValue = QLocale().toString(metrics.prodCur.units);
    // The commission figures are shown only when net is below gross, that is when some fee was
    // taken.
    m_commissionShown = metrics.prodCur.net < metrics.prodCur.gross;
    m_commissionValue = wholeDollars(metrics.prodCur.gross - metrics.prodCur.net);
    m_commissionSub =
        QStringLiteral("of ") + wholeDollars(metrics.prodCur.gross) + QStringLiteral(" gross sales");
    m_chartSubtitle = QStringLiteral("last 6 months \u00b7 ") + wholeDollars(metrics.prodNetTotal) +
                      QStringLiteral(" total");

    m_bars.clear();
    const double scale = chartScale(metrics.prodSeries);
    // The last point of the series is the one highlighted; every bar whose ym matches it is marked
    // selected.
    const QString selectedYm = metrics.prodSeries.isEmpty() ? QString() : metrics.prodSeries.last().ym;
    for (const ProdSeriesPoint &point : metrics.prodSeries) {
        Bar bar;
        bar.ym = point.ym;
        bar.label = point.label;
        bar.value = wholeDollars(point.net);
        bar.height = barHeight(point.net, scale);
        bar.selected = point.ym == selectedYm;
        m_bars.append(bar);
    }

    QList<ProductLine> products;
    products.reserve(metrics.productRows.size());
    for (const ProductRow &row : metrics.productRows)
        products.append(productLine(row));
    // Rows are built in full and then handed over in one setRows call per list.
    m_products.setRows(std::move(products));

    m_outstanding = formatMoney(metrics.outstanding);
    m_paidThisMonth = formatMoney(metrics.paidThisMonth);
    m_overdue = QString::number(metrics.overdueCount);
    QList<InvoiceLine> invoices;
    // Invoices are sorted newest first, and each one is formatted in the currency the store gives
    // for it.
    const QList<Invoice> sorted = sortedByIssueDate(m_store.data().invoices);
    invoices.reserve(sorted.size());
    for (const Invoice &invoice : sorted)
        invoices.append(invoiceLine(invoice, m_store.invoiceCurrency(invoice)));
    m_invoices.setRows(std::move(invoices));

    emit changed();
}

void RevenueModel::selectTab(RevenueTab tab)
{
    // The store is called only when the tab actually differs.
    if (m_store.revenueTab() != tab)
        m_store.setRevenueTab(tab);
}

void RevenueModel::primaryAction()
{
    // The sheet opened matches the tab: a new invoice on the invoices tab, a new product
    // otherwise.
    m_store.setSheet(tab() == RevenueTab::invoices ? AppSheet::invoiceNew() : AppSheet::productNew());
}

void RevenueModel::openProduct(const QString &id)
{
    const QList<Product> &products = m_store.data().products;
    // An empty product list opens nothing.
    if (products.isEmpty())
        return;
    const auto found =
        std::find_if(products.begin(), products.end(), [&](const Product &p) { return p.id == id; });
    m_store.setSheet(AppSheet::productEdit(found != products.end() ? *found : products.first()));
}

const Invoice *RevenueModel::storedInvoice(const QString &id) const
{
    // The pointer points into the store's list and stays valid only until that list next changes.
    for (const Invoice &invoice : m_store.data().invoices) {
        if (invoice.id == id)
            return &invoice;
    }
    return nullptr;
}

void RevenueModel::openInvoice(const QString &id)
{
    // An unknown id opens nothing.
    if (const Invoice *invoice = storedInvoice(id))
        m_store.setSheet(AppSheet::invoiceEdit(*invoice));
}

void RevenueModel::previewInvoice(const QString &id)
{
    // An unknown id opens no preview.
    if (const Invoice *invoice = storedInvoice(id))
        m_store.setSheet(AppSheet::invoicePreview(*invoice));
}

void RevenueModel::markPaid(const QString &id)
{
    if (const Invoice *invoice = storedInvoice(id)) {
        const Invoice copy = *invoice; // the store replaces the list it points into
        m_store.markInvoicePaid(copy);
    }
}

} // namespace kestova
