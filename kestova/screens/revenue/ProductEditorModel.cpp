/*
 * Keeps the product form as text and turns it into a Product only when asked. The constructor
 * fills the text from an existing product, including this month's units from its series. record()
 * reads the text through forgiving parsers and builds the product, merging into the existing one
 * when there is one. save() and remove() do nothing while the store refuses edits; otherwise they
 * write to the store and close. close() emits closing() before clearing the sheet slot.
 */
#include "kestova/screens/revenue/ProductEditorModel.h"

#include "kestova/metrics/MoneyInput.h"
#include "kestova/model/Ids.h"
#include "kestova/model/Invoice.h"
#include "kestova/model/InvoiceAmounts.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/services/Clock.h"
#include "kestova/store/DataStore.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestova {

// A new product keeps the field defaults: kind PaidApp, commission "0", everything else empty.
ProductEditorModel::ProductEditorModel(DataStore &store, std::optional<Product> existing, QObject *parent)
    : QObject(parent), m_store(store), m_existing(std::move(existing))
{
    if (!m_existing)
        return;
    m_name = m_existing->name;
    m_sku = m_existing->sku;
    m_platform = m_existing->platform;
    m_kind = m_existing->kind;
    // Never through printf: the C locale follows the user's, and "4,99"
    // would not read back as 4.99.
    m_price = QString::number(m_existing->price, 'f', 2);
    // 'g' with 6 digits writes 15.0 as "15" and 12.5 as "12.5", so whole rates show without
    // decimals.
    m_commission = QString::number(m_existing->commissionPct, 'g', 6);
    // The units field stays at "0" when the series has no point for the current month.
    m_units = QStringLiteral("0");
    const QString month = currentMonth();
    for (const Product::Point &point : m_existing->series) {
        if (point.ym == month) {
            m_units = QString::number(point.units);
            break;
        }
    }
}

QString ProductEditorModel::currentMonth() const
{
    // Today's month, not the month the shell shows.
    return monthKey(m_store.clock().now());
}

QString ProductEditorModel::title() const
{
    return m_existing ? QStringLiteral("Edit product") : QStringLiteral("Add product");
}

QString ProductEditorModel::saveLabel() const
{
    return m_existing ? QStringLiteral("Save changes") : QStringLiteral("Add");
}

std::optional<QString> ProductEditorModel::deleteLabel() const
{
    if (!m_existing)
        return std::nullopt;
    return QStringLiteral("Remove product");
}

double ProductEditorModel::priceValue(const QString &text)
{
    // fabs turns "-4.99" into 4.99, and text that does not read counts as 0.
    const std::optional<double> value = parseMoneyInput(text);
    return value ? std::fabs(*value) : 0.0;
}

double ProductEditorModel::commissionValue(const QString &text)
{
    const std::optional<double> value = parsePlainNumber(text);
    // Out-of-range rates are pulled into range: 150 becomes 100 and -5 becomes 0.
    return value ? std::clamp(*value, 0.0, 100.0) : 0.0;
}

qint64 ProductEditorModel::unitsValue(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty() || bytes.size() != text.size())
        return 0;
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    // One leading '+' is stripped because from_chars does not accept it. A second one is refused,
    // so "++5" gives 0.
    if (*first == '+')
        ++first;
    if (first == last || *first == '+')
        return 0;
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // Trailing characters ("12a") leave ptr short of last, and a value too large for qint64 sets
    // ec; both give 0.
    if (ec != std::errc() || ptr != last)
        return 0;
    // A negative count such as "-3" or "+-3" becomes 0.
    return std::max<qint64>(value, 0);
}

double ProductEditorModel::grossFor(double price, qint64 units)
{
    // For 4.99 and 3 units, the product times 100 lands a hair under 1497 in binary. It rounds to
    // 1497 and returns 14.97.
    return InvoiceAmounts::roundHalfAway(price * double(units) * 100.0) / 100.0;
}

QString ProductEditorModel::skuSlug(const QString &name)
{
    // An empty name slugs as "new-product", and the lower-casing happens before filtering.
    const QString source = (name.isEmpty() ? QStringLiteral("new-product") : name).toLower();
    QString slug;
    slug.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        // Letters and numbers of any script, surrogate pairs kept whole.
        const char32_t code = source.at(i).isHighSurrogate() && i + 1 < source.size()
                                  ? QChar::surrogateToUcs4(source.at(i), source.at(i + 1))
                                  : source.at(i).unicode();
        // A pair counts as two QChars; the later i += width - 1 steps past its low half.
        const qsizetype width = code > 0xFFFF ? 2 : 1;
        if (QChar::isLetterOrNumber(code) || code == U'-')
            slug.append(source.mid(i, width));
        i += width - 1;
    }
    return slug;
}

Product ProductEditorModel::record() const
{
    const QString month = currentMonth();
    const double price = priceValue(m_price);
    const double commission = commissionValue(m_commission);
    const qint64 units = unitsValue(m_units);

    Product product;
    if (m_existing) {
        product = *m_existing;
        // When editing, a blank name, SKU or platform keeps the stored value instead of clearing
        // it.
        if (!m_name.isEmpty())
            product.name = m_name;
        if (!m_sku.isEmpty())
            product.sku = m_sku;
        if (!m_platform.isEmpty())
            product.platform = m_platform;
        bool hasMonth = false;
        // Only the current month's units are replaced, but every point's gross is recomputed at
        // the new price.
        for (Product::Point &point : product.series) {
            if (point.ym == month) {
                point.units = units;
                hasMonth = true;
            }
            point.gross = grossFor(price, point.units);
        }
        // A product added in an earlier month gets this month's point, so
        // the units typed here are kept.
        if (!hasMonth)
            product.series.append(Product::Point{month, units, grossFor(price, units)});
    } else {
        product.name = m_name.isEmpty() ? QStringLiteral("New product") : m_name;
        product.sku = m_sku.isEmpty() ? skuSlug(m_name) : m_sku;
        product.platform = m_platform;
        product.color = newColor;
        // A new product gets one point per key from lastSixMonthKeys, with the typed units only in
        // the current month and 0 elsewhere.
        for (const QString &ym : lastSixMonthKeys(month, m_store.clock().now())) {
            const qint64 pointUnits = ym == month ? units : 0;
            product.series.append(Product::Point{ym, pointUnits, grossFor(price, pointUnits)});
        }
    }
    // Kind, price and commission always come from the form, even when editing.
    product.kind = m_kind;
    product.price = price;
    product.commissionPct = commission;
    return product;
}

void ProductEditorModel::save()
{
    // Refused while the ledger is not open: the form stays, with the reason.
    if (!m_store.acceptsEdits())
        return;
    Product product = record();
    // A new id is "p-" plus the first 8 characters of a fresh uuid, since record() leaves the id
    // unset.
    if (!m_existing)
        product.id = QStringLiteral("p-") + Ids::uuid().left(8);
    // The second argument tells the store whether this product is new.
    m_store.saveProduct(product, !m_existing);
    close();
}

void ProductEditorModel::remove()
{
    // Refused while the ledger is not open: the form stays, with the reason.
    if (!m_store.acceptsEdits())
        return;
    // Removing an unsaved product only closes the sheet.
    if (m_existing)
        m_store.deleteProduct(m_existing->id);
    close();
}

void ProductEditorModel::close()
{
    // closing() fires before the slot is cleared, so the sheet closes while the store still names
    // it.
    emit closing();
    m_store.setSheet(std::nullopt);
}

} // namespace kestova
