#include "kestova/recognition/LedgerLineItems.h"

#include "kestova/recognition/QuickParse.h"
#include "kestova/recognition/RegexPattern.h"
#include "kestova/recognition/TermSet.h"
#include "kestova/recognition/TextNormalizers.h"

#include <QHash>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// How a word of a label speaks for it being a figure. A strong word is seldom
// part of anything sold ("GST", "subtotal"); a weak one often is ("change",
// "total", "card"), so only a label made of nothing else is a figure. A
// modifier ("grand", "item", "unit", "sale") names a figure only beside a
// strong or weak word: "Item count" and "Total qty" are figures' labels,
// "Sale item" and "Unit" are things sold.
enum class Weight { strong, weak, modifier };

const QHash<QString, Weight> &figureWords()
{
    static const QHash<QString, Weight> words = [] {
        QHash<QString, Weight> table;
        for (const char *word :
             {"total", "totals", "subtotal", "tax",      "taxes",    "taxable",  "gst",     "sst",   "vat",
              "hst",   "pst",    "qst",      "iva",      "tva",      "mwst",     "ust",     "btw",   "cgst",
              "sgst",  "igst",   "cess",     "rounding", "tendered", "discount", "savings", "saving"})
            table.insert(QLatin1String(word), Weight::strong);
        for (const char *word :
             {"amount",     "amt",      "due",    "balance",    "bal",        "sum",      "round",
              "rnd",        "rounded",  "adj",    "adjust",     "adjustment", "cash",     "cashless",
              "tender",     "change",   "paid",   "pay",        "payment",    "payable",  "card",
              "credit",     "debit",    "visa",   "mastercard", "master",     "amex",     "american",
              "express",    "discover", "eftpos", "approved",   "approval",   "auth",     "authorised",
              "authorized", "deposit",  "tip",    "gratuity",   "shipping",   "delivery", "handling",
              "fee",        "exempt",   "qty",    "quantity",   "count",      "disc",     "received"})
            table.insert(QLatin1String(word), Weight::weak);
        for (const char *word :
             {"grand",     "sub",       "net",      "nett",     "sales",       "sale",      "incl",
              "inclusive", "including", "includes", "included", "excl",        "exclusive", "excluding",
              "item",      "price",     "unit",     "desc",     "description", "code",      "rate",
              "summary",   "analysis",  "standard", "rated",    "zero",        "type",      "mode",
              "method",    "invoice",   "receipt"})
            table.insert(QLatin1String(word), Weight::modifier);
        return table;
    }();
    return words;
}

// Long figure words that recognition often damages by a letter: "TOTA",
// "TOTAI", "CHANQE", "ADJUSTEMENT". Short words and words close to common
// item names ("round" and "pound", "price" and "prize") are matched exactly.
const QStringList &damagedForms()
{
    static const QStringList words{u"total"_s,    u"subtotal"_s,    u"rounding"_s,  u"tendered"_s,
                                   u"change"_s,   u"amount"_s,      u"balance"_s,   u"payment"_s,
                                   u"discount"_s, u"adjustment"_s,  u"inclusive"_s, u"exclusive"_s,
                                   u"taxable"_s,  u"description"_s, u"quantity"_s};
    return words;
}

// Recognition damages a letter inside a word, seldom the first: "TOTA",
// "CHANQE" are figures' labels, "mount" and "Valance" are not.
bool withinOneEdit(QStringView a, QStringView b)
{
    if (a.isEmpty() || b.isEmpty() || a.front() != b.front())
        return false;
    if (a.size() > b.size())
        std::swap(a, b);
    if (b.size() - a.size() > 1)
        return false;
    qsizetype i = 0;
    while (i < a.size() && a[i] == b[i])
        ++i;
    if (a.size() == b.size())
        return a.mid(i + 1) == b.mid(i + 1);
    return a.mid(i) == b.mid(i + 1);
}

// `word` lower-cased, digits already read as the letters they look like.
std::optional<Weight> weightOf(const QString &word)
{
    // Longer than any figure word, damaged or not.
    if (word.size() > 12)
        return std::nullopt;
    const QHash<QString, Weight> &words = figureWords();
    if (const auto it = words.constFind(word); it != words.cend())
        return *it;
    if (word.size() > 3 && word.endsWith(u's')) {
        if (const auto it = words.constFind(word.chopped(1)); it != words.cend())
            return *it;
    }
    if (word.size() >= 4) {
        for (const QString &form : damagedForms()) {
            if (withinOneEdit(word, form))
                return words.value(form);
        }
    }
    return std::nullopt;
}

// Counts the words of three or more letters of a label by what they say;
// shorter words (codes, "RM", "no", "x") say nothing either way.
struct LabelWords {
    int strong = 0;
    int weak = 0;
    int modifier = 0;
    int other = 0;
    bool rate = false;
};

LabelWords labelWords(QStringView label)
{
    LabelWords out;
    QString token;
    qsizetype letters = 0;
    // A currency's code says nothing either way: "CASH (MYR)".
    static const QSet<QString> currencies{u"myr"_s, u"usd"_s, u"sgd"_s, u"eur"_s, u"gbp"_s, u"idr"_s,
                                          u"aud"_s, u"cad"_s, u"inr"_s, u"jpy"_s, u"thb"_s, u"php"_s};
    const auto close = [&] {
        if (letters >= 3 && !currencies.contains(token)) {
            const std::optional<Weight> weight = weightOf(token);
            if (!weight)
                ++out.other;
            else if (*weight == Weight::strong)
                ++out.strong;
            else if (*weight == Weight::weak)
                ++out.weak;
            else
                ++out.modifier;
        }
        token.clear();
        letters = 0;
    };
    for (const QChar c : label) {
        if (c.isLetter()) {
            token.append(c.toLower());
            ++letters;
        } else if (c.isDigit()) {
            // Digits read for letters inside a word: "TOTA1", "T0TAL", "5UBTOTAL".
            token.append(c == u'0' ? u'o' : c == u'1' ? u'l' : c == u'5' ? u's' : c.unicode());
        } else {
            close();
            out.rate = out.rate || c == u'%';
        }
    }
    close();
    return out;
}

bool figureWordsOnly(QStringView label)
{
    const LabelWords words = labelWords(label);
    if (words.strong + words.weak == 0)
        // A rate with nothing but codes beside it: "SR @ 6%", "T1 8.25 %".
        return words.rate && words.other == 0;
    // One word besides a tax name still names a tax or a figure of it
    // ("Service tax", "Takeout total incl. GST"); beside weak words, none.
    return words.other == 0 || (words.strong > 0 && words.other <= 1);
}

// A short code with numbers and nothing else, neither a name nor an article
// number: the code and rate of a tax summary row ("SR 6 6.00", "SR @ A",
// "S 6"), which the row patterns read as an item.
bool taxCodeOnly(const QString &description)
{
    static const RegexPattern articleNumber(u"\\d{4,}"_s);
    return namesNothing(description) && letterCount(description) > 0 && !articleNumber.matches(description);
}

bool usableAmount(const ParsedLineItem &row)
{
    return std::isfinite(row.amount) && std::isfinite(row.quantity) && std::isfinite(row.unitPrice);
}

// Money taken off one item, printed among the items: "DISC 30%   -0.75".
bool isItemDiscount(const ParsedLineItem &row)
{
    const LabelWords words = labelWords(row.description);
    if (!(row.amount < 0) || words.strong + words.weak == 0)
        return false;
    const QString lower = lowercased(row.description);
    return lower.contains(u"disc"_s) || lower.contains(u"saving"_s);
}

} // namespace

bool isFigureRow(const QString &label)
{
    if (figureWordsOnly(label))
        return true;
    // "CARD TYPE : VIVA", "TOTAL QTY: 7": a figure's name and its value.
    const qsizetype colon = label.indexOf(u':');
    return colon > 0 && figureWordsOnly(QStringView(label).left(colon));
}

bool isNoItemText(const QString &text)
{
    static const TermSet policies({u"thank"_s, u"welcome"_s, u"come again"_s, u"goods sold"_s,
                                   u"returnable"_s, u"refund"_s, u"exchange"_s, u"no return"_s,
                                   u"returns"_s});
    return containsClosingPhrase(text) || policies.foundIn(lowercased(text));
}

bool namesNothing(QStringView text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isLetter() ? run + 1 : 0;
        if (run >= 3)
            return false;
    }
    return true;
}

ParsedReceipt ledgerLineItems(const ParsedReceipt &receipt)
{
    ParsedReceipt out = sanitized(receipt);
    QList<ParsedLineItem> kept;
    bool underKeptItem = false;
    for (const ParsedLineItem &row : std::as_const(out.lineItems)) {
        if (row.isNote) {
            // Notes go with the row above them.
            if (underKeptItem && !isFigureRow(row.description) && !isNoItemText(row.description))
                kept.append(row);
            continue;
        }
        // A tax summary's code row is never negative: "PD  -3.80" is a price down.
        underKeptItem = usableAmount(row) && (isItemDiscount(row) || !isFigureRow(row.description)) &&
                        !(taxCodeOnly(row.description) && row.amount >= 0);
        if (underKeptItem)
            kept.append(row);
    }
    out.lineItems = kept;
    return out;
}

} // namespace kestova::ReceiptFieldMapper
