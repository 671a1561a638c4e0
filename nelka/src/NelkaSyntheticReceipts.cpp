/*
 * Builds synthetic shop receipts, each fully determined by an integer index, together with the
 * truth values an extractor should find on them. makeReceipt draws the merchant, address,
 * contacts, dates, items and totals from a seeded generator into printed rows of left and right
 * text. Every truth number is taken from the same rounded amounts that are printed. document
 * renders the rows as padded plain text and, for receipts flagged as boxed, adds tokens from
 * layout, which rebuilds the same receipt from the index and places each text piece in a
 * normalised page box.
 */
#include "nelka/NelkaSyntheticReceipts.h"
#include "SplitMix64.h"

#include "nelka/DocumentTextSource.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace nelka {

namespace {

using Random = SplitMix64;

using Names = std::array<const char *, 20>;

// Invented words; combined they name shops that do not exist.
constexpr Names kFirst = {"Bramble", "Copper",   "Juniper", "Harbin",    "Quillon", "Cobalt",    "Wrenfold",
                          "Granite", "Saffron",  "Orchid",  "Pinecrest", "Sable",   "Tidewater", "Amberly",
                          "Fenmoor", "Larkspur", "Redfern", "Oakhollow", "Velder",  "Mossgrove"};
// Three of the twelve suffixes are empty, so many stems are a bare first word.
constexpr std::array<const char *, 12> kSecond = {"",     "",      "",      "wood",  "field", "stone",
                                                  "gate", "brook", "ridge", "crest", "haven", "well"};
constexpr std::array<const char *, 16> kKind = {"Market",     "Hardware",  "Provisions", "Cafe",
                                                "Books",      "Pharmacy",  "Outfitters", "Bakery",
                                                "Supply Co.", "Grocers",   "Kitchen",    "Florist",
                                                "Print Shop", "Pet Goods", "Tea House",  "Garden Center"};
constexpr Names kStreet = {"Quarry Bend", "Alder",  "Willet",  "Marsh Hollow", "Tansy",
                           "Corbel",      "Linden", "Harrow",  "Dovetail",     "Kestrel",
                           "Ashby",       "Fallow", "Merrow",  "Thimble",      "Bellweather",
                           "Cinder",      "Gorse",  "Halyard", "Juniper Hill", "Brackett"};
constexpr std::array<const char *, 8> kStreetKind = {"St", "Street", "Ave",  "Avenue",
                                                     "Rd", "Road",   "Blvd", "Lane"};
constexpr std::array<const char *, 16> kCity = {"Fenwick Falls", "Larkmoor",   "Eastbridge", "Coldwater Bay",
                                                "Port Avery",    "Millbrook",  "Stonecreek", "Harlow Heights",
                                                "Brightwater",   "Oak Hollow", "Westmere",   "Redvale",
                                                "Cedar Point",   "Ashford",    "Glenmarsh",  "Northfield"};
constexpr std::array<const char *, 12> kState = {"OR", "WA", "CA", "NV", "CO", "TX",
                                                 "MN", "IL", "NY", "PA", "GA", "VT"};
constexpr std::array<const char *, 32> kItem = {
    "Whole Milk 1L",    "Sourdough Loaf",   "Oat Biscuits",  "Green Tea 20ct",  "Brass Hinge",
    "Wood Screws 50pk", "Paint Roller",     "Masking Tape",  "Notebook A5",     "Gel Pen Blue",
    "Dog Chews",        "Cat Litter 5kg",   "Tulip Bunch",   "Potting Soil",    "Seed Packet",
    "Latte Large",      "Blueberry Muffin", "Club Sandwich", "Tomato Soup",     "Sparkling Water",
    "Vitamin C 60ct",   "Hand Cream",       "Bandages",      "Paperback Novel", "Greeting Card",
    "Extension Cord",   "LED Bulb 2pk",     "Garden Gloves", "Olive Oil 500ml", "Basmati Rice 1kg",
    "Cheddar Block",    "Apple Cider"};
constexpr std::array<const char *, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char *, 6> kThanks = {"Thank you for shopping!", "Thanks for visiting",
                                                 "Please come again",       "Have a great day",
                                                 "Customer copy",           "Returns within 30 days"};
// .com is listed twice, giving it a larger share of the draw than the other endings.
constexpr std::array<const char *, 5> kTld = {".com", ".com", ".shop", ".co", ".net"};

// One printed row: left text and an optional right-hand column, usually an amount; an empty pair
// is a blank separator row.
struct PrintedLine {
    QString left;
    QString right;
};

// truth maps field names to the values an extractor should return; boxed decides whether the
// document also gets positioned tokens.
struct Receipt {
    QList<PrintedLine> lines;
    QHash<QString, NelkaFieldValue> truth;
    bool boxed = false;
};

// Always two decimals, e.g. 7.5 prints as 7.50, or as $7.50 with the symbol.
QString money(double v, bool symbol)
{
    return (symbol ? QStringLiteral("$") : QString()) + QString::number(v, 'f', 2);
}

// Draws whole cents so every amount is exact to the cent, e.g. bounds 99 and 4999 give 0.99 to
// 49.99.
double cents(Random &r, int lo, int hi)
{
    return double(r.between(lo, hi)) / 100.0;
}

double round2(double v)
{
    // Applied after every sum and product so truth numbers equal the printed two-decimal strings,
    // e.g. a unit of 2.49 times 3 becomes exactly 7.47.
    return std::round(v * 100.0) / 100.0;
}

QString two(int n)
{
    // Zero-pads to two digits: 7 gives 07, while values that already have two digits pass
    // unchanged.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A date printed in one of the usual receipt forms, and its ISO truth.
std::pair<QString, QString> makeDate(Random &r, int year, int month, int day)
{
    // The truth is always the ISO form while the printed form varies; month 3, day 7 prints as
    // 03/07/year, the ISO form itself, Mar 7 with the year, 7 Mar with the year, or 03/07 with a
    // two-digit year.
    const QString iso = QStringLiteral("%1-%2-%3").arg(year).arg(two(month), two(day));
    QString printed;
    switch (r.below(5)) {
    case 0:
        printed = QStringLiteral("%1/%2/%3").arg(two(month), two(day)).arg(year);
        break;
    case 1:
        printed = iso;
        break;
    case 2:
        printed =
            QStringLiteral("%1 %2, %3").arg(QLatin1String(kMonths[size_t(month - 1)])).arg(day).arg(year);
        break;
    case 3:
        printed =
            QStringLiteral("%1 %2 %3").arg(day).arg(QLatin1String(kMonths[size_t(month - 1)])).arg(year);
        break;
    default:
        // year % 100 keeps the last two digits, padded, so a year ending in 05 prints 05 rather
        // than 5.
        printed = QStringLiteral("%1/%2/%3").arg(two(month), two(day), two(year % 100));
        break;
    }
    return {printed, iso};
}

Receipt makeReceipt(int index)
{
    // Seeded from the index alone, so the same index always yields the same receipt; layout and
    // document each call makeReceipt separately and rely on getting identical rows.
    Random r(0x6E656C6B61ULL * 31 + quint64(index) * 0x9E3779B97F4A7C15ULL);
    Receipt rc;
    rc.boxed = r.chance(50);
    const bool symbol = r.chance(50);
    const bool invoice = r.chance(18);
    // Restaurant is drawn only for non-invoices, so a receipt is never both; restaurants are
    // always given the Kitchen kind.
    const bool restaurant = !invoice && r.chance(22);

    // Header: merchant, address, phone, tax id.
    const QString stem = QLatin1String(kFirst[size_t(r.below(20))]) + QLatin1String(r.pick(kSecond));
    const QString kind = restaurant ? QStringLiteral("Kitchen") : QLatin1String(r.pick(kKind));
    const QString merchant = stem + QLatin1Char(' ') + kind;
    // The printed name may be upper-cased, but the truth keeps the mixed-case form.
    rc.lines.append({r.chance(50) ? merchant.toUpper() : merchant, {}});
    rc.truth.insert(QStringLiteral("merchant"), NelkaFieldValue::fromText(merchant));

    const QString street =
        QStringLiteral("%1 %2 %3")
            .arg(r.between(12, 9850))
            .arg(QLatin1String(kStreet[size_t(r.below(20))]), QLatin1String(r.pick(kStreetKind)));
    const QString city = QStringLiteral("%1, %2 %3")
                             .arg(QLatin1String(r.pick(kCity)), QLatin1String(r.pick(kState)))
                             .arg(r.between(10000, 99899));
    const bool withSuite = r.chance(15);
    const QString suite = QStringLiteral("Suite %1").arg(r.between(2, 400));
    rc.lines.append({street, {}});
    if (withSuite)
        rc.lines.append({suite, {}});
    rc.lines.append({city, {}});
    // The address is printed on two or three rows, but its truth is one string joined with ", ".
    rc.truth.insert(QStringLiteral("address"),
                    NelkaFieldValue::fromText(withSuite ? street + QStringLiteral(", ") + suite +
                                                              QStringLiteral(", ") + city
                                                        : street + QStringLiteral(", ") + city));

    if (r.chance(75)) {
        const QString phone = QStringLiteral("(%1) %2-%3")
                                  .arg(r.between(201, 989))
                                  .arg(r.between(200, 999))
                                  .arg(r.between(1000, 9999));
        rc.lines.append({(r.chance(50) ? QStringLiteral("Tel: ") : QStringLiteral("Phone ")) + phone, {}});
        rc.truth.insert(QStringLiteral("phone"), NelkaFieldValue::fromText(phone));
    }
    if (r.chance(30)) {
        const QString taxId = QStringLiteral("%1-%2").arg(r.between(10, 98)).arg(r.between(1000000, 9999999));
        rc.lines.append({QStringLiteral("Tax ID: ") + taxId, {}});
        rc.truth.insert(QStringLiteral("taxId"), NelkaFieldValue::fromText(taxId));
    }
    // Empty rows separate the receipt's sections; layout turns them into vertical gaps with no
    // token.
    rc.lines.append(PrintedLine{});

    // Date, time and numbers.
    const int year = r.between(2021, 2026);
    // Month stops at 9 so the invoice's due month, one later, still indexes kMonths; day stops at
    // 28 so it exists in every month.
    const int month = r.between(1, 9);
    const int day = r.between(1, 28);
    const auto [printedDate, isoDate] = makeDate(r, year, month, day);
    const QString time = QStringLiteral("%1:%2 %3")
                             .arg(r.between(1, 12))
                             .arg(two(r.between(0, 59)), r.chance(50) ? "AM" : "PM");
    if (r.chance(50))
        rc.lines.append({QStringLiteral("Date: ") + printedDate, time});
    else
        rc.lines.append({printedDate + QLatin1Char(' ') + time, {}});
    rc.truth.insert(QStringLiteral("date"), NelkaFieldValue::fromText(isoDate));

    if (invoice) {
        const QString inv =
            QStringLiteral("INV-%1-%2").arg(year).arg(r.between(100, 9999), 4, 10, QLatin1Char('0'));
        rc.lines.append({QStringLiteral("Invoice No: ") + inv, {}});
        rc.truth.insert(QStringLiteral("invoiceNumber"), NelkaFieldValue::fromText(inv));
        const int dueMonth = month + 1;
        // The due date is the same day one month on, in the same year, and makeDate draws its
        // printed format again, so it may differ from the receipt date's format.
        const auto [printedDue, isoDue] = makeDate(r, year, dueMonth, day);
        rc.lines.append({QStringLiteral("Due Date: ") + printedDue, {}});
        rc.truth.insert(QStringLiteral("dueDate"), NelkaFieldValue::fromText(isoDue));
    }
    if (r.chance(70)) {
        QString number;
        QString label;
        switch (r.below(3)) {
        case 0:
            number = QStringLiteral("R%1").arg(r.between(100000, 999999));
            label = QStringLiteral("Receipt #: ");
            break;
        case 1:
            number = QStringLiteral("%1-%2").arg(r.between(1000, 9999)).arg(r.between(10000, 99999));
            label = QStringLiteral("Trans: ");
            break;
        default:
            number = QStringLiteral("%1").arg(r.between(1000000, 9999999));
            label = QStringLiteral("Order ");
            break;
        }
        rc.lines.append({label + number, {}});
        // Only the number goes to truth, without its label prefix.
        rc.truth.insert(QStringLiteral("receiptNumber"), NelkaFieldValue::fromText(number));
    }
    if (r.chance(40))
        rc.lines.append({QStringLiteral("Cashier: %1").arg(r.between(1, 40)), {}});
    rc.lines.append(PrintedLine{});

    // Items.
    double subtotal = 0;
    const int items = r.between(1, 7);
    // An item with a quantity above 1 prints its name alone, then an indented "qty @ unit" row
    // carrying the amount; the unit price is printed without the currency symbol.
    for (int i = 0; i < items; ++i) {
        const QString name = QLatin1String(kItem[size_t(r.below(int(kItem.size())))]);
        const int qty = r.chance(25) ? r.between(2, 4) : 1;
        const double unit = cents(r, 99, 4999);
        const double amount = round2(unit * qty);
        // Rounded after each addition so the subtotal matches the sum of the printed amounts.
        subtotal = round2(subtotal + amount);
        if (qty > 1) {
            rc.lines.append({name, {}});
            rc.lines.append(
                {QStringLiteral("  %1 @ %2").arg(qty).arg(money(unit, false)), money(amount, symbol)});
        } else {
            rc.lines.append({name, money(amount, symbol)});
        }
    }
    rc.lines.append(PrintedLine{});

    double discount = 0;
    if (r.chance(20)) {
        // The discount is capped at half the subtotal: a subtotal of 4.00 with a drawn 9.00
        // becomes 2.00.
        discount = round2(std::min(subtotal * 0.5, cents(r, 50, 1500)));
        rc.lines.append({r.chance(50) ? QStringLiteral("Discount") : QStringLiteral("Coupon Savings"),
                         QStringLiteral("-") + money(discount, symbol)});
        rc.truth.insert(QStringLiteral("discount"), NelkaFieldValue::fromNumber(discount));
    }
    rc.lines.append(
        {r.chance(50) ? QStringLiteral("Subtotal") : QStringLiteral("SUBTOTAL"), money(subtotal, symbol)});
    rc.truth.insert(QStringLiteral("subtotal"), NelkaFieldValue::fromNumber(subtotal));

    // Tax and tip are both computed on the amount after the discount.
    const double taxable = round2(subtotal - discount);
    double tax = 0;
    if (r.chance(85)) {
        if (r.chance(25)) {
            // Split tax is 6% state plus a city rate of 0.5% to 2.5%: taxable 20.00 with a city
            // draw of 10 gives 1.20 + 0.20 = 1.40, always recorded as tax although the Total Tax
            // row is printed only sometimes.
            const double state = round2(taxable * 0.06);
            const double city = round2(taxable * double(r.between(5, 25)) / 1000.0);
            tax = round2(state + city);
            rc.lines.append({QStringLiteral("State Tax 6%"), money(state, symbol)});
            rc.lines.append({QStringLiteral("City Tax"), money(city, symbol)});
            rc.truth.insert(QStringLiteral("stateTax"), NelkaFieldValue::fromNumber(state));
            rc.truth.insert(QStringLiteral("cityTax"), NelkaFieldValue::fromNumber(city));
            if (r.chance(50))
                rc.lines.append({QStringLiteral("Total Tax"), money(tax, symbol)});
        } else {
            // The rate is in tenths of a percent, 4.0% to 10.5%; a whole rate drops its decimal,
            // so 80 prints 8% and 75 prints 7.5%, and taxable 20.00 at 75 gives tax 1.50.
            const int rateTenths = r.between(40, 105);
            tax = round2(taxable * double(rateTenths) / 1000.0);
            const QString rate = QString::number(double(rateTenths) / 10.0, 'f', rateTenths % 10 ? 1 : 0);
            const std::array<QString, 3> labels = {QStringLiteral("Sales Tax"), QStringLiteral("TAX"),
                                                   QStringLiteral("Tax")};
            rc.lines.append({labels[size_t(r.below(3))] + QLatin1Char(' ') + rate + QLatin1Char('%'),
                             money(tax, symbol)});
        }
        rc.truth.insert(QStringLiteral("tax"), NelkaFieldValue::fromNumber(tax));
    }
    double tip = 0;
    if (restaurant && r.chance(60)) {
        // The tip is 15% to 22% of the taxable amount, tax excluded.
        tip = round2(taxable * double(r.between(15, 22)) / 100.0);
        rc.lines.append(
            {r.chance(50) ? QStringLiteral("Tip") : QStringLiteral("Gratuity"), money(tip, symbol)});
        rc.truth.insert(QStringLiteral("tip"), NelkaFieldValue::fromNumber(tip));
    }
    // E.g. taxable 20.00 plus tax 1.50 plus no tip gives a total of 21.50.
    const double total = round2(taxable + tax + tip);
    const std::array<QString, 4> totalLabels = {QStringLiteral("TOTAL"), QStringLiteral("Total"),
                                                QStringLiteral("Amount Due"), QStringLiteral("Balance Due")};
    // Only invoices may use the Amount Due or Balance Due labels; other receipts draw from the
    // first two.
    rc.lines.append({totalLabels[size_t(r.below(invoice ? 4 : 2))], money(total, symbol)});
    rc.truth.insert(QStringLiteral("total"), NelkaFieldValue::fromNumber(total));

    // Payment.
    if (!invoice) {
        const int method = r.below(6);
        if (method == 0) {
            // Cash rounds the total up to a multiple of 5, sometimes adding 5 more: 21.50 gives 25
            // or 30, so change is 3.50 or 8.50; a total of exactly 20.00 can give change 0, and
            // then no change truth is recorded.
            const double tendered = std::ceil(total / 5.0) * 5.0 + (r.chance(40) ? 5.0 : 0.0);
            const double change = round2(tendered - total);
            rc.lines.append({QStringLiteral("Cash"), money(tendered, symbol)});
            rc.lines.append({QStringLiteral("Change Due"), money(change, symbol)});
            rc.truth.insert(QStringLiteral("tender"), NelkaFieldValue::fromNumber(tendered));
            if (change >= 0.01)
                rc.truth.insert(QStringLiteral("change"), NelkaFieldValue::fromNumber(change));
            rc.truth.insert(QStringLiteral("paymentMethod"),
                            NelkaFieldValue::fromText(QStringLiteral("Cash")));
        } else {
            const std::array<QString, 5> cards = {QStringLiteral("Visa"), QStringLiteral("Mastercard"),
                                                  QStringLiteral("Amex"), QStringLiteral("Debit"),
                                                  QStringLiteral("Apple Pay")};
            // method 1 to 5 maps straight onto the five card names; method 0 is the cash branch.
            const QString card = cards[size_t(method - 1)];
            rc.lines.append(
                {card.toUpper() + QStringLiteral(" ****") + QString::number(r.between(1000, 9999)),
                 money(total, symbol)});
            // A card tenders exactly the total, so there is no change row or change truth.
            rc.truth.insert(QStringLiteral("tender"), NelkaFieldValue::fromNumber(total));
            rc.truth.insert(QStringLiteral("paymentMethod"), NelkaFieldValue::fromText(card));
            if (r.chance(50))
                rc.lines.append({QStringLiteral("Auth Code: %1").arg(r.between(100000, 999999)), {}});
        }
    } else {
        rc.lines.append({QStringLiteral("Payment due within 30 days"), {}});
    }
    rc.lines.append(PrintedLine{});
    rc.lines.append({QLatin1String(r.pick(kThanks)), {}});

    // Footer contacts.
    const QString domain = stem.toLower() + kind.toLower().remove(QLatin1Char(' ')).remove(QLatin1Char('.')) +
                           QLatin1String(r.pick(kTld));
    if (r.chance(45)) {
        const QString site = QStringLiteral("www.") + domain;
        rc.lines.append({site, {}});
        rc.truth.insert(QStringLiteral("website"), NelkaFieldValue::fromText(site));
    }
    if (r.chance(35)) {
        const QString email = (r.chance(50) ? QStringLiteral("hello@") : QStringLiteral("orders@")) + domain;
        rc.lines.append({email, {}});
        rc.truth.insert(QStringLiteral("email"), NelkaFieldValue::fromText(email));
    }
    return rc;
}

QString lineText(const PrintedLine &line)
{
    // A row without a right column prints as its left text alone, leading spaces included.
    if (line.right.isEmpty())
        return line.left;
    constexpr qsizetype width = 38;
    // The right text is pushed out to a 38-character width with at least two spaces between:
    // Subtotal and $12.50 get 24 spaces, and a row already wider than 36 simply grows.
    const qsizetype pad = std::max<qsizetype>(2, width - line.left.size() - line.right.size());
    return line.left + QString(pad, QLatin1Char(' ')) + line.right;
}

} // namespace

RecognizedDocument NelkaSyntheticReceipts::layout(int index)
{
    const Receipt rc = makeReceipt(index);
    // A second generator with its own seed, so position jitter never disturbs the draws that
    // decide the receipt's content.
    Random jitter(quint64(index) * 0xD1B54A32D192ED03ULL + 7);
    RecognizedDocument doc;
    QStringList transcript;
    // Row height shares 0.9 of the page among the rows, but never among fewer than 20, so a short
    // receipt keeps rows of 0.045 instead of stretching.
    const double lineHeight = 0.9 / double(std::max<qsizetype>(rc.lines.size(), 20));
    const double charWidth = 0.022;
    const double margin = 0.06 + double(jitter.below(30)) / 1000.0;
    for (qsizetype i = 0; i < rc.lines.size(); ++i) {
        const PrintedLine &line = rc.lines[i];
        // Rows run down from near the top: row i's top is at 0.96 - i * lineHeight, and its box,
        // 0.7 of a row high, hangs below it.
        const double top = 0.96 - double(i) * lineHeight;
        const double h = lineHeight * 0.7;
        // below(11) - 5 centres the vertical jitter on zero, in steps of 2% of a row.
        const double y = top - h + double(jitter.below(11) - 5) * lineHeight * 0.02;
        auto add = [&](const QString &text, double x) {
            const QString trimmed = text.trimmed();
            // A blank part adds no token, so separator rows leave only a gap.
            if (trimmed.isEmpty())
                return;
            // The box width is the trimmed length times the fixed character width of 0.022.
            doc.lines.append({trimmed, NelkaBox{x, y, double(trimmed.size()) * charWidth, h}});
            transcript.append(trimmed);
        };
        // Leading spaces indent the left text, e.g. the two-space quantity row starts 0.044
        // further right than the margin.
        const qsizetype lead = line.left.size() - line.left.trimmed().size();
        add(line.left, margin + double(lead) * charWidth);
        if (!line.right.isEmpty())
            add(line.right, 0.94 - double(line.right.size()) * charWidth);
    }
    doc.transcript = transcript.join(QLatin1Char('\n'));
    return doc;
}

NelkaDoc NelkaSyntheticReceipts::document(int index)
{
    const Receipt rc = makeReceipt(index);
    QStringList lines;
    for (const PrintedLine &line : rc.lines)
        lines.append(lineText(line));
    // The plain text and the truth always come from the receipt; positioned tokens are added only
    // for boxed receipts.
    NelkaDoc doc = NelkaDoc::fromText(lines.join(QLatin1Char('\n')), rc.truth);
    if (rc.boxed)
        doc.tokens = DocumentTextSource::tokens(layout(index));
    return doc;
}

QList<NelkaDoc> NelkaSyntheticReceipts::documents(int first, int count)
{
    QList<NelkaDoc> out;
    out.reserve(count);
    // Consecutive indices starting at first, so the same first and count always give the same
    // documents.
    for (int i = 0; i < count; ++i)
        out.append(document(first + i));
    return out;
}

} // namespace nelka
