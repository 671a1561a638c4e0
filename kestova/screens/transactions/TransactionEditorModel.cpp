/*
 * Holds the editable form of one transaction, new or loaded from an existing record, and turns it
 * into a saved ledger record. The constructor fills the form (today's date, default region, or the
 * existing values with note-kept numbers and a subtotal/tax swap), takes the m_opened snapshot and
 * rebuilds the category and method lists; budget and queue changes in the store re-emit changed.
 * saveAndClose parses every money field through buildRecord, which starts from the ledger's
 * current copy and adds pinned and confirmed fields, then reports corrections or a confirmation to
 * the store before saving. Save, delete, cancel and discard each end in close(), which emits
 * closing and clears the store's sheet slot.
 */
#include "kestova/screens/transactions/TransactionEditorModel.h"

#include "kestova/metrics/MoneyInput.h"
#include "kestova/model/Ids.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/reading/RegionalTables.h"
#include "kestova/screens/transactions/TransactionListIndex.h"
#include "kestova/store/DataStore.h"

#include <QFileInfo>

#include <cmath>

namespace kestova {

namespace {

// A loaded record with an amount of zero or more shows this category; rebuildCategoryList never
// adds it to the list.
const QString revenue = QStringLiteral("Revenue");
// Default tax label; storedTaxLabel saves it as no label rather than as this text.
const QString totalTax = QStringLiteral("Total Tax");

QString twoDecimals(double value)
{
    // For example, 12.5 becomes "12.50"; a negative value keeps its sign.
    return QString::asprintf("%.2f", value);
}

QString twoDecimals(const std::optional<double> &value)
{
    // An absent value becomes an empty field, not "0.00".
    return value ? twoDecimals(*value) : QString();
}

std::optional<double> numberFromText(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Text that does not parse, including empty text, gives nullopt.
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<QString> optionalText(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> storedTaxLabel(const QString &text)
{
    // The default label round-trips as nullopt, so loadExisting's value_or brings it back.
    return text == totalTax ? std::nullopt : std::optional<QString>(text);
}

// One side empty, or apart by 0.005 or more.
bool moneyDiffers(const std::optional<double> &a, const std::optional<double> &b)
{
    if (a.has_value() != b.has_value())
        return true;
    // Example: 10.00 against 10.004 differs by 0.004 and counts as equal; 10.00 against 10.01
    // differs.
    return a && std::abs(*a - *b) >= 0.005;
}

} // namespace

const QStringList &TransactionEditorModel::defaultMethodOptions()
{
    static const QStringList options = {QStringLiteral("Amex \u00b78830"), QStringLiteral("Visa \u00b74192"),
                                        QStringLiteral("Mercury \u00b7EOM"), QStringLiteral("Cash"),
                                        QStringLiteral("Wire")};
    return options;
}

const QStringList &TransactionEditorModel::defaultBudgetCategories()
{
    // Besides seeding, these are the entries rebuildCategoryList drops from the carried-over list
    // when no budget uses them.
    static const QStringList categories = {
        QStringLiteral("SaaS & Software"), QStringLiteral("Cloud & Infra"), QStringLiteral("Contractors"),
        QStringLiteral("Payroll"),         QStringLiteral("Office"),        QStringLiteral("Marketing"),
        QStringLiteral("Hardware"),        QStringLiteral("Travel"),        QStringLiteral("Other")};
    return categories;
}

const QStringList &TransactionEditorModel::reviewKeys()
{
    // Only these keys can ever be marked for review; a confidence stored under any other key is
    // ignored by reviewMarked.
    static const QStringList keys = {QStringLiteral("merchant"),      QStringLiteral("amount"),
                                     QStringLiteral("date"),          QStringLiteral("paymentMethod"),
                                     QStringLiteral("receiptNumber"), QStringLiteral("invoiceNumber"),
                                     QStringLiteral("subtotal"),      QStringLiteral("taxAmount")};
    return keys;
}

TransactionEditorModel::TransactionEditorModel(DataStore &store, std::optional<Transaction> existing,
                                               QObject *parent)
    : QObject(parent), m_store(store), m_existing(std::move(existing))
{
    // Passing today through its day key drops the time of day, so a new transaction starts on the
    // current ledger day.
    m_form.date = parseLedgerDate(dayKey(store.clock().now()), store.clock().now());
    m_methodList = defaultMethodOptions();
    // For an existing record this overwrites the date and every other loaded field.
    prepareOnAppear();
    // The snapshot is taken after loading, so note-derived numbers and the subtotal/tax swap are
    // part of the opened state rather than edits.
    m_opened = m_form;
    // A budget change can add or remove categories; changed makes the view refresh its options.
    connect(&store, &DataStore::budgetsChanged, this, [this] {
        rebuildCategoryList();
        emit changed();
    });
    // The receipt panel follows the import queue.
    connect(&store, &DataStore::queueChanged, this, &TransactionEditorModel::changed);
}

TransactionEditorModel::~TransactionEditorModel() = default;

void TransactionEditorModel::setCategory(const QString &category)
{
    // changed is emitted only when the edit crosses between revenue and spending, since that is
    // what render() shows differently; other category changes stay silent.
    const bool wasRevenue = isRevenue();
    m_form.category = category;
    if (wasRevenue != isRevenue())
        emit changed();
}

QString TransactionEditorModel::sheetId() const
{
    return m_existing ? AppSheet::txnEdit(*m_existing).id() : AppSheet::txnNew().id();
}

QString TransactionEditorModel::title() const
{
    return isNew() ? QStringLiteral("Add transaction") : QStringLiteral("Edit transaction");
}

QString TransactionEditorModel::saveLabel() const
{
    return isNew() ? QStringLiteral("Add") : QStringLiteral("Save changes");
}

std::optional<QString> TransactionEditorModel::deleteLabel() const
{
    return isNew() ? std::nullopt : std::optional<QString>(QStringLiteral("Delete"));
}

std::optional<QString> TransactionEditorModel::receiptPath() const
{
    // A new transaction has no linked import and so no receipt.
    if (!m_existing)
        return std::nullopt;
    // Imports are scanned in stored order until the first row linked to this transaction.
    for (const ImportRecord &row : m_store.data().imports) {
        if (row.linkedTxnId != m_existing->id)
            continue;
        // Only the first linked row counts; its file must be one of our own copies.
        if (row.storedPath && QFileInfo(*row.storedPath).isFile() &&
            DataStore::isInsideReceiptsFolder(*row.storedPath))
            return row.storedPath;
        return std::nullopt;
    }
    return std::nullopt;
}

bool TransactionEditorModel::reviewMarked(const QString &key) const
{
    const auto it = m_reviewConfidence.constFind(key);
    // Example: a confidence of 0.65 for "amount" is marked, 0.7 exactly is not, and a key missing
    // from the map is never marked.
    return it != m_reviewConfidence.constEnd() && reviewKeys().contains(key) && *it < 0.7;
}

void TransactionEditorModel::prepareOnAppear()
{
    // Only a new transaction takes the default region here; loadExisting sets it for an existing
    // one.
    if (!m_existing)
        m_form.taxRegion = m_store.data().settings.defaultTaxRegion;
    loadExisting();
    rebuildCategoryList();
    rebuildMethodList();
}

void TransactionEditorModel::loadExisting()
{
    if (!m_existing)
        return;
    const Transaction &t = *m_existing;
    m_reviewConfidence = t.parsedConfidence.value_or(QMap<QString, double>());
    m_form.merchant = t.merchant;
    // The form shows the magnitude; the sign is carried by the category (Revenue for zero or more)
    // and restored in buildRecord.
    m_form.amount = twoDecimals(std::abs(t.amount));
    m_form.date = parseLedgerDate(t.date, m_store.clock().now());
    m_form.category = t.amount >= 0 ? revenue : t.category;
    m_form.method = t.method;
    m_form.deductible = t.deductible;
    m_form.status = t.status;
    m_form.note = t.note;
    m_form.receiptNumber = t.receiptNumber.value_or(QString());
    m_form.invoiceNumber = t.invoiceNumber.value_or(QString());
    m_form.subtotal = twoDecimals(t.subtotal);
    m_form.taxAmount = twoDecimals(t.taxAmount);
    m_form.cityTax = twoDecimals(t.cityTax);
    m_form.stateTax = twoDecimals(t.stateTax);
    // A record without a label shows "Total Tax".
    m_form.taxLabel = t.taxLabel.value_or(totalTax);

    // Subtotal and tax read the wrong way round: the tax is the larger one
    // and the two add up to the total, or the "tax" is most of the total.
    // Without an amount there is no total to tell that by: the two stay as
    // they were read.
    const std::optional<double> s = numberFromText(m_form.subtotal);
    const std::optional<double> tax = numberFromText(m_form.taxAmount);
    const double magnitude = std::abs(t.amount);
    // Example: amount 108, subtotal 8, tax 100: 8 is below 100 and 8 + 100 = 108, so the two swap
    // to subtotal 100 and tax 8. With amount 50, subtotal 5, tax 30, the second test fires since
    // 30 is above 0.4 × 50 = 20.
    if (s && tax && *s < *tax && magnitude >= 0.005 &&
        (std::abs(*s + *tax - magnitude) < 0.02 || 0.4 * magnitude < *tax)) {
        const QString formerTax = m_form.taxAmount;
        m_form.taxAmount = m_form.subtotal;
        m_form.subtotal = formerTax;
        // A state tax holding the same text as the old, larger tax value is cleared rather than
        // kept as a copy of it.
        if (m_form.stateTax == formerTax)
            m_form.stateTax.clear();
    }

    m_form.federalTax = twoDecimals(t.federalTax);
    // value_or fills only an absent region; a stored empty string stays empty.
    m_form.taxRegion = t.taxRegion.value_or(m_store.data().settings.defaultTaxRegion);

    // Numbers an earlier import kept in the note.
    const auto trimmed = [](const QString &piece) {
        qsizetype b = 0;
        qsizetype e = piece.size();
        while (b < e && (piece.at(b) == QLatin1Char(' ') || piece.at(b) == QLatin1Char('\t')))
            ++b;
        while (e > b && (piece.at(e - 1) == QLatin1Char(' ') || piece.at(e - 1) == QLatin1Char('\t')))
            --e;
        return piece.mid(b, e - b);
    };
    // Each piece fills a field only while that field is still empty, so stored values win.
    // Example: "Lunch · Invoice #A12 · Tax: $3.10" fills invoice "A12" and tax "3.10" when neither
    // was stored.
    for (const QString &raw : t.note.split(QStringLiteral(" \u00b7 "))) {
        const QString piece = trimmed(raw);
        if (m_form.invoiceNumber.isEmpty() && piece.startsWith(QStringLiteral("Invoice #")))
            m_form.invoiceNumber = piece.mid(9);
        else if (m_form.receiptNumber.isEmpty() && piece.startsWith(QStringLiteral("Receipt #")))
            m_form.receiptNumber = piece.mid(9);
        else if (m_form.subtotal.isEmpty() && piece.startsWith(QStringLiteral("Subtotal: $")))
            m_form.subtotal = piece.mid(11);
        else if (m_form.taxAmount.isEmpty() && piece.startsWith(QStringLiteral("Tax: $")))
            m_form.taxAmount = piece.mid(6);
    }
}

void TransactionEditorModel::rebuildCategoryList()
{
    // Budget categories first, then the form's own category if missing (never Revenue), then
    // earlier entries that are neither budgets nor defaults, so a budget change keeps entries set
    // through setCategoryList.
    QStringList list;
    for (const Budget &b : m_store.data().budgets)
        list.append(b.category);
    if (!m_form.category.isEmpty() && m_form.category != revenue && !list.contains(m_form.category))
        list.append(m_form.category);
    for (const QString &entry : std::as_const(m_categoryList)) {
        // Default categories that no budget uses are dropped on rebuild.
        if (!list.contains(entry) && !defaultBudgetCategories().contains(entry))
            list.append(entry);
    }
    m_categoryList = list;
}

void TransactionEditorModel::rebuildMethodList()
{
    // Defaults first, then each distinct method from the ledger in ledger order, then the form's
    // own method if still new.
    QStringList list = defaultMethodOptions();
    QSet<QString> seen(list.cbegin(), list.cend());
    for (const Transaction &t : m_store.data().txns) {
        if (!t.method.isEmpty() && !seen.contains(t.method)) {
            seen.insert(t.method);
            list.append(t.method);
        }
    }
    if (!m_form.method.isEmpty() && !seen.contains(m_form.method))
        list.append(m_form.method);
    m_methodList = list;
}

void TransactionEditorModel::confirmLooksRight(const QString &key)
{
    // Confidence 1.0 takes the key out of review at once; m_confirmed keeps it for buildRecord.
    m_reviewConfidence.insert(key, 1.0);
    m_confirmed.insert(key);
    // Only an existing record is reported to the store, since a new one has no id in the ledger
    // yet.
    if (m_existing)
        m_store.confirmField(key, m_existing->id);
    emit changed();
}

QString TransactionEditorModel::newTransactionId() const
{
    // Eight hexadecimal digits can repeat in a large ledger: draw again.
    QSet<QString> used;
    for (const Transaction &t : m_store.data().txns)
        used.insert(t.id);
    // The loop ends only when a draw is not among the ledger's current ids.
    QString id = Ids::transactionId();
    while (used.contains(id))
        id = Ids::transactionId();
    return id;
}

std::optional<Transaction> TransactionEditorModel::buildRecord()
{
    // Cleared first so the message of a previous failed attempt goes away when this attempt
    // succeeds.
    m_message.clear();
    const auto readMoney = [this](const QString &text, const QString &caption,
                                  std::optional<double> &out) -> bool {
        out.reset();
        // A blank field means no value, not an error.
        if (trimmedBlanks(text).isEmpty())
            return true;
        out = parseMoneyInput(text);
        if (!out) {
            // The sample number is written in the user's locale, for example "12.50" or "12,50",
            // so the hint matches how the user types numbers.
            m_message = QStringLiteral("%1: \u201c%2\u201d is not an amount. Type a number such as %3.")
                            .arg(caption, text, QLocale().toString(12.5, 'f', 2));
            return false;
        }
        return true;
    };
    std::optional<double> amount, subtotal, taxAmount, cityTax, stateTax, federalTax;
    // The fields are read in form order and || stops at the first bad one, so only that field's
    // message is shown.
    if (!readMoney(m_form.amount, QStringLiteral("Amount"), amount) ||
        !readMoney(m_form.subtotal, QStringLiteral("Subtotal"), subtotal) ||
        !readMoney(m_form.taxAmount, m_form.taxLabel, taxAmount) ||
        !readMoney(m_form.cityTax, QStringLiteral("City Tax"), cityTax) ||
        !readMoney(m_form.stateTax, QStringLiteral("State Tax"), stateTax) ||
        !readMoney(m_form.federalTax, QStringLiteral("Federal Tax"), federalTax))
        return std::nullopt;

    // Fields the form does not show come from the ledger as it is now, so
    // a Refine or a conversion made while the sheet was open is kept.
    Transaction record;
    if (m_existing) {
        // The ledger's current copy, not m_existing, is the base; if it is gone the save is
        // refused.
        const Transaction *current = findTransaction(m_store.data().txns, m_existing->id);
        if (!current) {
            m_message = deletedMeanwhile;
            return std::nullopt;
        }
        record = *current;
    } else {
        // A new record gets a fresh id that no transaction in the ledger uses.
        record.id = newTransactionId();
    }

    const bool income = isRevenue();
    // An empty amount saves as 0.
    const double magnitude = std::abs(amount.value_or(0));
    record.date = dayKey(m_form.date);
    record.merchant = m_form.merchant.isEmpty() ? QStringLiteral("Untitled") : m_form.merchant;
    record.category = m_form.category;
    record.method = m_form.method;
    // Zero is stored as plain 0.0 so a spending record never gets -0.0; otherwise revenue is
    // positive and spending negative.
    record.amount = magnitude == 0 ? 0.0 : (income ? magnitude : -magnitude);
    record.status = m_form.status;
    record.deductible = income ? false : m_form.deductible;
    record.note = m_form.note;
    record.receiptNumber = optionalText(m_form.receiptNumber);
    record.invoiceNumber = optionalText(m_form.invoiceNumber);
    record.subtotal = subtotal;
    record.taxAmount = taxAmount;
    record.cityTax = cityTax;
    record.stateTax = stateTax;
    record.federalTax = federalTax;
    record.taxLabel = storedTaxLabel(m_form.taxLabel);
    record.taxRegion = m_form.taxRegion;
    // A new record takes its region's currency; an existing one keeps its currency and takes the
    // region's only when it had none.
    if (!m_existing || !record.currencyCode)
        record.currencyCode = ReceiptFieldMapper::currencyCode(m_form.taxRegion);

    // A new record has no opened copy to pin against and gets no confirmed confidences.
    if (!m_existing)
        return record;

    // "Looks right" in this sheet stays confirmed in what is saved.
    if (!m_confirmed.isEmpty()) {
        QMap<QString, double> confidence = record.parsedConfidence.value_or(QMap<QString, double>());
        for (const QString &key : std::as_const(m_confirmed))
            confidence.insert(key, 1.0);
        record.parsedConfidence = confidence;
    }

    // The keys the user changed by hand, against the copy the sheet opened with.
    const Transaction &opened = *m_existing;
    // Pins already on the record are kept; this only adds keys.
    QSet<QString> pinned = record.pinnedFields;
    const auto pinIf = [&pinned](bool changed, const char *key) {
        if (changed)
            pinned.insert(QString::fromLatin1(key));
    };
    pinIf(record.merchant != opened.merchant, "merchant");
    // Amounts within 0.005 are not pinned: 10.004 against 10.00 is left alone.
    pinIf(std::abs(record.amount - opened.amount) > 0.005, "amount");
    pinIf(record.category != opened.category, "category");
    pinIf(record.method != opened.method, "method");
    pinIf(record.date != opened.date, "date");
    pinIf(record.note != opened.note, "note");
    pinIf(record.receiptNumber != opened.receiptNumber, "receiptNumber");
    pinIf(record.invoiceNumber != opened.invoiceNumber, "invoiceNumber");
    pinIf(moneyDiffers(record.subtotal, opened.subtotal), "subtotal");
    pinIf(moneyDiffers(record.taxAmount, opened.taxAmount), "taxAmount");
    pinIf(record.taxLabel != opened.taxLabel, "taxLabel");
    pinIf(moneyDiffers(record.cityTax, opened.cityTax), "cityTax");
    pinIf(moneyDiffers(record.stateTax, opened.stateTax), "stateTax");
    pinIf(moneyDiffers(record.federalTax, opened.federalTax), "federalTax");
    // An opened record with no or an empty region is compared against the default region instead.
    const QString openedRegion = opened.taxRegion && !opened.taxRegion->isEmpty()
                                     ? *opened.taxRegion
                                     : m_store.data().settings.defaultTaxRegion;
    pinIf(m_form.taxRegion != openedRegion, "taxRegion");
    record.pinnedFields = pinned;
    return record;
}

bool TransactionEditorModel::saveAndClose()
{
    const std::optional<Transaction> built = buildRecord();
    if (!built) {
        // The failed parse has left m_message set; changed makes the view show it.
        emit changed();
        return false;
    }
    // Refused while the ledger is not open: the form stays, with the reason.
    if (!m_store.acceptsEdits())
        return false;
    const Transaction &record = *built;
    if (m_existing) {
        const Transaction *current = findTransaction(m_store.data().txns, m_existing->id);
        // Learning runs only for records that kept a snapshot of their originally parsed fields.
        if (current && current->originalParsedFields) {
            const ParsedFieldSnapshot &parsed = *current->originalParsedFields;
            ParsedFieldSnapshot edited;
            edited.merchant = optionalText(m_form.merchant);
            // The amount is parsed again from the text so a blank, zero or NaN amount stays absent
            // in the snapshot rather than 0.
            const std::optional<double> amount = parseMoneyInput(m_form.amount);
            if (amount && *amount != 0 && !std::isnan(*amount))
                edited.amount = std::abs(*amount);
            edited.category = optionalText(m_form.category);
            edited.date = record.date;
            edited.method = optionalText(m_form.method);
            edited.receiptNumber = optionalText(m_form.receiptNumber);
            edited.invoiceNumber = optionalText(m_form.invoiceNumber);
            edited.taxLabel = record.taxLabel;
            edited.subtotal = record.subtotal;
            edited.taxAmount = record.taxAmount;
            edited.cityTax = record.cityTax;
            edited.stateTax = record.stateTax;
            edited.federalTax = record.federalTax;
            // The region is compared only when the parse recorded one, so a snapshot without a
            // region can still match.
            if (parsed.taxRegion)
                edited.taxRegion = m_form.taxRegion;
            // Learning first, while the ledger still holds the old values.
            if (parsed == edited) {
                // With nothing changed from the parse, moving the status out of Review is recorded
                // as a confirmation of the whole reading.
                if (current->status == Transaction::Status::Review &&
                    m_form.status != Transaction::Status::Review)
                    m_store.recordTransactionConfirmation(record.id);
            } else {
                m_store.recordTransactionCorrections(record.id, parsed, edited);
            }
        }
    }
    // isNew() tells the store whether this record is added or replaces the existing one.
    m_store.saveTransaction(record, isNew());
    // The sheet closes only after a successful save; every earlier return leaves it open.
    close();
    return true;
}

void TransactionEditorModel::deleteAndClose()
{
    // Refused while the ledger is not open: the form stays, with the reason.
    if (!m_store.acceptsEdits())
        return;
    // For a new transaction there is nothing to delete, and the sheet simply closes.
    if (m_existing)
        m_store.deleteTransaction(m_existing->id);
    close();
}

void TransactionEditorModel::requestCancel()
{
    // Only a dirty form asks first; the view answers with askToDiscard, and Discard comes back
    // through discardAndClose.
    if (isDirty()) {
        emit discardConfirmationRequested();
        return;
    }
    close();
}

void TransactionEditorModel::discardAndClose()
{
    close();
}

void TransactionEditorModel::close()
{
    emit closing();
    // closing goes out before the slot is cleared, so listeners get it while the store still names
    // this sheet.
    m_store.setSheet(std::nullopt);
}

} // namespace kestova
