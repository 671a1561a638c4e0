/*
 * Serves a transaction detail sheet: it keeps the transaction it was opened with and a displayed
 * copy that is refreshed from the DataStore on each transactionsChanged. When the stored
 * transaction disappears, m_deleted is set and the opening copy stays on screen. Getters format
 * the amount, conversion line, receipt card, foreign-currency card, field rows, line items, note
 * and delete prompt from the displayed copy. Actions hand work to the store and come back through
 * transactionsChanged, refresh() and changed; convert, keepAsIs, setStatus, edit and
 * deleteTransaction do nothing once the transaction is deleted.
 */
#include "kestova/screens/transactions/TransactionDetailModel.h"

#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/screens/transactions/TransactionListIndex.h"
#include "kestova/store/DataStore.h"
#include "kestova/store/LedgerValidation.h"

#include <QFileInfo>

#include <charconv>
#include <cmath>

namespace kestova {

namespace {

QString percentG(double value)
{
    // %g keeps up to six significant digits and drops trailing zeros: 0.92 gives "0.92", 3.0 gives
    // "3", 0.000012 gives "1.2e-05".
    return QString::asprintf("%g", value);
}

} // namespace

TransactionDetailModel::TransactionDetailModel(DataStore &store, Transaction txn, QObject *parent)
    : QObject(parent), m_store(store), m_txn(std::move(txn))
{
    // Runs before the connections so the first getters already see the stored copy.
    refresh();
    connect(&store, &DataStore::transactionsChanged, this, [this] {
        refresh();
        emit changed();
    });
    // The receipt card follows the import queue.
    connect(&store, &DataStore::queueChanged, this, &TransactionDetailModel::changed);
}

TransactionDetailModel::~TransactionDetailModel() = default;

void TransactionDetailModel::refresh()
{
    // Looked up by the opening id; when it is gone, the display falls back to the copy passed at
    // construction, not the last stored version.
    const Transaction *stored = findTransaction(m_store.data().txns, m_txn.id);
    m_deleted = !stored;
    m_displayed = stored ? *stored : m_txn;
}

QString TransactionDetailModel::sheetId() const
{
    // Built from the opening copy, so the id stays stable while the stored transaction is edited.
    return AppSheet::detail(m_txn).id();
}

QString TransactionDetailModel::amountText() const
{
    return formatSignedMoney(m_displayed.amount, m_displayed.currencyCode);
}

std::optional<QString> TransactionDetailModel::conversionLine() const
{
    const Transaction &t = m_displayed;
    // All four must hold; a reviewed conversion at rate 0.92 prints "Converted from <original
    // money> @ 0.92".
    if (!t.currencyReviewed || !t.originalAmount || !t.conversionRate || !t.originalCurrency)
        return std::nullopt;
    return QStringLiteral("Converted from ") + formatSignedMoney(*t.originalAmount, t.originalCurrency) +
           QStringLiteral(" @ ") + percentG(*t.conversionRate);
}

// ---- receipt card ----

std::optional<TransactionDetailModel::ReceiptCard> TransactionDetailModel::receiptCard() const
{
    // The first import linked to this transaction's id supplies the card; any later matches are
    // ignored.
    for (const ImportRecord &row : m_store.data().imports) {
        if (!row.linkedTxnId || *row.linkedTxnId != m_txn.id)
            continue;
        ReceiptCard card;
        card.name = row.name;
        // The merchant as the transaction now has it: the row keeps what the
        // import read, which a correction leaves behind.
        card.merchant = m_displayed.merchant;
        card.storedPath = row.storedPath;
        // The path comes from the ledger, which may have been restored or
        // synced from elsewhere: only our own receipt copies are shown.
        card.present = row.storedPath && QFileInfo(*row.storedPath).isFile() &&
                       DataStore::isInsideReceiptsFolder(*row.storedPath);
        // The extension check is case-insensitive; a missing path falls back to the photo symbol.
        card.fileSymbol = row.storedPath && row.storedPath->toLower().endsWith(QStringLiteral(".pdf"))
                              ? QStringLiteral("doc.richtext.fill")
                              : QStringLiteral("photo.fill");
        card.availabilitySymbol = card.present ? QStringLiteral("eye") : QStringLiteral("icloud.slash");
        card.availabilityText = card.present ? QStringLiteral("Click to view receipt")
                                             : QStringLiteral("Not available on this device");
        return card;
    }
    return std::nullopt;
}

void TransactionDetailModel::openReceipt()
{
    // No card does nothing; a card without a path or with a file not present gives a failure toast
    // instead of a preview.
    const std::optional<ReceiptCard> card = receiptCard();
    if (!card)
        return;
    if (!card->storedPath) {
        m_store.showToast(noPathToast, DataStore::ToastKind::failure);
        return;
    }
    if (!card->present) {
        m_store.showToast(elsewhereToast, DataStore::ToastKind::failure);
        return;
    }
    m_previewPath = card->storedPath;
    emit previewRequested(*m_previewPath);
}

void TransactionDetailModel::previewClosed()
{
    // Clears the path that openReceipt() remembered for the open preview.
    m_previewPath.reset();
}

// ---- foreign receipt ----

bool TransactionDetailModel::foreignCardShown() const
{
    // The opposite of conversionLine()'s reviewed test, so at most one of the card and the
    // conversion line ever shows.
    return m_displayed.originalCurrency && !m_displayed.currencyReviewed;
}

QString TransactionDetailModel::foreignExplanation() const
{
    // An absent original currency yields an empty code in the sentence.
    const QString code = m_displayed.originalCurrency.value_or(QString());
    const double shown = m_displayed.printedAmount();
    return QStringLiteral("This looks like a ") + code + QStringLiteral(" receipt (") +
           formatSignedMoney(shown, code) + QStringLiteral("). Enter today's ") + code +
           QStringLiteral("\u2192home rate to convert it and store the value in your currency.");
}

std::optional<double> TransactionDetailModel::parseRate(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // Every comma becomes a dot, so "0,92" parses as 0.92, while "1.000,5" turns into "1.000.5"
    // and fails at the second dot.
    bytes.replace(',', '.');
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // A leading plus is a sign like the minus; from_chars takes only the latter.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
    // An empty string, or a lone "+" that was kept, ends here or in from_chars as no value.
    if (begin == end)
        return std::nullopt;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // Trailing characters fail the parse ("0.92x"), and so does leading whitespace, because
    // from_chars does not skip it.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

bool TransactionDetailModel::convertEnabled() const
{
    if (m_deleted)
        return false;
    // The same parse as convert(), so the button state and the action always agree on the text.
    const std::optional<double> rate = parseRate(m_rateText);
    if (!rate)
        return false;
    // The store's own check: a result it would refuse keeps the button off
    // rather than failing after the click.
    const double base = m_displayed.printedAmount();
    return DataStore::convertAmount(base, *rate).amount.has_value();
}

QString TransactionDetailModel::rateHintText() const
{
    const std::optional<double> rate = parseRate(m_rateText);
    // Unparsable, infinite, NaN or non-positive rates show the default hint; the negated
    // comparison also catches NaN.
    if (!rate || !std::isfinite(*rate) || !(*rate > 0))
        return rateHint;
    const double base = m_displayed.printedAmount();
    QString refusal = DataStore::convertAmount(base, *rate).refusal;
    if (refusal.isEmpty())
        return rateHint;
    // The refusal is non-empty here, so its first letter can be capitalised safely.
    refusal[0] = refusal[0].toUpper();
    return refusal;
}

void TransactionDetailModel::convert()
{
    if (!convertEnabled())
        return;
    // Dereferencing is sound because convertEnabled() just parsed the same text successfully.
    m_store.convertForeignReceipt(m_displayed.id, *parseRate(m_rateText));
}

void TransactionDetailModel::keepAsIs()
{
    if (m_deleted)
        return;
    m_store.keepOriginalCurrency(m_displayed.id);
}

// ---- fields ----

QList<TransactionDetailModel::FieldRow> TransactionDetailModel::fieldRows() const
{
    const Transaction &t = m_displayed;
    // A field is flagged only when its confidence exists and is below 0.7: 0.65 is flagged, 0.7 is
    // not, and a missing map or key never is.
    const auto unsure = [&t](const char *key) {
        if (!t.parsedConfidence)
            return false;
        const auto it = t.parsedConfidence->constFind(QString::fromLatin1(key));
        return it != t.parsedConfidence->constEnd() && *it < 0.7;
    };
    const auto money = [&t](double value) { return formatMoney(value, t.currencyCode); };

    QList<FieldRow> rows;
    const auto add = [&rows](RowKind kind, const char *id, const QString &label, const QString &value,
                             bool low = false) {
        // Rows start with no tenders; only the split row below gets them.
        rows.append({kind, QString::fromLatin1(id), label, value, low, {}});
    };
    add(RowKind::text, "date", QStringLiteral("Date"), dateLabelWithYear(t.date));
    add(RowKind::category, "category", QStringLiteral("Category"), t.category);
    // Zero or one payment shows a single method row; two or more give a split row with one tender
    // per payment, where an amount-less tender shows an empty string.
    if (t.payments.size() < 2) {
        add(RowKind::text, "method", QStringLiteral("Method"), t.method, unsure("paymentMethod"));
    } else {
        add(RowKind::splitMethod, "split", QStringLiteral("Method"), QString());
        for (const PaymentTender &tender : t.payments)
            rows.last().tenders.append({tender.method, tender.amount ? money(*tender.amount) : QString()});
    }
    add(RowKind::status, "status", QStringLiteral("Status"), statusPillText());
    add(RowKind::deductible, "deductible", QStringLiteral("Tax-deductible"),
        t.deductible ? QStringLiteral("Yes") : QStringLiteral("No"));
    // Empty receipt and invoice numbers are left out like absent ones.
    if (t.receiptNumber && !t.receiptNumber->isEmpty())
        add(RowKind::text, "receiptNumber", QStringLiteral("Receipt #"), *t.receiptNumber,
            unsure("receiptNumber"));
    if (t.invoiceNumber && !t.invoiceNumber->isEmpty())
        add(RowKind::text, "invoiceNumber", QStringLiteral("Invoice #"), *t.invoiceNumber,
            unsure("invoiceNumber"));
    if (t.subtotal)
        add(RowKind::money, "subtotal", QStringLiteral("Subtotal"), money(*t.subtotal), unsure("subtotal"));
    if (t.cityTax)
        add(RowKind::money, "cityTax", QStringLiteral("City Tax"), money(*t.cityTax));
    if (t.stateTax)
        add(RowKind::money, "stateTax", QStringLiteral("State Tax"), money(*t.stateTax));
    if (t.federalTax)
        add(RowKind::money, "federalTax", QStringLiteral("Federal Tax"), money(*t.federalTax));
    if (t.taxAmount) {
        // With any tax part shown above, the total is labelled "Total Tax"; on its own it is just
        // "Tax".
        const bool parts = t.cityTax || t.stateTax || t.federalTax;
        add(RowKind::money, "taxAmount", parts ? QStringLiteral("Total Tax") : QStringLiteral("Tax"),
            money(*t.taxAmount), unsure("taxAmount"));
    }
    return rows;
}

QString TransactionDetailModel::statusPillText() const
{
    // The attention flag takes precedence over the stored status in the pill.
    return m_displayed.fmNeedsAttention ? QStringLiteral("Needs Attention") : rawValue(m_displayed.status);
}

void TransactionDetailModel::setStatus(Transaction::Status status)
{
    // A deleted transaction must not come back through a status change.
    if (m_deleted)
        return;
    Transaction copy = m_displayed;
    copy.status = status;
    // Choosing a status clears the attention flag, so the pill then shows the chosen status.
    copy.fmNeedsAttention = false;
    m_store.saveTransaction(copy, false);
}

// ---- items and note ----

void TransactionDetailModel::toggleItems()
{
    // Local view state only; the store is untouched, so changed is emitted here directly.
    m_itemsExpanded = !m_itemsExpanded;
    emit changed();
}

QString TransactionDetailModel::itemCountText() const
{
    // Note lines are not counted: one line gives "1 item", none gives "0 items".
    qsizetype n = 0;
    for (const TransactionLineItem &line : m_displayed.lineItems) {
        if (!line.isNote)
            ++n;
    }
    return QString::number(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QList<TransactionDetailModel::ItemLine> TransactionDetailModel::itemLines() const
{
    QList<ItemLine> lines;
    lines.reserve(m_displayed.lineItems.size());
    for (const TransactionLineItem &item : m_displayed.lineItems) {
        ItemLine line;
        line.isNote = item.isNote;
        line.description = item.description;
        // Note lines keep only their description; the SKU, quantity and money columns stay empty.
        if (!item.isNote) {
            line.sku = item.sku.isEmpty() ? QStringLiteral("\u2014") : item.sku;
            line.quantity = quantityText(item.quantity);
            line.unitPrice = formatMoney(item.unitPrice, m_displayed.currencyCode);
            line.total = formatMoney(item.amount, m_displayed.currencyCode);
        }
        lines.append(line);
    }
    return lines;
}

QString TransactionDetailModel::quantityText(double quantity)
{
    return quantity == 1 ? QStringLiteral("1") : percentG(quantity);
}

QString TransactionDetailModel::noteText() const
{
    // An empty note is replaced by a sentence naming the displayed category.
    if (!m_displayed.note.isEmpty())
        return m_displayed.note;
    return QStringLiteral("Nelka auto-categorized this as ") + m_displayed.category +
           QStringLiteral(" with high confidence.");
}

// ---- footer ----

QString TransactionDetailModel::deleteMessage() const
{
    // Uses the displayed merchant, so a renamed transaction is named as it is now.
    return QStringLiteral("Remove \"") + m_displayed.merchant +
           QStringLiteral("\" from your ledger? This cannot be undone.");
}

void TransactionDetailModel::edit()
{
    if (m_deleted)
        return;
    // The copy and the store pointer are taken first; the queued lambda captures only those, never
    // this.
    const Transaction current = m_displayed;
    DataStore *store = &m_store;
    close();
    // The shell must see the slot empty before the editor takes it; the
    // store outlives this sheet, which closes meanwhile.
    QMetaObject::invokeMethod(
        store, [store, current] { store->setSheet(AppSheet::txnEdit(current)); }, Qt::QueuedConnection);
}

void TransactionDetailModel::deleteTransaction()
{
    if (m_deleted)
        return;
    // Deletes by the opening id and then closes the sheet.
    m_store.deleteTransaction(m_txn.id);
    close();
}

void TransactionDetailModel::close()
{
    // Listeners hear closing before the store clears the sheet slot.
    emit closing();
    m_store.setSheet(std::nullopt);
}

} // namespace kestova
