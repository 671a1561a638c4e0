/*
 * Holds the invoice form's state as typed and turns it into the figures shown and the Invoice
 * stored. The constructor seeds either a fresh invoice, with a generated number, today's dates and
 * one blank line, or every field of an existing one. Line setters find a line by id, keep the raw
 * text and update the number only when the text reads, flagging it otherwise; changed and
 * linesChanged tell the sheet to redraw or rebuild. figures() totals every line as it stands,
 * while record() builds what Save stores and drops unused rows. save and remove do nothing while
 * the store refuses edits, and otherwise end in close.
 */
#include "kestova/screens/revenue/InvoiceEditorModel.h"

#include "kestova/documents/InvoicePage.h"
#include "kestova/metrics/MoneyInput.h"
#include "kestova/model/Ids.h"
#include "kestova/model/InvoiceAmounts.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/services/Clock.h"
#include "kestova/store/DataStore.h"

#include <QLocale>

namespace kestova {

InvoiceEditorModel::InvoiceEditorModel(DataStore &store, std::optional<Invoice> existing, QObject *parent)
    : QObject(parent), m_store(store), m_existing(std::move(existing))
{
    const QDateTime now = store.clock().now();
    // Today's UTC day at midnight UTC.
    m_issueDate = parseLedgerDate(dayKey(now), now);
    m_dueDate = m_issueDate;
    // A new invoice keeps no currency, so the amounts use the default of InvoicePage::moneyText.
    if (!m_existing) {
        m_number = makeInvoiceNumber(store.data().settings.company);
        m_lines = {blankLine()};
        return;
    }
    m_currency = store.invoiceCurrency(*m_existing);
    m_number = m_existing->number;
    m_status = m_existing->status;
    m_client = m_existing->client;
    m_email = m_existing->email;
    m_note = m_existing->note;
    m_issueDate = parseLedgerDate(m_existing->issueDate, now);
    m_dueDate = parseLedgerDate(m_existing->dueDate, now);
    // Never through printf: the C locale follows the user's, and "8,25"
    // would not read back.
    m_taxRate = m_existing->taxRate == 0 ? QString() : QString::number(m_existing->taxRate, 'g', 6);
    for (const Invoice::LineItem &item : m_existing->items) {
        Line line;
        // A line stored without an id gets a fresh one, because the rows and setters address lines
        // by id.
        line.id = item.id.isEmpty() ? Ids::uuid() : item.id;
        line.desc = item.desc;
        line.qty = item.qty;
        line.rate = item.rate;
        line.qtyText = numberText(item.qty);
        line.rateText = numberText(item.rate);
        m_lines.append(line);
    }
    // An invoice without items still opens with one row to type into.
    if (m_lines.isEmpty())
        m_lines = {blankLine()};
}

InvoiceEditorModel::Line InvoiceEditorModel::blankLine()
{
    Line line;
    line.id = Ids::uuid();
    line.qty = 1;
    line.rate = 0;
    // Gives "1" and "0" in the user's locale.
    line.qtyText = numberText(1);
    line.rateText = numberText(0);
    return line;
}

QString InvoiceEditorModel::numberText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Up to 15 significant digits with no group separator, so 1234.5 shows as "1234.5" or, in a
    // comma locale, "1234,5", which readNumber reads back.
    return locale.toString(value, 'g', 15);
}

std::optional<double> InvoiceEditorModel::readNumber(const QString &text)
{
    return parseMoneyInput(text, QLocale());
}

std::optional<double> InvoiceEditorModel::readTaxRate(const QString &text)
{
    return parsePlainNumber(text);
}

QString InvoiceEditorModel::makeInvoiceNumber(const QString &company)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString prefix = QStringLiteral("K");
    if (!company.isEmpty()) {
        // Takes a surrogate pair whole, so a first letter outside the Basic Multilingual Plane is
        // not split in half.
        const qsizetype length =
            company.size() > 1 && company.at(0).isHighSurrogate() && company.at(1).isLowSurrogate() ? 2 : 1;
        prefix = company.left(length).toUpper();
    }
    QString number = prefix + QLatin1Char('-');
    for (int i = 0; i < 9; ++i)
        number.append(alphabet.at(qsizetype(Ids::bounded(0, quint64(alphabet.size() - 1)))));
    return number;
}

void InvoiceEditorModel::setTaxRate(const QString &text)
{
    // Stored unparsed; every figure parses it again, so an unreadable rate simply counts as 0.
    m_taxRate = text;
    emit changed();
}

InvoiceEditorModel::Line *InvoiceEditorModel::findLine(const QString &id)
{
    for (Line &line : m_lines) {
        if (line.id == id)
            return &line;
    }
    return nullptr;
}

const InvoiceEditorModel::Line *InvoiceEditorModel::line(const QString &id) const
{
    for (const Line &line : m_lines) {
        if (line.id == id)
            return &line;
    }
    return nullptr;
}

void InvoiceEditorModel::setDesc(const QString &id, const QString &text)
{
    // No changed signal: a description moves no figure and has no error look.
    if (Line *line = findLine(id))
        line->desc = text;
}

void InvoiceEditorModel::setQty(const QString &id, const QString &text)
{
    Line *line = findLine(id);
    if (!line)
        return;
    line->qtyText = text;
    const std::optional<double> value = readNumber(text);
    // Unreadable text keeps the last value that read: "2" then "2x" leaves the quantity 2 and
    // flags it.
    line->qtyInvalid = !value;
    if (value)
        line->qty = *value;
    emit changed();
}

void InvoiceEditorModel::setRate(const QString &id, const QString &text)
{
    Line *line = findLine(id);
    if (!line)
        return;
    line->rateText = text;
    const std::optional<double> value = readNumber(text);
    line->rateInvalid = !value;
    if (value)
        line->rate = *value;
    emit changed();
}

void InvoiceEditorModel::addLine()
{
    m_lines.append(blankLine());
    // linesChanged goes first, so the rows exist before the figures are redrawn.
    emit linesChanged();
    emit changed();
}

void InvoiceEditorModel::removeLine(const QString &id)
{
    // The guard keeps at least one line; an unknown id removes nothing but still emits both
    // signals.
    if (!canRemoveLines())
        return;
    m_lines.removeIf([&](const Line &line) { return line.id == id; });
    emit linesChanged();
    emit changed();
}

Invoice InvoiceEditorModel::figures() const
{
    Invoice invoice;
    invoice.taxRate = readTaxRate(m_taxRate).value_or(0);
    // Unlike record(), every line counts here, blank rows included.
    for (const Line &line : m_lines)
        invoice.items.append(Invoice::LineItem{line.id, line.desc, line.qty, line.rate});
    return invoice;
}

QString InvoiceEditorModel::lineAmount(const QString &id) const
{
    const Line *found = line(id);
    // An unknown id shows a zero amount rather than failing.
    if (!found)
        return InvoicePage::moneyText(0, m_currency);
    return InvoicePage::moneyText(
        InvoiceAmounts::lineAmount(Invoice::LineItem{found->id, found->desc, found->qty, found->rate}),
        m_currency);
}

QString InvoiceEditorModel::subtotalText() const
{
    return InvoicePage::moneyText(InvoiceAmounts::subtotal(figures()), m_currency);
}

QString InvoiceEditorModel::taxText() const
{
    return InvoicePage::moneyText(InvoiceAmounts::tax(figures()), m_currency);
}

QString InvoiceEditorModel::totalText() const
{
    return InvoicePage::moneyText(figures().total(), m_currency);
}

bool InvoiceEditorModel::taxShown() const
{
    const std::optional<double> rate = readTaxRate(m_taxRate);
    // An unreadable rate hides the row; a readable one is left to InvoicePage::showsTaxRow.
    return rate && InvoicePage::showsTaxRow(*rate);
}

QString InvoiceEditorModel::title() const
{
    return m_existing ? QStringLiteral("Edit invoice") : QStringLiteral("New invoice");
}

std::optional<QString> InvoiceEditorModel::deleteLabel() const
{
    if (!m_existing)
        return std::nullopt;
    return QStringLiteral("Delete invoice");
}

Invoice InvoiceEditorModel::record() const
{
    Invoice invoice;
    if (m_existing) {
        invoice.id = m_existing->id;
        // Edited or not, a receipt's invoice stays the purchase it documents.
        invoice.purchaseTxnId = m_existing->purchaseTxnId;
    }
    // An empty number is replaced by a newly generated one, and an empty client by untitledClient.
    invoice.number = m_number.isEmpty() ? makeInvoiceNumber(m_store.data().settings.company) : m_number;
    invoice.client = m_client.isEmpty() ? untitledClient : m_client;
    invoice.email = m_email;
    invoice.note = m_note;
    invoice.issueDate = dayKey(m_issueDate);
    invoice.dueDate = dayKey(m_dueDate);
    invoice.status = m_status;
    // Only a Paid invoice gets a paid date: it keeps an existing one, else takes today from the
    // store's clock; any other status leaves the record's paid date unset.
    if (m_status == Invoice::Status::Paid) {
        if (m_existing && m_existing->paidDate)
            invoice.paidDate = m_existing->paidDate;
        else
            invoice.paidDate = dayKey(m_store.clock().now());
    }
    invoice.taxRate = readTaxRate(m_taxRate).value_or(0);
    for (const Line &line : m_lines) {
        // A line with neither a description nor a rate is an unused row.
        if (line.desc.isEmpty() && line.rate == 0)
            continue;
        invoice.items.append(Invoice::LineItem{line.id, line.desc, line.qty, line.rate});
    }
    return invoice;
}

void InvoiceEditorModel::save()
{
    // Refused while the ledger is not open: the form stays, with the reason.
    if (!m_store.acceptsEdits())
        return;
    Invoice invoice = record();
    // The id is made only here, so record() keeps describing a new invoice without one.
    if (!m_existing)
        invoice.id = Ids::invoiceId();
    m_store.saveInvoice(invoice, !m_existing);
    close();
}

void InvoiceEditorModel::remove()
{
    // Refused while the ledger is not open: the form stays, with the reason.
    if (!m_store.acceptsEdits())
        return;
    // Deleting a new invoice stores nothing and only closes the sheet.
    if (m_existing)
        m_store.deleteInvoice(m_existing->id);
    close();
}

void InvoiceEditorModel::close()
{
    // closing goes out before the store's sheet is cleared, so the editor closes itself first.
    emit closing();
    m_store.setSheet(std::nullopt);
}

} // namespace kestova
