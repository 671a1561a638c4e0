/*
 * Splits receipt text into blank-separated pieces and letter runs, and sorts the words and labels
 * of a line into kinds: article numbers, tax codes, price flags, units, money marks, summary rows,
 * discounts and service charges. Questions about a label go through readLabel, which hands them to
 * readReceiptLabel. A summary line is cut at its first two-decimal amount before its label is
 * read. The phrase set, the tax codes and the money marks are each built once, on first call, into
 * a function-local static.
 */
#include "kestova/reading/items/ItemWords.h"

#include "kestova/reading/ReceiptPatterns.h"
#include "kestova/reading/RegexPattern.h"
#include "kestova/reading/RegionalTables.h"
#include "kestova/reading/TermSet.h"
#include "kestova/reading/TextNormalizers.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

TextPieces piecesOf(QStringView text)
{
    // Room for every piece at once: a long line grows no list step by step.
    qsizetype count = 0;
    // A piece begins at a non-blank that starts the text or follows a blank: "  ab  c" counts 2.
    // Only the space splits; a tab stays inside a piece.
    for (qsizetype i = 0; i < text.size(); ++i)
        count += text[i] != u' ' && (i == 0 || text[i - 1] == u' ');
    TextPieces out;
    out.reserve(count);
    qsizetype start = -1;
    // Running to i == size treats the end as a blank, which closes a piece that reaches the end of
    // the text.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || text[i] == u' ';
        if (blank && start >= 0) {
            out.append(text.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return out;
}

TextPieces letterRunsOf(QStringView text, qsizetype minLetters)
{
    TextPieces out;
    qsizetype start = -1;
    // Runs shorter than minLetters are dropped: "AB12CDE" with minLetters 3 gives only "CDE".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool letter = i < text.size() && text[i].isLetter();
        if (!letter && start >= 0) {
            if (i - start >= minLetters)
                out.append(text.mid(start, i - start));
            start = -1;
        } else if (letter && start < 0) {
            start = i;
        }
    }
    return out;
}

bool setHolds(const QSet<QString> &set, QStringView text)
{
    // fromRawData wraps the view's characters for the lookup, so no QString copy is made.
    return set.contains(QString::fromRawData(text.data(), text.size()));
}

std::optional<Figure> figureOfLabel(QStringView label)
{
    return labelFigure(label);
}

LabelReading readLabel(QStringView label)
{
    return readReceiptLabel(label);
}

bool isFigureRow(QStringView label)
{
    return readLabel(label).figure.has_value();
}

bool isSummaryLine(const QString &line)
{
    // The label ends where the first amount with two decimals begins, as the
    // money reading has it ("12.50", "1,234.50"; not "9.000", nor a rate "6.00%").
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Only a digit that begins a run of digits starts an amount.
        if (!line[i].isDigit() || (i > 0 && line[i - 1].isDigit()))
            continue;
        qsizetype j = i;
        // A dot or comma joins the amount only when a digit follows, so a trailing "." ends it.
        while (j < n && (line[j].isDigit() ||
                         ((line[j] == u'.' || line[j] == u',') && j + 1 < n && line[j + 1].isDigit())))
            ++j;
        qsizetype next = j;
        while (next < n && line[next] == u' ')
            ++next;
        // "TOTAL 1,234.50": the run ends after "0", line[j-3] is ".", so the label is "TOTAL ".
        // "9.000" has "0" at j-3 and fails; "6.00%" fails on the "%".
        const bool cents = j - i >= 4 && (line[j - 3] == u'.' || line[j - 3] == u',') &&
                           line[j - 2].isDigit() && line[j - 1].isDigit() &&
                           !(next < n && line[next] == u'%');
        if (cents)
            return isFigureRow(QStringView(line).left(i));
        // Skips the rest of this number; the loop's ++i then moves past its last character.
        i = j;
    }
    // With no two-decimal amount, the whole line is read as the label.
    return isFigureRow(line);
}

bool isItemDiscount(QStringView label, double amount)
{
    // A discount label alone is not enough; the amount must also be below zero.
    return amount < 0 && readLabel(label).discount;
}

bool isServiceCharge(QStringView label)
{
    return readLabel(label).serviceCharge;
}

bool isNoItemText(QStringView lower)
{
    static const TermSet phrases(closingPhrases() + noItemPhrases());
    return phrases.foundIn(lower);
}

bool namesNothing(QStringView text)
{
    // Counts consecutive letters. Three in a row, or a single CJK letter, names something; empty
    // text names nothing.
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isLetter() ? run + 1 : 0;
        // One character of a script without blanks is a word already.
        if (run >= 3 || (run > 0 && isCjkLetter(c)))
            return false;
    }
    return true;
}

bool isArticleNumber(QStringView s)
{
    // Bracketed form, "(A12)": at most 5 characters inside, letters and digits only, at least one
    // digit and at most two letters.
    if (s.size() > 1 && s.front() == u'(' && s.back() == u')') {
        const QStringView inner = s.mid(1, s.size() - 2);
        return inner.size() <= 5 && digitCount(inner) >= 1 && letterCount(inner) <= 2 &&
               digitCount(inner) + letterCount(inner) == inner.size();
    }
    // Trailing marks go first: "3301-0021-" is judged as "3301-0021".
    while (!s.isEmpty() && (s.back() == u'-' || s.back() == u'.' || s.back() == u':'))
        s.chop(1);
    if (s.isEmpty() || s.size() > 20)
        return false;
    qsizetype digits = 0;
    qsizetype letters = 0;
    for (const QChar c : s) {
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            ++digits;
        else if (c.isLetter())
            ++letters;
        else if (c != u'-' && c != u'/' && c != u'.')
            return false;
    }
    // Digits alone need four or more: "412-" fails, "9551234567012" passes.
    if (letters == 0)
        return digits >= 4;
    const bool digitLast = s.back().isDigit();
    // One letter with two or more digits, ending on a digit or starting with the letter: "A123"
    // passes, and so does "A12" (a letter first, four characters or fewer). "12A" falls through to
    // the rule below.
    if (letters == 1 && digits >= 2 && (digitLast || s.front().isLetter()))
        return digits >= 3 || (s.size() <= 4 && s.front().isLetter());
    // Otherwise six or more digits, with at most two letters.
    return digits >= 6 && letters <= 2;
}

QString articleNumberText(QStringView s)
{
    // Applies the same trims as isArticleNumber, without its checks.
    if (s.size() > 1 && s.front() == u'(' && s.back() == u')')
        s = s.mid(1, s.size() - 2);
    while (!s.isEmpty() && (s.back() == u'-' || s.back() == u'.' || s.back() == u':'))
        s.chop(1);
    return s.toString();
}

namespace {

// Whether `word`, its letters folded to one case, is in `set`: without a
// copy of the word for the short words these tables hold.
bool inFoldedSet(QStringView word, const QSet<QString> &set, bool upper)
{
    char16_t folded[8];
    // The buffer holds 8 characters, so a longer word is rejected before it is filled.
    if (word.size() > 8)
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        folded[i] = (upper ? word[i].toUpper() : word[i].toLower()).unicode();
    return set.contains(QString::fromRawData(reinterpret_cast<const QChar *>(folded), word.size()));
}

} // namespace

bool isTaxCode(QStringView word)
{
    static const QSet<QString> codes(taxCodeWords().cbegin(), taxCodeWords().cend());
    // Marks around the code: "ZR*", "SR-", "*SR".
    while (!word.isEmpty() && (word.back() == u'*' || word.back() == u'-' || word.back() == u'#'))
        word.chop(1);
    while (!word.isEmpty() && (word.front() == u'*' || word.front() == u'#'))
        word = word.mid(1);
    // Two or three characters remain after trimming and are compared upper-cased: "sr*" matches as
    // "SR".
    return word.size() >= 2 && word.size() <= 3 && inFoldedSet(word, codes, true);
}

bool isPriceFlag(QStringView s)
{
    if (s.isEmpty() || s.size() > 4)
        return false;
    if (isTaxCode(s))
        return true;
    // "*", "**", "*S", ".S", "#", "§", "T1"; the marks of a reduced rate after
    // a yen or won price: "※", "軽".
    if (s.size() == 1 && isReducedRateMark(s.front()))
        return true;
    qsizetype i = 0;
    // Skips the leading marks. Marks alone ("**") are a flag; a lone ASCII letter ("S") also is,
    // with or without marks before it.
    while (i < s.size() && (s[i] == u'*' || s[i] == u'.' || s[i] == u'#' || s[i] == u'\u00a7'))
        ++i;
    const QStringView rest = s.mid(i);
    if (i > 0 && rest.isEmpty())
        return true;
    if (rest.size() == 1 && rest[0].isLetter() && rest[0].unicode() < 128)
        return true;
    // "T1", "A2": a tax class with its number.
    return rest.size() == 2 && rest[0].isUpper() && rest[0].unicode() < 128 && rest[1].isDigit();
}

bool isReducedRateMark(QChar c)
{
    return c == u'\u203b' || c == u'\u8efd' || c == u'\u2606' || c == u'\u2605';
}

bool isUnitWord(QStringView word)
{
    // The length cap rules out long words before the unit table is asked.
    return word.size() <= 6 && isItemUnit(word);
}

const QStringList &moneyMarks()
{
    static const QStringList marks = [] {
        QStringList out;
        for (const CurrencySymbol &row : currencySymbolTable()) {
            out.append(row.symbol);
            out.append(row.code);
        }
        for (const QString &region : taxProfiles().keys()) {
            if (const std::optional<QString> code = currencyCode(region))
                out.append(*code);
        }
        out += localCurrencyMarks();
        // The same text can come from a symbol, a code or a local mark.
        out.removeDuplicates();
        // Longest first, stable for equal lengths, so a scan in this order meets a longer mark
        // before a shorter one it contains.
        std::stable_sort(out.begin(), out.end(),
                         [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return out;
    }();
    return marks;
}

} // namespace kestova::ReceiptFieldMapper
