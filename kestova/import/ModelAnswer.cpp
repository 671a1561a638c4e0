/*
 * Turns what receipt readers return into values a Transaction can use. It formats a parsed receipt
 * as field strings, chooses which field families still have to be requested, and composes the
 * messages shown about graduation and retries. fillFromNelka merges a learned parser's result into
 * a transaction. fittingRecalls first decides which recalled values have their field's shape, and
 * that set widens what may be overwritten. Pinned fields are never touched, and fields recalled in
 * this pass are pinned afterwards. checkMoneySubfields then clears subtotals and taxes that cannot
 * fit the total, and the transaction is flagged when its merchant or amount is still missing.
 */
#include "kestova/import/ModelAnswer.h"

#include "kestova/import/ReceiptInterpreter.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/reading/DocumentDate.h"
#include "kestova/reading/ExtractedMerchant.h"
#include "kestova/reading/NumberShapes.h"
#include "kestova/reading/RegionalTables.h"
#include "kestova/reading/TextNormalizers.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kestova::ModelAnswer {

namespace {

// "%.2f": two decimals, a point, no grouping.
QString moneyText(double value)
{
    return QString::asprintf("%.2f", value);
}

void putTrimmed(QMap<QString, QString> &out, const QString &key, const std::optional<QString> &text)
{
    // A key is inserted only when the text is present and not blank after trimming; otherwise the
    // key stays absent from the map.
    if (const std::optional<QString> value = trimmedOrNil(text))
        out.insert(key, *value);
}

void putMoney(QMap<QString, QString> &out, const QString &key, std::optional<double> value)
{
    // Missing, non-finite and effectively zero values are left out, while negative amounts are
    // kept.
    if (value && std::isfinite(*value) && std::abs(*value) > 0.0000001)
        out.insert(key, moneyText(*value));
}

} // namespace

std::optional<double> usableMoney(std::optional<double> value)
{
    // Only strictly positive finite amounts count. Zero and negative values give nothing, which
    // callers treat as no reading.
    if (value && std::isfinite(*value) && *value > 0)
        return value;
    return std::nullopt;
}

std::optional<QString> validDay(const QString &text)
{
    // The text is returned unchanged, and only when it is exactly ten characters long and
    // parseDayKey accepts it.
    if (text.size() == 10 && parseDayKey(text))
        return text;
    return std::nullopt;
}

std::optional<QString> dayFromPrintedDate(const QString &text, const QString &region)
{
    const QString trimmed = text.trimmed();
    // Text that is already a day key is taken as is. Anything else goes through the region's date
    // mapping, and the mapped result must itself be a valid day key.
    if (const std::optional<QString> day = validDay(trimmed))
        return day;
    if (trimmed.isEmpty())
        return std::nullopt;
    const ReceiptFieldMapper::TextResult mapped = ReceiptFieldMapper::mapDate({trimmed}, region);
    if (!mapped.value)
        return std::nullopt;
    return validDay(*mapped.value);
}

QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only spaces and tabs are stripped, unlike trimmed(), which also removes line breaks and
    // other whitespace. All-blank text gives an empty string.
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> trimmedOrNil(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool moneyAddsUp(std::optional<double> total, std::optional<double> subtotal, std::optional<double> tax)
{
    const std::optional<double> t = usableMoney(total);
    const std::optional<double> s = usableMoney(subtotal);
    const std::optional<double> x = usableMoney(tax);
    // All three amounts must be positive, and the subtotal may not exceed the total.
    if (!t || !s || !x || *s > *t)
        return false;
    // Two cents of slack allows for rounding. Example: 10.00 + 0.80 against 10.81 adds up, while
    // against 10.83 it does not.
    return std::abs(*s + *x - *t) < 0.02;
}

QMap<QString, QString> fmValueStrings(const ParsedReceipt &answer, const QString &paymentText)
{
    QMap<QString, QString> out;
    putTrimmed(out, QStringLiteral("merchant"), answer.merchant);
    putMoney(out, QStringLiteral("total"), answer.amount);
    putMoney(out, QStringLiteral("subtotal"), answer.subtotal);
    putMoney(out, QStringLiteral("tax"), answer.taxAmount);
    putMoney(out, QStringLiteral("stateTax"), answer.stateTax);
    putMoney(out, QStringLiteral("cityTax"), answer.cityTax);
    putTrimmed(out, QStringLiteral("date"), answer.date);
    putTrimmed(out, QStringLiteral("paymentMethod"), paymentText);
    putTrimmed(out, QStringLiteral("receiptNumber"), answer.receiptNumber);
    putTrimmed(out, QStringLiteral("invoiceNumber"), answer.invoiceNumber);
    putTrimmed(out, QStringLiteral("address"), answer.merchantAddress);
    putTrimmed(out, QStringLiteral("phone"), answer.merchantPhone);
    putTrimmed(out, QStringLiteral("email"), answer.merchantEmail);
    putTrimmed(out, QStringLiteral("website"), answer.merchantWebsite);
    return out;
}

QString leadFieldKey(FMFamily family)
{
    // Each family has one lead key. familiesToRequest treats the whole family as settled once that
    // key has graduated.
    switch (family) {
    case FMFamily::financials:
        return QStringLiteral("total");
    case FMFamily::identity:
        return QStringLiteral("merchant");
    case FMFamily::documentMeta:
        return QStringLiteral("date");
    case FMFamily::payment:
        return QStringLiteral("paymentMethod");
    }
    return {};
}

FMFamilies familiesToRequest(const QSet<QString> &graduatedKeys)
{
    FMFamilies out;
    for (FMFamily family : allFMFamilies()) {
        // Example: when only "total" has graduated, every family except financials is requested.
        if (!graduatedKeys.contains(leadFieldKey(family)))
            out.insert(family);
    }
    return out;
}

std::optional<FMFamily> familyOfValueKey(const QString &key)
{
    static const QHash<QString, FMFamily> families{
        {QStringLiteral("total"), FMFamily::financials},
        {QStringLiteral("subtotal"), FMFamily::financials},
        {QStringLiteral("tax"), FMFamily::financials},
        {QStringLiteral("stateTax"), FMFamily::financials},
        {QStringLiteral("cityTax"), FMFamily::financials},
        {QStringLiteral("federalTax"), FMFamily::financials},
        {QStringLiteral("merchant"), FMFamily::identity},
        {QStringLiteral("address"), FMFamily::identity},
        {QStringLiteral("phone"), FMFamily::identity},
        {QStringLiteral("email"), FMFamily::identity},
        {QStringLiteral("website"), FMFamily::identity},
        {QStringLiteral("date"), FMFamily::documentMeta},
        {QStringLiteral("receiptNumber"), FMFamily::documentMeta},
        {QStringLiteral("invoiceNumber"), FMFamily::documentMeta},
        {QStringLiteral("paymentMethod"), FMFamily::payment},
    };
    const auto it = families.constFind(key);
    // Keys outside the table have no family.
    if (it == families.cend())
        return std::nullopt;
    return *it;
}

QString valueKeyOfDescriptor(const QString &key, bool vendorScope)
{
    if (!vendorScope)
        return key;
    if (key == QStringLiteral("vendor.name"))
        return QStringLiteral("merchant");
    // Every other vendor-scoped key loses its first seven characters, the length of "vendor.".
    // Example: "vendor.phone" gives "phone".
    return key.mid(7);
}

QString graduationMessage(const QString &key, bool graduated)
{
    return key + QStringLiteral(": ") +
           (graduated
                ? QStringLiteral("GRADUATED \u25B2 \u2014 Nelka now owns this field (FM \u2192 monitor)")
                : QStringLiteral("demoted \u25BC \u2014 back to learning from FM"));
}

QString regionalContextSentence(const QString &region)
{
    const QString label = ReceiptFieldMapper::regionLabel(region);
    QStringList clauses;
    const auto profiles = ReceiptFieldMapper::taxProfiles();
    const auto profile = profiles.constFind(region);
    // The tax clause needs a profile for the region with a non-empty label; the currency clause
    // needs a non-empty code. With neither, the label is followed by a bare period.
    if (profile != profiles.cend() && !profile->label.isEmpty())
        clauses.append(QStringLiteral("sales tax is usually labeled \"") + profile->label + QLatin1Char('"'));
    if (const std::optional<QString> currency = ReceiptFieldMapper::currencyCode(region);
        currency && !currency->isEmpty())
        clauses.append(QStringLiteral("amounts are typically in ") + *currency);
    const QString tail = clauses.isEmpty() ? QStringLiteral(".")
                                           : QStringLiteral(" \u2014 ") +
                                                 clauses.join(QStringLiteral(" and ")) + QStringLiteral(".");
    return QStringLiteral("Regional context: this user's tax region is ") + label + tail +
           QStringLiteral(" Apply the same rules above, but use it to resolve ambiguity \u2014 treat that "
                          "region's tax label as the tax amount and read amounts in that currency. Still "
                          "extract exactly what is printed; if the receipt clearly shows a different "
                          "currency or tax label, use what's printed.");
}

QString retrySummary(int recovered, const QStringList &gaveUp, const QStringList &notReceipts)
{
    const QChar q = QLatin1Char('"');
    QStringList messages;
    // The count takes a plural "s" except when it is exactly 1.
    if (recovered > 0)
        messages.append(QStringLiteral("recovered %1 receipt%2 automatically")
                            .arg(recovered)
                            .arg(recovered == 1 ? QString() : QStringLiteral("s")));
    // A single file is named in quotes; several files are only counted. The same pattern applies
    // to files that were not receipts.
    if (gaveUp.size() == 1)
        messages.append(
            QStringLiteral("couldn't scan ") + q + gaveUp.front() + q +
            QStringLiteral(" after 5 tries \u2014 likely a temporary issue, try re-importing it"));
    else if (gaveUp.size() > 1)
        messages.append(
            QStringLiteral("%1 receipts couldn't be scanned after 5 tries \u2014 likely temporary, try "
                           "re-importing them")
                .arg(gaveUp.size()));
    if (notReceipts.size() == 1)
        messages.append(
            q + notReceipts.front() + q +
            QStringLiteral(" doesn't look like a receipt \u2014 delete and re-import a clearer copy "
                           "if that's wrong"));
    else if (notReceipts.size() > 1)
        messages.append(QStringLiteral("%1 receipts didn't look like valid receipts \u2014 delete and "
                                       "re-import clearer copies if that's wrong")
                            .arg(notReceipts.size()));
    QString text = messages.join(QStringLiteral("; "));
    // The clauses are joined with "; " and only the first character is capitalised. When there is
    // nothing to report, the result is empty.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

nelka::NelkaToken nelkaToken(const OCRToken &token)
{
    nelka::NelkaToken out;
    out.text = token.text;
    // A kind the token type does not recognise is read as a word.
    out.kind = nelka::NelkaToken::kindFromRawValue(token.kind).value_or(nelka::NelkaToken::Kind::word);
    out.value = token.value;
    // A box is copied only when the token has one.
    if (token.box)
        out.box = nelka::NelkaBox{token.box->x, token.box->y, token.box->w, token.box->h};
    out.lineID = token.lineID;
    return out;
}

} // namespace kestova::ModelAnswer

namespace kestova::ModelAnswer {

NelkaTraceRecord graduationTrace(const QString &key, bool graduated, const QDateTime &now)
{
    NelkaTraceRecord record;
    record.id = QStringLiteral("graduation");
    record.time = now;
    record.merchantNelka = graduationMessage(key, graduated);
    record.flags = {QStringLiteral("field:") + key,
                    graduated ? QStringLiteral("graduated") : QStringLiteral("demoted")};
    return record;
}

bool checkMoneySubfields(Transaction &txn)
{
    const bool subtotalPinned = txn.pinnedFields.contains(QStringLiteral("subtotal"));
    const bool taxPinned = txn.pinnedFields.contains(QStringLiteral("taxAmount"));
    // When both the subtotal and the tax are pinned, nothing is checked or changed.
    if (subtotalPinned && taxPinned)
        return false;
    const double a = std::abs(txn.amount);
    const auto unusable = [](double v) { return !std::isfinite(v) || v < 0; };
    std::optional<double> s = txn.subtotal;
    // A subtotal is dropped when it is negative, non-finite or more than half a cent above the
    // total. The cleared value still guides the tax checks below even when the subtotal itself is
    // pinned and is not written back.
    if (s && (unusable(*s) || *s > a + 0.005))
        s.reset();
    bool changed = false;
    if (!subtotalPinned && s != txn.subtotal) {
        txn.subtotal = s;
        changed = true;
    }
    if (!taxPinned) {
        // The single "taxAmount" pin guards all four tax parts.
        for (SharedOptional<double> Transaction::*part : {&Transaction::taxAmount, &Transaction::cityTax,
                                                          &Transaction::stateTax, &Transaction::federalTax}) {
            SharedOptional<double> &value = txn.*part;
            if (!value)
                continue;
            // A tax part is dropped when it is unusable, reaches the total (within half a cent),
            // or reaches the kept subtotal. Example: amount −20 and subtotal 18.50 keep a tax of
            // 1.50 but drop a tax of 19. With a zero amount, every tax part is dropped.
            if (unusable(*value) || *value >= a - 0.005 || (s && *value >= *s - 0.005)) {
                value.reset();
                changed = true;
            }
        }
    }
    return changed;
}

void raiseParsedConfidence(Transaction &txn, const QString &field)
{
    if (!txn.parsedConfidence)
        txn.parsedConfidence.emplace();
    // A field missing from the map starts from a default entry. The confidence is only ever
    // raised, to at least 0.9, and never lowered.
    double &confidence = (*txn.parsedConfidence)[field];
    confidence = std::max(confidence, 0.9);
}

bool contactTextFits(const QString &key, const QString &text)
{
    // A phone must look like a phone number; any other key only needs non-empty text.
    if (key == QStringLiteral("phone"))
        return ReceiptFieldMapper::looksLikePhoneNumber(text);
    return !text.isEmpty();
}

std::optional<QString> nelkaContactText(const QString &key, const nelka::NelkaResult &result)
{
    const std::optional<nelka::NelkaValue> v = result[key];
    // The same confidence of 0.4 fillFromNelka asks for before it fills a missing merchant.
    if (v && v->confidence >= 0.4 && contactTextFits(key, v->text))
        return v->text;
    return std::nullopt;
}

namespace {

// An amount as receipts print one: digits, a decimal point or comma, cents.
bool printedWithCents(const QString &text)
{
    // Two digits after the separator, not followed by a third. "12.50" and "1,234.56" match, while
    // "1,234" and "12.500" do not.
    static const QRegularExpression cents(QStringLiteral("\\d[.,]\\d{2}(?!\\d)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return cents.match(text).hasMatch();
}

// A whole amount, as currencies without cents print one ("¥1,234", "₩15000",
// "Rp 45.000", "Rp. 45.000", "45.000,-"): digits, grouped in threes or not,
// with at most a currency mark before them (its abbreviation may end in a
// point) or after them, and maybe a dash where the cents would stand.
bool printedWhole(const QString &text)
{
    static const QRegularExpression whole(
        QStringLiteral(
            "^(?:[^\\d.,]{0,4}|[^\\d.,\\s]{1,3}\\.)\\s?(?:\\d{1,3}(?:[.,\\x{2009}\\x{202F}' ]\\d{3})+|\\d+)"
            "(?:[.,][-\\x{2013}\\x{2014}])?\\s?[^\\d.,]{0,4}$"),
        QRegularExpression::UseUnicodePropertiesOption);
    // The pattern is anchored at both ends, so the whole trimmed text must be the amount and
    // nothing more.
    return whole.match(text.trimmed()).hasMatch();
}

// Currencies whose receipts print whole amounts, without cents.
bool printsWholeAmounts(const std::optional<QString> &currencyCode)
{
    static const QSet<QString> whole{QStringLiteral("JPY"), QStringLiteral("KRW"), QStringLiteral("IDR")};
    return currencyCode && whole.contains(*currencyCode);
}

// A mark of a currency printed without cents, in the amount's own text.
bool wholeCurrencyMark(const QString &text)
{
    static const QRegularExpression mark(QStringLiteral("[¥￥₩円원]|\\bRp\\b|\\b(?:JPY|KRW|IDR)\\b"),
                                         QRegularExpression::UseUnicodePropertiesOption |
                                             QRegularExpression::CaseInsensitiveOption);
    return mark.match(text).hasMatch();
}

// A name is not an address, phone, date or amount. It may hold a few digits
// ("7-11", "76", "3M") and a store number after it ("7-ELEVEN #33712"), but
// a line mostly of many digits is a number.
bool merchantShaped(const QString &text, const QString &region)
{
    const QString name = trimOCRField(text);
    static const QRegularExpression storeNumber(QStringLiteral("\\s*#\\s*\\d+$"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    const QString withoutNumber = QString(name).remove(storeNumber);
    const bool named =
        std::any_of(withoutNumber.cbegin(), withoutNumber.cend(), [](QChar c) { return c.isLetter(); });
    qsizetype letters = 0;
    qsizetype digits = 0;
    // When letters remain after the store number is removed, only that part is counted. Otherwise
    // the whole text is counted, so a bare "#12345678" counts eight digits and no letters.
    for (const QChar c : named ? withoutNumber : name) {
        letters += c.isLetter() ? 1 : 0;
        digits += c.isDigit() ? 1 : 0;
    }
    // Rejected when it has no letters or digits, when it has at least six digits and no more
    // letters than digits, or when it contains an amount with cents.
    if (letters + digits == 0 || (digits >= 6 && digits >= letters) || printedWithCents(name))
        return false;
    return !ReceiptFieldMapper::looksLikeAddressOrPhone(name) && !dayFromPrintedDate(name, region);
}

} // namespace

bool recallFitsField(const QString &key, const nelka::NelkaValue &v, const QString &region,
                     const std::optional<QString> &currencyCode)
{
    if (key == QStringLiteral("merchant"))
        return merchantShaped(v.text, region);
    if (key == QStringLiteral("total") || key == QStringLiteral("subtotal") || key == QStringLiteral("tax")) {
        // A money recall needs a positive number first.
        if (!usableMoney(v.number))
            return false;
        if (printedWithCents(v.text))
            return true;
        // The transaction's own currency is preferred over the region's. Whole amounts fit only
        // for a currency that prints without cents or when the text carries such a currency's
        // mark. Example: "¥1,234" fits in any region, while "1234" does not fit with a currency
        // that prints cents.
        const std::optional<QString> currency =
            currencyCode ? currencyCode : ReceiptFieldMapper::currencyCode(region);
        return printedWhole(v.text) && (printsWholeAmounts(currency) || wholeCurrencyMark(v.text));
    }
    if (key == QStringLiteral("date"))
        return dayFromPrintedDate(v.text, region).has_value();
    if (key == QStringLiteral("receiptNumber") || key == QStringLiteral("invoiceNumber"))
        return ReceiptFieldMapper::looksLikeDocumentNumber(v.text);
    if (key == QStringLiteral("phone"))
        return ReceiptFieldMapper::looksLikePhoneNumber(v.text);
    // Any other key fits when its text is not blank.
    return !v.text.trimmed().isEmpty();
}

QSet<QString> fittingRecalls(const nelka::NelkaResult &result, const QString &region,
                             const std::optional<QString> &currencyCode)
{
    QSet<QString> out;
    for (auto it = result.values.cbegin(); it != result.values.cend(); ++it)
        if (it->userRecalled && recallFitsField(it.key(), *it, region, currencyCode))
            out.insert(it.key());
    return out;
}

NelkaFill fillFromNelka(Transaction &t, const nelka::NelkaResult &result, const QString &region)
{
    NelkaFill out;
    // Pins are read from a snapshot taken here, so the pins added at the end of this call do not
    // block fields within the same call.
    const QSet<QString> pinned = t.pinnedFields;
    const auto value = [&](const QString &key) { return result[key]; };
    // Only a recall of the field's shape may replace what was read; the
    // engine recalls only on receipts of the kind it was taught on.
    const QSet<QString> fitting = fittingRecalls(result, region, t.currencyCode);
    const auto recalled = [&](const QString &key) { return fitting.contains(key); };

    if (!pinned.contains(QStringLiteral("merchant"))) {
        const auto v = value(QStringLiteral("merchant"));
        // The placeholder merchant counts as missing, just like an empty one.
        const bool missing = t.merchant.isEmpty() || t.merchant == ReceiptInterpreter::unknownMerchant;
        // A recall not of a name's shape (an address recalled from the
        // neighbouring line) counts as no recall; a confident reading still
        // fills a missing name.
        const bool mine = recalled(QStringLiteral("merchant"));
        if (v && (missing || mine) && (v->confidence >= 0.4 || mine)) {
            // The learned parser reads whole lines: the name is written as
            // the rules write it, without the registration number after it.
            const QString name = ReceiptFieldMapper::merchantNameOfLine(trimOCRField(v->text));
            // The name is skipped when it comes out empty, is the placeholder or equals the
            // current name. When it changes, the old name is returned so the caller can report the
            // rename.
            if (!name.isEmpty() && name != ReceiptInterpreter::unknownMerchant && name != t.merchant) {
                out.renamedFrom = t.merchant;
                t.merchant = name;
                if (t.originalParsedFields)
                    t.originalParsedFields->merchant = name;
                out.rowMerchant = name;
            }
        }
    }
    if (!pinned.contains(QStringLiteral("amount"))) {
        const auto v = value(QStringLiteral("total"));
        const std::optional<double> number = v ? usableMoney(v->number) : std::nullopt;
        const bool mine = recalled(QStringLiteral("total"));
        // A total fills an amount that is zero (within half a cent) or replaces it on a fitting
        // recall. Without a recall, the total needs a confidence of 0.5.
        if (number && (std::abs(t.amount) < 0.005 || mine) && (v->confidence >= 0.5 || mine)) {
            const double r = ReceiptInterpreter::round2(*number);
            // The rounded value keeps the transaction's sign: a positive amount stays positive,
            // and any other amount, zero included, is stored as negative.
            t.amount = t.amount > 0 ? r : -r;
            if (t.originalParsedFields)
                t.originalParsedFields->amount = r;
            out.rowAmount = formatMoney(r, t.currencyCode);
        }
    }
    // The pin keys and the result keys differ for the tax: it is pinned as "taxAmount" but read as
    // "tax".
    for (const auto &[member, pinKey, key] :
         {std::tuple{&Transaction::subtotal, QStringLiteral("subtotal"), QStringLiteral("subtotal")},
          std::tuple{&Transaction::taxAmount, QStringLiteral("taxAmount"), QStringLiteral("tax")}}) {
        if (pinned.contains(pinKey))
            continue;
        const auto v = value(key);
        const std::optional<double> number = v ? usableMoney(v->number) : std::nullopt;
        if (number && (!(t.*member) || recalled(key)) && (v->confidence >= 0.5 || recalled(key)))
            t.*member = number;
    }
    if (!pinned.contains(QStringLiteral("date"))) {
        const auto v = value(QStringLiteral("date"));
        // Only a real day is written, whatever shape the receipt printed.
        if (v && (t.date.isEmpty() || recalled(QStringLiteral("date")))) {
            if (const std::optional<QString> day = dayFromPrintedDate(v->text, region))
                t.date = *day;
        }
    }
    if (!pinned.contains(QStringLiteral("method"))) {
        const auto v = value(QStringLiteral("paymentMethod"));
        // The method needs non-empty text, and it is written only when the method is empty or the
        // recall fits.
        if (v && !v->text.isEmpty() && (t.method.isEmpty() || recalled(QStringLiteral("paymentMethod"))))
            t.method = v->text;
    }
    for (const auto &[member, key] :
         {std::pair{&Transaction::receiptNumber, QStringLiteral("receiptNumber")},
          std::pair{&Transaction::invoiceNumber, QStringLiteral("invoiceNumber")}}) {
        if (pinned.contains(key))
            continue;
        const auto v = value(key);
        const bool missing = !(t.*member) || (t.*member)->isEmpty();
        // The parser may take the shop's registration number or a date for
        // the document's number: only a number of that shape is written.
        if (v && ReceiptFieldMapper::looksLikeDocumentNumber(v->text) && (missing || recalled(key)))
            t.*member = v->text;
    }

    // The user's earlier correction also guards the field from later answers.
    for (const auto &[pinKey, key] :
         {std::pair{QStringLiteral("amount"), QStringLiteral("total")},
          std::pair{QStringLiteral("subtotal"), QStringLiteral("subtotal")},
          std::pair{QStringLiteral("taxAmount"), QStringLiteral("tax")},
          std::pair{QStringLiteral("merchant"), QStringLiteral("merchant")},
          std::pair{QStringLiteral("date"), QStringLiteral("date")},
          std::pair{QStringLiteral("method"), QStringLiteral("paymentMethod")},
          std::pair{QStringLiteral("receiptNumber"), QStringLiteral("receiptNumber")},
          std::pair{QStringLiteral("invoiceNumber"), QStringLiteral("invoiceNumber")}}) {
        // Each fitting recall pins its field, including a subtotal or tax that was recalled just
        // now.
        if (recalled(key))
            t.pinnedFields.insert(pinKey);
    }
    // This runs after the pins are set, so a recalled subtotal or tax is not cleared here. A fresh
    // unrecalled one that does not fit the total is cleared. The return value is not needed.
    checkMoneySubfields(t);
    // The transaction is marked for attention while it still has no real merchant or its amount is
    // zero.
    t.fmNeedsAttention = t.merchant.isEmpty() || t.merchant == ReceiptInterpreter::unknownMerchant ||
                         std::abs(t.amount) < 0.005;
    return out;
}

} // namespace kestova::ModelAnswer
