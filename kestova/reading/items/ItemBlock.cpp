#include "kestova/reading/items/ItemBlock.h"

#include "kestova/reading/AddressShapes.h"
#include "kestova/reading/FieldSpecRegistry.h"
#include "kestova/reading/MoneyCandidate.h"
#include "kestova/reading/RegexPattern.h"
#include "kestova/reading/TermSet.h"
#include "kestova/reading/TextNormalizers.h"
#include "kestova/reading/items/ItemColumns.h"
#include "kestova/reading/items/ItemWords.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// ---------------------------------------------------------------------------
// What each line of the receipt is

enum class LineKind {
    blank,
    row,    // an amount with or without a name
    qp,     // a quantity at a price and nothing else: "2 @ 0.65"
    figure, // a figure's row among the items (a discount, a charge)
    total,  // a figure that ends the items: a total, tax, tender, count
    stop,   // text of no item: thanks, a return policy
    code,   // an article or stock code on a line of its own
    sub,    // a component or choice under an item: "2 SCOOPS VANILLA", "-EXTRA CHEESE"
    name,   // text that can name an item
    other,
};

struct LineInfo {
    LineKind kind = LineKind::other;
    ItemColumns cols;
    bool header = false;   // a column header
    bool taxTable = false; // the header of a table of taxes, not of items
    // A field of the shop or the document (cashier, date, invoice number),
    // worked out when first asked.
    mutable std::optional<bool> field;
    bool labelled = false;    // "LABEL : value"
    bool discount = false;    // a figure row that takes money off an item
    bool statesTotal = false; // a total, subtotal, balance, tender or change with an amount
    std::optional<Figure> figure;
    // Its figure words all name goods too ("CASH", "TIP", "PROMO"): a figure
    // only where it stands among the figures.
    bool goodsLabel = false;
    // Such a line read as an item by its place: its words are its name.
    bool goodsItem = false;
    // A figure's word heads its label and words naming no figure follow it
    // ("TAX FREE BAG", "ROUNDING BRUSH"): an item where the rows with it
    // come to the receipt's figures.
    bool nameLikeFigure = false;
    // Such a line read as an item because the sums said so.
    bool itemBySums = false;
    // A line above the items shaped like an address and ending in a whole
    // number: a house number or postcode, unless the sums need it as a price.
    bool headAddress = false;
    // An item's row with a figure glued after it on the same line: the items
    // end with it.
    std::optional<Figure> gluedFigure;
};

// What a column header says: which of two price columns comes first, and
// whether it heads the items or a table of taxes.
struct ColumnHeader {
    ColumnOrder order = ColumnOrder::unknown;
    bool itemColumns = false; // a name, quantity or price column
    bool taxColumns = false;  // a tax's column: a tax summary's header when no item column stands in it
};

// "DESCRIPTION   QTY   PRICE   AMOUNT", "QTY RM RM", "ITEM U/P ISS EXC SOLD
// AMT", "CODE  %  NET  TAX  TOTAL": a line without figures that names
// columns, at least one of them a quantity, price or amount. None for any
// other line.
std::optional<ColumnHeader> columnHeaderOf(const QString &lower)
{
    if (digitCount(lower) > 0)
        return std::nullopt;
    // Currency codes and marks head the amount columns: "QTY RM RM", "(RM)".
    static const QSet<QString> currencyColumns = [] {
        QSet<QString> out;
        for (const QString &mark : moneyMarks()) {
            const QString lower = mark.toLower();
            if (lower.size() >= 2 &&
                std::all_of(lower.begin(), lower.end(), [](QChar c) { return c.isLetter(); }))
                out.insert(lower);
        }
        return out;
    }();
    const auto longForm = [](QStringView word) -> std::optional<ItemColumn> {
        for (const auto &[form, kind] : itemColumnLongForms()) {
            if (word.front() != form.front())
                continue;
            // Written short by dropping letters ("QNTY", "PDT"): its first
            // and last letter and the rest in order.
            if (word.size() >= 3 && word.size() < form.size() && word.back() == form.back()) {
                qsizetype at = 0;
                for (const QChar c : word) {
                    at = form.indexOf(c, at);
                    if (at < 0)
                        break;
                    ++at;
                }
                if (at > 0)
                    return kind;
            }
            // "Deseription", "Quantlty": one letter misread.
            if (word.size() == form.size()) {
                qsizetype differ = 0;
                for (qsizetype i = 0; i < word.size(); ++i)
                    differ += word[i] != form[i] ? 1 : 0;
                if (differ == 1)
                    return kind;
            }
        }
        return std::nullopt;
    };
    const auto kindOf = [&](QStringView word) -> std::optional<ItemColumn> {
        if (setHolds(currencyColumns, word))
            return ItemColumn::amount;
        if (const std::optional<ItemColumn> column = itemColumnWord(word))
            return column;
        // A column word in the plural: "ITEMS", "QTYS".
        if (word.size() > 3 && word.back() == u's') {
            if (const std::optional<ItemColumn> column = itemColumnWord(word.chopped(1)))
                return column;
        }
        return longForm(word);
    };
    // The kinds of column named, one bit each.
    unsigned kinds = 0;
    const auto bit = [](ItemColumn kind) { return 1u << unsigned(kind); };
    const auto has = [&](ItemColumn kind) { return (kinds & bit(kind)) != 0; };
    int known = 0;
    int unknown = 0;
    bool taxes = false;
    qsizetype quantityAt = -1;
    qsizetype priceAt = -1;
    const TextPieces words = letterRunsOf(lower);
    const auto count = [&](ItemColumn kind, qsizetype at, QStringView word) {
        ++known;
        kinds |= bit(kind);
        taxes = taxes || kind == ItemColumn::tax;
        // A unit of measure may head a column before the quantity: "UNIT"
        // alone does not tell the price column.
        if (kind == ItemColumn::quantity && quantityAt < 0)
            quantityAt = at;
        if (kind == ItemColumn::price && word != u"unit"_s && priceAt < 0)
            priceAt = at;
    };
    qsizetype wordsRead = 0;
    for (const QStringView word : words) {
        const qsizetype at = word.data() - lower.data();
        if (const std::optional<ItemColumn> kind = kindOf(word)) {
            count(*kind, at, word);
            ++wordsRead;
            continue;
        }
        // A header of a script without blanks may print its columns as one
        // run: "品名単価数量金額".
        const QList<ColumnWordAt> inner =
            isCjkLetter(word.front()) ? itemColumnWordsIn(word) : QList<ColumnWordAt>();
        if (inner.isEmpty()) {
            ++unknown;
            ++wordsRead;
            continue;
        }
        for (const ColumnWordAt &w : inner)
            count(w.column, at + w.at, word);
        wordsRead += inner.size();
    }
    // "U/P", "U.P": the unit price column.
    for (const QString &up : {u"u/p"_s, u"u.p"_s}) {
        if (const qsizetype at = lower.indexOf(up); at >= 0) {
            ++known;
            kinds |= bit(ItemColumn::price);
            priceAt = priceAt < 0 ? at : std::min(priceAt, at);
        }
    }
    taxes = taxes || lower.contains(u'%');
    kinds &= ~(bit(ItemColumn::other) | bit(ItemColumn::tax));
    const int kindCount = std::popcount(kinds);
    ColumnHeader out;
    out.taxColumns = taxes;
    out.itemColumns = has(ItemColumn::description) || has(ItemColumn::quantity) || has(ItemColumn::price);
    // "(RM)   (RM)": the currency line of a header printed over two lines.
    if (known >= 2 && unknown == 0 && kinds == bit(ItemColumn::amount) && wordsRead == known &&
        std::all_of(lower.begin(), lower.end(),
                    [](QChar c) { return c.isLetter() || c == u' ' || c == u'(' || c == u')'; }))
        return out;
    const bool priced = has(ItemColumn::quantity) || has(ItemColumn::price) || has(ItemColumn::amount);
    if (kindCount < 2 || !priced || unknown >= known || (unknown > 1 && known < 3))
        return std::nullopt;
    if (quantityAt >= 0 && priceAt >= 0)
        out.order = quantityAt < priceAt ? ColumnOrder::quantityFirst : ColumnOrder::priceFirst;
    return out;
}

// How many numbers a line prints, a run of digits and the marks inside it
// ("7.30", "03.07.21") counting once.
int numbersIn(const QString &line)
{
    int count = 0;
    bool inside = false;
    for (const QChar c : line) {
        const bool digit = c.unicode() >= u'0' && c.unicode() <= u'9';
        const bool mark = c == u'.' || c == u',' || c == u':';
        if (digit && !inside)
            ++count;
        inside = digit || (inside && mark);
    }
    return count;
}

// A label of nothing but a unit's or a quantity's name, with or without its
// colon: "Litres:", "Menge", "給油量".
bool isMeasureLabel(const QString &label)
{
    const TextPieces words = letterRunsOf(label, 1);
    return !words.isEmpty() && digitCount(label) == 0 &&
           std::all_of(words.cbegin(), words.cend(), [](QStringView w) { return isMeasureWord(w); });
}

// A rate at the start of the text: "6%", "@ 6%", "8.00 %".
bool startsWithRate(QStringView text)
{
    if (text.startsWith(u'@'))
        text = text.mid(1);
    while (!text.isEmpty() && text.front() == u' ')
        text = text.mid(1);
    qsizetype k = 0;
    while (k < text.size() && (text[k].isDigit() || text[k] == u'.' || text[k] == u','))
        ++k;
    while (k > 0 && k < text.size() && text[k] == u' ')
        ++k;
    return k > 0 && k < text.size() && text[k] == u'%';
}

// A field of the shop's or the document's header, never an item's name: a
// date or time, a person at the till ("CASHIER AMY"), a field followed by its
// value ("TABLE 12", "MEMBER NO 1234", "ORDER #55", "TEL 03-1234"), a
// company's legal form, a document's title ("TAX INVOICE", "CASH BILL").
bool isFieldLine(const QString &lower)
{
    static const RegexPattern dateOrTime(
        u"\\b\\d{1,2}[/.-]\\d{1,2}[/.-](?:\\d{4}|\\d{2})\\b|\\b\\d{1,2}[/.-] \\d{1,2}[/.-] \\d{4}\\b|\\b\\d{1,2}:\\d{2}\\b"_s,
        RegexPattern::Case::Sensitive, 1);
    const TextPieces words = letterRunsOf(lower);
    if (words.isEmpty())
        return dateOrTime.matches(lower);
    // A unit after its count ("36st", "3 st") is no field's name; a field's
    // name before its mark is ("08813 ST# 12").
    const auto kindOf = [&](QStringView w) {
        const unsigned kinds = headerWordKinds(w);
        if ((kinds & headerField) && isUnitWord(w)) {
            const qsizetype end = w.data() + w.size() - lower.data();
            const bool marked = end < lower.size() && (lower[end] == u'#' || lower[end] == u':');
            qsizetype before = w.data() - lower.data();
            while (before > 0 && lower[before - 1] == u' ')
                --before;
            if (!marked && before > 0 && lower[before - 1].isDigit())
                return kinds & ~unsigned(headerField);
        }
        return kinds;
    };
    if (kindOf(words.first()) & headerRole)
        return true;
    bool allTitle = true;
    for (const QStringView word : words) {
        const unsigned kind = kindOf(word);
        if (kind & headerLegalForm)
            return true;
        allTitle = allTitle && (kind & headerTitle);
        if (!(kind & headerField))
            continue;
        // A field's name and then its value: a colon, a number sign, "no", a figure.
        QStringView rest = QStringView(lower).mid(word.data() + word.size() - lower.data());
        while (!rest.isEmpty() && (rest.front() == u' ' || rest.front() == u'.'))
            rest = rest.mid(1);
        // A tax's word and its rate mark the tax on an item's name ("NASI
        // AYAM SST 6%"): no field's value.
        if (startsWithRate(rest))
            continue;
        if (!rest.isEmpty() && (rest.front() == u':' || rest.front() == u'#' ||
                                (rest.startsWith(u"no") && (rest.size() == 2 || !rest[2].isLetter()))))
            return true;
        // A figure after the field's name is its value only when nothing but
        // other fields follows it: "TABLE 12", "TABLE 7 PAX 3" are fields,
        // "TABLE 4 LEGS" is a thing sold.
        if (!rest.isEmpty() && rest.front().isDigit()) {
            const TextPieces after = letterRunsOf(rest);
            if (std::all_of(after.cbegin(), after.cend(), [&](QStringView w) { return kindOf(w) != 0; }))
                return true;
        }
    }
    return allTitle || dateOrTime.matches(lower);
}

// A stock or article code on a line of its own: "HK21 - 4/40", "9551234000019",
// "BARCODE: 20456781", "ITEM NO. : 40012345".
bool isCodeLine(const QString &line, const QString &lower)
{
    // Letters only glued to digits ("FZ02", "PR09/4-12/"), never a word of
    // their own as in a short name ("H/W 3/4 10'S").
    if (namesNothing(line)) {
        const TextPieces pieces = piecesOf(line);
        return digitCount(line) > 0 && std::all_of(pieces.cbegin(), pieces.cend(), [](QStringView p) {
                   return letterCount(p) == 0 || digitCount(p) > 0;
               });
    }
    const QStringList &labels = itemCodeLabels();
    const qsizetype colon = lower.indexOf(u':');
    if (colon <= 0)
        return false;
    const QString label = trimmedSpaces(QStringView(lower).left(colon));
    const QString value = trimmedSpaces(QStringView(lower).mid(colon + 1));
    return startsWithAny(label, labels) && digitCount(value) >= 4 && letterCount(value) <= 2;
}

// A component or choice under an item, printed without a price: "2 SCOOPS
// VANILLA", "-EXTRA CHEESE", "* NO ICE".
bool isSubLine(const QString &trimmed)
{
    if (trimmed.isEmpty())
        return false;
    const QChar first = trimmed.front();
    if (first == u'-' || first == u'*' || first == u'+' || first == u'>')
        return letterCount(trimmed) >= 2;
    const TextPieces words = piecesOf(trimmed);
    if (words.size() < 2 || words.first().size() > 2 || !words.first().front().isDigit() ||
        !std::all_of(words.first().begin(), words.first().end(), [](QChar c) { return c.isDigit(); }))
        return false;
    return namesSomething(words[1]);
}

// A count of the items, without an amount: "3 ITEMS", "ITEM(S) : 2 QTY(S) : 5",
// "NO. OF ITEMS 4", "TOTAL QTY 7", "3 NOS". A pack size ("(24PCS)") and an
// article's number ("ITEM NO. : 40012345") are none.
bool isCountLine(const QString &lower)
{
    static const RegexPattern longNumber(u"\\d{5,}"_s);
    if (digitCount(lower) == 0 || longNumber.matches(lower))
        return false;
    const QString text = QString(lower).replace(u"(s)"_s, u"s"_s);
    const TextPieces pieces = piecesOf(text);
    const bool numberAlone = std::any_of(pieces.cbegin(), pieces.cend(), [](QStringView p) {
        return std::all_of(p.begin(), p.end(),
                           [](QChar c) { return c.isDigit() || c == u':' || c == u'.'; }) &&
               digitCount(p) > 0;
    });
    if (!numberAlone)
        return false;
    if (figureOfLabel(text) == Figure::count)
        return true;
    const auto setOf = [](const QStringList &words) { return QSet<QString>(words.cbegin(), words.cend()); };
    static const QSet<QString> counts = setOf(itemCountWords().counts);
    static const QSet<QString> fillers = setOf(itemCountWords().fillers);
    static const QSet<QString> units = setOf(itemCountWords().units);
    // A count's word, also in the plural ("QTY(S)").
    const auto countWord = [](QStringView w) {
        return setHolds(counts, w) || (w.size() > 3 && w.back() == u's' && setHolds(counts, w.chopped(1)));
    };
    const TextPieces found = letterRunsOf(text);
    if (std::any_of(found.cbegin(), found.cend(), countWord) &&
        std::all_of(found.cbegin(), found.cend(),
                    [&](QStringView w) { return countWord(w) || setHolds(fillers, w); }))
        return true;
    // A number and the unit it counts, alone: "3 NO", "5 PCS".
    if (pieces.size() == 2 && found.size() == 1 && setHolds(units, found.first()))
        return true;
    // A total's word, a word recognition damaged and a whole number: "Total aTY: 4".
    return found.size() == 2 && (found.first() == u"total"_s || found.first() == u"ttl"_s) &&
           digitCount(text) <= 3 && !text.contains(u'.') && !text.contains(u',');
}

// The line with a label recognition glued to the amount that ends it set
// apart: "TOTAL14.90" is "TOTAL 14.90". Any other line as it stands.
QString withAmountApart(const QString &line)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] == u' ')
        --end;
    qsizetype start = end;
    while (start > 0 && line[start - 1] != u' ')
        --start;
    // Letters, then a figure with two decimals.
    qsizetype k = start;
    while (k < end && line[k].isLetter())
        ++k;
    if (k - start < 2 || end - k < 4 || !line[k].isDigit() || !line[end - 1].isDigit() ||
        !line[end - 2].isDigit() || (line[end - 3] != u'.' && line[end - 3] != u','))
        return line;
    for (qsizetype j = k; j < end - 3; ++j) {
        if (!line[j].isDigit() && line[j] != u',' && line[j] != u'.')
            return line;
    }
    QString out = line;
    out.insert(k, u' ');
    return out;
}

// A piece that ends in a price of two decimals: "6.40", "RM6.40", "12,50".
bool endsInPrice(QStringView piece)
{
    const qsizetype n = piece.size();
    return n >= 4 && piece[n - 1].isDigit() && piece[n - 2].isDigit() &&
           (piece[n - 3] == u'.' || piece[n - 3] == u',') && piece[n - 4].isDigit();
}

// Two printed lines the layout put on one: an item's row and, after its
// price, a figure's label with its amount ("WOOD GLUE 250ML   6.40   TOTAL
// 14.90"). The item's columns and the figure; none for any other line.
std::optional<std::pair<ItemColumns, Figure>> gluedFigureOf(const QString &line, ColumnOrder order,
                                                            const NumberStyle &style)
{
    const TextPieces pieces = piecesOf(line);
    if (std::count_if(pieces.cbegin(), pieces.cend(), endsInPrice) < 2)
        return std::nullopt;
    // The last price with a word after it and an amount after that.
    for (qsizetype k = pieces.size() - 3; k >= 1; --k) {
        if (!endsInPrice(pieces[k]) || letterCount(pieces[k + 1]) < 2)
            continue;
        const qsizetype cut = pieces[k].data() + pieces[k].size() - line.data();
        const std::optional<ItemColumns> item = readItemColumns(line.left(cut), order, style);
        const std::optional<ItemColumns> rest = readItemColumns(line.mid(cut), order, style);
        if (!item || !rest || !namesSomething(item->name) || isFigureRow(item->name))
            return std::nullopt;
        // A discount glued after an item is its own row's business: no end.
        const std::optional<Figure> figure = readLabel(rest->name).figure;
        if (!figure || figure == Figure::discount)
            return std::nullopt;
        return std::make_pair(*item, *figure);
    }
    return std::nullopt;
}

// Past the totals: tenders, the tax summary, the footer.
bool endsEverything(const QString &lower, const std::optional<Figure> &figure)
{
    if (figure == Figure::tender || figure == Figure::change)
        return true;
    static const TermSet words(pastTotalsWords());
    return words.foundIn(lower);
}

struct Row {
    qsizetype line = 0;
    ItemColumns cols;
    QString name;
    std::optional<QString> code;
    bool in = true;
    bool doubtful = false;
    QList<qsizetype> notes; // lines kept as notes under the row
    // For a trace only: the other lines of the row (its name, code,
    // quantity) and why the figures decide whether it counts.
    QList<qsizetype> parts;
    QString doubt;
    // What the name says, as read for the name it had then: the passes ask
    // several times, and the name changes only when a pass gives it one.
    struct NameVerdict {
        QString name;
        bool namesSomething = false;
        std::optional<bool> figure;
    };
    mutable std::optional<NameVerdict> verdict;

    void addDoubt(const QString &why) { doubt = doubt.isEmpty() ? why : doubt + u"; "_s + why; }
    const NameVerdict &nameVerdict() const
    {
        if (!verdict || verdict->name != name)
            verdict = NameVerdict{name, ReceiptFieldMapper::namesSomething(name), std::nullopt};
        return *verdict;
    }
    bool nameIsFigure() const
    {
        const NameVerdict &v = nameVerdict();
        if (!v.figure)
            verdict->figure = isFigureRow(name);
        return *verdict->figure;
    }
};

QString joinedName(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts) {
        if (!p.isEmpty())
            kept.append(p);
    }
    return kept.join(u' ');
}

// "LABEL : value", not a code with a colon before a name ("SR: 9551234
// RICE", "ZR:"), nor a time.
bool isLabelledLine(const QString &trimmed)
{
    const qsizetype colon = trimmed.indexOf(u':');
    if (colon < 0)
        return false;
    const QStringView before = QStringView(trimmed).left(colon).trimmed();
    if (std::none_of(before.begin(), before.end(), [](QChar c) { return c.isLetter(); }))
        return false;
    // A code is one word.
    return before.contains(u' ') || (!isTaxCode(before) && !isArticleNumber(before));
}

// A short code with numbers and nothing else, neither a name nor an article
// number: the code and rate of a tax summary row ("SR 6 6.00", "SR @ A",
// "S 6"), which the row patterns read as an item.
bool isTaxCodeAndRate(const QString &description)
{
    const auto letters = [](QStringView w) {
        return std::count_if(w.begin(), w.end(), [](QChar c) { return c.isLetter(); });
    };
    // Short, and its first word a code: few rows get past this.
    if (description.size() > 24 || letters(description) == 0)
        return false;
    const TextPieces words = piecesOf(description);
    return std::all_of(words.cbegin(), words.cend(), [&](QStringView w) {
        const qsizetype n = letters(w);
        return n == 0 ? !isArticleNumber(w) : isTaxCode(w) || n == 1;
    });
}

QString traceFigureWord(const std::optional<Figure> &figure)
{
    if (!figure)
        return u"a figure"_s;
    switch (*figure) {
    case Figure::total:
        return u"a total"_s;
    case Figure::subtotal:
        return u"a subtotal"_s;
    case Figure::tax:
        return u"a tax"_s;
    case Figure::rounding:
        return u"a rounding"_s;
    case Figure::tender:
        return u"a tender"_s;
    case Figure::change:
        return u"the change"_s;
    case Figure::balance:
        return u"a balance"_s;
    case Figure::count:
        return u"a count of items"_s;
    case Figure::discount:
        return u"a discount"_s;
    case Figure::charge:
        return u"a charge"_s;
    case Figure::deposit:
        return u"a deposit"_s;
    }
    return u"a figure"_s;
}

// The word of a line that named its figure, for a trace: ", by "SUMME"".
QString traceDecidingWord(QStringView text)
{
    const QString word = figureWordOf(text);
    return word.isEmpty() ? QString() : u", by \""_s + word + u'"';
}

QString traceMoney(double value)
{
    return QString::number(value, 'f', 2);
}

// One receipt's item block, read in passes over its lines, each linear in
// them. With a trace, each pass writes down what it made of the lines it
// decided.
class BlockReader {
public:
    BlockReader(const QStringList &lines, const ItemSums &sums, ItemTrace *trace)
        : m_lines(lines), m_lower(lowercasedLines(lines)), m_sums(sums), m_info(lines.size()), m_trace(trace)
    {
    }

    ItemBlockReading read()
    {
        if (m_trace) {
            m_trace->lines.clear();
            for (const QString &line : m_lines)
                m_trace->lines.append(ItemTrace::Line{line, ItemTrace::Role::other, QString()});
        }
        if (m_lines.isEmpty())
            return m_out;
        classify();
        const bool found = findBlock();
        if (found) {
            collectRows();
            if (!m_rows.isEmpty()) {
                nameRows();
                continueNamesAndNotes();
                leaveOutFigures();
                choose();
            }
        }
        if (m_trace)
            finishTrace(found);
        return m_out;
    }

private:
    bool isFieldLineAt(qsizetype j) const
    {
        const LineInfo &li = m_info[j];
        if (!li.field)
            li.field = isFieldLine(m_lower[j]);
        return *li.field;
    }

    // A department's heading: "GROCERY", "DAIRY".
    bool isHeadingAt(qsizetype j) const
    {
        static const QStringList departments = [] {
            const auto merchantSpec = FieldSpecRegistry::spec(u"merchant"_s);
            return merchantSpec ? merchantSpec->vetoes : QStringList();
        }();
        return startsWithAny(trimmedSpaces(m_lower[j]), departments);
    }

    // A line that heads a department of the shop and nothing else: its words
    // ("OBST & GEMÜSE", "BEBIDAS", "青果"), or marks around it ("*** DAIRY
    // ***", "-- Getränke --").
    bool isDepartmentAt(qsizetype j) const
    {
        const LineKind kind = m_info[j].kind;
        if (kind != LineKind::name && kind != LineKind::sub)
            return false;
        const QString trimmed = trimmedSpaces(m_lower[j]);
        if (isDepartmentHeading(trimmed))
            return true;
        // The same mark twice or more at both ends.
        const qsizetype n = trimmed.size();
        if (n < 5)
            return false;
        const QChar mark = trimmed.front();
        const auto decoration = [](QChar c) {
            return c == u'*' || c == u'-' || c == u'=' || c == u'#' || c == u'~' || c == u'<' || c == u'>';
        };
        return decoration(mark) && trimmed[1] == mark && decoration(trimmed.back()) &&
               trimmed[n - 2] == trimmed.back() && letterCount(trimmed) >= 3 && digitCount(trimmed) == 0;
    }

    bool isNameLine(qsizetype j) const
    {
        const LineInfo &li = m_info[j];
        return !m_consumed.contains(j) && li.kind == LineKind::name && !li.header && !li.labelled &&
               !isFieldLineAt(j);
    }

    // A row names its item, or is a discount of the item above it; a coded
    // row with its quantity and price is named whatever its words.
    bool rowNamed(const Row &r) const
    {
        const bool coded = r.cols.priced && !r.cols.productOnly && r.cols.code;
        return !r.cols.unitOnlyName && r.nameVerdict().namesSomething &&
               (coded || !r.nameIsFigure() || m_info[r.line].discount || m_info[r.line].goodsItem);
    }

    // Writes down what a line is; only with a trace.
    void mark(qsizetype j, ItemTrace::Role role, const QString &rule)
    {
        m_trace->lines[j].role = role;
        m_trace->lines[j].rule = rule;
    }
    static QString rowName(qsizetype k) { return u"row %1"_s.arg(k + 1); }

    void classify();
    void headAddresses();
    void figuresByPlace();
    bool findBlock();
    void collectRows();
    QList<qsizetype> linesAboveFirstRow(int most) const;
    QList<qsizetype> between(qsizetype k) const;
    void nameRows();
    void continueNamesAndNotes();
    void leaveOutFigures();
    void choose();
    void finishTrace(bool found);

    const QStringList &m_lines;
    const QStringList m_lower;
    ItemSums m_sums;
    QList<LineInfo> m_info;
    ItemTrace *m_trace = nullptr;
    NumberStyle m_style;
    ColumnOrder m_order = ColumnOrder::unknown;
    qsizetype m_blockStart = 0; // after the last column header above the items
    qsizetype m_begin = 0;      // the first row
    qsizetype m_blockEnd = 0;   // the first total or stop below the first row
    QList<Row> m_rows;
    qsizetype m_mainRows = 0; // rows above the block's end; the others follow a total
    QSet<qsizetype> m_consumed;
    QSet<qsizetype> m_attached; // quantity-at-price lines that went to the amount line below them
    QSet<qsizetype> m_taken;
    bool m_namesBefore = false;
    ItemBlockReading m_out;
};

void BlockReader::classify()
{
    const qsizetype n = m_lines.size();
    m_style = numberStyleOf(m_lines);
    for (qsizetype i = 0; i < n; ++i) {
        if (const std::optional<ColumnHeader> header = columnHeaderOf(m_lower[i])) {
            m_info[i].header = true;
            m_info[i].taxTable = header->taxColumns && !header->itemColumns;
            if (m_order == ColumnOrder::unknown && !m_info[i].taxTable)
                m_order = header->order;
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        LineInfo &li = m_info[i];
        const QString &lower = m_lower[i];
        const QString trimmed = trimmedSpaces(m_lines[i]);
        li.labelled = isLabelledLine(trimmed);
        if (trimmed.isEmpty()) {
            li.kind = LineKind::blank;
            continue;
        }
        const QString line = withAmountApart(m_lines[i]);
        std::optional<ItemColumns> cols = readItemColumns(line, m_order, m_style);
        if (!cols && !li.header)
            cols = readItemPattern(line);
        if (cols) {
            li.cols = *cols;
            const QString &label = cols->name;
            const LabelReading reading = readLabel(label.isEmpty() ? QStringView(lower) : QStringView(label));
            // A coded row with its quantity and price is an item whatever its
            // name says ("TAX-01  Service fee  1  5.00  5.00").
            const bool coded = cols->priced && !cols->productOnly && cols->code;
            const bool figureLabel =
                !coded && (reading.figure || reading.serviceCharge || isSummaryLine(line));
            if (figureLabel) {
                if (const std::optional<ItemColumns> pattern = readItemPattern(line);
                    pattern && pattern->code && pattern->priced) {
                    li.cols = *pattern;
                    li.kind = LineKind::row;
                    continue;
                }
                li.figure = reading.serviceCharge ? std::optional<Figure>(Figure::charge) : reading.figure;
                if (!li.figure)
                    li.figure = readLabel(lower).figure;
                li.discount = reading.discount && cols->amount < 0;
                li.goodsLabel = reading.goodsWords && !reading.serviceCharge;
                li.nameLikeFigure = reading.nameAfterFigure && reading.figure && !reading.serviceCharge &&
                                    !reading.rate && !reading.includesTax && !li.discount && cols->amount > 0;
                li.kind = li.discount ? LineKind::figure : LineKind::total;
                li.statesTotal = li.figure == Figure::total || li.figure == Figure::subtotal ||
                                 li.figure == Figure::balance || li.figure == Figure::tender ||
                                 li.figure == Figure::change || li.figure == Figure::rounding;
                continue;
            }
            // A field's value with an amount ("ORDER 123456   19.99", "TABLE 5
            // 12.00") is no item.
            if (!cols->priced && !cols->code && digitCount(label) > 0 && isFieldLineAt(i)) {
                li.kind = LineKind::other;
                if (m_trace)
                    mark(i, ItemTrace::Role::other, u"a field of the shop or the document, with an amount"_s);
                continue;
            }
            // A quantity under its unit's name ("Litres: 42,37", "Menge
            // 3,5"): measured, not money.
            if (!cols->priced && !cols->code && isMeasureLabel(label)) {
                li.kind = LineKind::other;
                if (m_trace)
                    mark(i, ItemTrace::Role::other, u"a quantity under its unit's name, not money"_s);
                continue;
            }
            // Every amount of the line is a time, a date or a measure by its
            // shape: opening hours, a date with its time.
            if (!cols->priced && !cols->code && numbersIn(m_lines[i]) >= 2 &&
                amountsShapedAsNoMoney(m_lines[i])) {
                li.kind = LineKind::other;
                if (m_trace)
                    mark(i, ItemTrace::Role::other, u"its numbers are times, dates or measures, not money"_s);
                continue;
            }
            if (const auto glued = gluedFigureOf(line, m_order, m_style)) {
                li.cols = glued->first;
                li.gluedFigure = glued->second;
                li.kind = LineKind::row;
                continue;
            }
            li.kind = cols->productOnly && !namesSomething(label) ? LineKind::qp : LineKind::row;
            continue;
        }
        // A column header names columns, not a figure, whatever its words
        // ("QTY", "TOTAL", "GST"): where it stands decides what it does.
        if (li.header) {
            li.kind = LineKind::other;
            continue;
        }
        // A tax's mark after a name ("NASI AYAM SST 6%") leaves it a name:
        // its label is read without the mark.
        // A line led by a dash, plus or arrow is a choice made for the item
        // above ("- free delivery", "+ EXTRA SAUCE"), whatever its words.
        const bool ledByMark = trimmed.front() == u'-' || trimmed.front() == u'+' || trimmed.front() == u'>';
        if (isNoItemText(lower)) {
            li.kind = LineKind::stop;
        } else if (ledByMark && isSubLine(trimmed)) {
            li.kind = LineKind::sub;
        } else if (isCountLine(lower)) {
            li.kind = LineKind::total;
            li.figure = Figure::count;
        } else if (isCodeLine(trimmed, lower)) {
            li.kind = LineKind::code;
        } else if (const LabelReading reading = readLabel(withoutTaxMark(trimmed)); reading.figure) {
            li.figure = reading.figure;
            li.kind = li.figure == Figure::discount ? LineKind::figure : LineKind::total;
        } else if (isSubLine(trimmed)) {
            li.kind = LineKind::sub;
        } else if (namesSomething(trimmed)) {
            li.kind = LineKind::name;
        } else {
            li.kind = LineKind::other;
        }
    }
    headAddresses();
    figuresByPlace();
}

// Lines of the shop's address above the first row, whose house number or
// postcode ends them ("서울특별시 강남구 테헤란로 152", "Jakarta 12190" where
// money is printed in whole units), are no rows.
void BlockReader::headAddresses()
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        LineInfo &li = m_info[i];
        if (li.header)
            return;
        if (li.kind != LineKind::row)
            continue;
        const QString trimmed = trimmedSpaces(m_lines[i]);
        const TextPieces pieces = piecesOf(trimmed);
        const QStringView last = pieces.isEmpty() ? QStringView() : pieces.last();
        const bool bareNumber = !last.isEmpty() && std::all_of(last.begin(), last.end(), [](QChar c) {
            return c.unicode() >= u'0' && c.unicode() <= u'9';
        });
        if (!bareNumber || li.cols.priced)
            return;
        // Words of an address in a script that prints them apart from goods
        // decide; a street's word or a postcode's shape may also be an item's
        // ("BEEF 1 KG 12000", "ROTI TAWAR 14900"): the sums decide.
        if (hasAddressWords(trimmed)) {
            li.kind = LineKind::other;
            if (m_trace)
                mark(i, ItemTrace::Role::other,
                     u"an address above the items: its number is a house number or postcode"_s);
        } else if (isPostcodeLine(trimmed) || looksLikeAddressLine(trimmed) || hasStreetWord(trimmed)) {
            li.headAddress = true;
        } else {
            return;
        }
    }
}

// A line is a figure by its place among the lines as much as by its words.
// A label made only of words that also name goods ("CASH", "TIP", "BAR",
// "NETT", "PROMO") with item rows above and below it, and whose amount is not
// what the rows above come to, is an item; right above the figures, the
// figures decide whether it is one. An amount that ends the rows right
// above the figures, is what two or more rows above it come to and stands
// again on a figure's line below, is their subtotal when nothing names it, or
// when its tax follows it (a taxable sum over its tax: "OBROT A 12,30" then
// "PTU A 23% 2,30"); a row with a name of its own stays a row, whatever a
// misread total below it says.
void BlockReader::figuresByPlace()
{
    const qsizetype n = m_lines.size();
    const auto priced = [&](qsizetype j) {
        const LineKind k = m_info[j].kind;
        return k == LineKind::row || k == LineKind::qp || k == LineKind::total || k == LineKind::figure;
    };
    const auto isItemRow = [&](qsizetype j) {
        return m_info[j].kind == LineKind::row || m_info[j].kind == LineKind::qp;
    };
    // The nearest priced line below each line, and the nearest that is not
    // itself such a line of goods words, in one pass from the bottom; and
    // what the lines that may be rows below each line come to, up to the
    // next figure.
    QList<qsizetype> nextPriced(n, -1);
    QList<qsizetype> nextSolid(n, -1);
    QList<double> rowsBelow(n, 0.0);
    const auto mayBeRow = [&](qsizetype j) {
        const LineInfo &lj = m_info[j];
        return lj.kind == LineKind::row || lj.kind == LineKind::qp ||
               (lj.kind == LineKind::figure && lj.discount) ||
               (lj.kind == LineKind::total && (lj.nameLikeFigure || lj.goodsLabel));
    };
    for (qsizetype j = n - 2; j >= 0; --j) {
        nextPriced[j] = priced(j + 1) ? j + 1 : nextPriced[j + 1];
        nextSolid[j] = priced(j + 1) && !m_info[j + 1].goodsLabel ? j + 1 : nextSolid[j + 1];
        const LineKind below = m_info[j + 1].kind;
        rowsBelow[j] = mayBeRow(j + 1) ? rowsBelow[j + 1] + m_info[j + 1].cols.amount
                       : below == LineKind::total || below == LineKind::stop ? 0.0
                                                                             : rowsBelow[j + 1];
    }
    // The figures the items may come to, in cents.
    QList<qint64> targets;
    for (const double t : m_sums.targets()) {
        if (std::isfinite(t) && std::abs(t) < 1e13)
            targets.append(std::llround(t * 100));
    }
    const auto comesToFigure = [&](double sum) {
        if (!std::isfinite(sum) || std::abs(sum) >= 1e13)
            return false;
        const qint64 cents = std::llround(sum * 100);
        return std::any_of(targets.cbegin(), targets.cend(),
                           [&](qint64 t) { return std::abs(cents - t) <= 1; });
    };
    // The last figure line each amount stands on, in cents.
    QHash<qint64, qsizetype> lastOnFigure;
    for (qsizetype j = 0; j < n; ++j) {
        const LineInfo &li = m_info[j];
        if (li.kind == LineKind::total && li.cols.amount > 0 && !li.goodsLabel)
            lastOnFigure.insert(std::llround(li.cols.amount * 100), j);
    }
    double running = 0;
    int rowsAbove = 0;
    std::optional<qsizetype> prevPriced;
    for (qsizetype i = 0; i < n; ++i) {
        LineInfo &li = m_info[i];
        if (!priced(i))
            continue;
        const qsizetype next = nextPriced[i];
        const qsizetype solid = nextSolid[i];
        const bool rowBelow = solid >= 0 && isItemRow(solid);
        const bool sumAbove = rowsAbove > 0 && std::abs(li.cols.amount - running) < 0.005;
        // Cash over the change it gave is paid, whatever stands above it.
        const bool settledBelow =
            solid >= 0 && (m_info[solid].figure == Figure::change || m_info[solid].figure == Figure::tender);
        // A figure's word heading a name among the rows: an item when the
        // rows without it do not come to one of the receipt's figures and the
        // rows with it, and those below it up to the next figure, do.
        if (li.nameLikeFigure && li.kind == LineKind::total && !sumAbove &&
            (!prevPriced || isItemRow(*prevPriced)) && !comesToFigure(running) &&
            comesToFigure(running + li.cols.amount + rowsBelow[i])) {
            li.kind = LineKind::row;
            li.figure.reset();
            li.statesTotal = false;
            li.goodsLabel = false;
            li.goodsItem = true;
            li.itemBySums = true;
        } else if (li.goodsLabel && li.kind == LineKind::total && !sumAbove && !settledBelow &&
                   li.cols.amount > 0 && (!prevPriced || isItemRow(*prevPriced)) && solid >= 0) {
            // Right above the figures it may be either: the figures decide.
            if (!rowBelow)
                li.cols.uncertain = true;
            li.kind = LineKind::row;
            li.figure.reset();
            li.statesTotal = false;
            li.goodsLabel = false;
            li.goodsItem = true;
        } else if (li.kind == LineKind::row && !li.cols.priced && !li.cols.code && rowsAbove >= 2 &&
                   sumAbove && next >= 0 && m_info[next].kind == LineKind::total &&
                   (namesNothing(li.cols.name) || m_info[next].figure == Figure::tax) &&
                   lastOnFigure.value(std::llround(li.cols.amount * 100), -1) >= next) {
            li.kind = LineKind::total;
            li.figure = Figure::subtotal;
            li.statesTotal = true;
        }
        if (isItemRow(i)) {
            running += li.cols.amount;
            ++rowsAbove;
        } else if (li.kind == LineKind::figure && li.discount) {
            running += li.cols.amount; // money taken off the item above
        } else {
            running = 0;
            rowsAbove = 0;
        }
        prevPriced = i;
    }
}

bool BlockReader::findBlock()
{
    const qsizetype n = m_lines.size();
    const auto isRow = [&](qsizetype i) {
        return m_info[i].kind == LineKind::row || m_info[i].kind == LineKind::qp;
    };
    // Totals count from the first row or column header on: above them stand
    // the shop's lines.
    qsizetype firstRow = -1;
    qsizetype firstTotal = n;
    bool anchored = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (firstRow < 0 && isRow(i))
            firstRow = i;
        const bool started = anchored || firstRow >= 0;
        anchored = anchored || m_info[i].header;
        if ((firstRow >= 0 && m_info[i].kind == LineKind::total) || (started && m_info[i].statesTotal)) {
            firstTotal = i;
            break;
        }
        if (firstRow >= 0 && m_info[i].gluedFigure) {
            firstTotal = i + 1;
            break;
        }
    }
    // A column header starts the items below it. Under items it starts
    // nothing: a header repeated (a second page) lets them go on, a tax
    // table's header ends them.
    bool itemsAbove = false;
    for (qsizetype i = 0; i < firstTotal; ++i) {
        LineInfo &li = m_info[i];
        if (li.header && li.kind != LineKind::row) {
            if (!itemsAbove) {
                m_blockStart = i + 1;
                if (m_trace)
                    mark(i, ItemTrace::Role::header, u"column header: the items begin below it"_s);
            } else if (li.taxTable) {
                li.kind = LineKind::total;
                li.figure = Figure::tax;
                firstTotal = i;
                if (m_trace)
                    mark(i, ItemTrace::Role::header, u"a tax table's header under the items: it ends them"_s);
                break;
            } else if (m_trace) {
                mark(i, ItemTrace::Role::header, u"column header under the items: they go on below it"_s);
            }
            continue;
        }
        itemsAbove = itemsAbove || (i >= m_blockStart && isRow(i) && std::abs(li.cols.amount) >= 0.005);
    }
    // Past the first total that states an amount, nothing is an item.
    qsizetype itemsEnd = n;
    for (qsizetype i = m_blockStart; i < n; ++i) {
        if (m_info[i].statesTotal) {
            itemsEnd = i;
            break;
        }
        if (m_info[i].gluedFigure) {
            itemsEnd = i + 1;
            break;
        }
    }
    if (firstRow < 0)
        return false;
    m_begin = -1;
    for (qsizetype i = m_blockStart; i < n; ++i) {
        if (isRow(i)) {
            m_begin = i;
            break;
        }
    }
    // Rows that first appear below a total are no items: a tender, a card.
    if (m_begin < 0 || itemsEnd < m_begin)
        return false;
    m_blockEnd = n;
    for (qsizetype i = m_begin; i < n; ++i) {
        if (m_info[i].kind == LineKind::total || m_info[i].kind == LineKind::stop) {
            m_blockEnd = i;
            break;
        }
        if (m_info[i].gluedFigure) {
            m_blockEnd = i + 1;
            break;
        }
    }
    return true;
}

void BlockReader::collectRows()
{
    const qsizetype n = m_lines.size();
    // Room for every line of the block at once: growing the list copies
    // each row read so far, which ten thousand short rows feel.
    m_rows.reserve(std::max<qsizetype>(m_blockEnd - m_begin, 0));
    // The rows, with the quantity-at-price lines that follow a row, or stand
    // between a name and its amount line ("BANANAS", "2 @ 0.65", "1.30").
    double running = 0;
    qsizetype pending = -1; // a quantity-at-price line waiting for its amount
    // A quantity-at-price line goes to the row its product is the amount of:
    // the row above it, or the named row right below it ("2 x 0,99" over
    // "YOGHURT 1,98"). Where both fit, the receipt's other such lines tell
    // which way round it prints them.
    const auto fits = [&](qsizetype row, qsizetype qp) {
        const LineInfo &r = m_info[row];
        return r.kind == LineKind::row && !r.cols.priced && !r.cols.productOnly &&
               std::abs(std::abs(r.cols.amount) - m_info[qp].cols.amount) < 0.011;
    };
    const auto fitsBelow = [&](qsizetype qp) {
        return qp + 1 < m_blockEnd && fits(qp + 1, qp) && namesSomething(m_info[qp + 1].cols.name);
    };
    const auto fitsAboveLine = [&](qsizetype qp) {
        for (qsizetype j = qp - 1; j >= std::max(m_begin, qp - 2); --j) {
            if (m_info[j].kind == LineKind::row)
                return fits(j, qp);
        }
        return false;
    };
    int onlyBelow = 0;
    int onlyAbove = 0;
    for (qsizetype i = m_begin; i < m_blockEnd; ++i) {
        if (m_info[i].kind != LineKind::qp)
            continue;
        const bool below = fitsBelow(i);
        const bool aboveFits = fitsAboveLine(i);
        onlyBelow += below && !aboveFits ? 1 : 0;
        onlyAbove += aboveFits && !below ? 1 : 0;
    }
    for (qsizetype i = m_begin; i < m_blockEnd; ++i) {
        LineInfo &li = m_info[i];
        Row *above = m_rows.isEmpty() ? nullptr : &m_rows.last();
        const bool rightBelow =
            above && above->line == i - 1 && namesSomething(above->cols.name) && !above->cols.priced;
        if (li.kind == LineKind::qp) {
            const bool aboveFits = above && !above->cols.priced && above->line >= i - 2 &&
                                   std::abs(std::abs(above->cols.amount) - li.cols.amount) < 0.011;
            if (fitsBelow(i) && (!aboveFits || onlyBelow > onlyAbove)) {
                pending = i;
                m_consumed.insert(i);
                m_attached.insert(i);
                continue;
            }
            if (aboveFits) {
                // A return prints its amount with the minus: the price takes it.
                above->cols.quantity = li.cols.quantity;
                above->cols.unitPrice =
                    above->cols.amount < 0 && li.cols.amount > 0 ? -li.cols.unitPrice : li.cols.unitPrice;
                above->cols.priced = true;
                if (m_trace)
                    above->parts.append(i);
                m_consumed.insert(i);
                if (m_trace)
                    mark(i, ItemTrace::Role::item,
                         u"quantity and price of %1"_s.arg(rowName(m_rows.size() - 1)));
                continue;
            }
            // An amount line of its own right below takes it.
            const qsizetype next = i + 1;
            if (next < m_blockEnd && m_info[next].kind == LineKind::row && !m_info[next].cols.priced &&
                m_info[next].cols.name.isEmpty()) {
                pending = i;
                m_consumed.insert(i);
                m_attached.insert(i);
                continue;
            }
            // Right under a named row it is that row's, whatever it comes to:
            // the amount printed stands, and the figures decide whether the
            // quantity times the price is the item's instead.
            if (rightBelow) {
                const double q = li.cols.quantity;
                const double p = li.cols.unitPrice;
                above->cols.otherReading = ItemColumns::Product{q, p};
                if (q > 0 && std::abs(above->cols.amount / q * 100 -
                                      std::round(above->cols.amount / q * 100)) < 1e-6) {
                    above->cols.quantity = q;
                    above->cols.unitPrice = above->cols.amount / q;
                }
                if (m_trace)
                    above->parts.append(i);
                m_consumed.insert(i);
                if (m_trace)
                    mark(i, ItemTrace::Role::item,
                         u"quantity and price of %1 (they come to %2, the row says %3)"_s.arg(
                             rowName(m_rows.size() - 1), traceMoney(q * p), traceMoney(above->cols.amount)));
                continue;
            }
            li.kind = LineKind::row;
        }
        if (li.kind != LineKind::row && !(li.kind == LineKind::figure && li.discount))
            continue;
        if (li.cols.productOnly && li.cols.unitPrice <= 0) {
            if (m_trace)
                mark(i, ItemTrace::Role::leftOut, u"a quantity at a price of 0: nothing charged"_s);
            continue;
        }
        // A quantity line with its amount and no name of its own, right under
        // a named row, is that row's: the row's price was its unit price
        // ("COFFEE  4.50" over "2 X 4.50  9.00"), or its amount printed again.
        if (rightBelow && li.kind == LineKind::row && li.cols.priced && !li.cols.productOnly &&
            !li.cols.code && !namesSomething(li.cols.name)) {
            const bool unitOnName =
                std::abs(std::abs(above->cols.amount) - std::abs(li.cols.unitPrice)) < 0.005;
            const bool sameAmount = std::abs(std::abs(above->cols.amount) - std::abs(li.cols.amount)) < 0.005;
            if (unitOnName || sameAmount) {
                running += (unitOnName ? li.cols.amount : 0) - (unitOnName ? above->cols.amount : 0);
                const double sign = above->cols.amount < 0 && li.cols.amount > 0 ? -1 : 1;
                above->cols.quantity = li.cols.quantity;
                above->cols.unitPrice = sign * li.cols.unitPrice;
                if (unitOnName)
                    above->cols.amount = sign * li.cols.amount;
                above->cols.priced = true;
                if (m_trace)
                    above->parts.append(i);
                m_consumed.insert(i);
                if (m_trace)
                    mark(i, ItemTrace::Role::item,
                         (unitOnName ? u"quantity and amount of %1, whose line printed the unit price"_s
                                     : u"quantity and price of %1, its amount printed again"_s)
                             .arg(rowName(m_rows.size() - 1)));
                continue;
            }
        }
        Row row;
        row.line = i;
        row.cols = li.cols;
        row.name = li.cols.name;
        row.code = li.cols.code;
        row.doubtful = li.kind == LineKind::figure || li.cols.uncertain || li.headAddress;
        row.in = !li.cols.centsGuess;
        if (m_trace) {
            if (li.kind == LineKind::figure)
                row.addDoubt(u"a discount among the items"_s);
            else if (li.cols.centsGuess)
                row.addDoubt(u"a whole number read as cents"_s);
            else if (li.cols.uncertain)
                row.addDoubt(u"an amount read across a blank"_s);
            if (li.headAddress)
                row.addDoubt(u"an address above the items, its number a house number or postcode"_s);
        }
        if (pending >= 0 && pending == i - 1) {
            row.cols.quantity = m_info[pending].cols.quantity;
            row.cols.unitPrice = m_info[pending].cols.unitPrice;
            row.cols.priced = true;
            if (m_trace)
                row.parts.append(pending);
            if (m_trace)
                mark(pending, ItemTrace::Role::item,
                     u"quantity and price of %1"_s.arg(rowName(m_rows.size())));
        }
        pending = -1;
        // A row that names nothing, or a label with its colon ("TOTAL
        // EXEMPT SUPPLIES:"), whose amount is what the rows above it come
        // to, is a subtotal whose label the vocabulary does not know or
        // recognition damaged: the figures decide whether it counts. A row
        // with a name of its own stays: two items may cost the same, and a
        // total misread must show as a difference.
        const bool sumAbove =
            !li.cols.priced && running > 0.005 && std::abs(li.cols.amount - running) < 0.005;
        if (sumAbove && !m_rows.isEmpty() && (namesNothing(row.name) || li.labelled)) {
            row.doubtful = true;
            if (m_trace)
                row.addDoubt(li.labelled ? u"a label with its colon, stating the sum of the rows above"_s
                                         : u"no name, and its amount is the sum of the rows above"_s);
        }
        running += li.cols.amount;
        m_rows.append(std::move(row));
        m_consumed.insert(i);
    }
    // Rows past the totals that show their own quantity and price, such as a
    // delivery sheet's second section: the figures decide whether they count.
    m_mainRows = m_rows.size();
    for (qsizetype i = m_blockEnd; i < n; ++i) {
        const LineInfo &li = m_info[i];
        if (li.kind == LineKind::stop || (li.kind != LineKind::row && endsEverything(m_lower[i], li.figure)))
            break;
        if (li.kind == LineKind::row && li.cols.priced && !li.cols.productOnly &&
            std::abs(li.cols.quantity - 1) > 1e-9 && li.cols.amount != 0 && namesSomething(li.cols.name) &&
            letterCount(li.cols.name) >= 3) {
            Row row;
            row.line = i;
            row.cols = li.cols;
            row.name = li.cols.name;
            row.code = li.cols.code;
            row.doubtful = true;
            if (m_trace)
                row.addDoubt(u"a priced row below the totals"_s);
            m_rows.append(std::move(row));
            m_consumed.insert(i);
        }
    }
}

// Lines above the first row that can carry its name: name, component and
// code lines, up to the column header or the shop's lines. Without a header,
// a row number or an article code marks where the name begins.
QList<qsizetype> BlockReader::linesAboveFirstRow(int most) const
{
    // A receipt's first line is the shop's name.
    const qsizetype shopName = m_blockStart > 0 ? m_blockStart : std::min<qsizetype>(1, m_rows.first().line);
    QList<qsizetype> above;
    for (qsizetype j = m_rows.first().line - 1; j >= shopName && above.size() < 4; --j) {
        const LineInfo &li = m_info[j];
        if (m_attached.contains(j))
            continue;
        if (li.header || m_consumed.contains(j) || li.labelled || isFieldLineAt(j) ||
            (m_blockStart == 0 && isHeadingAt(j)))
            break;
        if (li.kind == LineKind::name || li.kind == LineKind::sub || li.kind == LineKind::code) {
            above.prepend(j);
            continue;
        }
        break;
    }
    if (m_blockStart > 0)
        return above;
    // Without a header the shop's lines may stand right above: a row number
    // or an article code marks where the name begins; else the name is as
    // many lines as the receipt's other names, the nearest line when they
    // tell nothing.
    for (qsizetype a = 0; a < above.size(); ++a) {
        if (m_info[above[a]].kind == LineKind::name && startsWithCode(m_lines[above[a]]))
            return above.mid(a);
    }
    int names = 0;
    for (qsizetype a = above.size() - 1; a >= 0; --a) {
        if (m_info[above[a]].kind == LineKind::name && ++names > most)
            return above.mid(a + 1);
    }
    return above;
}

// The lines between row k and the next (the last: up to the block's end).
QList<qsizetype> BlockReader::between(qsizetype k) const
{
    QList<qsizetype> group;
    qsizetype to = k + 1 < m_rows.size() ? m_rows[k + 1].line : m_lines.size();
    if (k < m_mainRows)
        to = std::min(to, m_blockEnd);
    for (qsizetype j = m_rows[k].line + 1; j < to; ++j) {
        const LineKind kind = m_info[j].kind;
        if (k >= m_mainRows && kind != LineKind::name && kind != LineKind::sub && kind != LineKind::code)
            break;
        if (!m_consumed.contains(j))
            group.append(j);
    }
    return group;
}

void BlockReader::nameRows()
{
    // How many lines the names of rows after the first take, where they
    // stand above their rows.
    int longest = 1;
    for (qsizetype k = 1; k < m_rows.size(); ++k) {
        if (rowNamed(m_rows[k]))
            continue;
        const QList<qsizetype> group = between(k - 1);
        longest = std::max<int>(longest, int(std::count_if(group.cbegin(), group.cend(),
                                                           [&](qsizetype j) { return isNameLine(j); })));
    }
    const QList<qsizetype> above = linesAboveFirstRow(std::min(longest, 3));
    const auto hasNameLine = [&](const QList<qsizetype> &group) {
        return std::any_of(group.cbegin(), group.cend(), [&](qsizetype j) { return isNameLine(j); });
    };
    // Which way round the receipt prints names of rows that carry none. Above
    // the first row, without a column header, stand the shop's lines too: they
    // tell nothing. A name wrapped over two lines counts as one. Below the
    // last row, lines that end in a line of amounts are a row whose price
    // line could not be read, with its name: they tell nothing either.
    const auto unreadRow = [&](const QList<qsizetype> &group) {
        return !group.isEmpty() && !moneyMatchSpans(m_lines[group.last()]).isEmpty();
    };
    int before = 0;
    int after = 0;
    bool firstAbove = false; // the first row has a name line above it
    for (qsizetype k = 0; k < m_rows.size(); ++k) {
        if (rowNamed(m_rows[k]))
            continue;
        if (k == 0)
            firstAbove = hasNameLine(above);
        if (k == 0 ? m_blockStart > 0 && firstAbove : hasNameLine(between(k - 1)))
            ++before;
        if (hasNameLine(between(k)) && !(k + 1 == m_rows.size() && unreadRow(between(k))))
            ++after;
    }
    m_namesBefore = before > after || (before == after && (before > 0 || firstAbove));

    const auto nameFrom = [&](Row &row, const QList<qsizetype> &group, bool nearestLast, int most) {
        // The name lines of a group nearest the row, and the codes among them.
        QStringList parts;
        std::optional<QString> code;
        QList<qsizetype> picked;
        QList<qsizetype> headings;
        for (const qsizetype j : group) {
            if (m_taken.contains(j))
                continue;
            if (isNameLine(j) || (m_info[j].kind == LineKind::sub && !m_info[j].labelled))
                (isDepartmentAt(j) ? headings : picked).append(j);
        }
        // A department's heading names no item, unless nothing else can.
        if (picked.isEmpty())
            picked = headings;
        if (picked.size() > most)
            picked = nearestLast ? picked.mid(picked.size() - most) : picked.mid(0, most);
        for (const qsizetype j : std::as_const(picked)) {
            const ItemName nm = itemNameOf(trimmedSpaces(m_lines[j]));
            if (!code && nm.code)
                code = nm.code;
            parts.append(nm.text);
            m_taken.insert(j);
            if (m_trace)
                row.parts.append(j);
        }
        for (const qsizetype j : group) {
            if (m_info[j].kind == LineKind::code && !m_taken.contains(j)) {
                m_taken.insert(j);
                if (m_trace)
                    row.parts.append(j);
            }
        }
        return std::make_pair(joinedName(parts), code);
    };

    QList<qsizetype> unnamed;
    for (qsizetype k = 0; k < m_rows.size(); ++k) {
        Row &row = m_rows[k];
        if (rowNamed(row))
            continue;
        const QList<qsizetype> group = m_namesBefore ? (k == 0 ? above : between(k - 1)) : between(k);
        const auto [name, code] = nameFrom(row, group, m_namesBefore, 3);
        if (!name.isEmpty()) {
            row.name = name;
            if (!row.code)
                row.code = code;
        } else {
            unnamed.append(k);
        }
    }
    // The same article code is the same article: a second row of it printed
    // without its name takes the name the first had.
    QHash<QString, QString> nameOfCode;
    const QSet<qsizetype> nameless(unnamed.cbegin(), unnamed.cend());
    for (qsizetype k = 0; k < m_rows.size(); ++k) {
        const Row &row = m_rows[k];
        if (!nameless.contains(k) && row.code && !row.name.isEmpty() && !nameOfCode.contains(*row.code))
            nameOfCode.insert(*row.code, row.name);
    }
    for (const qsizetype k : std::as_const(unnamed)) {
        Row &row = m_rows[k];
        if (row.code && nameOfCode.contains(*row.code)) {
            row.name = nameOfCode.value(*row.code);
            continue;
        }
        // A unit is all the name the row has: it stands, unless an article
        // code names the row ("0041178 BOX   2X3.40").
        if (row.cols.unitOnlyName && !row.name.isEmpty() && !row.code)
            continue;
        // Nothing names it: kept only when the receipt's figures need it.
        row.doubtful = true;
        row.in = false;
        if (m_trace)
            row.addDoubt(u"nothing names it"_s);
        row.name = row.code.value_or(trimmedSpaces(row.cols.name));
    }
}

// A named row continues on the name lines right below it, up to the next row
// or the totals: "(K11) STEAMED FISH   2.0   9.50   19.00" over "WITH
// GINGER". Other free text below an item is a note.
void BlockReader::continueNamesAndNotes()
{
    const qsizetype n = m_lines.size();
    static const TermSet barring(noteBarringPhrases());
    for (qsizetype k = 0; k < m_rows.size(); ++k) {
        Row &row = m_rows[k];
        const QList<qsizetype> group = between(k);
        const bool nextNeedsIt = m_namesBefore && k + 1 < m_rows.size() && !rowNamed(m_rows[k + 1]);
        const bool bounded = k + 1 < m_rows.size() || m_blockEnd < n;
        const bool mayContinue = rowNamed(row) && !nextNeedsIt && bounded;
        bool continuing = true;
        int continued = 0;
        for (const qsizetype j : group) {
            if (m_taken.contains(j))
                continue;
            const QString trimmed = trimmedSpaces(m_lines[j]);
            // A department's heading between the rows belongs to none of them.
            if (isDepartmentAt(j)) {
                continuing = false;
                if (m_trace)
                    mark(j, ItemTrace::Role::other, u"a department's heading"_s);
                continue;
            }
            // A name line right above the next named row, longer than this
            // row's whole printed line (whose name had room beside its
            // price), is where the next row's name begins: "LATTE 1,20",
            // "FORMAGGIO FRESCO DI", "CAPRA 4,90".
            if (mayContinue && continuing && isNameLine(j) && k + 1 < m_rows.size() &&
                m_rows[k + 1].line == j + 1 && rowNamed(m_rows[k + 1]) && !startsWithCode(m_lines[j + 1]) &&
                graphemeCount(trimmed) > graphemeCount(trimmedSpaces(m_lines[row.line]))) {
                Row &next = m_rows[k + 1];
                next.name = itemNameOf(trimmed).text + u' ' + next.name;
                m_taken.insert(j);
                if (m_trace)
                    next.parts.append(j);
                break;
            }
            if (mayContinue && continuing && continued < 2 && isNameLine(j)) {
                row.name += u' ' + itemNameOf(trimmed).text;
                m_taken.insert(j);
                if (m_trace)
                    row.parts.append(j);
                ++continued;
                continue;
            }
            continuing = false;
            if (nextNeedsIt)
                continue;
            const qsizetype pieces = QStringView(trimmed).split(u' ', Qt::SkipEmptyParts).size();
            if ((m_info[j].kind == LineKind::name || m_info[j].kind == LineKind::sub) && !isFieldLineAt(j) &&
                j - row.line < 5 && pieces >= 2 && pieces <= 20 && !barring.foundIn(m_lower[j])) {
                row.notes.append(j);
                m_taken.insert(j);
            }
        }
        row.name = trimmedSpaces(row.name);
    }
}

// Rows whose name, once read, is a figure's label or a tax summary's code
// and rate are no items, whatever the figures need: the one place where a
// row the columns read is left out for its words.
void BlockReader::leaveOutFigures()
{
    for (Row &row : m_rows) {
        const bool coded = row.cols.priced && !row.cols.productOnly && row.cols.code;
        // A row's own words were read as a label when the line was: only a
        // name from other lines needs reading again.
        // Words that name goods too ("BAR", "CARD", "PROMO") stay a name.
        const bool figure = !coded && row.name != row.cols.name && isFigureRow(row.name) &&
                            !readLabel(row.name).goodsWords && !isItemDiscount(row.name, row.cols.amount);
        const bool taxCode = isTaxCodeAndRate(row.name) && row.cols.amount >= 0;
        if (!figure && !taxCode)
            continue;
        row.in = false;
        row.doubtful = false;
        row.cols.otherReading.reset();
        if (m_trace)
            row.addDoubt(figure
                             ? u"its name is %1's label"_s.arg(traceFigureWord(readLabel(row.name).figure)) +
                                   traceDecidingWord(row.name)
                             : u"a tax summary's code and rate"_s);
    }
}

void BlockReader::choose()
{
    QList<RowReading> readings;
    readings.reserve(m_rows.size());
    for (const Row &r : std::as_const(m_rows)) {
        RowReading reading;
        reading.amount = r.cols.amount;
        reading.in = r.in;
        reading.doubtful = r.doubtful;
        if (r.cols.otherReading)
            reading.otherAmount =
                std::round(r.cols.otherReading->quantity * r.cols.otherReading->unitPrice * 100.0) / 100.0;
        readings.append(reading);
    }
    const ItemChoice chosen = chooseItemReading(readings, m_sums);
    for (qsizetype k = 0; k < m_rows.size(); ++k) {
        const Row &r = m_rows[k];
        if (m_trace) {
            QString rule;
            if (chosen.in[k]) {
                rule =
                    rowName(k) + (r.doubtful ? u": the figures take it in (%1)"_s.arg(r.doubt) : QString());
                if (chosen.other[k])
                    rule += u", read as its quantity times its price"_s;
                if (m_info[r.line].itemBySums)
                    rule += u" (a figure's word heads its name; with it the rows come to the figures)"_s;
            } else {
                rule = rowName(k) + u": "_s +
                       (r.doubtful ? u"the figures leave it out (%1)"_s.arg(r.doubt) : r.doubt);
            }
            if (m_info[r.line].gluedFigure)
                rule +=
                    u"; %1 glued after it ends the items"_s.arg(traceFigureWord(m_info[r.line].gluedFigure));
            mark(r.line, chosen.in[k] ? ItemTrace::Role::item : ItemTrace::Role::leftOut, rule);
            for (const qsizetype j : r.parts) {
                if (m_trace->lines[j].rule.isEmpty())
                    mark(j, ItemTrace::Role::name, u"name of %1"_s.arg(rowName(k)));
                if (!chosen.in[k])
                    mark(j, ItemTrace::Role::leftOut, m_trace->lines[j].rule + u", which is left out"_s);
            }
            for (const qsizetype j : r.notes)
                mark(j, chosen.in[k] ? ItemTrace::Role::note : ItemTrace::Role::leftOut,
                     u"note under %1"_s.arg(rowName(k)) +
                         (chosen.in[k] ? QString() : u", which is left out"_s));
        }
        if (!chosen.in[k])
            continue;
        ParsedLineItem item;
        item.sku = r.code;
        item.description = r.name.isEmpty() ? r.code.value_or(QString()) : r.name;
        if (chosen.other[k]) {
            item.quantity = r.cols.otherReading->quantity;
            item.unitPrice = r.cols.otherReading->unitPrice;
            item.amount = *readings[k].otherAmount;
        } else {
            item.quantity = r.cols.quantity;
            item.unitPrice = r.cols.unitPrice;
            item.amount = r.cols.amount;
        }
        m_out.rows.append(item);
        for (const qsizetype j : r.notes) {
            ParsedLineItem note;
            note.description = trimmedSpaces(m_lines[j]);
            note.isNote = true;
            m_out.rows.append(note);
        }
    }
    m_out.addsUp = chosen.addsUp;
}

// Every line the passes left alone, by what it is and where it stands.
void BlockReader::finishTrace(bool found)
{
    m_trace->addsUp = m_out.addsUp;
    for (qsizetype j = 0; j < m_lines.size(); ++j) {
        ItemTrace::Line &line = m_trace->lines[j];
        if (!line.rule.isEmpty())
            continue;
        const LineInfo &li = m_info[j];
        const bool inBlock = found && j >= m_begin && j < m_blockEnd;
        const QString where = !found            ? u"no items found"_s
                              : j < m_begin     ? u"above the items"_s
                              : j == m_blockEnd ? u"ends the items"_s
                              : j > m_blockEnd  ? u"below the items"_s
                                                : u"among the items"_s;
        ItemTrace::Role role = inBlock ? ItemTrace::Role::leftOut : ItemTrace::Role::other;
        QString what;
        switch (li.kind) {
        case LineKind::blank:
            role = ItemTrace::Role::other;
            what = u"blank"_s;
            break;
        case LineKind::row:
        case LineKind::qp:
            what = li.header ? u"column header"_s : u"a row"_s;
            if (li.header)
                role = ItemTrace::Role::header;
            break;
        case LineKind::figure:
        case LineKind::total:
            role = ItemTrace::Role::figure;
            what = traceFigureWord(li.figure) + traceDecidingWord(m_lines[j]);
            break;
        case LineKind::stop:
            role = ItemTrace::Role::other;
            what = u"text of no item (thanks, a policy)"_s;
            break;
        case LineKind::code:
            what = u"an article code no row took"_s;
            break;
        case LineKind::sub:
        case LineKind::name:
            if (li.header) {
                role = ItemTrace::Role::header;
                what = u"column header"_s;
            } else if (li.labelled || isFieldLineAt(j)) {
                role = ItemTrace::Role::other;
                what = u"a field of the shop or the document"_s;
            } else {
                what = u"text no row took as its name or note"_s;
            }
            break;
        case LineKind::other:
            role = li.header ? ItemTrace::Role::header : ItemTrace::Role::other;
            what = li.header ? u"column header"_s : u"no name, no amount"_s;
            break;
        }
        line.role = role;
        line.rule = where + u": "_s + what;
    }
}

} // namespace

QString ItemTrace::roleName(Role role)
{
    switch (role) {
    case Role::item:
        return u"item"_s;
    case Role::name:
        return u"name"_s;
    case Role::note:
        return u"note"_s;
    case Role::figure:
        return u"figure"_s;
    case Role::header:
        return u"header"_s;
    case Role::leftOut:
        return u"left out"_s;
    case Role::other:
        return u"-"_s;
    }
    return u"-"_s;
}

QStringList ItemTrace::describe() const
{
    QStringList out;
    for (qsizetype j = 0; j < lines.size(); ++j) {
        const Line &line = lines[j];
        // One substitution of all four: a line's text holding "%1" stays as
        // printed.
        out.append(u"%1 %2 %3 | %4"_s.arg(QString::number(j + 1).rightJustified(3),
                                          roleName(line.role).leftJustified(8), line.text.leftJustified(40),
                                          line.rule));
    }
    return out;
}

ItemBlockReading readItemBlock(const QStringList &lines, const ItemSums &sums, ItemTrace *trace)
{
    return BlockReader(lines, sums, trace).read();
}

} // namespace kestova::ReceiptFieldMapper
