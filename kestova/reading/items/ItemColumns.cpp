#include "kestova/reading/items/ItemColumns.h"

#include "kestova/reading/ReceiptPatterns.h"
#include "kestova/reading/RegexPattern.h"
#include "kestova/reading/TextNormalizers.h"
#include "kestova/reading/items/ItemWords.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// ---------------------------------------------------------------------------
// Tokens of one printed line

enum class Kind { word, money, number, op, unit, currency, mark, percent };

struct Tok {
    Kind kind = Kind::word;
    QStringView text; // into the line read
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

// A figure in the receipt's own style: "12.50", "1,234.50", ".00", "2.0",
// "4.500", "-2.60", "2.60-", "7"; with a decimal comma "12,50", "1.234,50",
// "0,535". Either style reads a lone other mark before two final digits as
// the decimal mark ("12,50" on a receipt of points). A run of four or more
// digits without a separator is an article number, not a figure: none.
std::optional<Tok> numberToken(QStringView s, const NumberStyle &style)
{
    bool negative = false;
    if (s.size() > 1 && s.startsWith(u'-')) {
        // Recognition may double the minus: "--0.75".
        negative = true;
        while (s.size() > 1 && s.startsWith(u'-'))
            s = s.mid(1);
    } else if (s.size() > 1 && s.endsWith(u'-')) {
        // A return printed with its minus after the amount: "7.20-".
        negative = true;
        s.chop(1);
    }
    const qsizetype n = s.size();
    if (n == 0 || n > 24)
        return std::nullopt;
    const QChar decimalMark = style.decimalComma ? u',' : u'.';
    const QChar groupMark = style.decimalComma ? u'.' : u',';
    qsizetype decimalAt = -1;
    qsizetype groups = 0;
    qsizetype firstGroup = -1;
    qsizetype lastGroup = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (asciiDigit(c))
            continue;
        if (c == decimalMark && decimalAt < 0) {
            decimalAt = i;
            continue;
        }
        if (c == groupMark && decimalAt < 0) {
            if (firstGroup < 0)
                firstGroup = i;
            else if (i - lastGroup - 1 != 3)
                return std::nullopt;
            lastGroup = i;
            ++groups;
            continue;
        }
        return std::nullopt;
    }
    double whole = 0;
    double fraction = 0;
    int decimals = 0;
    const auto digitsValue = [](QStringView digits) {
        double v = 0;
        for (const QChar c : digits) {
            if (asciiDigit(c))
                v = v * 10 + (c.unicode() - u'0');
        }
        return v;
    };
    if (decimalAt < 0 && groups == 1 && firstGroup > 0 && (n - firstGroup - 1 == 2 || s.startsWith(u"0"))) {
        // The other mark before two final digits, or after a lone zero
        // ("0,535"), is the decimal mark after all.
        decimals = int(n - firstGroup - 1);
        if (decimals == 0)
            return std::nullopt;
        whole = digitsValue(s.left(firstGroup));
        fraction = digitsValue(s.mid(firstGroup + 1));
    } else {
        const qsizetype intEnd = decimalAt < 0 ? n : decimalAt;
        if (groups > 0 && (firstGroup < 1 || firstGroup > 3 || intEnd - lastGroup - 1 != 3))
            return std::nullopt;
        if (decimalAt >= 0) {
            decimals = int(n - decimalAt - 1);
            if (decimals == 0)
                return std::nullopt;
        } else if (intEnd == 0 || (groups == 0 && intEnd >= 4 && !style.wholeMoney) ||
                   (groups == 0 && intEnd >= 8)) {
            return std::nullopt;
        }
        whole = digitsValue(s.left(intEnd));
        if (decimalAt >= 0)
            fraction = digitsValue(s.mid(decimalAt + 1));
    }
    if (decimals > 6)
        return std::nullopt;
    double value = whole + fraction / std::pow(10.0, decimals);
    if (!std::isfinite(value))
        return std::nullopt;
    Tok t;
    // In whole units a price has a thousands mark or three digits ("1.000",
    // "500"); "10" after a street's name is no price.
    const bool wholePrice = style.wholeMoney && decimals == 0 && (groups > 0 || n >= 3);
    t.kind = decimals == 2 || wholePrice ? Kind::money : Kind::number;
    t.value = negative ? -value : value;
    t.decimals = decimals;
    t.text = s;
    return t;
}

bool isOpText(QStringView s)
{
    if (s.size() != 1)
        return false;
    const char16_t c = s[0].unicode();
    return c == u'x' || c == u'X' || c == u'*' || c == u'@' || c == u'\u00d7';
}

// The text is `mark` in any letter case; compared a character at a time,
// the case folded only where it is not plain ASCII.
bool sameFolded(QStringView text, QStringView mark)
{
    if (text.size() != mark.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t a = text[i].unicode();
        const char16_t b = mark[i].unicode();
        if (a == b)
            continue;
        if (a < 128 && b < 128) {
            const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
            if (lower(a) != lower(b))
                return false;
            continue;
        }
        if (text[i].toCaseFolded() != mark[i].toCaseFolded())
            return false;
    }
    return true;
}

// The currency mark a piece starts or ends with, if any.
struct MarkSplit {
    QStringView mark;
    QStringView rest;
    bool before = true;
};
std::optional<MarkSplit> splitMoneyMark(QStringView r)
{
    // The marks by their first and by their last character (letters in
    // lower case: "rm" and "Rm" are the "RM" recognition or a till wrote
    // in another case), longest first.
    const auto key = [](QChar c) { return c.toLower(); };
    static const auto byFirst = [&] {
        QHash<QChar, QStringList> out;
        for (const QString &m : moneyMarks())
            out[key(m.front())].append(m);
        return out;
    }();
    static const auto byLast = [&] {
        QHash<QChar, QStringList> out;
        for (const QString &m : moneyMarks())
            out[key(m.back())].append(m);
        return out;
    }();
    if (r.isEmpty())
        return std::nullopt;
    if (const auto it = byFirst.constFind(key(r.front())); it != byFirst.cend()) {
        for (const QString &mark : *it) {
            if (r.size() >= mark.size() && sameFolded(r.left(mark.size()), mark))
                return MarkSplit{r.left(mark.size()), r.mid(mark.size()), true};
        }
    }
    if (const auto it = byLast.constFind(key(r.back())); it != byLast.cend()) {
        for (const QString &mark : *it) {
            if (r.size() > mark.size() && asciiDigit(r[r.size() - mark.size() - 1]) &&
                sameFolded(r.right(mark.size()), mark))
                return MarkSplit{r.right(mark.size()), r.chopped(mark.size()), false};
        }
    }
    return std::nullopt;
}

// A price as recognition may misread it: a letter for a digit ("77.B0",
// "2O.00", "1l.50") or a mark glued after it ("2.13°", "4.50'"). The
// figure it stands for, when it is a price of two decimals.
std::optional<Tok> misreadPrice(QStringView r, const NumberStyle &style)
{
    while (r.size() > 4 && (r.back() == u'\u00b0' || r.back() == u'\'' || r.back() == u'"' ||
                            r.back() == u'\u2019' || r.back() == u'`'))
        r.chop(1);
    if (r.size() < 4 || r.size() > 12)
        return std::nullopt;
    const QChar mark = style.decimalComma ? u',' : u'.';
    if (r[r.size() - 3] != mark)
        return std::nullopt;
    // "0,5l", "1.5l": a volume with its unit, never a price.
    if (r.back() == u'l' || r.back() == u'I')
        return std::nullopt;
    QString digits;
    int swapped = 0;
    for (const QChar c : r) {
        const char16_t u = c.unicode();
        if (asciiDigit(c) || c == u',' || c == u'.') {
            digits.append(c);
            continue;
        }
        // ("S" is left alone: it is the tax letter after many prices.)
        const char16_t digit = u == u'O' || u == u'o'   ? u'0'
                               : u == u'B'              ? u'8'
                               : u == u'l' || u == u'I' ? u'1'
                                                        : 0;
        if (!digit)
            return std::nullopt;
        digits.append(QChar(digit));
        ++swapped;
    }
    if (swapped > 1)
        return std::nullopt;
    std::optional<Tok> number = numberToken(digits, style);
    if (!number || number->decimals != 2)
        return std::nullopt;
    number->text = r;
    return number;
}

void splitRaw(QStringView r, qsizetype raw, bool lastPiece, const NumberStyle &style,
              QVarLengthArray<Tok, 24> &out)
{
    const auto push = [&](Kind kind, QStringView text, double value = 0, int decimals = 0) {
        Tok t;
        t.kind = kind;
        t.text = text;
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
    // "@7.00", "@@5": the mark (once, however often it is printed), then the
    // rest. A times sign glued to a figure too: "×¥120", "x2".
    if (r.front() == u'@') {
        push(Kind::op, r.left(1));
        while (!r.isEmpty() && r.front() == u'@')
            r = r.mid(1);
        if (r.isEmpty())
            return;
    } else if (r.size() > 1 && isOpText(r.left(1)) && (asciiDigit(r[1]) || splitMoneyMark(r.mid(1)))) {
        push(Kind::op, r.left(1));
        r = r.mid(1);
    }
    if (const std::optional<Tok> number = numberToken(r, style)) {
        pushNumber(*number);
        return;
    }
    // "(0.03)": a negative amount.
    if (r.size() > 2 && r.front() == u'(' && r.back() == u')') {
        if (std::optional<Tok> number = numberToken(r.mid(1, r.size() - 2), style);
            number && number->value >= 0) {
            number->value = -number->value;
            pushNumber(*number);
            return;
        }
    }
    // A price with the mark of its tax rate glued after it: "¥198*",
    // "₩3,000※", "248円軽", "12,50*". A bare whole number before a star stays
    // a quantity times something ("4*").
    if (r.size() > 1 && (r.back() == u'*' || isReducedRateMark(r.back()))) {
        qsizetype end = r.size();
        while (end > 0 && (r[end - 1] == u'*' || isReducedRateMark(r[end - 1])))
            --end;
        const qsizetype before = out.size();
        if (end > 0 && (asciiDigit(r[end - 1]) || r[end - 1].unicode() >= 0x3000)) {
            splitRaw(r.left(end), raw, lastPiece, style, out);
            const bool price = std::any_of(out.cbegin() + before, out.cend(), [](const Tok &t) {
                return t.kind == Kind::money || t.kind == Kind::currency;
            });
            if (price && out.size() > before &&
                (isNumeric(out.back()) || out.back().kind == Kind::currency)) {
                push(Kind::mark, r.mid(end));
                return;
            }
            out.resize(before);
        }
    }
    // A currency before or after the figure: "RM3.20", "$6.25", "-RM0.03",
    // "₹280.00", "300円".
    {
        const bool negative = r.size() > 1 && r.startsWith(u'-');
        const QStringView body = negative ? r.mid(1) : r;
        if (const std::optional<MarkSplit> split = splitMoneyMark(body)) {
            if (split->rest.isEmpty() && !negative) {
                push(Kind::currency, r);
                return;
            }
            if (std::optional<Tok> number = numberToken(split->rest, style)) {
                if (style.wholeMoney || number->decimals == 0)
                    number->kind =
                        number->decimals == 0 || number->decimals == 2 ? Kind::money : number->kind;
                if (negative)
                    number->value = -number->value;
                if (split->before)
                    push(Kind::currency, split->mark);
                pushNumber(*number);
                if (!split->before)
                    push(Kind::currency, split->mark);
                return;
            }
        }
    }
    if (const std::optional<Tok> number = misreadPrice(r, style)) {
        pushNumber(*number);
        return;
    }
    if (r.size() >= 2 && r.back() == u'%') {
        if (const std::optional<Tok> number = numberToken(r.chopped(1), style)) {
            push(Kind::percent, r, number->value);
            return;
        }
    }
    // "4X2.50", "3.40*2", "1X".
    for (qsizetype k = 1; k < r.size(); ++k) {
        if (!isOpText(r.mid(k, 1)))
            continue;
        const std::optional<Tok> left = numberToken(r.left(k), style);
        const QStringView right = r.mid(k + 1);
        const std::optional<Tok> rightNumber = right.isEmpty() ? std::nullopt : numberToken(right, style);
        if (left && (right.isEmpty() || rightNumber)) {
            pushNumber(*left);
            push(Kind::op, r.mid(k, 1));
            if (rightNumber)
                pushNumber(*rightNumber);
            return;
        }
        break;
    }
    // A price with its tax mark: "41.00S", "3.20SR", "86.40*". A letter alone
    // only after the line's last price: "2.27L" in a name is a volume.
    for (qsizetype k = r.size() - 1; k > 0 && r.size() - k <= 3; --k) {
        if (asciiDigit(r[k - 1]) && (r[k].isLetter() || r[k] == u'*' || r[k] == u'#')) {
            const std::optional<Tok> number = numberToken(r.left(k), style);
            const QStringView mark = r.mid(k);
            const bool letterAlone = mark.size() == 1 && mark[0].isLetter();
            // A weight or volume with its unit is never a price: "500g",
            // "1,5l", "12kg", "1.25l" (a tax letter is printed in capitals).
            const bool measure =
                isUnitWord(mark) && (number && (number->decimals != 2 || mark.front().isLower()));
            // A price whose point was lost keeps its mark too: "540SR".
            const bool price = number && !measure &&
                               (number->kind == Kind::money ||
                                (number->decimals == 0 && number->text.size() >= 3 && !letterAlone));
            if (price && isPriceFlag(mark) && (lastPiece || !letterAlone)) {
                pushNumber(*number);
                push(Kind::mark, r.mid(k));
                return;
            }
            break;
        }
    }
    // A count with its counter word: "2個", "3点".
    if (r.size() >= 2 && isCounterWord(r.back())) {
        if (const std::optional<Tok> number = numberToken(r.chopped(1), style);
            number && number->decimals == 0) {
            pushNumber(*number);
            push(Kind::unit, r.right(1));
            return;
        }
    }
    // A price per unit: "EUR/kg", "€/kg", "/lb".
    if (const qsizetype slash = r.indexOf(u'/'); slash >= 0 && slash + 1 < r.size() &&
                                                 isUnitWord(r.mid(slash + 1)) &&
                                                 (slash == 0 || splitMoneyMark(r.left(slash)))) {
        push(Kind::unit, r);
        return;
    }
    if (isTaxCode(r) || (isPriceFlag(r) && !r.front().isLetter())) {
        push(Kind::mark, r);
        return;
    }
    if (isUnitWord(r)) {
        push(Kind::unit, r);
        return;
    }
    push(Kind::word, r);
}

struct TokenizedLine {
    TextPieces raw; // the blank-separated pieces
    QVarLengthArray<Tok, 24> toks;
};

TokenizedLine tokenize(const QString &line, const NumberStyle &style)
{
    TokenizedLine out;
    out.raw = piecesOf(line);
    // One token a piece, mostly: a long line grows no list step by step.
    out.toks.reserve(out.raw.size());
    for (qsizetype i = 0; i < out.raw.size(); ++i)
        splitRaw(out.raw[i], i, i + 1 == out.raw.size(), style, out.toks);
    return out;
}

// A word at the end of a row that marks its price: a till flag or tax mark.
bool isTrailingFlag(const Tok &t)
{
    return t.kind == Kind::mark || (t.kind == Kind::word && isPriceFlag(t.text));
}

// Recognition reads a decimal point as a blank: "2.0   7.00   14 00",
// "COFFEE   7 45". The last two figures of a row are its amount when the
// row prints other prices, or when nothing else on it is a price: then the
// amount is uncertain.
bool joinSplitAmount(TokenizedLine &tl, const NumberStyle &style)
{
    if (style.wholeMoney)
        return false;
    QVarLengthArray<Tok, 24> &toks = tl.toks;
    qsizetype last = toks.size() - 1;
    while (last >= 0 && isTrailingFlag(toks[last]))
        --last;
    if (last < 2)
        return false;
    const Tok &whole = toks[last - 1];
    const Tok &cents = toks[last];
    if (whole.kind != Kind::number || whole.decimals != 0 || whole.value < 0 || whole.text.size() > 3 ||
        cents.kind != Kind::number || cents.decimals != 0 || cents.text.size() != 2 || whole.raw == cents.raw)
        return false;
    const bool priced = std::any_of(toks.cbegin(), toks.cbegin() + last - 1,
                                    [](const Tok &t) { return t.kind == Kind::money; });
    // Without other prices only a named line: "7 45" after a name, not "2 10"
    // after a quantity, nor a field's value ("TAX DUE : 4 12").
    const bool named = !priced && last - 2 >= 0 && toks[last - 2].kind == Kind::word &&
                       std::none_of(toks.cbegin(), toks.cbegin() + last - 1, [](const Tok &t) {
                           return t.kind == Kind::number || t.kind == Kind::op || t.text.contains(u':');
                       });
    if (!priced && !named)
        return false;
    Tok joined = whole;
    joined.kind = Kind::money;
    joined.decimals = 2;
    joined.value = whole.value + cents.value / 100.0;
    joined.text = QStringView(whole.text.data(), cents.text.data() + cents.text.size() - whole.text.data());
    toks[last - 1] = joined;
    toks.remove(last);
    return !priced;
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

bool isSmallWholeNumber(QStringView s)
{
    return !s.isEmpty() && s.size() <= 3 && std::all_of(s.begin(), s.end(), asciiDigit);
}

// Recognition reads a letter O inside a word as a zero: "JUMB0", "C0KE",
// "H00K". Only in a word of letters and zeros, the zeros beside letters.
QString lettersForZero(const QString &word)
{
    const qsizetype zeros = word.count(u'0');
    if (zeros == 0 || digitCount(word) != zeros || letterCount(word) < 2 || letterCount(word) + zeros < 3)
        return word;
    QString out = word;
    for (qsizetype at = 0; at < word.size(); ++at) {
        if (word[at] != u'0')
            continue;
        qsizetype left = at;
        while (left > 0 && word[left - 1] == u'0')
            --left;
        qsizetype right = at;
        while (right + 1 < word.size() && word[right + 1] == u'0')
            ++right;
        const bool letterLeft = left > 0 && word[left - 1].isLetter();
        const bool letterRight = right + 1 < word.size() && word[right + 1].isLetter();
        if (!letterLeft && !letterRight)
            return word;
        const QChar beside = letterLeft ? word[left - 1] : word[right + 1];
        out[at] = beside.isLower() ? u'o' : u'O';
    }
    return out;
}

// A code joined to a name by a dash: an article number, or a menu number
// of three digits or more ("412-LAKSA", "P00200000418-RICE").
bool isJoinedCode(QStringView left)
{
    return isArticleNumber(left) || (left.size() >= 3 && std::all_of(left.begin(), left.end(), asciiDigit));
}

// A long article number after a name, as a till prints it: "GV MILK
// 007874206111 F", "BANANAS 4011 F".
bool isTrailingArticleNumber(QStringView word, bool flagged)
{
    return isArticleNumber(word) && letterCount(word) == 0 && (digitCount(word) >= 8 || flagged);
}

// A tax's rate: "6%", "@6%", "8.00%".
bool isRateWord(QStringView w)
{
    if (w.startsWith(u'@'))
        w = w.mid(1);
    if (w.size() < 2 || w.back() != u'%')
        return false;
    w.chop(1);
    return digitCount(w) > 0 &&
           std::all_of(w.begin(), w.end(), [](QChar c) { return asciiDigit(c) || c == u'.' || c == u','; });
}

// How many of the last words are a tax's mark after a name: "SST 6%",
// "GST @ 6%", "SR 6%".
template <typename Words> qsizetype taxMarkWords(const Words &words)
{
    const qsizetype n = words.size();
    if (n < 2 || !isRateWord(words[n - 1]))
        return 0;
    const auto taxWord = [](QStringView w) { return isTaxCode(w) || figureOfLabel(w) == Figure::tax; };
    if (taxWord(words[n - 2]))
        return 2;
    if (n >= 3 && QStringView(words[n - 2]) == u"@" && taxWord(words[n - 3]))
        return 3;
    return 0;
}

ItemName nameOfWords(QStringList words)
{
    ItemName out;
    // A row number, also a plain one before a tax code or article number:
    // "1.", "12)", "2 ZR* RICE BAG", "1 SR 9551234500024".
    if (words.size() > 1 &&
        (isRowNumber(words.first()) ||
         (isSmallWholeNumber(words.first()) && (isTaxCode(words[1]) || isArticleNumber(words[1])))))
        words.removeFirst();
    for (int round = 0; round < 4 && !words.isEmpty(); ++round) {
        const QString &first = words.first();
        if (words.size() > 1 && isTaxCode(first)) {
            words.removeFirst();
            continue;
        }
        // A tax code with a colon: "SR: 9551234567012", "ZR:RICE".
        if (const qsizetype colon = first.indexOf(u':');
            colon > 0 && isTaxCode(QStringView(first).left(colon))) {
            if (colon + 1 < first.size())
                words.first() = first.mid(colon + 1);
            else if (words.size() > 1)
                words.removeFirst();
            else
                break;
            continue;
        }
        if (words.size() > 1 && isArticleNumber(first)) {
            if (!out.code)
                out.code = articleNumberText(first);
            words.removeFirst();
            continue;
        }
        // A code or tax code joined to what follows: "412-LAKSA",
        // "SR-9551234500017", "P00200000418-RICE".
        const qsizetype dash = first.indexOf(u'-');
        if (dash > 0 && dash + 1 < first.size()) {
            const QString left = first.left(dash);
            const QString right = first.mid(dash + 1);
            if (isTaxCode(left) || (isJoinedCode(left) && letterCount(right) >= 2)) {
                if (!isTaxCode(left) && !out.code)
                    out.code = articleNumberText(left);
                words.first() = right;
                continue;
            }
        }
        break;
    }
    // Tax marks after the name, and a till's article number with its flag
    // ("GV MILK 007874206111 F"). A letter alone after a name is part of it
    // ("MANDARIN S"): a flag only after an article number.
    const auto isMark = [](const QString &w) {
        return isTaxCode(w) || (!w.front().isLetterOrNumber() && isPriceFlag(w));
    };
    bool flagged = false;
    while (words.size() > 1) {
        if (const qsizetype mark = taxMarkWords(words); mark > 0 && mark < words.size()) {
            words.remove(words.size() - mark, mark);
            flagged = true;
            continue;
        }
        const QString &last = words.last();
        if (isMark(last)) {
            flagged = true;
            words.removeLast();
            continue;
        }
        if (isTrailingArticleNumber(last, flagged)) {
            if (!out.code)
                out.code = articleNumberText(last);
            words.removeLast();
            flagged = false;
            continue;
        }
        if (words.size() > 2 && last.size() == 1 && last.front().isLetter() &&
            isTrailingArticleNumber(words[words.size() - 2], true)) {
            flagged = true;
            words.removeLast();
            continue;
        }
        break;
    }
    if (words.size() == 1 && (isTaxCode(words.first()) || isArticleNumber(words.first()))) {
        if (!out.code && isArticleNumber(words.first()))
            out.code = articleNumberText(words.first());
        words.clear();
    }
    // A unit alone names nothing: "U", "PKT", "PCS" are columns. "UNIT",
    // "SET" or "BOX" alone may be what was sold; a name printed beside the
    // row wins over them.
    if (!words.isEmpty() &&
        std::all_of(words.cbegin(), words.cend(),
                    [](const QString &w) { return isUnitWord(w) || isSmallWholeNumber(w); }) &&
        std::any_of(words.cbegin(), words.cend(), [](const QString &w) { return isUnitWord(w); })) {
        static const QSet<QString> sold{u"unit"_s, u"units"_s, u"set"_s, u"sets"_s,
                                        u"box"_s,  u"pair"_s,  u"pack"_s};
        out.unitOnly = true;
        if (std::none_of(words.cbegin(), words.cend(),
                         [](const QString &w) { return sold.contains(w.toLower()); }))
            words.clear();
    }
    for (QString &word : words)
        word = lettersForZero(word);
    out.text = words.join(u' ');
    return out;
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

bool namesSomething(QStringView text)
{
    const QString trimmed = trimmedSpaces(text);
    if (trimmed.isEmpty() || isArticleNumber(trimmed) || isTaxCode(trimmed))
        return false;
    const TextPieces words = piecesOf(trimmed);
    if (std::all_of(words.cbegin(), words.cend(), [](QStringView w) { return isUnitWord(w); }))
        return false;
    qsizetype run = 0;
    qsizetype letters = 0;
    bool onlyTimes = true;
    for (const QChar c : trimmed) {
        run = c.isLetter() ? run + 1 : 0;
        if (c.isLetter()) {
            ++letters;
            if (c != u'x' && c != u'X')
                onlyTimes = false;
        }
        if (run >= 2 && !onlyTimes)
            return true;
    }
    // "H/W 3/4 10'S": single letters among figures still name a thing.
    return !onlyTimes && letters >= 2 && words.size() >= 2;
}

NumberStyle numberStyleOf(const QStringList &lines)
{
    // Prices end in a mark and two digits; count each mark, and figures
    // printed in whole units with a currency or thousands marks.
    int points = 0;
    int commas = 0;
    int wholeMarked = 0;
    // Whole amounts grouped in thousands ("45.000", "1,280"), by their mark.
    int pointGroups = 0;
    int commaGroups = 0;
    // Whole amounts printed without grouping at the end of a line.
    int bareWhole = 0;
    for (const QString &line : lines) {
        const qsizetype n = line.size();
        for (qsizetype i = 1; i + 2 < n; ++i) {
            const QChar c = line[i];
            if ((c == u'.' || c == u',') && asciiDigit(line[i - 1]) && asciiDigit(line[i + 1]) &&
                asciiDigit(line[i + 2])) {
                if (i + 3 >= n || !asciiDigit(line[i + 3]))
                    (c == u'.' ? points : commas)++;
                else if (i + 4 >= n ||
                         (!asciiDigit(line[i + 4]) && line[i + 4] != u'.' && line[i + 4] != u','))
                    (c == u'.' ? pointGroups : commaGroups)++;
            }
        }
        // A whole number of three to seven digits ending a line with words
        // before it: "RAMEN   1200", "TOTAL   21500".
        {
            qsizetype end = n;
            while (end > 0 && line[end - 1] == u' ')
                --end;
            qsizetype start = end;
            while (start > 0 && asciiDigit(line[start - 1]))
                --start;
            if (end - start >= 3 && end - start <= 7 && start > 0 && line[start - 1] == u' ' &&
                std::any_of(line.cbegin(), line.cbegin() + start, [](QChar c) { return c.isLetter(); }))
                ++bareWhole;
        }
        // "¥1,280", "1,280円", "₩5,000": whole units beside a mark.
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = line[i].unicode();
            const bool before = c == u'\u00a5' || c == u'\uffe5' || c == u'\u20a9';
            const bool after = c == u'\u5186' || c == u'\uc6d0';
            if ((before && i + 1 < n && asciiDigit(line[i + 1])) ||
                (after && i > 0 && asciiDigit(line[i - 1])))
                ++wholeMarked;
        }
    }
    NumberStyle style;
    style.decimalComma = commas > points;
    style.wholeMoney = wholeMarked >= 2 && wholeMarked > points + commas;
    // No price with cents, but amounts grouped in thousands or whole amounts
    // ending the lines: money printed in whole units, the mark between the
    // groups ("Rp 45.000", "₩12000").
    if (points + commas == 0 && pointGroups + commaGroups + bareWhole >= 3) {
        style.wholeMoney = true;
        style.decimalComma = pointGroups > commaGroups;
    }
    return style;
}

bool startsWithCode(const QString &line)
{
    QStringList words = splitOnSpaces(line);
    // Marks before the number: "* 1. 3301-0021 BINDER CLIP".
    while (!words.isEmpty() && letterCount(words.first()) == 0 && digitCount(words.first()) == 0)
        words.removeFirst();
    if (words.size() < 2 && !(words.size() == 1 && words.first().contains(u'-')))
        return false;
    const QString &first = words.first();
    if (isRowNumber(first) || isArticleNumber(first))
        return true;
    // A code joined to the name: "412-Laksa", "P00200000418-RICE".
    const qsizetype dash = first.indexOf(u'-');
    return dash > 0 && isJoinedCode(first.left(dash)) && letterCount(first.mid(dash + 1)) >= 2;
}

ItemName itemNameOf(const QString &line)
{
    return nameOfWords(splitOnSpaces(line));
}

QStringView withoutTaxMark(QStringView text)
{
    if (!text.contains(u'%'))
        return text;
    const TextPieces words = piecesOf(text);
    const qsizetype mark = taxMarkWords(words);
    if (mark == 0 || mark >= words.size())
        return text;
    return text.left(words[words.size() - mark].data() - text.data()).trimmed();
}

std::optional<ItemColumns> readItemColumns(const QString &line, ColumnOrder order, const NumberStyle &style)
{
    TokenizedLine tl = tokenize(line, style);
    const bool joinedOnly = joinSplitAmount(tl, style);
    const QVarLengthArray<Tok, 24> &toks = tl.toks;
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
            // A flag after the last price, also as recognition misreads it
            // ("5:" for "S", "$"): one short piece with at most one letter.
            // A tax's word before the rate that ends the line ("12.00 SST 6%").
            take =
                !number &&
                (isPriceFlag(t.text) ||
                 (i == n - 1 && t.text.size() <= 2 && letterCount(t.text) <= 1 &&
                  !t.text.front().isLetter()) ||
                 (i == n - 2 && toks[n - 1].kind == Kind::percent && figureOfLabel(t.text) == Figure::tax));
            break;
        case Kind::percent:
            // The rate of a tax mark after the price: "12.00 SST 6%".
            take = !number && i == n - 1 && i > 0 &&
                   (toks[i - 1].kind == Kind::mark ||
                    (toks[i - 1].kind == Kind::word && figureOfLabel(toks[i - 1].text) == Figure::tax));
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
    // A price whose decimal point recognition lost ("GINGER TEA   1   650 SR"):
    // the last whole number of three to five digits, after a name and a
    // quantity column, as cents. Only the receipt's figures can say it is one.
    bool centsGuess = false;
    if (amountAt < 0 && !style.wholeMoney) {
        qsizetype last = n - 1;
        while (last >= start && isTrailingFlag(toks[last]))
            --last;
        const bool quantityBefore = last - 1 >= start && toks[last - 1].kind == Kind::number &&
                                    toks[last - 1].decimals == 0 && toks[last - 1].value >= 1 &&
                                    toks[last - 1].value <= 99 && toks[last - 1].raw + 1 == toks[last].raw;
        if (quantityBefore && toks[start].raw > 0 && toks[last].kind == Kind::number &&
            toks[last].decimals == 0 && toks[last].text.size() >= 3 && toks[last].text.size() <= 5 &&
            toks[last].value > 0) {
            Tok &cents = tl.toks[last];
            cents.kind = Kind::money;
            cents.decimals = 2;
            cents.value /= 100.0;
            amountAt = last;
            centsGuess = true;
        }
    }
    if (amountAt < 0)
        return std::nullopt;
    // "WASSER 1,5 L   0,49", "MILK 2 L   3.49": a volume or weight before the
    // price, tied to no times sign, is part of the name.
    if (start + 2 <= amountAt && isNumeric(toks[start]) && toks[start].decimals != 2 &&
        toks[start + 1].kind == Kind::unit && isMeasureWord(toks[start + 1].text) &&
        toks[start + 1].raw != toks[start].raw &&
        std::none_of(toks.cbegin() + start, toks.cend(), [](const Tok &t) { return t.kind == Kind::op; }) &&
        std::all_of(toks.cbegin() + start + 2, toks.cbegin() + amountAt,
                    [](const Tok &t) { return t.kind == Kind::currency; }))
        start += 2;

    ItemColumns out;
    out.uncertain = joinedOnly || centsGuess;
    out.centsGuess = centsGuess;
    const auto isPriceToken = [&](const Tok &t) {
        return t.decimals >= 2 || (style.wholeMoney && t.decimals == 0);
    };
    const auto previousFigureSlot = [&](qsizetype k) {
        // The token before k, past a currency or unit.
        qsizetype j = k - 1;
        while (j >= start && (toks[j].kind == Kind::currency || toks[j].kind == Kind::unit))
            --j;
        return j;
    };
    // "2 X RH 2.45": a currency recognition misread, between a times sign
    // and its price, is still the currency.
    for (qsizetype k = 1; k + 1 < n; ++k) {
        Tok &t = tl.toks[k];
        if (t.kind == Kind::word && t.text.size() <= 2 && letterCount(t.text) == t.text.size() &&
            toks[k - 1].kind == Kind::op && toks[k + 1].kind == Kind::money) {
            t.kind = Kind::currency;
            start = std::min(start, k);
        }
    }

    // "2 x 7.50", "@3 X RM 4.20": a quantity at a price and no amount.
    {
        const qsizetype opAt = previousFigureSlot(amountAt);
        if (opAt >= start && toks[opAt].kind == Kind::op) {
            qsizetype qAt = previousFigureSlot(opAt);
            if (qAt >= start && isNumeric(toks[qAt])) {
                out.quantity = toks[qAt].value;
                out.unitPrice = toks[amountAt].value;
                out.amount = std::round(out.quantity * out.unitPrice * 100.0) / 100.0;
                out.priced = true;
                out.productOnly = true;
                start = std::min(start, qAt);
                // The quantity may be led by an "@": "@3 X RM 4.20".
                if (qAt - 1 >= 0 && toks[qAt - 1].kind == Kind::op && qAt - 1 < start)
                    start = qAt - 1;
            }
        }
    }

    // The leading quantity: "1  JUG OF LEMONADE  18.00", "1.5 1/2" PIPE",
    // "1X 000000712208", "6.00 BOX X 4.20". A number before a tax code is
    // the row's number: "2 ZR* RICE BAG".
    std::optional<double> leading;
    qsizetype leadingRawEnd = 0; // raw pieces the leading quantity takes
    if (start > 0 && isNumeric(toks[0]) && toks[0].value > 0 && toks[0].raw == 0 &&
        (toks[0].decimals == 0 ? toks[0].value <= 999 : toks[0].value <= 99) &&
        !(n > 1 && toks[1].kind == Kind::mark)) {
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
        // A row prints a few columns before its amount; a line of hundreds
        // of figures is read by its last ones only.
        constexpr qsizetype mostColumns = 8;
        QList<qsizetype> figures;
        for (qsizetype k = amountAt - 1; k >= start && figures.size() < mostColumns; --k) {
            if (isNumeric(toks[k]))
                figures.prepend(k);
        }
        const auto linked = [&](qsizetype a, qsizetype b) {
            // An operator between the two figures: "3 X 2.00", "3.40*2", "@ 3.75".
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
        const auto bestPair = [&](std::optional<double> target) {
            std::optional<Pair> best;
            const auto consider = [&](qsizetype qAt, double q, qsizetype pAt) {
                const Tok &pt = toks[pAt];
                if (!(isPriceToken(pt) || (qAt >= 0 && linked(qAt, pAt))))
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
                for (const qsizetype qAt : std::as_const(figures)) {
                    if (qAt != pAt)
                        consider(qAt, toks[qAt].value, pAt);
                }
                if (leading)
                    consider(-1, *leading, pAt);
            }
            return best;
        };
        // A last column of 0.00 after a quantity and a price is a discount
        // column with nothing taken off ("1   28.00   0.00"): the quantity
        // times the price is the amount, and the figures may still say the
        // item was free.
        bool emptyLastColumn = false;
        if (toks[amountAt].value == 0 && figures.size() >= 2) {
            if (const std::optional<Pair> product = bestPair(std::nullopt);
                product && product->quantity * product->unit > 0.005) {
                out.amount = std::round(product->quantity * product->unit * 100.0) / 100.0;
                emptyLastColumn = true;
            }
        }
        std::optional<Pair> best = bestPair(out.amount);
        // A return: the quantity printed with its minus, the amount without.
        if (!best && out.amount > 0) {
            if (const std::optional<Pair> back = bestPair(-out.amount);
                back && (back->quantity < 0 || back->unit < 0)) {
                best = back;
                out.amount = -out.amount;
            }
        }
        // An amount whose decimal point recognition lost ("2.65   795"):
        // the whole number after the last price is the amount in cents when
        // quantity and unit price come to it.
        if (!best) {
            for (qsizetype k = amountAt + 1; k < n; ++k) {
                const Tok &t = toks[k];
                if (t.kind != Kind::number || t.decimals != 0 || t.value < 100 || style.wholeMoney)
                    continue;
                figures.append(amountAt);
                if (const std::optional<Pair> cents = bestPair(t.value / 100.0)) {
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
            if (order != ColumnOrder::priceFirst && isWhole(x.value) && x.decimals == 0 && isPriceToken(y) &&
                x.value > 0 && near(x.value, y.value)) {
                out.quantity = x.value;
                out.unitPrice = y.value;
            } else if (order == ColumnOrder::priceFirst && isWhole(y.value) && y.decimals == 0 &&
                       isPriceToken(x) && y.value > 0 && near(y.value, x.value)) {
                out.quantity = y.value;
                out.unitPrice = x.value;
            } else {
                out.unitPrice = out.amount;
            }
        } else if (figures.size() == 1 && figures.last() == amountAt - 1 && !leading &&
                   toks[figures.last()].decimals == 2 && !isWhole(toks[figures.last()].value) &&
                   toks[figures.last()].value > 0 && out.amount > 0 &&
                   isWhole(std::round(out.amount / toks[figures.last()].value * 1e6) / 1e6) &&
                   out.amount / toks[figures.last()].value >= 1.5 &&
                   out.amount / toks[figures.last()].value <= 99) {
            // A unit price column and an amount column, the quantity left
            // out: the amount is a whole number of times the price
            // ("NASI AYAM   6.50   13.00").
            out.unitPrice = toks[figures.last()].value;
            out.quantity = std::round(out.amount / out.unitPrice);
            out.priced = std::abs(out.quantity * out.unitPrice - out.amount) < 0.005;
            if (!out.priced) {
                out.quantity = 1;
                out.unitPrice = out.amount;
            }
        } else {
            out.unitPrice = out.amount;
        }
        if (!best) {
            if (const std::optional<Pair> other = bestPair(std::nullopt);
                other && std::abs(other->quantity * other->unit - out.amount) >= 0.005)
                out.otherReading = ItemColumns::Product{other->quantity, other->unit};
        } else if (emptyLastColumn) {
            out.otherReading = ItemColumns::Product{best->quantity, 0.0};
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
        words.append(tl.raw[r].toString());
    const ItemName name = nameOfWords(words);
    out.name = name.text;
    out.code = name.code;
    out.unitOnlyName = name.unitOnly;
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

std::optional<double> patternAmount(const QString &text)
{
    return parseDecimalNumber(QString(text).remove(u','));
}

bool hasGroups(const RegexPattern::Match &m, int count)
{
    for (int g = 1; g <= count; ++g) {
        if (!m.hasGroup(g))
            return false;
    }
    return true;
}

ItemColumns patternColumns(std::optional<QString> code, const QString &name, double quantity,
                           double unitPrice, double amount)
{
    ItemColumns out;
    out.code = std::move(code);
    out.name = trimmedSpaces(name);
    out.quantity = quantity;
    out.unitPrice = unitPrice;
    out.amount = amount;
    out.priced = quantity != 1;
    return out;
}

} // namespace

std::optional<ItemColumns> readItemPattern(const QString &line)
{
    // The patterns read one printed row; longer text is no row, and is not
    // searched (a pattern's lazy captures over it would cost its square).
    if (line.size() > 160 || graphemeCount(line) < 6)
        return std::nullopt;
    // Every pattern holds a price of two decimals or a quantity times a
    // price: a line without either is none of them.
    bool cents = false;
    bool times = false;
    for (qsizetype i = 0; i < line.size() && !cents; ++i) {
        const QChar c = line[i];
        // "2 x 7.50", "3X2.00", "@ 7.00": a times sign beside a figure.
        const auto digitNear = [&](qsizetype at) {
            return (at - 1 >= 0 && asciiDigit(line[at - 1])) || (at - 2 >= 0 && asciiDigit(line[at - 2])) ||
                   (at + 1 < line.size() && asciiDigit(line[at + 1])) ||
                   (at + 2 < line.size() && asciiDigit(line[at + 2]));
        };
        times = times || c == u'@' || ((c == u'x' || c == u'X') && digitNear(i));
        cents = (c == u'.' || c == u',') && i > 0 && i + 2 < line.size() && asciiDigit(line[i - 1]) &&
                asciiDigit(line[i + 1]) && asciiDigit(line[i + 2]);
    }
    if (!cents && !times)
        return std::nullopt;
    if (const auto m = skuColumnsItemRegex().firstMatch(line); m && hasGroups(*m, 5)) {
        const auto quantity = parseDecimalNumber(m->captured(3));
        const auto unit = patternAmount(m->captured(4));
        const auto amount = patternAmount(m->captured(5));
        if (quantity && unit && amount && !trimmedSpaces(m->captured(2)).isEmpty() && *unit > 0) {
            ItemColumns out = patternColumns(m->captured(1), m->captured(2), *quantity, *unit, *amount);
            out.priced = true;
            return out;
        }
    }
    if (isSummaryLine(line))
        return std::nullopt;
    if (const auto m = qtyTimesPriceItemRegex().firstMatch(line); m && hasGroups(*m, 3)) {
        QString description = trimmedSpaces(m->captured(1));
        const auto quantity = parseDecimalNumber(m->captured(2));
        const auto unit = patternAmount(m->captured(3));
        if (quantity && unit) {
            if (description.isEmpty() || *unit <= 0)
                return std::nullopt;
            std::optional<QString> code;
            if (const auto label = skuLabelRegex().firstMatch(description); label && label->hasGroup(1)) {
                code = label->captured(1);
                description = trimmedSpaces(QStringView(description).mid(label->end(0)));
            }
            ItemColumns out = patternColumns(code, description, *quantity, *unit, *quantity * *unit);
            out.priced = true;
            out.productOnly = true;
            return out;
        }
    }
    if (const auto m = skuFirstItemRegex().firstMatch(line); m && hasGroups(*m, 3)) {
        const auto amount = patternAmount(m->captured(3));
        if (amount && !trimmedSpaces(m->captured(2)).isEmpty() && *amount > 0)
            return patternColumns(m->captured(1), m->captured(2), 1, *amount, *amount);
    }
    if (const auto m = qtyFirstItemRegex().firstMatch(line); m && hasGroups(*m, 3)) {
        const auto quantity = parseDecimalNumber(m->captured(1));
        const auto amount = patternAmount(m->captured(3));
        if (quantity && amount && !trimmedSpaces(m->captured(2)).isEmpty() && *amount > 0 && *quantity > 0)
            return patternColumns(std::nullopt, m->captured(2), *quantity, *amount / *quantity, *amount);
    }
    if (const auto m = currencyAmountItemRegex().firstMatch(line); m && hasGroups(*m, 2)) {
        const auto amount = patternAmount(m->captured(2));
        if (amount && !trimmedSpaces(m->captured(1)).isEmpty() && *amount > 0)
            return patternColumns(std::nullopt, m->captured(1), 1, *amount, *amount);
    }
    if (const auto m = plainAmountItemRegex().firstMatch(line); m && hasGroups(*m, 2)) {
        const QString description = trimmedSpaces(m->captured(1));
        const auto amount = patternAmount(m->captured(2));
        // A long run of digits marks an order or account number, not an item.
        static const RegexPattern fourDigits(u"\\d{4,}"_s);
        if (amount && !description.isEmpty() && *amount > 0 && !fourDigits.matches(description) &&
            letterCount(description) > 0)
            return patternColumns(std::nullopt, description, 1, *amount, *amount);
    }
    return std::nullopt;
}

} // namespace kestova::ReceiptFieldMapper
