#include "kestova/import/ReceiptInterpreter.h"

#include "kestova/model/Ids.h"
#include "kestova/model/InvoiceAmounts.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/model/VendorNames.h"
#include "kestova/reading/QuickParse.h"
#include "kestova/reading/RegionalTables.h"

#include <QRegularExpression>

#include <algorithm>

#include <cmath>

namespace kestova::ReceiptInterpreter {

using namespace Qt::StringLiterals;

namespace {

using Labels = QHash<QString, nelka::NelkaFieldValue>;

const QHash<QString, QString> &regionCurrencySymbols()
{
    static const QHash<QString, QString> table{
        {u"US"_s, u"$"_s},   {u"CA"_s, u"$"_s},   {u"AU"_s, u"$"_s},  {u"NZ"_s, u"$"_s},
        {u"SG"_s, u"$"_s},   {u"MX"_s, u"$"_s},   {u"GB"_s, u"£"_s},  {u"JP"_s, u"¥"_s},
        {u"CN"_s, u"¥"_s},   {u"KR"_s, u"₩"_s},   {u"IN"_s, u"₹"_s},  {u"TR"_s, u"₺"_s},
        {u"ZA"_s, u"R"_s},   {u"DE"_s, u"€"_s},   {u"FR"_s, u"€"_s},  {u"ES"_s, u"€"_s},
        {u"IT"_s, u"€"_s},   {u"NL"_s, u"€"_s},   {u"IE"_s, u"€"_s},  {u"BE"_s, u"€"_s},
        {u"CH"_s, u"CHF"_s}, {u"SE"_s, u"SEK"_s}, {u"PL"_s, u"zł"_s}, {u"AE"_s, u"AED"_s},
        {u"SA"_s, u"SAR"_s}, {u"ID"_s, u"Rp"_s},
    };
    return table;
}

struct NumberLabel {
    const char *key;
    std::optional<double> ParsedReceipt::*field;
    const char *pinned;
};

struct TextLabel {
    const char *key;
    std::optional<QString> ParsedReceipt::*field; // null: the merchant
    const char *pinned;
};

const NumberLabel numberLabels[] = {
    {"total", &ParsedReceipt::amount, "amount"},
    {"subtotal", &ParsedReceipt::subtotal, "subtotal"},
    {"tax", &ParsedReceipt::taxAmount, "taxAmount"},
    {"stateTax", &ParsedReceipt::stateTax, "stateTax"},
    {"cityTax", &ParsedReceipt::cityTax, "cityTax"},
    {"federalTax", &ParsedReceipt::federalTax, "federalTax"},
    {"tender", &ParsedReceipt::tender, "tender"},
    {"change", &ParsedReceipt::change, "change"},
    {"discount", &ParsedReceipt::discount, "discount"},
    {"tip", &ParsedReceipt::tip, "tip"},
};

const TextLabel textLabels[] = {
    {"merchant", nullptr, "merchant"},
    {"address", &ParsedReceipt::merchantAddress, "address"},
    {"phone", &ParsedReceipt::merchantPhone, "phone"},
    {"email", &ParsedReceipt::merchantEmail, "email"},
    {"website", &ParsedReceipt::merchantWebsite, "website"},
    {"date", &ParsedReceipt::date, "date"},
    {"paymentMethod", &ParsedReceipt::paymentMethod, "method"},
    {"receiptNumber", &ParsedReceipt::receiptNumber, "receiptNumber"},
    {"invoiceNumber", &ParsedReceipt::invoiceNumber, "invoiceNumber"},
    {"taxId", &ParsedReceipt::merchantTaxId, "merchantTaxId"},
    {"dueDate", &ParsedReceipt::dueDate, "dueDate"},
};

const TextLabel vendorMemory[] = {
    {"address", &ParsedReceipt::merchantAddress, "address"},
    {"phone", &ParsedReceipt::merchantPhone, "phone"},
    {"email", &ParsedReceipt::merchantEmail, "email"},
    {"website", &ParsedReceipt::merchantWebsite, "website"},
    {"taxId", &ParsedReceipt::merchantTaxId, "merchantTaxId"},
};

std::optional<double> nonZeroMagnitude(const std::optional<double> &amount)
{
    if (!amount || !std::isfinite(*amount) || *amount == 0)
        return std::nullopt;
    return std::abs(*amount);
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

double round2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

std::optional<ParsedReceipt> quickRuleParse(const QString &text, const QString &region)
{
    if (text.isEmpty())
        return std::nullopt;
    ParsedReceipt parse =
        ReceiptFieldMapper::quickParse(text, ReceiptFieldMapper::ParseHints::empty(), region);
    reconcileParsedTotals(parse);
    return parse;
}

void reconcileParsedTotals(ParsedReceipt &p)
{
    // A service charge stands between the subtotal and the tax: it is no
    // part of either.
    const double charge =
        p.serviceCharge && *p.serviceCharge > 0 && std::isfinite(*p.serviceCharge) ? *p.serviceCharge : 0.0;
    // A refund's figures are money given back: nothing is made up from them.
    if (p.amount && *p.amount < 0)
        return;
    if (p.amount && !p.subtotal && p.taxAmount) {
        const double d = *p.amount - *p.taxAmount - charge;
        if (d > 0.009 && *p.taxAmount <= d * 0.5)
            p.subtotal = round2(d);
    } else if (p.amount && p.subtotal && !p.taxAmount) {
        const double d = *p.amount - *p.subtotal - charge;
        if (d > 0.009 && d <= *p.subtotal * 0.5)
            p.taxAmount = round2(d);
    } else if (!p.amount && p.subtotal && p.taxAmount) {
        if (*p.taxAmount <= *p.subtotal * 0.5)
            p.amount = round2(*p.subtotal + charge + *p.taxAmount);
    }
}

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// A mark prices something only beside an amount: "¥1,234", "€ 5,00",
// "5,00 €", "CHF 12.50", "€-3.00", "12,30 EUR". One inside a word ("A.B.¥."
// read from the initials "A.B.Y.", "ROAD.¥ 12"), or joined to letters
// ("CHFX", the "$" of "R$"), is no currency.
bool markBesideAmount(QStringView line, const QString &mark)
{
    const bool letterFirst = mark.front().isLetter();
    const bool letterLast = mark.back().isLetter();
    for (qsizetype at = line.indexOf(mark); at >= 0; at = line.indexOf(mark, at + 1)) {
        const qsizetype end = at + mark.size();
        const bool joinedBefore =
            at > 0 && (line[at - 1].isLetter() ||
                       (!letterFirst && line[at - 1] == u'.' && at > 1 && line[at - 2].isLetter()));
        if (joinedBefore || (letterLast && end < line.size() && line[end].isLetter()))
            continue;
        qsizetype after = end;
        while (after < line.size() && isBlank(line[after]))
            ++after;
        if (after < line.size() && (line[after] == u'-' || line[after] == u'+' || line[after] == u':'))
            ++after;
        while (after < line.size() && isBlank(line[after]))
            ++after;
        if (after < line.size() && line[after].isDigit())
            return true;
        qsizetype before = at - 1;
        while (before >= 0 && isBlank(line[before]))
            --before;
        if (before >= 0 && line[before].isDigit())
            return true;
    }
    return false;
}

bool anyBesideAmount(QStringView line, const QStringList &marks)
{
    return std::any_of(marks.cbegin(), marks.cend(),
                       [&](const QString &mark) { return markBesideAmount(line, mark); });
}

// A line of the receipt's total or of the amount it asks for.
bool namesTotal(QStringView line)
{
    const std::optional<ReceiptFieldMapper::Figure> figure = ReceiptFieldMapper::labelFigure(line);
    return figure == ReceiptFieldMapper::Figure::total || figure == ReceiptFieldMapper::Figure::balance;
}

} // namespace

std::optional<QString> detectPrintedCurrency(const QString &text, const QString &region)
{
    const QString homeSymbol = regionCurrencySymbols().value(region, QStringLiteral("$"));
    const std::optional<QString> homeCode = homeCurrency(region);
    const QList<CurrencyMarks> &table = currencyMarks();
    // The home currency by its symbol, its code and its region's own marks;
    // every other by its symbols and its code, the home symbol apart.
    QStringList homeMarks{homeSymbol};
    QList<QStringList> foreignMarks;
    for (const CurrencyMarks &row : table) {
        QStringList marks = row.marks;
        marks.removeAll(homeSymbol);
        if (row.code == homeCode) {
            homeMarks += row.marks + row.local;
            marks.clear();
        }
        foreignMarks.append(marks);
    }
    // Each line where a currency stands beside an amount speaks for it, the
    // line of the total three times; one stray mark on any other line (a
    // misread letter beside a price) decides nothing. The home currency keeps
    // a tie, and the earlier row of the table a tie between two others.
    // Composed and decomposed spellings of a mark count as the same.
    const QString normalized = text.normalized(QString::NormalizationForm_C);
    int home = 0;
    QList<int> foreign(table.size(), 0);
    for (const QStringView line : QStringView(normalized).split(u'\n')) {
        std::optional<int> weight;
        const auto lineWeight = [&] {
            if (!weight)
                weight = namesTotal(line) ? 3 : 1;
            return *weight;
        };
        if (anyBesideAmount(line, homeMarks))
            home += lineWeight();
        for (qsizetype k = 0; k < table.size(); ++k) {
            if (anyBesideAmount(line, foreignMarks[k]))
                foreign[k] += lineWeight();
        }
    }
    const auto best = std::max_element(foreign.cbegin(), foreign.cend());
    if (best == foreign.cend() || *best < 2 || *best <= home)
        return std::nullopt;
    return table[best - foreign.cbegin()].code;
}

QString paymentMethodText(const ParsedReceipt &p)
{
    if (!p.payments.isEmpty()) {
        QStringList methods;
        for (const ParsedPayment &payment : p.payments)
            methods.append(payment.method);
        return methods.join(QStringLiteral(" + "));
    }
    if (p.cardType && p.cardLastFour)
        return *p.cardType + QStringLiteral(" \u00B7\u00B7\u00B7\u00B7") + *p.cardLastFour;
    return p.paymentMethod.value_or(QString());
}

QString billedToNote(const ParsedReceipt &p)
{
    QStringList parts;
    if (p.documentNotes && !p.documentNotes->isEmpty())
        parts.append(*p.documentNotes);
    if (p.billedToName || p.billedToOrg) {
        QString who;
        if (!p.billedToName)
            who = *p.billedToOrg;
        else if (!p.billedToOrg || *p.billedToOrg == *p.billedToName)
            who = *p.billedToName;
        else
            who = *p.billedToName + QStringLiteral(", ") + *p.billedToOrg;
        parts.append(QStringLiteral("Billed To: ") + who);
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

QSet<QString> applyRealLabels(ParsedReceipt &parse, const Labels &labels)
{
    QSet<QString> pinned;
    if (labels.isEmpty())
        return pinned;
    for (const NumberLabel &row : numberLabels) {
        const auto it = labels.constFind(QLatin1String(row.key));
        if (it == labels.cend() || !it->number())
            continue;
        parse.*row.field = *it->number();
        pinned.insert(QLatin1String(row.pinned));
    }
    for (const TextLabel &row : textLabels) {
        const auto it = labels.constFind(QLatin1String(row.key));
        if (it == labels.cend() || !it->string())
            continue;
        if (row.field)
            parse.*row.field = *it->string();
        else
            parse.merchant = *it->string();
        pinned.insert(QLatin1String(row.pinned));
    }
    return pinned;
}

QSet<QString> applyConfirmedVendorFields(ParsedReceipt &parse, const QString &merchant, const Labels &memory,
                                         const QSet<QString> &excluding)
{
    QSet<QString> pinned;
    if (merchant == unknownMerchant || memory.isEmpty())
        return pinned;
    for (const TextLabel &row : vendorMemory) {
        const QString key = QLatin1String(row.pinned);
        const auto it = memory.constFind(QLatin1String(row.key));
        if (it == memory.cend() || excluding.contains(key))
            continue;
        const std::optional<QString> text = it->string();
        if (!text || text->isEmpty())
            continue;
        parse.*row.field = *text;
        pinned.insert(key);
    }
    return pinned;
}

QString merchantCategoryKey(const QString &merchant)
{
    // Every Unicode blank and line break separates words.
    return vendorWords(merchant.toLower()).join(u' ');
}

std::optional<QString> settleParse(ParsedReceipt &parse, const QString &rawText, const QString &homeRegion)
{
    const std::optional<QString> printed = detectPrintedCurrency(rawText, homeRegion);
    if (printed) {
        parse.currencyCode = printed;
    } else {
        parse.taxRegion = homeRegion;
        parse.currencyCode = ReceiptFieldMapper::currencyCode(homeRegion);
    }
    reconcileParsedTotals(parse);

    const QString region = parse.taxRegion.value_or(homeRegion);
    const auto &profiles = ReceiptFieldMapper::taxProfiles();
    const auto profile = profiles.constFind(region);
    if (profile != profiles.cend() && profile->isTaxInclusive && parse.amount && *parse.amount > 0 &&
        !parse.subtotal) {
        const double amount = *parse.amount;
        QList<TaxLine> breakdown;
        bool settled = true;
        if (parse.taxAmount && *parse.taxAmount > 0.005 && *parse.taxAmount < amount) {
            parse.subtotal = round2(amount - *parse.taxAmount);
        } else if (profile->standardRatePercent > 0) {
            const double rate = profile->standardRatePercent;
            const double subtotal = round2(amount / (rate / 100.0 + 1.0));
            parse.subtotal = subtotal;
            parse.taxAmount = round2(amount - subtotal);
            TaxLine line;
            line.label = profile->label;
            line.ratePercent = rate;
            line.amount = *parse.taxAmount;
            breakdown.append(line);
        } else {
            settled = false;
        }
        if (settled) {
            if (parse.taxBreakdown.isEmpty())
                parse.taxBreakdown = breakdown;
            if (!parse.taxLabel)
                parse.taxLabel = profile->label;
        }
    }
    parse = ReceiptFieldMapper::sanitized(parse);
    return printed;
}

namespace {

double cents(double money)
{
    return InvoiceAmounts::roundHalfAway(money * 100.0);
}

// The rate the receipt prints: the reading's own, else the one rate its tax
// lines all name, or the sum of the rates of a tax split into parts of
// their own ("CGST 2.5%" and "SGST 2.5%" are 5 %). Lines of one tax at two
// rates (goods of two rates) name none.
std::optional<double> printedRate(const ParsedReceipt &p)
{
    if (p.taxRate && std::isfinite(*p.taxRate) && *p.taxRate > 0 && *p.taxRate < 100)
        return p.taxRate;
    QHash<QString, double> byLabel;
    for (const TaxLine &line : p.taxBreakdown) {
        if (!line.ratePercent || !std::isfinite(*line.ratePercent))
            return std::nullopt;
        const auto it = byLabel.constFind(line.label);
        if (it != byLabel.cend() && std::abs(*it - *line.ratePercent) > 1e-9)
            return std::nullopt;
        byLabel.insert(line.label, *line.ratePercent);
    }
    if (byLabel.isEmpty())
        return std::nullopt;
    double rate = 0;
    for (const double r : std::as_const(byLabel))
        rate += r;
    if (rate <= 0 || rate >= 100)
        return std::nullopt;
    return std::round(rate * 1000.0) / 1000.0;
}

// The rate a receipt's tax and subtotal show: the region's rate, or the
// plainest rate of at most two decimals, that takes the subtotal to the tax
// to the cent; else the quotient to two decimals.
double rateOfFigures(double subtotal, double tax, const QString &region)
{
    const double quotient = tax / subtotal * 100.0;
    if (!std::isfinite(quotient) || quotient <= 0 || quotient >= 100)
        return 0;
    const auto explains = [&](double rate) { return cents(subtotal * rate / 100.0) == cents(tax); };
    const auto &profiles = ReceiptFieldMapper::taxProfiles();
    if (const auto profile = profiles.constFind(region); profile != profiles.cend()) {
        if (profile->standardRatePercent > 0 && explains(profile->standardRatePercent))
            return profile->standardRatePercent;
    }
    for (const double scale : {1.0, 10.0, 100.0}) {
        const double rate = std::round(quotient * scale) / scale;
        if (rate > 0 && explains(rate))
            return rate;
    }
    return std::round(quotient * 100.0) / 100.0;
}

} // namespace

InvoiceLines invoiceLines(const ParsedReceipt &p, double amount)
{
    InvoiceLines out;
    // A note or a header under an item prices nothing: no line of its own.
    for (const ParsedLineItem &row : p.lineItems) {
        if (!row.isNote && (row.unitPrice != 0 || row.amount != 0))
            out.items.append(Invoice::LineItem{Ids::uuid(), row.description, row.quantity, row.unitPrice});
    }
    // A service charge is a line of its own, not part of the tax; so is each
    // fee or levy the bill adds, under its printed name.
    const double service = p.serviceCharge && *p.serviceCharge > 0 && std::isfinite(*p.serviceCharge)
                               ? cents(*p.serviceCharge)
                               : 0;
    double charges = service;
    if (service > 0 && !out.items.isEmpty())
        out.items.append(
            Invoice::LineItem{Ids::uuid(), QStringLiteral("Service charge"), 1, service / 100.0});
    for (const ParsedReceipt::Charge &charge : p.charges) {
        if (out.items.isEmpty() || !(charge.amount > 0) || !std::isfinite(charge.amount))
            continue;
        charges += cents(charge.amount);
        out.items.append(Invoice::LineItem{Ids::uuid(),
                                           charge.label.isEmpty() ? QStringLiteral("Charge") : charge.label,
                                           1, cents(charge.amount) / 100.0});
    }
    // A refund prints its figures negative: they are read by their size (0
    // when not printed).
    const double printedSubtotal = p.subtotal && std::isfinite(*p.subtotal) ? std::abs(*p.subtotal) : 0.0;
    const double printedTax = p.taxAmount && std::isfinite(*p.taxAmount) ? std::abs(*p.taxAmount) : 0.0;
    if (const std::optional<double> printed = printedRate(p))
        out.taxRate = *printed;
    else if (printedSubtotal > 0 && printedTax > 0)
        out.taxRate =
            rateOfFigures(printedSubtotal + charges / 100.0, printedTax, p.taxRegion.value_or(QString()));
    // A refund's amount is negative, and so are its items.
    if (amount == 0 || !std::isfinite(amount) || out.items.isEmpty())
        return out;

    const double target = cents(amount);
    const double sign = target < 0 ? -1.0 : 1.0;
    // The rounding the receipt prints lies between what the lines and their
    // tax come to and the amount.
    const double rounding = p.rounding && std::isfinite(*p.rounding) && std::abs(*p.rounding) >= 0.005
                                ? sign * cents(*p.rounding)
                                : 0;
    // Whether the prices already hold the tax is the receipt's to say. When
    // it says so, none is added on top. When its printed subtotal, charge and
    // tax add up to its total, the tax is on top and the rate stands unless
    // the items alone come to the total (a misread item that only brings them
    // nearer changes nothing); a subtotal worked out as the total less the
    // tax says nothing either way. Otherwise, of the readings with and
    // without the tax on top, and with and without the bill's own discount,
    // the one nearest the amount.
    const bool taxOnTop =
        !p.taxIncluded && p.subtotalPrinted && printedSubtotal > 0 && printedTax > 0 &&
        std::abs(cents(printedSubtotal) + charges + cents(printedTax) - sign * target) <= 5 &&
        std::abs(cents(printedSubtotal) - sign * target) > 5;
    const double rate = p.taxIncluded ? 0.0 : out.taxRate;
    Invoice invoice;
    invoice.items = out.items;
    const double items = InvoiceAmounts::subtotalCents(invoice);
    const double discount =
        p.discount && *p.discount > 0 && std::isfinite(*p.discount) ? sign * cents(*p.discount) : 0;
    double bestMiss = -1;
    bool bestDiscount = false;
    for (const bool withDiscount : {false, true}) {
        if (withDiscount && discount == 0)
            continue;
        const double subtotal = items - (withDiscount ? discount : 0);
        for (const double r : {rate, 0.0}) {
            if (r == 0 && rate > 0 && taxOnTop && std::abs(subtotal - target) > 5)
                continue;
            if (r > 0 && p.taxIncluded)
                continue;
            const double reached = subtotal + InvoiceAmounts::roundHalfAway(subtotal * r / 100.0);
            const double miss = std::min(std::abs(reached - target), std::abs(reached + rounding - target));
            // The plainer reading wins a tie: no discount line, the rate as read.
            if (bestMiss < 0 || miss < bestMiss) {
                bestMiss = miss;
                bestDiscount = withDiscount;
                out.taxRate = r;
            }
        }
    }
    if (bestDiscount)
        out.items.append(Invoice::LineItem{Ids::uuid(), QStringLiteral("Discount"), 1, -discount / 100.0});
    invoice.items = out.items;
    invoice.taxRate = out.taxRate;
    // The printed rounding is a line of its own, before the tax the invoice
    // puts on every line: what it adds to the total is the printed amount.
    qsizetype roundingLine = -1;
    if (rounding != 0 && InvoiceAmounts::totalCents(invoice) != target) {
        const double before = InvoiceAmounts::totalCents(invoice);
        if (std::abs(before + rounding - target) < std::abs(before - target)) {
            roundingLine = out.items.size();
            out.items.append(Invoice::LineItem{
                Ids::uuid(), QStringLiteral("Rounding"), 1,
                InvoiceAmounts::roundHalfAway(rounding / (1.0 + out.taxRate / 100.0)) / 100.0});
            invoice.items = out.items;
        }
    }
    if (InvoiceAmounts::totalCents(invoice) == target)
        return out;
    // What the items leave unexplained, on a line of its own: the whole-cent
    // subtotal that the rate takes to the receipt's amount (the receipt's own
    // subtotal and charges when they do), else the nearest.
    const double lines = InvoiceAmounts::subtotalCents(invoice);
    const double taxRate = out.taxRate;
    const auto totalOf = [&](double subtotal) {
        return subtotal + InvoiceAmounts::roundHalfAway(subtotal * taxRate / 100.0);
    };
    std::optional<double> subtotal;
    if (p.subtotal && totalOf(sign * (cents(printedSubtotal) + charges)) == target)
        subtotal = sign * (cents(printedSubtotal) + charges);
    const double nearest = InvoiceAmounts::roundHalfAway(target / (1.0 + taxRate / 100.0));
    for (const double step : {0.0, -1.0, 1.0, -2.0, 2.0}) {
        if (!subtotal && totalOf(nearest + step) == target)
            subtotal = nearest + step;
    }
    const double rest = subtotal.value_or(nearest) - lines;
    if (rest == 0)
        return out;
    if (std::abs(rest) <= 5 && roundingLine >= 0) {
        // A cent the printed rounding's tax left over belongs to it.
        Invoice::LineItem &line = out.items[roundingLine];
        line.rate = (cents(line.rate) + rest) / 100.0;
    } else {
        out.items.append(Invoice::LineItem{
            Ids::uuid(), std::abs(rest) <= 5 ? QStringLiteral("Rounding") : QStringLiteral("Adjustment"), 1,
            rest / 100.0});
    }
    return out;
}

bool datedAhead(const QString &day, const QString &today)
{
    const std::optional<QDate> date = parseDayKey(day);
    const std::optional<QDate> now = parseDayKey(today);
    return date && now && *date > now->addDays(1);
}

ReceiptRecords buildRecords(const ParsedReceipt &p, const RecordInputs &in)
{
    const double amount = p.amount ? round2(std::abs(*p.amount)) : 0.0;
    // A refund gives money back: its total is printed with a minus.
    const bool refund = p.amount && *p.amount < 0;
    // A date the user confirmed for this receipt stands, whatever it says.
    const bool dateRefused =
        p.date && !in.pinned.contains(QStringLiteral("date")) && datedAhead(*p.date, in.today);
    const QString date = dateRefused ? in.today : p.date.value_or(in.today);
    const QString method = paymentMethodText(p);
    const QString note = billedToNote(p);
    ReceiptRecords out;

    if (!p.lineItems.isEmpty()) {
        Invoice invoice;
        invoice.id = in.invoiceId;
        invoice.purchaseTxnId = in.txId;
        invoice.number = p.invoiceNumber.value_or(in.invoiceNumberFallback);
        invoice.client = p.billedToOrg.value_or(p.billedToName.value_or(QStringLiteral("Client")));
        invoice.issueDate = date;
        invoice.dueDate = p.dueDate.value_or(date);
        if (amount > 0) {
            invoice.status = Invoice::Status::Paid;
            invoice.paidDate = date;
        } else {
            invoice.status = Invoice::Status::Sent;
        }
        invoice.note = note;
        const InvoiceLines lines = invoiceLines(p, refund ? -amount : amount);
        invoice.items = lines.items;
        invoice.taxRate = lines.taxRate;
        out.invoice = std::move(invoice);
    }

    Transaction &t = out.txn;
    t.id = in.txId;
    t.date = date;
    t.merchant = p.merchant.isEmpty() ? unknownMerchant : p.merchant;
    t.category = p.category;
    t.method = method;
    for (const ParsedPayment &payment : p.payments)
        t.payments.append(PaymentTender{Ids::uuid(), payment.method, payment.amount});
    // Expenses are negative; money given back comes in.
    t.amount = amount > 0 ? (refund ? amount : -amount) : 0.0;
    t.status = Transaction::Status::Processing;
    t.deductible = true;
    t.note = note;
    t.receiptNumber = p.receiptNumber;
    t.invoiceNumber = p.invoiceNumber;
    t.subtotal = p.subtotal;
    t.taxAmount = p.taxAmount;
    t.taxLabel = p.taxLabel;
    t.cityTax = p.cityTax;
    t.stateTax = p.stateTax;
    t.federalTax = p.federalTax;
    t.discount = p.discount;
    t.tip = p.tip;
    t.tender = p.tender;
    t.change = p.change;
    for (const ParsedLineItem &line : p.lineItems)
        t.lineItems.append(TransactionLineItem{Ids::uuid(), line.sku.value_or(QString()), line.description,
                                               line.quantity, line.unitPrice, line.amount, line.isNote});
    t.currencyCode = p.currencyCode;
    t.taxRegion = p.taxRegion;
    t.merchantTaxId = p.merchantTaxId;
    t.taxBreakdown = p.taxBreakdown;

    ParsedFieldSnapshot snap;
    if (t.merchant != unknownMerchant)
        snap.merchant = t.merchant;
    snap.amount = nonZeroMagnitude(p.amount);
    snap.category = nonEmpty(p.category);
    if (!dateRefused)
        snap.date = p.date;
    snap.method = nonEmpty(method);
    snap.receiptNumber = p.receiptNumber;
    snap.invoiceNumber = p.invoiceNumber;
    snap.taxLabel = p.taxLabel;
    snap.subtotal = p.subtotal;
    snap.taxAmount = p.taxAmount;
    snap.cityTax = p.cityTax;
    snap.stateTax = p.stateTax;
    snap.federalTax = p.federalTax;
    snap.currencyCode = p.currencyCode;
    snap.taxRegion = p.taxRegion;
    snap.merchantTaxId = p.merchantTaxId;
    snap.taxBreakdown = p.taxBreakdown;
    t.originalParsedFields = snap;

    t.pinnedFields = in.pinned;
    if (!in.rawText.isEmpty())
        t.rawOCRText = in.rawText;
    t.rawOCRTokens = in.tokens;
    if (!p.fieldConfidence.isEmpty()) {
        QMap<QString, double> confidence;
        for (auto it = p.fieldConfidence.cbegin(); it != p.fieldConfidence.cend(); ++it)
            confidence.insert(it.key(), it.value());
        t.parsedConfidence = confidence;
    }
    // Today stands in for a date that was not taken: the user is asked to look.
    if (dateRefused) {
        QMap<QString, double> confidence = t.parsedConfidence.value_or(QMap<QString, double>());
        confidence.insert(QStringLiteral("date"), 0.0);
        t.parsedConfidence = confidence;
    }
    if (in.printedCurrency) {
        t.originalCurrency = in.printedCurrency;
        t.originalAmount = t.amount;
        t.currencyReviewed = false;
    }
    return out;
}

} // namespace kestova::ReceiptInterpreter
