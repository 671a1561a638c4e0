#include "kestova/recognition/LineItems.h"

#include "kestova/recognition/FieldSpecRegistry.h"
#include "kestova/recognition/MoneyCandidate.h"
#include "kestova/recognition/ReceiptPatterns.h"
#include "kestova/recognition/TaxParts.h"
#include "kestova/recognition/TermSet.h"
#include "kestova/recognition/TextNormalizers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

std::optional<double> readNumber(const QString &text)
{
    return parseDecimalNumber(text);
}

std::optional<double> readAmount(const QString &text)
{
    return parseDecimalNumber(QString(text).remove(u','));
}

const QStringList &noteBarringPhrases()
{
    static const QStringList phrases = {
        u"payment"_s,   u"billing"_s,         u"contact"_s, u"shipping address"_s, u"order"_s,
        u"thank you"_s, u"common question"_s, u"how do"_s,  u"sincerely"_s,        u"regards"_s};
    return phrases;
}

bool hasGroups(const RegexPattern::Match &m, int count)
{
    for (int g = 1; g <= count; ++g) {
        if (!m.hasGroup(g)) {
            return false;
        }
    }
    return true;
}

ParsedLineItem item(std::optional<QString> sku, QString description, double quantity, double unitPrice,
                    double amount)
{
    ParsedLineItem row;
    row.sku = std::move(sku);
    row.description = std::move(description);
    row.quantity = quantity;
    row.unitPrice = unitPrice;
    row.amount = amount;
    return row;
}

enum class Outcome { added, dropped, next };

// Rows a-e of the line pass for a line that is not a summary line.
Outcome tryItemPatterns(const QString &line, QList<ParsedLineItem> &rows)
{
    if (const auto m = qtyTimesPriceItemRegex().firstMatch(line); m && hasGroups(*m, 3)) {
        QString description = trimmedSpaces(m->captured(1));
        const auto quantity = readNumber(m->captured(2));
        const auto unit = readAmount(m->captured(3));
        if (quantity && unit) {
            if (description.isEmpty() || *unit <= 0) {
                return Outcome::dropped;
            }
            std::optional<QString> code;
            if (const auto label = skuLabelRegex().firstMatch(description); label && label->hasGroup(1)) {
                code = label->captured(1);
                description = trimmedSpaces(QStringView(description).mid(label->end(0)));
            }
            rows.append(item(code, description, *quantity, *unit, *quantity * *unit));
            return Outcome::added;
        }
    }
    if (const auto m = skuFirstItemRegex().firstMatch(line); m && hasGroups(*m, 3)) {
        const QString description = trimmedSpaces(m->captured(2));
        const auto amount = readAmount(m->captured(3));
        if (amount && !description.isEmpty() && *amount > 0) {
            rows.append(item(m->captured(1), description, 1, *amount, *amount));
            return Outcome::added;
        }
    }
    if (const auto m = qtyFirstItemRegex().firstMatch(line); m && hasGroups(*m, 3)) {
        const auto quantity = readNumber(m->captured(1));
        const QString description = trimmedSpaces(m->captured(2));
        const auto amount = readAmount(m->captured(3));
        if (quantity && amount && !description.isEmpty() && *amount > 0 && *quantity > 0) {
            rows.append(item(std::nullopt, description, *quantity, *amount / *quantity, *amount));
            return Outcome::added;
        }
    }
    if (const auto m = currencyAmountItemRegex().firstMatch(line); m && hasGroups(*m, 2)) {
        const QString description = trimmedSpaces(m->captured(1));
        const auto amount = readAmount(m->captured(2));
        if (amount && !description.isEmpty() && *amount > 0) {
            rows.append(item(std::nullopt, description, 1, *amount, *amount));
            return Outcome::added;
        }
    }
    if (const auto m = plainAmountItemRegex().firstMatch(line); m && hasGroups(*m, 2)) {
        const QString description = trimmedSpaces(m->captured(1));
        const auto amount = readAmount(m->captured(2));
        // A long run of digits marks an order or account number, not an item.
        static const RegexPattern fourDigits(u"\\d{4,}"_s);
        if (amount && !description.isEmpty() && *amount > 0 && !fourDigits.matches(description) &&
            letterCount(description) > 0) {
            rows.append(item(std::nullopt, description, 1, *amount, *amount));
            return Outcome::added;
        }
    }
    return Outcome::next;
}

bool isAddressLine(const QString &text)
{
    return streetLineRegex().matches(text) || cityCommaStateZipRegex().matches(text) ||
           cityStateCodeZipRegex().matches(text);
}

bool followedByAddress(const QStringList &lines, qsizetype j)
{
    return j + 1 < lines.size() &&
           (cityCommaStateZipRegex().matches(lines[j + 1]) || cityStateCodeZipRegex().matches(lines[j + 1]));
}

// A totals, fee, payment or card line. Each of them holds one of these words;
// in plain ASCII text, where the pattern's caseless matching is ASCII case
// folding, a line holding none of them is no such line and the pattern (long,
// caseless, tried at every position) need not run.
bool isSummaryLine(const QString &line, const QString &lower)
{
    static const TermSet words({u"sub"_s,      u"total"_s,    u"tax"_s,     u"discount"_s,         u"shipping"_s,
                                u"delivery"_s, u"handling"_s, u"fee"_s,     u"payment"_s,          u"balance"_s,
                                u"amount"_s,   u"deposit"_s,  u"change"_s,  u"tender"_s,           u"cash"_s,
                                u"credit"_s,   u"debit"_s,    u"visa"_s,    u"master"_s,           u"amex"_s,
                                u"discover"_s, u"due"_s,      u"approved"_s, u"american express"_s, u"auth"_s,
                                u"savings"_s,  u"pay"_s,      u"cc"_s,      u"cardnumber"_s});
    if (isPlainAscii(line) && !words.foundIn(lower))
        return false;
    return nonItemLineRegex().matches(line);
}

} // namespace

QList<ParsedLineItem> mapLineItems(const QStringList &lines, std::optional<double> subtotal)
{
    QList<ParsedLineItem> rows;
    std::optional<qsizetype> lastItemLine;
    const QStringList lowered = lowercasedLines(lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (graphemeCount(line) < 6) {
            continue;
        }
        const QString &lower = lowered[i];
        const bool summary = isSummaryLine(line, lower);
        static const TermSet barring(noteBarringPhrases());
        const bool barred = barring.foundIn(lower);

        if (const auto m = skuColumnsItemRegex().firstMatch(line); m && hasGroups(*m, 5)) {
            const QString description = trimmedSpaces(m->captured(2));
            const auto quantity = readNumber(m->captured(3));
            const auto unit = readAmount(m->captured(4));
            const auto amount = readAmount(m->captured(5));
            if (quantity && unit && amount && !description.isEmpty() && *unit > 0) {
                rows.append(item(m->captured(1), description, *quantity, *unit, *amount));
                lastItemLine = i;
                continue;
            }
        }
        if (!summary) {
            const Outcome outcome = tryItemPatterns(line, rows);
            if (outcome == Outcome::added) {
                lastItemLine = i;
                continue;
            }
            if (outcome == Outcome::dropped) {
                continue;
            }
        }
        // Free text just below an item (size, colour, engraving) is kept as a note.
        auto pieceCount = [&line] { return QStringView(line).split(u' ', Qt::SkipEmptyParts).size(); };
        if (lastItemLine && i - *lastItemLine < 5 && !summary && !barred && moneyMatchSpans(line).isEmpty() &&
            pieceCount() >= 2 && pieceCount() <= 20 && !trimmedSpaces(line).isEmpty()) {
            ParsedLineItem note = item(std::nullopt, trimmedSpaces(line), 0, 0, 0);
            note.isNote = true;
            rows.append(note);
        }
    }
    double sum = 0;
    bool anyItem = false;
    for (const ParsedLineItem &row : rows) {
        if (!row.isNote) {
            sum += row.amount;
            anyItem = true;
        }
    }
    if (!anyItem || (subtotal && std::abs(sum - *subtotal) >= 0.02)) {
        if (auto paired = pairedLineItems(lines, subtotal)) {
            return *paired;
        }
    }
    return rows;
}

std::optional<QList<ParsedLineItem>> pairedLineItems(const QStringList &lines, std::optional<double> subtotal)
{
    if (!subtotal || *subtotal <= 0 || lines.isEmpty()) {
        return std::nullopt;
    }
    const QStringList lowered = lowercasedLines(lines);
    qsizetype subtotalLine = -1;
    for (qsizetype j = 0; j < lines.size(); ++j) {
        if (lowered[j].contains(u"subtotal"_s)) {
            subtotalLine = j;
            break;
        }
    }
    if (subtotalLine <= 0) {
        return std::nullopt;
    }
    const auto merchantSpec = FieldSpecRegistry::spec(u"merchant"_s);
    const QStringList departments = merchantSpec ? merchantSpec->vetoes : QStringList();
    qsizetype start = -1;
    for (qsizetype j = 0; j < subtotalLine; ++j) {
        const QString &line = lines[j];
        if (isAddressLine(line) || followedByAddress(lines, j)) {
            continue;
        }
        if (startsWithAny(lowered[j], departments) || digitRunRegex().matches(line) ||
            codeDescriptionRegex().matches(line)) {
            start = j;
            break;
        }
    }
    if (start < 0) {
        return std::nullopt;
    }
    struct Name {
        QString text;
        double quantity = 1;
        std::optional<double> unitPrice;
    };
    QList<Name> names;
    QList<double> amounts;
    QStringList codes;
    for (qsizetype j = start; j < subtotalLine; ++j) {
        const QString t = trimmedSpaces(lines[j]);
        if (t.isEmpty() || startsWithAny(lowercased(t), departments) || isAddressLine(t) ||
            followedByAddress(lines, j) || promotionLineRegex().matches(t) || graphemeCount(t) < 3) {
            continue;
        }
        if (digitRunRegex().matches(t)) {
            codes.append(t);
            continue;
        }
        if (const auto m = qtyAtUnitPriceRegex().firstMatch(t); m && m->hasGroup(1) && m->hasGroup(2)) {
            const auto quantity = parseDecimalNumber(m->captured(1));
            const auto unit = parseDecimalNumber(m->captured(2).replace(u',', u'.'));
            if (quantity && unit) {
                if (!names.isEmpty()) {
                    names.last().quantity = *quantity;
                    names.last().unitPrice = *unit;
                }
                continue;
            }
        }
        const QList<MoneyMatchSpan> money = moneyMatchSpans(t);
        if (money.size() == 1 && graphemeCount(trimmedSpaces(QStringView(t).mid(
                                     0, money.first().labelStart + money.first().labelLength))) < 2) {
            amounts.append(money.first().value);
            continue;
        }
        if (trailingAmountRegex().matches(t)) {
            continue;
        }
        const qsizetype letters = letterCount(t);
        const qsizetype length = graphemeCount(t);
        if (letters < 3 || length > 44) {
            continue;
        }
        if (const auto m = codeDescriptionRegex().firstMatch(t);
            m && m->hasGroup(1) && m->hasGroup(2) && letterCount(m->captured(2)) >= 3) {
            codes.append(m->captured(1));
            names.append({m->captured(2), 1, std::nullopt});
            continue;
        }
        if (double(letters) < 0.4 * double(length)) {
            continue;
        }
        names.append({t, 1, std::nullopt});
    }
    if (names.isEmpty() || names.size() != amounts.size()) {
        return std::nullopt;
    }
    double sum = 0;
    for (double a : amounts) {
        sum += a;
    }
    if (std::abs(roundedToCents(sum) - *subtotal) >= 0.02) {
        return std::nullopt;
    }
    QList<ParsedLineItem> rows;
    for (qsizetype k = 0; k < names.size(); ++k) {
        const Name &name = names[k];
        const double unit =
            name.unitPrice ? *name.unitPrice : (name.quantity > 0 ? amounts[k] / name.quantity : amounts[k]);
        rows.append(item(codes.size() == names.size() ? std::optional<QString>(codes[k]) : std::nullopt,
                         name.text, name.quantity, unit, amounts[k]));
    }
    return rows;
}

} // namespace kestova::ReceiptFieldMapper
