#include "kestova/recognition/LineItems.h"

#include "kestova/recognition/FieldSpecRegistry.h"
#include "kestova/recognition/LedgerLineItems.h"
#include "kestova/recognition/MoneyCandidate.h"
#include "kestova/recognition/ReceiptPatterns.h"
#include "kestova/recognition/TaxParts.h"
#include "kestova/recognition/TermSet.h"
#include "kestova/recognition/TextNormalizers.h"

#include <QSet>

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

} // namespace

// A word inside an item's name ("Oil change 39.99") does not make a summary
// line: the whole label decides.
bool isSummaryLine(const QString &line)
{
    // The label ends where the first amount with two decimals begins, as the
    // money reading has it ("12.50", "1,234.50"; not "9.000", nor a rate "6.00%").
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!line[i].isDigit() || (i > 0 && line[i - 1].isDigit()))
            continue;
        qsizetype j = i;
        while (j < n && (line[j].isDigit() ||
                         ((line[j] == u'.' || line[j] == u',') && j + 1 < n && line[j + 1].isDigit())))
            ++j;
        qsizetype next = j;
        while (next < n && line[next] == u' ')
            ++next;
        const bool cents = j - i >= 4 && (line[j - 3] == u'.' || line[j - 3] == u',') &&
                           line[j - 2].isDigit() && line[j - 1].isDigit() &&
                           !(next < n && line[next] == u'%');
        if (cents)
            return isFigureRow(line.left(i));
        i = j;
    }
    return isFigureRow(line);
}

namespace {

// Items printed over two lines: the article code, quantity and price on one
// (read as a row described by its code) and the name on the line before or
// after it, with at most a stock-code line between. A receipt prints all its
// items the same way round: a name above the first coded row and none below
// the last means names before, the reverse names after; when the two ends
// disagree, one end alone may tell; otherwise the rows stay as read. A name
// beyond the first or last coded row that stands beside another item line
// (one the patterns read or dropped) is that line's, not theirs. Each coded
// row takes its name, and its code as its SKU; the name's own note row and
// the stock-code notes of that layout go. `itemLines` are the lines the
// patterns matched, rows or not.
void nameCodedItems(const QStringList &lines, const QSet<qsizetype> &itemLines, QList<ParsedLineItem> &rows,
                    QList<qsizetype> &rowLines)
{
    QList<qsizetype> coded;
    QList<qsizetype> rowItemLines;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (rows[k].isNote)
            continue;
        rowItemLines.append(rowLines[k]);
        if (namesNothing(rows[k].description))
            coded.append(k);
    }
    if (coded.isEmpty())
        return;
    const auto quiet = [&](qsizetype j) { return moneyMatchSpans(lines[j]).isEmpty(); };
    // A name may hold a size that reads like money ("30CM*7.62M"), never a price at its end.
    const auto isName = [&](qsizetype j) {
        return !itemLines.contains(j) && !trailingAmountRegex().matches(lines[j]) &&
               !namesNothing(lines[j]) && !isFigureRow(lines[j]) && !isNoItemText(lines[j]);
    };
    const auto isCode = [&](qsizetype j) {
        return !itemLines.contains(j) && quiet(j) && namesNothing(lines[j]);
    };
    const auto inRange = [&](qsizetype j) { return j >= 0 && j < lines.size(); };
    // The line `step` away from `from` (-1 above, +1 below), past one stock-code line.
    const auto beyond = [&](qsizetype from, int step) {
        qsizetype j = from + step;
        if (inRange(j) && isCode(j))
            j += step;
        return j;
    };
    // The name line beside row k on one side, short of the next item row that way.
    const auto nameBeside = [&](qsizetype k, int step) -> std::optional<qsizetype> {
        const qsizetype at = rowLines[k];
        const qsizetype pos = rowItemLines.indexOf(at);
        const qsizetype limit = step < 0
                                    ? (pos > 0 ? rowItemLines[pos - 1] : -1)
                                    : (pos + 1 < rowItemLines.size() ? rowItemLines[pos + 1] : lines.size());
        const qsizetype j = beyond(at, step);
        if ((step < 0 ? j > limit : j < limit) && isName(j))
            return j;
        return std::nullopt;
    };
    const auto nameAtEnd = [&](qsizetype k, int step) {
        const std::optional<qsizetype> j = nameBeside(k, step);
        if (!j)
            return false;
        const qsizetype next = beyond(*j, step);
        return !(inRange(next) && itemLines.contains(next));
    };
    // Which way round: told by both ends of the coded rows, else by either
    // end alone (a tax summary row read as an item can stand last).
    const auto way = [&](qsizetype first, qsizetype last) {
        const bool above = nameAtEnd(first, -1);
        const bool below = nameAtEnd(last, +1);
        return above == below ? 0 : (above ? -1 : +1);
    };
    int step = way(coded.first(), coded.last());
    if (step == 0 && way(coded.first(), coded.first()) > 0)
        step = +1;
    if (step == 0 && way(coded.last(), coded.last()) < 0)
        step = -1;
    if (step == 0)
        return;

    QSet<qsizetype> claimed;
    for (const qsizetype k : std::as_const(coded)) {
        const std::optional<qsizetype> j = nameBeside(k, step);
        if (!j)
            continue;
        ParsedLineItem &row = rows[k];
        QString name = trimmedSpaces(lines[*j]);
        std::optional<QString> code;
        if (const auto m = codeDescriptionRegex().firstMatch(name);
            m && m->hasGroup(1) && m->hasGroup(2) && letterCount(m->captured(2)) >= 3) {
            code = m->captured(1);
            name = trimmedSpaces(m->captured(2));
        }
        const QString read = trimmedSpaces(row.description);
        // Code, quantity and prices in columns with no name between them: the
        // column read as the name is the quantity, and the unit price the one
        // after it.
        if (const std::optional<double> quantity = readNumber(read);
            quantity && *quantity > 0 && *quantity <= 1000 && row.sku) {
            row.unitPrice = row.quantity;
            row.quantity = *quantity;
        } else if (!code && !read.contains(u' ') && digitCount(read) > 0) {
            code = read;
        }
        if (!row.sku)
            row.sku = code;
        row.description = name;
        claimed.insert(*j);
    }
    for (qsizetype k = rows.size() - 1; k >= 0; --k) {
        if (rows[k].isNote && (claimed.contains(rowLines[k]) || namesNothing(rows[k].description))) {
            rows.removeAt(k);
            rowLines.removeAt(k);
        }
    }
}

} // namespace

QList<ParsedLineItem> patternLineItems(const QStringList &lines)
{
    QList<ParsedLineItem> rows;
    QList<qsizetype> rowLines; // the line each row was read from
    QSet<qsizetype> itemLines; // lines a row pattern matched, whether or not it gave a row
    std::optional<qsizetype> lastItemLine;
    const QStringList lowered = lowercasedLines(lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (graphemeCount(line) < 6) {
            continue;
        }
        const QString &lower = lowered[i];
        const bool summary = isSummaryLine(line);
        static const TermSet barring(noteBarringPhrases());
        const bool barred = barring.foundIn(lower);

        if (const auto m = skuColumnsItemRegex().firstMatch(line); m && hasGroups(*m, 5)) {
            const QString description = trimmedSpaces(m->captured(2));
            const auto quantity = readNumber(m->captured(3));
            const auto unit = readAmount(m->captured(4));
            const auto amount = readAmount(m->captured(5));
            if (quantity && unit && amount && !description.isEmpty() && *unit > 0) {
                rows.append(item(m->captured(1), description, *quantity, *unit, *amount));
                rowLines.append(i);
                itemLines.insert(i);
                lastItemLine = i;
                continue;
            }
        }
        if (!summary) {
            const Outcome outcome = tryItemPatterns(line, rows);
            if (outcome == Outcome::added) {
                rowLines.append(i);
                itemLines.insert(i);
                lastItemLine = i;
                continue;
            }
            if (outcome == Outcome::dropped) {
                itemLines.insert(i);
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
            rowLines.append(i);
        }
    }
    nameCodedItems(lines, itemLines, rows, rowLines);
    return rows;
}

namespace {

double itemSum(const QList<ParsedLineItem> &rows)
{
    double sum = 0;
    for (const ParsedLineItem &row : rows) {
        if (!row.isNote)
            sum += row.amount;
    }
    return sum;
}

qsizetype itemCount(const QList<ParsedLineItem> &rows)
{
    return std::count_if(rows.cbegin(), rows.cend(), [](const ParsedLineItem &r) { return !r.isNote; });
}

} // namespace

QList<ParsedLineItem> mapLineItems(const QStringList &lines, const ItemSums &sums)
{
    const ItemBlockReading block = readItemBlock(lines, sums);
    if (block.addsUp)
        return block.rows;
    // The other readings see the receipt down to its first total.
    const QStringList upToTotal = lines.mid(0, std::min(lines.size(), block.itemsEnd + 1));
    const QList<ParsedLineItem> rows = patternLineItems(upToTotal);
    const bool anyItem = itemCount(rows) > 0;
    const double sum = itemSum(rows);
    // The patterns' rows only when they come to the figures and read no
    // fewer items: one stray row equal to the total is no reading.
    if (anyItem && sums.any() && sums.reached(sum) && itemCount(rows) >= itemCount(block.rows))
        return rows;
    // The paired reader checks its pairs against the subtotal, or the total
    // of a receipt that prints no tax.
    const std::optional<double> expected = sums.subtotal ? sums.subtotal
                                           : sums.tax    ? std::nullopt
                                                         : sums.total;
    if (!anyItem || (expected && std::abs(sum - *expected) >= 0.02)) {
        if (auto paired = pairedLineItems(upToTotal, expected);
            paired && itemCount(*paired) >= itemCount(block.rows))
            return *paired;
    }
    return itemCount(block.rows) > 0 ? block.rows : rows;
}

QList<ParsedLineItem> mapLineItems(const QStringList &lines, std::optional<double> subtotal)
{
    ItemSums sums;
    sums.subtotal = subtotal;
    return mapLineItems(lines, sums);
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
