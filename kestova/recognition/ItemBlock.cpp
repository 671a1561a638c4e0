#include "kestova/recognition/ItemBlock.h"

#include "kestova/recognition/FieldSpecRegistry.h"
#include "kestova/recognition/LedgerLineItems.h"
#include "kestova/recognition/LineItems.h"
#include "kestova/recognition/MoneyCandidate.h"
#include "kestova/recognition/ReceiptPatterns.h"
#include "kestova/recognition/RegexPattern.h"
#include "kestova/recognition/TermSet.h"
#include "kestova/recognition/TextNormalizers.h"

#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

bool ItemSums::reached(double sum) const
{
    const auto near = [sum](std::optional<double> figure) {
        return figure && std::abs(sum - *figure) < 0.015;
    };
    if (near(subtotal) || near(total))
        return true;
    return total && tax && *tax > 0 && std::abs(sum - (*total - *tax)) < 0.015;
}

namespace {

// ---------------------------------------------------------------------------
// Tokens of one printed line

enum class Kind { word, money, number, op, unit, currency, mark, percent };

struct Tok {
    Kind kind = Kind::word;
    QString text;
    double value = 0;
    int decimals = 0;
    qsizetype raw = 0; // the blank-separated piece of the line it came from
};

bool isNumeric(const Tok &t)
{
    return t.kind == Kind::money || t.kind == Kind::number;
}

bool isWhole(double value)
{
    return std::abs(value - std::round(value)) < 1e-9;
}

bool asciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// "12.50", "1,234.50", ".00", "12,50", "2.0", "9.000", "-3.80", "7". A run
// of four or more digits without a separator is an article number, not a
// figure: none.
std::optional<Tok> numberToken(QStringView s)
{
    bool negative = false;
    if (s.startsWith(u'-')) {
        negative = true;
        s = s.mid(1);
    }
    const qsizetype n = s.size();
    if (n == 0)
        return std::nullopt;
    qsizetype dot = -1;
    QList<qsizetype> commas;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (asciiDigit(c))
            continue;
        if (c == u'.' && dot < 0) {
            dot = i;
            continue;
        }
        if (c == u',' && dot < 0) {
            commas.append(i);
            continue;
        }
        return std::nullopt;
    }
    QString digits;
    int decimals = 0;
    if (dot < 0 && commas.size() == 1 && commas[0] > 0 && n - commas[0] - 1 == 2) {
        // A decimal comma.
        digits = s.left(commas[0]).toString() + u'.' + s.mid(commas[0] + 1).toString();
        decimals = 2;
    } else {
        const qsizetype intEnd = dot < 0 ? n : dot;
        qsizetype previous = -1;
        for (const qsizetype c : std::as_const(commas)) {
            if (previous < 0 ? (c < 1 || c > 3) : c - previous - 1 != 3)
                return std::nullopt;
            previous = c;
        }
        if (previous >= 0 && intEnd - previous - 1 != 3)
            return std::nullopt;
        if (dot >= 0) {
            decimals = int(n - dot - 1);
            if (decimals == 0)
                return std::nullopt;
        } else if (intEnd == 0 || (commas.isEmpty() && intEnd >= 4)) {
            return std::nullopt;
        }
        digits = s.toString();
        digits.remove(u',');
        if (intEnd == 0)
            digits.prepend(u'0');
    }
    const std::optional<double> value = parseDecimalNumber(digits);
    if (!value)
        return std::nullopt;
    Tok t;
    t.kind = decimals == 2 ? Kind::money : Kind::number;
    t.value = negative ? -*value : *value;
    t.decimals = decimals;
    t.text = (negative ? u"-"_s : QString()) + s.toString();
    return t;
}

bool isOpText(QStringView s)
{
    return s == u"x" || s == u"X" || s == u"*" || s == u"@" || s == u"\u00d7";
}

const QSet<QString> &unitWords()
{
    static const QSet<QString> words{u"pc"_s,  u"pcs"_s,  u"pkt"_s, u"pkts"_s, u"kg"_s, u"g"_s,    u"gm"_s,
                                     u"l"_s,   u"ltr"_s,  u"lt"_s,  u"ea"_s,   u"u"_s,  u"unit"_s, u"units"_s,
                                     u"nos"_s, u"btl"_s,  u"box"_s, u"set"_s,  u"m"_s,  u"pair"_s, u"pr"_s,
                                     u"ctn"_s, u"pack"_s, u"pk"_s,  u"lb"_s,   u"oz"_s};
    return words;
}

const QStringList &currencyMarks()
{
    // Longest first: "RM" before "R", "S$" before "$".
    static const QStringList marks{u"MYR"_s, u"USD"_s, u"SGD"_s, u"EUR"_s,    u"GBP"_s,    u"RM"_s,
                                   u"S$"_s,  u"Rp"_s,  u"$"_s,   u"\u00a3"_s, u"\u20ac"_s, u"\u00a5"_s};
    return marks;
}

// A unit's abbreviation: "U", "PKT", "KG". "UNIT", "SET" or "BOX" alone may
// be what was sold.
bool isUnitAbbreviation(QStringView word)
{
    static const QSet<QString> kept{u"unit"_s, u"units"_s, u"set"_s, u"box"_s, u"pair"_s, u"pack"_s};
    const QString lower = word.toString().toLower();
    return unitWords().contains(lower) && !kept.contains(lower);
}

// The tax codes a receipt prints beside an amount or before an article
// code: standard, zero-rated, exempt, relief.
bool isTaxCode(QStringView s)
{
    static const QSet<QString> codes{u"SR"_s,  u"ZR"_s,  u"ZRL"_s, u"SR0"_s, u"ZR0"_s, u"ZRE"_s,
                                     u"ES"_s,  u"OS"_s,  u"TX"_s,  u"NT"_s,  u"SRO"_s, u"ZRO"_s,
                                     u"SR-"_s, u"ZR-"_s, u"RS"_s,  u"DS"_s,  u"GS"_s};
    return codes.contains(s.toString());
}

// Marks beside a price: "*S", ".S", "*", "#", "**", "§".
bool isPunctMark(QStringView s)
{
    if (s.isEmpty() || s.size() > 4)
        return false;
    qsizetype i = 0;
    while (i < s.size() && (s[i] == u'*' || s[i] == u'.' || s[i] == u'#' || s[i] == u'\u00a7'))
        ++i;
    if (i == 0)
        return false;
    for (qsizetype j = i; j < s.size(); ++j) {
        if (!(s[j].isUpper() && s[j].unicode() < 128))
            return false;
    }
    return true;
}

// A tax mark after the amount: "S", "Z", "T", "SR", "*S"; recognition
// often reads a mark's letter in lower case.
bool isTrailingMark(QStringView s)
{
    if (isTaxCode(s) || isTaxCode(s.toString().toUpper()) || isPunctMark(s))
        return true;
    return s.size() == 1 && s[0].isLetter() && s[0].unicode() < 128;
}

void splitRaw(QStringView r, qsizetype raw, QList<Tok> &out)
{
    const auto push = [&](Kind kind, QStringView text, double value = 0, int decimals = 0) {
        Tok t;
        t.kind = kind;
        t.text = text.toString();
        t.value = value;
        t.decimals = decimals;
        t.raw = raw;
        out.append(t);
    };
    const auto pushNumber = [&](const Tok &number) {
        Tok t = number;
        t.raw = raw;
        out.append(t);
    };
    if (r.isEmpty())
        return;
    if (isOpText(r)) {
        push(Kind::op, r);
        return;
    }
    if (const std::optional<Tok> number = numberToken(r)) {
        pushNumber(*number);
        return;
    }
    // "(0.02)": a negative amount.
    if (r.size() > 2 && r.front() == u'(' && r.back() == u')') {
        if (std::optional<Tok> number = numberToken(r.mid(1, r.size() - 2)); number && number->value >= 0) {
            number->value = -number->value;
            pushNumber(*number);
            return;
        }
    }
    // A currency before the figure: "RM3.20", "$5.50", "-RM0.02".
    {
        const bool negative = r.startsWith(u'-');
        const QStringView body = negative ? r.mid(1) : r;
        for (const QString &mark : currencyMarks()) {
            if (!body.startsWith(mark))
                continue;
            const QStringView rest = body.mid(mark.size());
            if (rest.isEmpty()) {
                if (!negative) {
                    push(Kind::currency, r);
                    return;
                }
                break;
            }
            std::optional<Tok> number = numberToken(rest);
            if (!number)
                break;
            push(Kind::currency, mark);
            if (negative)
                number->value = -number->value;
            pushNumber(*number);
            return;
        }
    }
    if (r.front() == u'@') {
        push(Kind::op, r.left(1));
        splitRaw(r.mid(1), raw, out);
        return;
    }
    if (r.size() >= 2 && r.back() == u'%') {
        if (const std::optional<Tok> number = numberToken(r.chopped(1))) {
            push(Kind::percent, r, number->value);
            return;
        }
    }
    // "3X8.00", "7.90*3", "1X".
    for (qsizetype k = 1; k < r.size(); ++k) {
        if (!isOpText(r.mid(k, 1)))
            continue;
        const std::optional<Tok> left = numberToken(r.left(k));
        const QStringView right = r.mid(k + 1);
        const std::optional<Tok> rightNumber = right.isEmpty() ? std::nullopt : numberToken(right);
        if (left && (right.isEmpty() || rightNumber)) {
            pushNumber(*left);
            push(Kind::op, r.mid(k, 1));
            if (rightNumber)
                pushNumber(*rightNumber);
            return;
        }
        break;
    }
    // A price with its tax mark: "53.00S", "2.50SR", "103.77*".
    for (qsizetype k = r.size() - 1; k > 0 && r.size() - k <= 3; --k) {
        if (asciiDigit(r[k - 1]) && (r[k].isLetter() || r[k] == u'*' || r[k] == u'#')) {
            const std::optional<Tok> number = numberToken(r.left(k));
            if (number && number->kind == Kind::money && isTrailingMark(r.mid(k))) {
                pushNumber(*number);
                push(Kind::mark, r.mid(k));
                return;
            }
            break;
        }
    }
    if (isTaxCode(r) || isPunctMark(r)) {
        push(Kind::mark, r);
        return;
    }
    if (unitWords().contains(r.toString().toLower())) {
        push(Kind::unit, r);
        return;
    }
    push(Kind::word, r);
}

struct TokenizedLine {
    QStringList raw; // the blank-separated pieces
    QList<Tok> toks;
};

TokenizedLine tokenize(const QString &line)
{
    TokenizedLine out;
    out.raw = splitOnSpaces(line);
    for (qsizetype i = 0; i < out.raw.size(); ++i)
        splitRaw(out.raw[i], i, out.toks);
    // Recognition reads a decimal point as a blank: "2.0   7.00   14 00".
    // The last figure of a row that prints prices is its amount.
    qsizetype last = out.toks.size() - 1;
    while (last >= 0 && (out.toks[last].kind == Kind::mark ||
                         (out.toks[last].kind == Kind::word && isTrailingMark(out.toks[last].text))))
        --last;
    if (last >= 2) {
        const Tok &whole = out.toks[last - 1];
        const Tok &cents = out.toks[last];
        const bool priced = std::any_of(out.toks.cbegin(), out.toks.cbegin() + last - 1,
                                        [](const Tok &t) { return t.kind == Kind::money; });
        if (priced && whole.kind == Kind::number && whole.decimals == 0 && whole.value >= 0 &&
            whole.text.size() <= 3 && cents.kind == Kind::number && cents.decimals == 0 &&
            cents.text.size() == 2 && whole.raw != cents.raw) {
            Tok joined = whole;
            joined.kind = Kind::money;
            joined.decimals = 2;
            joined.value = whole.value + cents.value / 100.0;
            joined.text = whole.text + u'.' + cents.text;
            out.toks[last - 1] = joined;
            out.toks.removeAt(last);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Names

bool isRowNumber(QStringView s)
{
    // "1.", "12)", "3:"
    if (s.size() < 2 || s.size() > 4)
        return false;
    const QChar last = s.back();
    if (last != u'.' && last != u')' && last != u':')
        return false;
    for (qsizetype i = 0; i + 1 < s.size(); ++i) {
        if (!asciiDigit(s[i]))
            return false;
    }
    return true;
}

// An article or menu code printed before the name: "9556939040116",
// "2012-0013", "I00100000035-", "A1-77", "(T02)", "M03.".
bool isCodeWord(QStringView s)
{
    if (s.size() > 1 && s.front() == u'(' && s.back() == u')') {
        const QStringView inner = s.mid(1, s.size() - 2);
        return inner.size() <= 5 && digitCount(inner) >= 1 && letterCount(inner) <= 2 &&
               digitCount(inner) + letterCount(inner) == inner.size();
    }
    while (!s.isEmpty() && (s.back() == u'-' || s.back() == u'.' || s.back() == u':'))
        s.chop(1);
    if (s.isEmpty() || s.size() > 20)
        return false;
    qsizetype digits = 0;
    qsizetype letters = 0;
    for (const QChar c : s) {
        if (asciiDigit(c))
            ++digits;
        else if (c.isLetter())
            ++letters;
        else if (c != u'-' && c != u'/' && c != u'.')
            return false;
    }
    if (letters == 0)
        return digits >= 4;
    if (letters == 1 && digits >= 2 && (asciiDigit(s.back()) || s.front().isLetter()))
        return digits >= 3 || (s.size() <= 4 && s.front().isLetter());
    return digits >= 6 && letters <= 2;
}

bool isTrailingNameMark(QStringView s)
{
    return isTaxCode(s) || isPunctMark(s);
}

QString codeText(QStringView s)
{
    QStringView t = s;
    if (t.size() > 1 && t.front() == u'(' && t.back() == u')')
        t = t.mid(1, t.size() - 2);
    while (!t.isEmpty() && (t.back() == u'-' || t.back() == u'.' || t.back() == u':'))
        t.chop(1);
    return t.toString();
}

// Recognition reads a letter O inside a word as a zero: "JUMB0", "C0KE".
QString lettersForZero(const QString &word)
{
    if (word.count(u'0') != 1 || digitCount(word) != 1 || letterCount(word) < 3)
        return word;
    const qsizetype at = word.indexOf(u'0');
    const bool besideLetter =
        (at > 0 && word[at - 1].isLetter()) || (at + 1 < word.size() && word[at + 1].isLetter());
    if (!besideLetter)
        return word;
    QString out = word;
    out[at] = word[at == 0 ? 1 : at - 1].isLower() ? u'o' : u'O';
    return out;
}

ItemName nameOfWords(QStringList words)
{
    ItemName out;
    if (words.size() > 1 && isRowNumber(words.first()))
        words.removeFirst();
    for (int round = 0; round < 4 && !words.isEmpty(); ++round) {
        const QString &first = words.first();
        if (words.size() > 1 && isTaxCode(first)) {
            words.removeFirst();
            continue;
        }
        if (words.size() > 1 && isCodeWord(first)) {
            if (!out.code)
                out.code = codeText(first);
            words.removeFirst();
            continue;
        }
        // A code or tax code joined to what follows: "711-OMEGA",
        // "SR-9556404118038", "I00100000171-MEAT".
        const qsizetype dash = first.indexOf(u'-');
        if (dash > 0 && dash + 1 < first.size()) {
            const QString left = first.left(dash);
            const QString right = first.mid(dash + 1);
            if (isTaxCode(left) || (isCodeWord(left) && letterCount(right) >= 2)) {
                if (!isTaxCode(left) && !out.code)
                    out.code = codeText(left);
                words.first() = right;
                continue;
            }
        }
        break;
    }
    while (words.size() > 1 && isTrailingNameMark(words.last()))
        words.removeLast();
    if (words.size() == 1 && (isTrailingNameMark(words.first()) || isCodeWord(words.first()))) {
        if (!out.code && isCodeWord(words.first()))
            out.code = codeText(words.first());
        words.clear();
    }
    // A unit's abbreviation alone ("U", "PKT") names nothing.
    if (std::all_of(words.cbegin(), words.cend(), [](const QString &w) { return isUnitAbbreviation(w); }))
        words.clear();
    for (QString &word : words)
        word = lettersForZero(word);
    out.text = words.join(u' ');
    return out;
}

// A name has two letters side by side: "PD", "YEN", "(50PCS)"; "D", a code,
// a unit ("PKT") and a multiplication sign read twice ("xX") do not.
bool namesSomething(QStringView text)
{
    if (isUnitAbbreviation(text))
        return false;
    qsizetype run = 0;
    bool onlyTimes = true;
    for (const QChar c : text) {
        run = c.isLetter() ? run + 1 : 0;
        if (c.isLetter() && c != u'x' && c != u'X')
            onlyTimes = false;
        if (run >= 2 && !onlyTimes)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Columns

struct Pair {
    qsizetype q = -1; // token index, or -1 for the leading quantity
    double quantity = 0;
    double unit = 0;
    int score = 0;
};

} // namespace

ItemName itemNameOf(const QString &line)
{
    return nameOfWords(splitOnSpaces(line));
}

std::optional<ItemColumns> readItemColumns(const QString &line, ColumnOrder order)
{
    const TokenizedLine tl = tokenize(line);
    const QList<Tok> &toks = tl.toks;
    const qsizetype n = toks.size();
    if (n == 0)
        return std::nullopt;

    // The columns at the end of the line, read from the right.
    qsizetype i = n - 1;
    bool number = false;
    while (i >= 0) {
        const Tok &t = toks[i];
        bool take = false;
        switch (t.kind) {
        case Kind::money:
        case Kind::number:
            number = true;
            take = true;
            break;
        case Kind::op:
        case Kind::currency:
        case Kind::mark:
            take = true;
            break;
        case Kind::unit:
            take = number && i > 0 && (isNumeric(toks[i - 1]) || toks[i - 1].kind == Kind::op);
            break;
        case Kind::word:
            take = !number && isTrailingMark(t.text);
            break;
        case Kind::percent:
            break;
        }
        if (!take)
            break;
        --i;
    }
    qsizetype start = i + 1;
    // The columns begin with a whole piece of the line.
    while (start < n && start > 0 && toks[start].raw == toks[start - 1].raw)
        ++start;
    if (start >= n)
        return std::nullopt;

    qsizetype amountAt = -1;
    for (qsizetype k = n - 1; k >= start; --k) {
        if (toks[k].kind == Kind::money) {
            amountAt = k;
            break;
        }
    }
    if (amountAt < 0)
        return std::nullopt;

    ItemColumns out;
    const auto previousFigureSlot = [&](qsizetype k) {
        // The token before k, past a currency or unit.
        qsizetype j = k - 1;
        while (j >= start && (toks[j].kind == Kind::currency || toks[j].kind == Kind::unit))
            --j;
        return j;
    };

    // "2 x 7.50", "@5 X RM 12.50": a quantity at a price and no amount.
    {
        const qsizetype opAt = previousFigureSlot(amountAt);
        if (opAt >= start && toks[opAt].kind == Kind::op) {
            qsizetype qAt = previousFigureSlot(opAt);
            if (qAt >= start && isNumeric(toks[qAt])) {
                out.quantity = toks[qAt].value;
                out.unitPrice = toks[amountAt].value;
                out.amount = out.quantity * out.unitPrice;
                out.priced = true;
                out.productOnly = true;
                start = std::min(start, qAt);
                // The quantity may be led by an "@": "@5 X RM 12.50".
                if (qAt - 1 >= 0 && toks[qAt - 1].kind == Kind::op && qAt - 1 < start)
                    start = qAt - 1;
            }
        }
    }

    // The leading quantity: "1  HH GUINESS 12 GLASSES  150.00", "0.9 3/4" ROD",
    // "1X 000000811101", "8.00 PKTS X 13.00".
    std::optional<double> leading;
    qsizetype leadingRawEnd = 0; // raw pieces the leading quantity takes
    if (start > 0 && isNumeric(toks[0]) && toks[0].value > 0 && toks[0].raw == 0 &&
        (toks[0].decimals == 0 ? toks[0].value <= 999 : toks[0].value <= 99)) {
        leading = toks[0].value;
        qsizetype k = 1;
        while (k < start && (toks[k].kind == Kind::op || toks[k].kind == Kind::unit))
            ++k;
        leadingRawEnd = k < n ? toks[k].raw : tl.raw.size();
        if (k >= start)
            leadingRawEnd = toks[start].raw;
    }

    if (!out.productOnly) {
        out.amount = toks[amountAt].value;
        QList<qsizetype> figures;
        for (qsizetype k = start; k < amountAt; ++k) {
            if (isNumeric(toks[k]))
                figures.append(k);
        }
        const auto linked = [&](qsizetype a, qsizetype b) {
            // An operator between the two figures: "3 X 2.00", "7.90*3", "@ 18.90".
            const qsizetype lo = std::min(a, b);
            const qsizetype hi = std::max(a, b);
            for (qsizetype k = lo + 1; k < hi; ++k) {
                if (toks[k].kind == Kind::op)
                    return true;
            }
            return false;
        };
        // The quantity and unit price among the figures before the amount
        // whose product is `target` (any product when `target` is none).
        const auto bestPair = [&](std::optional<double> target, qsizetype amountToken) {
            std::optional<Pair> best;
            const auto consider = [&](qsizetype qAt, double q, qsizetype pAt) {
                const Tok &pt = toks[pAt];
                if (pt.decimals < 2 && !(qAt >= 0 && linked(qAt, pAt)))
                    return;
                const double p = pt.value;
                if (q == 0 || (target && std::abs(q * p - *target) > 0.011))
                    return;
                if (!target && !(isWhole(q) && q > 0 && q <= 999))
                    return;
                Pair c;
                c.q = qAt;
                c.quantity = q;
                c.unit = p;
                if (qAt >= 0 && linked(qAt, pAt))
                    c.score += 8;
                if (isWhole(q))
                    c.score += 4;
                const bool qFirst = qAt < pAt;
                if ((order == ColumnOrder::priceFirst) ? !qFirst : qFirst)
                    c.score += 2;
                if (qAt >= 0 && toks[qAt].decimals == 2 && !isWhole(q))
                    c.score -= 1;
                if (!best || c.score > best->score)
                    best = c;
            };
            for (const qsizetype pAt : std::as_const(figures)) {
                if (pAt == amountToken)
                    continue;
                for (const qsizetype qAt : std::as_const(figures)) {
                    if (qAt != pAt && qAt != amountToken)
                        consider(qAt, toks[qAt].value, pAt);
                }
                if (leading)
                    consider(-1, *leading, pAt);
            }
            return best;
        };
        std::optional<Pair> best = bestPair(out.amount, -1);
        // An amount whose decimal point recognition lost ("2.12   636"):
        // the whole number after the last price is the amount in cents when
        // quantity and unit price come to it.
        if (!best) {
            for (qsizetype k = amountAt + 1; k < n; ++k) {
                const Tok &t = toks[k];
                if (t.kind != Kind::number || t.decimals != 0 || t.value < 100)
                    continue;
                figures.append(amountAt);
                if (const std::optional<Pair> cents = bestPair(t.value / 100.0, -1)) {
                    best = cents;
                    out.amount = t.value / 100.0;
                } else {
                    figures.removeLast();
                }
                break;
            }
        }
        // Else the leading quantity when the amount is a whole number of cents
        // of it, else the two columns before the amount.
        if (best) {
            out.quantity = best->quantity;
            out.unitPrice = best->unit;
            out.priced = true;
        } else if (leading &&
                   std::abs(out.amount / *leading * 100 - std::round(out.amount / *leading * 100)) < 1e-6 &&
                   *leading <= 100) {
            out.quantity = *leading;
            out.unitPrice = out.amount / *leading;
        } else if (figures.size() >= 2 && figures.last() == amountAt - 1) {
            // Quantity and unit price columns as printed, though they do not
            // multiply to the amount (a discount, a misprint).
            const Tok &x = toks[figures[figures.size() - 2]];
            const Tok &y = toks[figures.last()];
            // Near the amount only: far off, a column was misread.
            const auto near = [&](double q, double p) {
                return std::abs(q * p - out.amount) <= 0.25 * std::abs(out.amount);
            };
            if (order != ColumnOrder::priceFirst && isWhole(x.value) && x.decimals == 0 && y.decimals >= 2 &&
                x.value > 0 && near(x.value, y.value)) {
                out.quantity = x.value;
                out.unitPrice = y.value;
            } else if (order == ColumnOrder::priceFirst && isWhole(y.value) && y.decimals == 0 &&
                       x.decimals >= 2 && y.value > 0 && near(y.value, x.value)) {
                out.quantity = y.value;
                out.unitPrice = x.value;
            } else {
                out.unitPrice = out.amount;
            }
        } else {
            out.unitPrice = out.amount;
        }
        if (!best) {
            if (const std::optional<Pair> other = bestPair(std::nullopt, -1);
                other && std::abs(other->quantity * other->unit - out.amount) >= 0.005)
                out.otherReading = ItemColumns::Product{other->quantity, other->unit};
        }
        const bool leadingUsed =
            leading && (!best || best->q < 0) && std::abs(out.quantity - *leading) < 1e-9;
        if (!leadingUsed)
            leadingRawEnd = 0;
    } else if (leading && start == 0) {
        leadingRawEnd = 0;
    }

    // The name: the pieces before the columns.
    QStringList words;
    const qsizetype prefixEnd = start < n ? toks[start].raw : tl.raw.size();
    for (qsizetype r = leadingRawEnd; r < prefixEnd; ++r)
        words.append(tl.raw[r]);
    // A row number before codes: "1   SR 6001188379050   5   3.68   18.40".
    if (leadingRawEnd == 0 && words.size() > 1 && numberToken(words.first()) &&
        (isTaxCode(words[1]) || isCodeWord(words[1])))
        words.removeFirst();
    const ItemName name = nameOfWords(words);
    out.name = name.text;
    out.code = name.code;
    // "Widget SKU: AB-1234 large  1 x 9.99": the code a label gives, and the
    // words after it as the name.
    if (out.productOnly && !out.code) {
        if (const auto label = skuLabelRegex().firstMatch(out.name); label && label->hasGroup(1)) {
            out.code = label->captured(1);
            out.name = trimmedSpaces(QStringView(out.name).mid(label->end(0)));
        }
    }
    return out;
}

namespace {

// ---------------------------------------------------------------------------
// Lines of the receipt

enum class LineKind { blank, row, qp, figure, total, stop, code, sub, name, other };

struct LineInfo {
    LineKind kind = LineKind::other;
    ItemColumns cols;
    bool header = false;   // a column header
    bool shopLine = false; // the shop's or the document's header: cashier, date, invoice number
    bool discount = false; // a figure row that takes money off an item
    bool labelled = false; // "LABEL : value", a field of the document rather than a name
};

const QSet<QString> &headerWords()
{
    static const QSet<QString> words{
        u"qty"_s,         u"qnty"_s, u"quantity"_s,     u"qtys"_s,        u"item"_s,    u"items"_s,
        u"description"_s, u"desc"_s, u"descriptions"_s, u"price"_s,       u"amount"_s,  u"amt"_s,
        u"total"_s,       u"disc"_s, u"discount"_s,     u"tax"_s,         u"code"_s,    u"rm"_s,
        u"myr"_s,         u"unit"_s, u"uom"_s,          u"menu"_s,        u"coupon"_s,  u"iss"_s,
        u"exc"_s,         u"sale"_s, u"sales"_s,        u"name"_s,        u"product"_s, u"article"_s,
        u"barcode"_s,     u"gst"_s,  u"each"_s,         u"rate"_s,        u"value"_s,   u"net"_s,
        u"supply"_s,      u"type"_s, u"up"_s,           u"sst"_s,         u"vat"_s,     u"no"_s,
        u"sku"_s,         u"plu"_s,  u"ref"_s,          u"particulars"_s, u"pcs"_s,     u"usd"_s};
    return words;
}

// "DESCRIPTION   QTY   PRICE   AMOUNT", "QTY RM RM", "(GST)   (GST)".
bool isColumnHeader(const QString &lower, bool hasMoney)
{
    if (hasMoney || digitCount(lower) >= 3)
        return false;
    int known = 0;
    int other = 0;
    QString word;
    const auto close = [&] {
        if (word.size() >= 2) {
            if (headerWords().contains(word))
                ++known;
            else
                ++other;
        }
        word.clear();
    };
    for (const QChar c : lower) {
        if (c.isLetter())
            word.append(c);
        else
            close();
    }
    close();
    return known >= 2 && other <= 1 && other < known;
}

ColumnOrder columnOrderOf(const QString &lower)
{
    static const QStringList quantityWords{u"qty"_s, u"qnty"_s, u"quantity"_s};
    static const QStringList priceWords{u"price"_s, u"u/p"_s, u"u.p"_s, u"rate"_s};
    qsizetype q = -1;
    for (const QString &w : quantityWords) {
        const qsizetype at = lower.indexOf(w);
        if (at >= 0 && (q < 0 || at < q))
            q = at;
    }
    qsizetype p = -1;
    for (const QString &w : priceWords) {
        const qsizetype at = lower.indexOf(w);
        if (at >= 0 && (p < 0 || at < p))
            p = at;
    }
    if (q < 0 || p < 0)
        return ColumnOrder::unknown;
    return q < p ? ColumnOrder::quantityFirst : ColumnOrder::priceFirst;
}

// Whether any word of the lower-cased text (letters only) is in `words`.
bool hasWordIn(const QString &lower, const QSet<QString> &words)
{
    QString word;
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        if (i < lower.size() && lower[i].isLetter()) {
            word.append(lower[i]);
            continue;
        }
        if (!word.isEmpty() && words.contains(word))
            return true;
        word.clear();
    }
    return false;
}

// Lines of the shop's and document's header, never an item's name.
bool isShopLine(const QString &lower)
{
    static const QSet<QString> words{u"invoice"_s,  u"receipt"_s,  u"cashier"_s, u"bill"_s,  u"member"_s,
                                     u"table"_s,    u"date"_s,     u"time"_s,    u"tel"_s,   u"fax"_s,
                                     u"gst"_s,      u"reg"_s,      u"sdn"_s,     u"bhd"_s,   u"counter"_s,
                                     u"operator"_s, u"terminal"_s, u"trans"_s,   u"staff"_s, u"salesperson"_s,
                                     u"customer"_s, u"slip"_s,     u"server"_s,  u"pax"_s,   u"welcome"_s,
                                     u"copy"_s,     u"doc"_s,      u"tax"_s,     u"owned"_s, u"cash"_s,
                                     u"ltd"_s,      u"inc"_s,      u"llc"_s,     u"gmbh"_s,  u"pty"_s};
    return lower.contains(u':') || hasWordIn(lower, words);
}

// A stock or article code on a line of its own: "FZ02 - 6/54", "9557368063013",
// "BARCODE: 10182079", "ITEM NO. : 30001640".
bool isCodeLine(const QString &line, const QString &lower)
{
    if (namesNothing(line))
        return digitCount(line) > 0;
    static const QStringList labels{u"barcode"_s, u"item no"_s, u"sku"_s,  u"code"_s,   u"art"_s,
                                    u"plu"_s,     u"ref"_s,     u"part"_s, u"article"_s};
    const qsizetype colon = lower.indexOf(u':');
    if (colon <= 0)
        return false;
    const QString label = trimmedSpaces(QStringView(lower).left(colon));
    const QString value = trimmedSpaces(QStringView(lower).mid(colon + 1));
    return startsWithAny(label, labels) && digitCount(value) >= 4 && letterCount(value) <= 2;
}

// A component or choice under an item, printed without a price: "1 L COKE",
// "-CARBON FILTER", "* EXTRA 1 TEA CUP".
bool isSubLine(const QString &trimmed)
{
    if (trimmed.isEmpty())
        return false;
    const QChar first = trimmed.front();
    if (first == u'-' || first == u'*' || first == u'+' || first == u'>')
        return letterCount(trimmed) >= 2;
    const QStringList words = splitOnSpaces(trimmed);
    if (words.size() < 2)
        return false;
    const std::optional<Tok> number = numberToken(words.first());
    return number && number->decimals == 0 && number->value >= 1 && number->value <= 99 &&
           namesSomething(words[1]);
}

// Money taken off at the item: "DISC 30% @1.75   -0.75", "PD   3.20   -3.80".
bool isItemDiscount(const QString &lower, double amount)
{
    static const QSet<QString> words{u"disc"_s, u"discount"_s, u"saving"_s, u"savings"_s, u"promo"_s,
                                     u"less"_s, u"off"_s,      u"pd"_s,     u"rebate"_s,  u"voucher"_s};
    return amount < 0 && hasWordIn(lower, words);
}

// A lines that ends the item block: a total, a count, a tender.
bool endsItems(const QString &lower)
{
    static const TermSet words(
        {u"total"_s,  u"tota"_s, u"qty"_s,     u"item"_s,     u"count"_s,   u"cash"_s,    u"change"_s,
         u"tender"_s, u"paid"_s, u"payment"_s, u"rounding"_s, u"summary"_s, u"balance"_s, u"due"_s,
         u"gst"_s,    u"tax"_s,  u"vat"_s,     u"service"_s,  u"net"_s,     u"amount"_s,  u"card"_s});
    return words.foundIn(lower);
}

// A total, subtotal, amount due or tender, not a count or a column header.
bool statesTotal(const QString &lower)
{
    static const QSet<QString> words{u"grand"_s,    u"nett"_s, u"payable"_s,  u"due"_s,
                                     u"balance"_s,  u"cash"_s, u"change"_s,   u"tender"_s,
                                     u"tendered"_s, u"paid"_s, u"rounding"_s, u"amount"_s};
    return lower.contains(u"tota"_s) || hasWordIn(lower, words);
}

// Past the totals: tenders, the tax summary, the footer.
bool endsEverything(const QString &lower)
{
    static const QSet<QString> words{u"cash"_s, u"change"_s,  u"tender"_s,     u"tendered"_s, u"payment"_s,
                                     u"paid"_s, u"summary"_s, u"analysis"_s,   u"card"_s,     u"thank"_s,
                                     u"visa"_s, u"master"_s,  u"mastercard"_s, u"credit"_s,   u"debit"_s};
    return hasWordIn(lower, words);
}

// A charge given as a percentage of the bill: "SERVICE CHARGE 10%", "SVC CHG 10%".
bool isPercentCharge(const QString &lower)
{
    static const QSet<QString> words{u"service"_s, u"svc"_s, u"charge"_s, u"chg"_s};
    return lower.contains(u'%') && hasWordIn(lower, words);
}

struct Row {
    qsizetype line = 0;
    ItemColumns cols;
    QString name;
    std::optional<QString> code;
    bool include = true;
    bool doubtful = false;
    QList<qsizetype> notes; // lines kept as notes under the row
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

} // namespace

ItemBlockReading readItemBlock(const QStringList &lines, const ItemSums &sums)
{
    ItemBlockReading out;
    const qsizetype n = lines.size();
    out.itemsEnd = n;
    if (n == 0)
        return out;
    const QStringList lower = lowercasedLines(lines);

    // The column header tells the order of the quantity and price columns.
    ColumnOrder order = ColumnOrder::unknown;
    QList<LineInfo> info(n);
    for (qsizetype i = 0; i < n; ++i) {
        const bool money = !moneyMatchSpans(lines[i]).isEmpty();
        info[i].header = isColumnHeader(lower[i], money);
        if (info[i].header && order == ColumnOrder::unknown)
            order = columnOrderOf(lower[i]);
    }

    const auto merchantSpec = FieldSpecRegistry::spec(u"merchant"_s);
    const QStringList departments = merchantSpec ? merchantSpec->vetoes : QStringList();
    for (qsizetype i = 0; i < n; ++i) {
        LineInfo &li = info[i];
        const QString trimmed = trimmedSpaces(lines[i]);
        li.shopLine = isShopLine(lower[i]) || startsWithAny(trimmedSpaces(lower[i]), departments);
        li.labelled = lower[i].contains(u':');
        if (trimmed.isEmpty()) {
            li.kind = LineKind::blank;
            continue;
        }
        if (const std::optional<ItemColumns> cols = readItemColumns(lines[i], order)) {
            li.cols = *cols;
            const QString label = cols->name;
            if (isSummaryLine(lines[i]) || (!label.isEmpty() && isFigureRow(label)) ||
                isPercentCharge(lower[i])) {
                li.discount = isItemDiscount(lower[i], cols->amount) && !isPercentCharge(lower[i]);
                li.kind = endsItems(lower[i]) && !li.discount ? LineKind::total : LineKind::figure;
                continue;
            }
            // A number of four digits or more in a name with only an amount:
            // an order or account number, not an item.
            static const RegexPattern fourDigits(u"\\d{4,}"_s);
            if (!cols->priced && !cols->code && fourDigits.matches(label)) {
                li.kind = LineKind::other;
                continue;
            }
            li.kind = cols->productOnly && !namesSomething(label) ? LineKind::qp : LineKind::row;
            continue;
        }
        if (isNoItemText(lines[i])) {
            li.kind = LineKind::stop;
        } else if (isCodeLine(trimmed, lower[i])) {
            li.kind = LineKind::code;
        } else if (isFigureRow(trimmed)) {
            li.kind = endsItems(lower[i]) ? LineKind::total : LineKind::figure;
        } else if (isSubLine(trimmed)) {
            li.kind = LineKind::sub;
        } else if (namesSomething(trimmed)) {
            li.kind = LineKind::name;
        } else {
            li.kind = LineKind::other;
        }
    }

    // The block: after the last column header above the totals, up to the
    // first total, count or tender below the first row.
    const auto statesMoneyTotal = [&](qsizetype i) {
        return info[i].kind == LineKind::total && statesTotal(lower[i]) &&
               !moneyMatchSpans(lines[i]).isEmpty();
    };
    // Totals count from the first row or column header on: above them stand
    // the shop's lines.
    qsizetype firstRow = -1;
    qsizetype firstTotal = n;
    bool anchored = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (firstRow < 0 && (info[i].kind == LineKind::row || info[i].kind == LineKind::qp))
            firstRow = i;
        const bool started = anchored || firstRow >= 0;
        anchored = anchored || info[i].header;
        if ((firstRow >= 0 && info[i].kind == LineKind::total) || (started && statesMoneyTotal(i))) {
            firstTotal = i;
            break;
        }
    }
    qsizetype blockStart = 0;
    for (qsizetype i = 0; i < firstTotal; ++i) {
        if (info[i].header && info[i].kind != LineKind::row)
            blockStart = i + 1;
    }
    // Past the first total that states an amount, nothing is an item.
    for (qsizetype i = blockStart; i < n; ++i) {
        if (statesMoneyTotal(i)) {
            out.itemsEnd = i;
            break;
        }
    }
    if (firstRow < 0)
        return out;
    qsizetype begin = -1;
    for (qsizetype i = blockStart; i < n; ++i) {
        if (info[i].kind == LineKind::row || info[i].kind == LineKind::qp) {
            begin = i;
            break;
        }
    }
    if (begin < 0)
        return out;
    // Rows that first appear below a total are no items: a tender, a card.
    if (out.itemsEnd < begin)
        return out;
    qsizetype blockEnd = n;
    for (qsizetype i = begin; i < n; ++i) {
        if (info[i].kind == LineKind::total || info[i].kind == LineKind::stop) {
            blockEnd = i;
            break;
        }
    }

    // The rows, with the quantity-at-price lines that follow a row.
    QList<Row> rows;
    QSet<qsizetype> consumed;
    for (qsizetype i = begin; i < blockEnd; ++i) {
        LineInfo &li = info[i];
        if (li.kind == LineKind::qp) {
            if (!rows.isEmpty() && !rows.last().cols.priced && rows.last().line >= i - 2 &&
                std::abs(rows.last().cols.amount - li.cols.amount) < 0.011) {
                rows.last().cols.quantity = li.cols.quantity;
                rows.last().cols.unitPrice = li.cols.unitPrice;
                rows.last().cols.priced = true;
                consumed.insert(i);
                continue;
            }
            li.kind = LineKind::row;
        }
        if (li.kind == LineKind::row || (li.kind == LineKind::figure && li.discount)) {
            Row row;
            row.line = i;
            row.cols = li.cols;
            row.name = li.cols.name;
            row.code = li.cols.code;
            row.doubtful = li.kind == LineKind::figure;
            if (li.cols.productOnly && row.cols.unitPrice <= 0)
                continue; // "2 x 0.00": nothing charged
            rows.append(row);
            consumed.insert(i);
        }
    }
    // Rows past the totals that show their own quantity and price, such as a
    // delivery sheet's second section.
    const qsizetype mainRows = rows.size();
    for (qsizetype i = blockEnd; i < n; ++i) {
        if (info[i].kind == LineKind::stop || (info[i].kind != LineKind::row && endsEverything(lower[i])))
            break;
        const LineInfo &li = info[i];
        if (li.kind == LineKind::row && li.cols.priced && !li.cols.productOnly &&
            std::abs(li.cols.quantity - 1) > 1e-9 && li.cols.amount != 0 && namesSomething(li.cols.name) &&
            letterCount(li.cols.name) >= 3) {
            Row row;
            row.line = i;
            row.cols = li.cols;
            row.name = li.cols.name;
            row.code = li.cols.code;
            row.doubtful = true;
            rows.append(row);
            consumed.insert(i);
        }
    }
    if (rows.isEmpty())
        return out;

    // The text lines between rows, and where each row's name stands.
    const auto usable = [&](qsizetype j) { return !consumed.contains(j); };
    const auto isNameLine = [&](qsizetype j) {
        return usable(j) && info[j].kind == LineKind::name && !info[j].header && !info[j].labelled;
    };
    // A row names its item, or is a discount of the item above it.
    const auto rowName = [&](const Row &r) {
        return namesSomething(r.name) && (!isFigureRow(r.name) || info[r.line].discount);
    };
    // Lines above the first row that can carry its name: name and code lines,
    // up to the column header. Without a header the shop's lines stand above
    // them: only the nearest name line is the item's, unless a row number or
    // an article code marks where its name begins.
    // A receipt's first line is the shop's name.
    const qsizetype shopName = blockStart > 0 ? blockStart : std::min<qsizetype>(1, rows.first().line);
    QList<qsizetype> above;
    for (qsizetype j = rows.first().line - 1; j >= shopName && above.size() < 4; --j) {
        const LineKind k = info[j].kind;
        if (info[j].header || consumed.contains(j))
            break;
        if (k == LineKind::name || k == LineKind::sub) {
            if (info[j].shopLine && blockStart == 0)
                break;
            above.prepend(j);
            continue;
        }
        if (k == LineKind::code) {
            above.prepend(j);
            continue;
        }
        break;
    }
    if (blockStart == 0) {
        qsizetype marked = -1;
        for (qsizetype a = 0; a < above.size(); ++a) {
            const QStringList words = splitOnSpaces(lines[above[a]]);
            if (info[above[a]].kind == LineKind::name && !words.isEmpty() &&
                (isRowNumber(words.first()) || (words.size() > 1 && isCodeWord(words.first())))) {
                marked = a;
                break;
            }
        }
        if (marked >= 0) {
            above = above.mid(marked);
        } else {
            qsizetype nearest = -1;
            for (qsizetype a = above.size() - 1; a >= 0; --a) {
                if (info[above[a]].kind == LineKind::name) {
                    nearest = a;
                    break;
                }
            }
            if (nearest > 0)
                above = above.mid(nearest);
        }
    }
    // The lines between row k and the next (the last: up to the block's end).
    const auto between = [&](qsizetype k) {
        QList<qsizetype> group;
        qsizetype to = k + 1 < rows.size() ? rows[k + 1].line : n;
        if (k < mainRows)
            to = std::min(to, blockEnd);
        for (qsizetype j = rows[k].line + 1; j < to; ++j) {
            const LineKind kind = info[j].kind;
            if (k >= mainRows && kind != LineKind::name && kind != LineKind::sub && kind != LineKind::code)
                break;
            if (usable(j))
                group.append(j);
        }
        return group;
    };
    const auto hasNameLine = [&](const QList<qsizetype> &group) {
        return std::any_of(group.cbegin(), group.cend(), [&](qsizetype j) { return isNameLine(j); });
    };

    // Which way round the receipt prints names of rows that carry none.
    int before = 0;
    int after = 0;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (rowName(rows[k]))
            continue;
        if (hasNameLine(k == 0 ? above : between(k - 1)))
            ++before;
        if (hasNameLine(between(k)))
            ++after;
    }
    bool namesBefore = before > after || (before == after && before > 0);

    QSet<qsizetype> taken;
    const auto nameFrom = [&](const QList<qsizetype> &group, bool nearestLast, int most) {
        // The name lines of a group nearest the row, and the codes among them.
        QStringList parts;
        std::optional<QString> code;
        QList<qsizetype> picked;
        for (const qsizetype j : group) {
            if (taken.contains(j))
                continue;
            if (isNameLine(j) || (info[j].kind == LineKind::sub && !info[j].labelled))
                picked.append(j);
        }
        if (picked.size() > most)
            picked = nearestLast ? picked.mid(picked.size() - most) : picked.mid(0, most);
        for (const qsizetype j : std::as_const(picked)) {
            const ItemName nm = itemNameOf(trimmedSpaces(lines[j]));
            if (!code && nm.code)
                code = nm.code;
            parts.append(nm.text);
            taken.insert(j);
        }
        for (const qsizetype j : group) {
            if (info[j].kind == LineKind::code && !taken.contains(j))
                taken.insert(j);
        }
        return std::make_pair(joinedName(parts), code);
    };

    QList<qsizetype> unnamed;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        Row &row = rows[k];
        if (rowName(row))
            continue;
        const QList<qsizetype> group = namesBefore ? (k == 0 ? above : between(k - 1)) : between(k);
        const auto [name, code] = nameFrom(group, namesBefore, 3);
        if (!name.isEmpty()) {
            row.name = name;
            if (!row.code)
                row.code = code;
        } else {
            unnamed.append(k);
        }
    }
    for (const qsizetype k : std::as_const(unnamed)) {
        Row &row = rows[k];
        // The same article code is the same article: a second row of it
        // printed without its name takes the name the first had.
        const auto named = std::find_if(rows.cbegin(), rows.cend(), [&](const Row &other) {
            return other.code && other.code == row.code && &other != &row && !other.name.isEmpty() &&
                   other.name != *other.code;
        });
        if (row.code && named != rows.cend()) {
            row.name = named->name;
            continue;
        }
        // Nothing names it: kept only when the receipt's figures need it.
        row.doubtful = true;
        row.include = false;
        row.name = row.code.value_or(trimmedSpaces(row.cols.name));
    }
    // A named row continues on the lines right below it, up to the next row
    // or the totals: "(T02) BRAISED PORK   2.0   7.00   14.00" over "RICE WITH
    // PEANUT". Free text of another kind below an item is a note.
    for (qsizetype k = 0; k < rows.size(); ++k) {
        Row &row = rows[k];
        const QList<qsizetype> group = between(k);
        const bool nextNeedsIt = namesBefore && k + 1 < rows.size() && !rowName(rows[k + 1]);
        const bool bounded = k + 1 < rows.size() || blockEnd < n;
        const bool mayContinue = rowName(row) && !nextNeedsIt && bounded;
        bool continuing = true;
        int continued = 0;
        for (const qsizetype j : group) {
            if (taken.contains(j))
                continue;
            const QString trimmed = trimmedSpaces(lines[j]);
            if (mayContinue && continuing && continued < 2 && isNameLine(j) && !trimmed.contains(u':')) {
                row.name += u' ' + itemNameOf(trimmed).text;
                taken.insert(j);
                ++continued;
                continue;
            }
            continuing = false;
            if (nextNeedsIt)
                continue;
            const qsizetype pieces = QStringView(trimmed).split(u' ', Qt::SkipEmptyParts).size();
            static const TermSet barring({u"payment"_s, u"billing"_s, u"contact"_s, u"shipping address"_s,
                                          u"order"_s, u"thank you"_s, u"common question"_s, u"how do"_s,
                                          u"sincerely"_s, u"regards"_s});
            if ((info[j].kind == LineKind::name || info[j].kind == LineKind::sub) && j - row.line < 5 &&
                pieces >= 2 && pieces <= 20 && !barring.foundIn(lower[j])) {
                row.notes.append(j);
                taken.insert(j);
            }
        }
        row.name = trimmedSpaces(row.name);
    }

    // Where rows may or may not be items, or read two ways, the reading whose
    // items come to the receipt's figures.
    struct Reading {
        QList<bool> in;
        QList<bool> other; // the row's other quantity × unit price
    };
    const auto otherAmount = [&](qsizetype k) {
        const ItemColumns::Product &o = *rows[k].cols.otherReading;
        return std::round(o.quantity * o.unitPrice * 100.0) / 100.0;
    };
    const auto sumOf = [&](const Reading &r) {
        double s = 0;
        for (qsizetype k = 0; k < rows.size(); ++k) {
            if (r.in[k])
                s += r.other[k] ? otherAmount(k) : rows[k].cols.amount;
        }
        return s;
    };
    Reading chosen;
    for (const Row &r : std::as_const(rows)) {
        chosen.in.append(r.include);
        chosen.other.append(false);
    }
    bool addsUp = sums.reached(sumOf(chosen));
    if (!addsUp && sums.any()) {
        // Change the fewest rows: doubtful ones in or out, a row to its other
        // reading, and at most one certain row out.
        struct Toggle {
            qsizetype row;
            bool reading;
        };
        QList<Toggle> toggles;
        QList<qsizetype> certain;
        for (qsizetype k = 0; k < rows.size(); ++k) {
            if (rows[k].doubtful)
                toggles.append({k, false});
            else
                certain.append(k);
            if (rows[k].cols.otherReading)
                toggles.append({k, true});
        }
        if (toggles.size() <= 12) {
            std::optional<Reading> found;
            int bestCost = 1 << 30;
            const qsizetype combos = qsizetype(1) << toggles.size();
            for (qsizetype mask = 0; mask < combos; ++mask) {
                Reading r = chosen;
                int cost = 0;
                for (qsizetype b = 0; b < toggles.size(); ++b) {
                    if (!(mask & (qsizetype(1) << b)))
                        continue;
                    const Toggle &t = toggles[b];
                    if (t.reading)
                        r.other[t.row] = true;
                    else
                        r.in[t.row] = !r.in[t.row];
                    ++cost;
                }
                if (cost >= bestCost)
                    continue;
                if (sums.reached(sumOf(r))) {
                    found = r;
                    bestCost = cost;
                    continue;
                }
                if (certain.size() >= 3) {
                    for (const qsizetype c : std::as_const(certain)) {
                        if (cost + 3 >= bestCost)
                            break;
                        r.in[c] = !r.in[c];
                        if (sums.reached(sumOf(r))) {
                            found = r;
                            bestCost = cost + 3;
                        }
                        r.in[c] = !r.in[c];
                    }
                }
            }
            if (found) {
                chosen = *found;
                addsUp = true;
            }
        }
        // The items may end above a total whose label recognition damaged
        // ("SUBIUTAL   2.28"): the longest run of rows from the first that
        // comes to the figures.
        for (qsizetype k = rows.size() - 1; !addsUp && k >= 1; --k) {
            Reading r = chosen;
            for (qsizetype j = k; j < rows.size(); ++j)
                r.in[j] = false;
            if (std::count(r.in.cbegin(), r.in.cend(), true) > 0 && sums.reached(sumOf(r))) {
                chosen = r;
                addsUp = true;
            }
        }
    }

    for (qsizetype k = 0; k < rows.size(); ++k) {
        const Row &r = rows[k];
        if (!chosen.in[k])
            continue;
        ParsedLineItem item;
        item.sku = r.code;
        item.description = r.name.isEmpty() ? r.code.value_or(QString()) : r.name;
        if (chosen.other[k]) {
            item.quantity = r.cols.otherReading->quantity;
            item.unitPrice = r.cols.otherReading->unitPrice;
            item.amount = otherAmount(k);
        } else {
            item.quantity = r.cols.quantity;
            item.unitPrice = r.cols.unitPrice;
            item.amount = r.cols.amount;
        }
        out.rows.append(item);
        for (const qsizetype j : r.notes) {
            ParsedLineItem note;
            note.description = trimmedSpaces(lines[j]);
            note.isNote = true;
            out.rows.append(note);
        }
    }
    out.addsUp = addsUp;
    return out;
}

} // namespace kestova::ReceiptFieldMapper
