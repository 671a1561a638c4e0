#include "kestova/recognition/ItemWords.h"

#include "kestova/recognition/ReceiptPatterns.h"
#include "kestova/recognition/RegexPattern.h"
#include "kestova/recognition/RegionalTables.h"
#include "kestova/recognition/TermSet.h"
#include "kestova/recognition/TextNormalizers.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// How a word of a label speaks for it naming a figure. A strong word is
// seldom part of anything sold ("GST", "subtotal"); a weak one often is
// ("change", "total", "card"), so only a label made of nothing else is a
// figure. A modifier ("grand", "net", "item", "unit") names a figure only
// beside a strong or weak word: "Item count" and "Gross amt" are figures'
// labels, "Sale item" and "Unit" are things sold.
enum class Weight { strong, weak, modifier };

struct FigureWord {
    Weight weight = Weight::modifier;
    std::optional<Figure> figure; // none for a modifier
    bool includes = false;        // "incl", "excl": the tax word that follows qualifies a total
};

// Figure words in English and in the languages of the regions' receipts,
// by what they name and how strongly they name it. Short forms are derived
// from the long ones (see abbreviationOf), so only forms no rule derives
// stand here.
const QHash<QString, FigureWord> &figureWords()
{
    static const QHash<QString, FigureWord> table = [] {
        using enum Weight;
        struct Group {
            Weight weight;
            std::optional<Figure> figure;
            const char *words; // separated by blanks
        };
        const Group groups[] = {
            {weak, Figure::total,
             "total totals totale totaal totalt sum summe summa suma gesamt razem toplam jumlah nett amount "
             "betrag montant importe importo bedrag belopp kwota tutar"},
            {strong, Figure::total, "gesamtbetrag endbetrag"},
            {strong, Figure::subtotal, "subtotal subtotaal zwischensumme imponibile"},
            {strong, Figure::tax,
             "tax taxes taxable gst sst vat hst pst qst iva tva mwst ust btw moms ptu kdv ppn cgst sgst igst "
             "utgst cess cukai pajak"},
            {strong, Figure::rounding, "rounding roundoff pembulatan pelarasan"},
            {weak, Figure::rounding, "round rounded adj adjust adjustment"},
            {weak, Figure::tender,
             "cash cashless tender paid pay payment received card credit debit visa mastercard master amex "
             "american express discover eftpos approved approval auth authorised authorized tunai bayar "
             "bayaran bar gegeben karte especes espèces contanti efectivo contant kontant nakit"},
            {strong, Figure::tender, "tendered"},
            {weak, Figure::balance, "payable balance due owing deposit"},
            {weak, Figure::change, "change baki kembali kembalian rendu monnaie resto cambio reszta"},
            {strong, Figure::change, "rückgeld wechselgeld wisselgeld"},
            {weak, Figure::count, "qty qnty quantity count anzahl kuantiti kuantitas"},
            {strong, Figure::discount,
             "discount discounts savings saving rabatt remise sconto descuento korting rabat indirim diskaun "
             "diskon potongan"},
            {weak, Figure::discount, "disc promo promotion rebate voucher coupon less off"},
            {weak, Figure::charge, "charge charges tip tips shipping delivery handling fee fees levy"},
            {strong, Figure::charge, "gratuity surcharge"},
            {modifier, std::nullopt,
             "grand sub net netto gross brutto sales sale final order purchase bill item items article "
             "articles artikel price unit units desc description code rate summary analysis standard rated "
             "zero exempt type mode method invoice receipt value ttc all harga service svc serv srv"},
        };
        QHash<QString, FigureWord> out;
        for (const Group &group : groups) {
            for (const QString &word : QString::fromUtf8(group.words).split(u' '))
                out.insert(word, FigureWord{group.weight, group.figure, false});
        }
        // "incl", "excl": a tax named after them qualifies a total.
        for (const QString &word :
             u"incl inclusive including includes included inc excl exclusive excluding excludes inkl zzgl"_s
                 .split(u' '))
            out.insert(word, FigureWord{Weight::modifier, std::nullopt, true});
        return out;
    }();
    return table;
}

// Figure words of the scripts written without blanks between words, found
// inside a run of letters.
struct InnerWord {
    QString text;
    Figure figure;
};
const QList<InnerWord> &innerFigureWords()
{
    static const QList<InnerWord> words{
        {u"小計"_s, Figure::subtotal}, {u"小计"_s, Figure::subtotal}, {u"合計"_s, Figure::total},
        {u"合计"_s, Figure::total},    {u"総額"_s, Figure::total},    {u"합계"_s, Figure::total},
        {u"총액"_s, Figure::total},    {u"消費税"_s, Figure::tax},    {u"内税"_s, Figure::tax},
        {u"外税"_s, Figure::tax},      {u"税额"_s, Figure::tax},      {u"税込"_s, Figure::tax},
        {u"부가세"_s, Figure::tax},    {u"預り"_s, Figure::tender},   {u"預かり"_s, Figure::tender},
        {u"現金"_s, Figure::tender},   {u"现金"_s, Figure::tender},   {u"お釣"_s, Figure::change},
        {u"釣銭"_s, Figure::change},   {u"おつり"_s, Figure::change}, {u"找零"_s, Figure::change},
        {u"値引"_s, Figure::discount}, {u"割引"_s, Figure::discount}, {u"折扣"_s, Figure::discount},
        {u"点数"_s, Figure::count},    {u"個数"_s, Figure::count},    {u"クレジット"_s, Figure::tender},
    };
    return words;
}

bool isVowel(QChar c)
{
    return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u';
}

bool isAsciiLetters(QStringView word)
{
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() >= u'a' && c <= u'z'; });
}

// A short form of a figure word of five letters or more, as receipts write
// them when a column is narrow: its first letters ("DISC", "BAL", "TOT",
// "QUANT") or its consonants in order, keeping its first letter and leaving
// out at most two ("TTL", "AMT", "QTY", "RNDG", "PYMT", "TNDR"). Where two
// words fit, the one that leaves out fewest letters. Taken as weak words: a
// short form that is also a word of its own is read as a figure only when the
// whole label is made of figure words.
std::optional<Figure> abbreviationOf(QStringView word)
{
    if (word.size() < 3 || word.size() > 6 || !isAsciiLetters(word))
        return std::nullopt;
    const bool consonants = std::none_of(word.begin() + 1, word.end(), [](QChar c) { return isVowel(c); });
    struct LongForm {
        QString text;
        QString skeleton; // the consonants after the first letter
        Figure figure;
    };
    static const QList<LongForm> longForms = [] {
        QList<LongForm> out;
        for (auto it = figureWords().cbegin(); it != figureWords().cend(); ++it) {
            if (!it->figure || it.key().size() < 5 || !isAsciiLetters(it.key()))
                continue;
            QString skeleton;
            for (qsizetype i = 1; i < it.key().size(); ++i) {
                if (!isVowel(it.key()[i]))
                    skeleton.append(it.key()[i]);
            }
            out.append({it.key(), skeleton, *it->figure});
        }
        std::sort(out.begin(), out.end(),
                  [](const LongForm &a, const LongForm &b) { return a.text < b.text; });
        return out;
    }();
    std::optional<Figure> best;
    qsizetype fewest = 3;
    for (const LongForm &form : longForms) {
        if (form.text.front() != word.front() || form.text.size() <= word.size())
            continue;
        if (form.text.startsWith(word))
            return form.figure;
        if (!consonants)
            continue;
        // The letters in order among the long form's consonants.
        qsizetype at = 0;
        qsizetype used = 0;
        for (qsizetype i = 1; i < word.size(); ++i) {
            while (at < form.skeleton.size() && form.skeleton[at] != word[i])
                ++at;
            if (at == form.skeleton.size())
                break;
            ++at;
            ++used;
        }
        if (used != word.size() - 1)
            continue;
        const qsizetype skipped = form.skeleton.size() - used;
        if (skipped < fewest) {
            fewest = skipped;
            best = form.figure;
        }
    }
    return best;
}

// Long figure words that recognition often damages by a letter: "TOTA",
// "TOTAI", "CHANQE", "ADJUSTEMENT". Short words and words close to common
// item names ("round" and "pound", "price" and "prize") are matched exactly.
const QStringList &damagedForms()
{
    static const QStringList words{u"total"_s,    u"subtotal"_s,   u"rounding"_s,  u"tendered"_s,
                                   u"change"_s,   u"amount"_s,     u"balance"_s,   u"payment"_s,
                                   u"discount"_s, u"adjustment"_s, u"inclusive"_s, u"exclusive"_s,
                                   u"taxable"_s,  u"including"_s,  u"excluding"_s, u"quantity"_s};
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

// What one lower-cased word says by itself: the word, its plural, a short
// form, or the word with a letter damaged.
std::optional<FigureWord> lookupFigureWord(QStringView word)
{
    const QHash<QString, FigureWord> &words = figureWords();
    const QString text = word.toString();
    if (const auto it = words.constFind(text); it != words.cend())
        return *it;
    if (word.size() > 3 && word.endsWith(u's')) {
        if (const auto it = words.constFind(text.chopped(1)); it != words.cend())
            return *it;
    }
    if (const std::optional<Figure> figure = abbreviationOf(word))
        return FigureWord{Weight::weak, *figure, false};
    // Recognition reads a "Q" as an "O": "OTY", "OUANTITY".
    if (word.size() >= 3 && word.front() == u'o') {
        if (const auto it = words.constFind(u'q' + text.mid(1)); it != words.cend())
            return *it;
    }
    if (word.size() >= 4) {
        for (const QString &form : damagedForms()) {
            if (withinOneEdit(word, form))
                return words.value(form);
        }
    }
    // A long word with two letters misread in place: "SUBIUTAL", "R0UNDlNG".
    if (word.size() >= 8) {
        for (const QString &form : damagedForms()) {
            if (form.size() != word.size() || form.front() != word.front())
                continue;
            qsizetype differ = 0;
            for (qsizetype i = 0; i < word.size() && differ <= 2; ++i)
                differ += form[i] != word[i] ? 1 : 0;
            if (differ <= 2)
                return words.value(form);
        }
    }
    return std::nullopt;
}

// What one lower-cased word of a label says, digits already read as the
// letters they look like; also words written together ("subttl",
// "grandtotal", "nettamt").
std::optional<FigureWord> figureWordOf(const QString &word)
{
    // Longer than any figure word, damaged or not.
    if (word.size() > 16)
        return std::nullopt;
    if (const std::optional<FigureWord> w = lookupFigureWord(word))
        return w;
    for (const char *head : {"sub", "grand", "nett", "net", "gross"}) {
        const QLatin1String h(head);
        if (word.size() < h.size() + 3 || !word.startsWith(h))
            continue;
        std::optional<FigureWord> rest = lookupFigureWord(QStringView(word).mid(h.size()));
        if (!rest || !rest->figure)
            continue;
        if (h == "sub"_L1 && rest->figure == Figure::total)
            rest->figure = Figure::subtotal;
        return rest;
    }
    return std::nullopt;
}

// The words of three or more letters of a label, by what they say; shorter
// words (codes, "RM", "no", "x") say nothing either way, nor do a currency's
// code and units.
struct LabelWords {
    int strong = 0;
    int weak = 0;
    int modifier = 0;
    int other = 0;
    bool rate = false;     // a "%" in the label
    bool includes = false; // "incl", "excl"
    bool serviceWord = false;
    // The figures named, one bit each.
    uint32_t figures = 0;

    bool names(Figure f) const { return figures & (1u << unsigned(f)); }
    void add(Figure f) { figures |= 1u << unsigned(f); }
};

// What one word of a label says: nothing (a currency's code, a unit), a
// figure word, or another word. Receipts repeat their words, so each thread
// keeps the answers it worked out, by the word alone: whether the word has
// letters enough to count is the caller's to say.
struct TokenMeaning {
    bool counts = false;
    std::optional<FigureWord> word;
    bool service = false;
};

const TokenMeaning &tokenMeaning(const QString &token)
{
    thread_local QHash<QString, TokenMeaning> known;
    if (const auto it = known.constFind(token); it != known.cend())
        return *it;
    if (known.size() > 4096)
        known.clear();
    static const QSet<QString> currencies = [] {
        QSet<QString> codes;
        for (const QString &mark : moneyMarks()) {
            const QString lower = mark.toLower();
            if (lower.size() == 3 && isAsciiLetters(lower))
                codes.insert(lower);
        }
        return codes;
    }();
    // Units say nothing in a label ("TOTAL PCS"), but for the words that may
    // name what was sold ("BOX", "SET").
    static const QSet<QString> wordUnits{u"unit"_s, u"units"_s, u"set"_s,  u"sets"_s,
                                         u"box"_s,  u"pair"_s,  u"pack"_s, u"each"_s};
    TokenMeaning m;
    m.counts = !currencies.contains(token) && (!isUnitWord(token) || wordUnits.contains(token));
    if (m.counts) {
        m.word = figureWordOf(token);
        m.service = token == u"service"_s || token == u"svc"_s || token == u"srv"_s || token == u"serv"_s;
    }
    // The token may be a view of a caller's buffer: the table keeps a copy.
    return *known.insert(QString(token.constData(), token.size()), m);
}

bool isCjk(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3040 && u <= 0x30ff) || (u >= 0x3400 && u <= 0x9fff) || (u >= 0xac00 && u <= 0xd7af) ||
           (u >= 0xf900 && u <= 0xfaff);
}

LabelWords labelWords(QStringView label)
{
    LabelWords out;
    // The word being read, lower-cased, with digits read as the letters they
    // look like ("TOTA1", "T0TAL", "5UBTOTAL"); a longer word than any
    // figure word is only counted.
    constexpr qsizetype most = 24;
    char16_t word[most];
    qsizetype length = 0;
    qsizetype letters = 0;
    qsizetype cjkStart = -1; // a run of a script written without blanks starts here
    // "SUB TOTAL", "S/TOTAL": a total after "sub" is the subtotal.
    bool afterSub = false;
    const auto count = [&](const FigureWord &w) {
        if (w.weight == Weight::strong)
            ++out.strong;
        else if (w.weight == Weight::weak)
            ++out.weak;
        else
            ++out.modifier;
        out.includes = out.includes || w.includes;
        if (w.figure)
            out.add(*w.figure);
    };
    const auto close = [&](qsizetype end) {
        if (cjkStart >= 0) {
            const QStringView run = label.mid(cjkStart, end - cjkStart);
            const auto found = std::find_if(innerFigureWords().cbegin(), innerFigureWords().cend(),
                                            [&](const InnerWord &w) { return run.contains(w.text); });
            if (found != innerFigureWords().cend())
                count(FigureWord{Weight::strong, found->figure, false});
            else
                ++out.other;
        } else if (length > most) {
            ++out.other;
            afterSub = false;
        } else if (letters >= 3) {
            // Words of fewer letters (codes, "RM", "no", "x", "RM5") say nothing.
            const QString token = QString::fromRawData(reinterpret_cast<const QChar *>(word), length);
            const TokenMeaning &m = tokenMeaning(token);
            if (m.counts && m.word) {
                FigureWord w = *m.word;
                if (afterSub && w.figure == Figure::total)
                    w.figure = Figure::subtotal;
                count(w);
                afterSub = token == u"sub"_s;
                out.serviceWord = out.serviceWord || m.service;
            } else if (m.counts) {
                ++out.other;
                afterSub = false;
            }
        }
        length = 0;
        letters = 0;
        cjkStart = -1;
    };
    const auto append = [&](char16_t c) {
        if (length < most)
            word[length] = c;
        ++length;
    };
    for (qsizetype i = 0; i < label.size(); ++i) {
        const QChar c = label[i];
        if (c.isLetter()) {
            const bool cjk = isCjk(c);
            if (cjk != (cjkStart >= 0) && (length > 0 || cjkStart >= 0))
                close(i);
            if (cjk) {
                if (cjkStart < 0)
                    cjkStart = i;
                continue;
            }
            append(c.toLower().unicode());
            ++letters;
        } else if (c.isDigit() && cjkStart < 0) {
            append(c == u'0' ? u'o' : c == u'1' ? u'l' : c == u'5' ? u's' : c.unicode());
        } else if ((c == u'/' || c == u'.') && length == 1 && word[0] == u's' && i + 1 < label.size() &&
                   label[i + 1].isLetter()) {
            // "S/TOTAL", "S.TOTAL": short for "sub".
            length = 0;
            letters = 0;
            afterSub = true;
        } else {
            close(i);
            out.rate = out.rate || c == u'%';
        }
    }
    close(label.size());
    // "NO. OF ITEMS", "NUMBER OF ARTICLES": a count.
    if (out.strong + out.weak == 0 && out.modifier > 0 && out.other == 0) {
        static const RegexPattern numberOf(
            u"\\b(?:no|number)\\b\\.?\\s*of\\s+(?:items?|articles?|pieces|pcs)\\b"_s,
            RegexPattern::Case::Insensitive);
        if (numberOf.matches(label.toString())) {
            ++out.weak;
            out.add(Figure::count);
        }
    }
    // A service word beside a rate: "SVC 10%".
    if (out.serviceWord && out.rate && out.strong + out.weak == 0) {
        ++out.weak;
        out.add(Figure::charge);
    }
    return out;
}

bool namesAFigure(const LabelWords &words)
{
    if (words.strong + words.weak == 0)
        // A rate with nothing but codes beside it: "SR @ 6%", "T1 8.25 %".
        return words.rate && words.other == 0 && words.modifier == 0;
    // One word besides a tax name, or besides a figure and a rate, still
    // names a figure ("Service tax", "Takeout total incl. GST", "TOTAL 0%
    // SUPPLIES"); beside weak words alone, none.
    return words.other == 0 || ((words.strong > 0 || words.rate) && words.other <= 1);
}

// Of the figures a label names, the one the line states: a count over the
// total it counts ("TOTAL QTY"), change over what is due ("CHANGE DUE"), a
// total over the tax it includes ("GRAND TOTAL INCL. VAT").
Figure headFigure(const LabelWords &words)
{
    static const Figure order[] = {Figure::subtotal, Figure::tax,    Figure::rounding, Figure::discount,
                                   Figure::charge,   Figure::change, Figure::count,    Figure::tender,
                                   Figure::balance,  Figure::total};
    const bool totalIncludingTax =
        words.includes && (words.names(Figure::total) || words.names(Figure::balance));
    for (const Figure f : order) {
        if (f == Figure::tax && totalIncludingTax)
            continue;
        if (words.names(f))
            return f;
    }
    return words.rate ? Figure::tax : Figure::total;
}

std::optional<Figure> figureOf(const LabelWords &words)
{
    if (!namesAFigure(words))
        return std::nullopt;
    return headFigure(words);
}

bool namesServiceCharge(const LabelWords &words, QStringView label)
{
    if ((words.serviceWord && words.names(Figure::charge)) || (words.names(Figure::charge) && words.rate))
        return namesAFigure(words);
    // "S/C 10%", "SC 10%": the short form beside a rate.
    QStringView trimmed = label;
    while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
        trimmed = trimmed.mid(1);
    for (const QStringView form : {u"s/c", u"s.c", u"s/chg", u"sc"}) {
        if (trimmed.startsWith(form, Qt::CaseInsensitive) &&
            (trimmed.size() == form.size() || !trimmed[form.size()].isLetter()))
            return words.rate || words.names(Figure::charge) || trimmed.size() == form.size();
    }
    return false;
}

} // namespace

TextPieces piecesOf(QStringView text)
{
    // Room for every piece at once: a long line grows no list step by step.
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        count += text[i] != u' ' && (i == 0 || text[i - 1] == u' ');
    TextPieces out;
    out.reserve(count);
    qsizetype start = -1;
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
    return set.contains(QString::fromRawData(text.data(), text.size()));
}

std::optional<Figure> figureOfLabel(QStringView label)
{
    return figureOf(labelWords(label));
}

LabelReading readLabel(QStringView label)
{
    const LabelWords words = labelWords(label);
    LabelReading out;
    out.figure = figureOf(words);
    if (!out.figure) {
        const qsizetype colon = label.indexOf(u':');
        if (colon > 0)
            out.figure = figureOf(labelWords(label.left(colon)));
    }
    out.serviceCharge = namesServiceCharge(words, label);
    out.discount = words.names(Figure::discount) && (namesAFigure(words) || words.other <= 2);
    return out;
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
            return isFigureRow(QStringView(line).left(i));
        i = j;
    }
    return isFigureRow(line);
}

bool isItemDiscount(QStringView label, double amount)
{
    return amount < 0 && readLabel(label).discount;
}

bool isServiceCharge(QStringView label)
{
    return readLabel(label).serviceCharge;
}

bool isNoItemText(QStringView lower)
{
    static const TermSet phrases = [] {
        QStringList terms = closingPhrases();
        terms += {u"thank"_s,  u"welcome"_s,  u"come again"_s, u"goods sold"_s, u"returnable"_s,
                  u"refund"_s, u"exchange"_s, u"no return"_s,  u"returns"_s};
        return TermSet(terms);
    }();
    return phrases.foundIn(lower);
}

const QStringList &noteBarringPhrases()
{
    static const QStringList phrases = {
        u"payment"_s,   u"billing"_s,         u"contact"_s, u"shipping address"_s, u"order"_s,
        u"thank you"_s, u"common question"_s, u"how do"_s,  u"sincerely"_s,        u"regards"_s};
    return phrases;
}

bool namesNothing(QStringView text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isLetter() ? run + 1 : 0;
        // One character of a script without blanks is a word already.
        if (run >= 3 || (run > 0 && isCjk(c)))
            return false;
    }
    return true;
}

bool isArticleNumber(QStringView s)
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
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            ++digits;
        else if (c.isLetter())
            ++letters;
        else if (c != u'-' && c != u'/' && c != u'.')
            return false;
    }
    if (letters == 0)
        return digits >= 4;
    const bool digitLast = s.back().isDigit();
    if (letters == 1 && digits >= 2 && (digitLast || s.front().isLetter()))
        return digits >= 3 || (s.size() <= 4 && s.front().isLetter());
    return digits >= 6 && letters <= 2;
}

QString articleNumberText(QStringView s)
{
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
    if (word.size() > 8)
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        folded[i] = (upper ? word[i].toUpper() : word[i].toLower()).unicode();
    return set.contains(QString::fromRawData(reinterpret_cast<const QChar *>(folded), word.size()));
}

} // namespace

bool isTaxCode(QStringView word)
{
    static const QSet<QString> codes{u"SR"_s, u"ZR"_s,  u"ZRL"_s, u"SR0"_s, u"ZR0"_s, u"ZRE"_s,
                                     u"ES"_s, u"OS"_s,  u"TX"_s,  u"NT"_s,  u"SRO"_s, u"ZRO"_s,
                                     u"RS"_s, u"DS"_s,  u"GS"_s,  u"IM"_s,  u"TZ"_s,  u"NR"_s,
                                     u"EX"_s, u"EXM"_s, u"SRI"_s, u"ZRI"_s, u"NTX"_s};
    // Marks around the code: "ZR*", "SR-", "*SR".
    while (!word.isEmpty() && (word.back() == u'*' || word.back() == u'-' || word.back() == u'#'))
        word.chop(1);
    while (!word.isEmpty() && (word.front() == u'*' || word.front() == u'#'))
        word = word.mid(1);
    return word.size() >= 2 && word.size() <= 3 && inFoldedSet(word, codes, true);
}

bool isPriceFlag(QStringView s)
{
    if (s.isEmpty() || s.size() > 4)
        return false;
    if (isTaxCode(s))
        return true;
    // "*", "**", "*S", ".S", "#", "§", "T1"
    qsizetype i = 0;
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

bool isUnitWord(QStringView word)
{
    static const QSet<QString> words{
        u"pc"_s,    u"pcs"_s,  u"pce"_s, u"pkt"_s, u"pkts"_s, u"kg"_s,   u"kgs"_s,  u"g"_s,    u"gm"_s,
        u"gr"_s,    u"l"_s,    u"ltr"_s, u"lt"_s,  u"ml"_s,   u"ea"_s,   u"each"_s, u"u"_s,    u"unit"_s,
        u"units"_s, u"nos"_s,  u"btl"_s, u"box"_s, u"set"_s,  u"sets"_s, u"m"_s,    u"pair"_s, u"pr"_s,
        u"ctn"_s,   u"pack"_s, u"pk"_s,  u"lb"_s,  u"lbs"_s,  u"oz"_s,   u"stk"_s,  u"st"_s,   u"stück"_s,
        u"kpl"_s,   u"個"_s,   u"点"_s,  u"本"_s,  u"doz"_s};
    return !word.isEmpty() && word.size() <= 5 && inFoldedSet(word, words, false);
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
        out.removeDuplicates();
        std::stable_sort(out.begin(), out.end(),
                         [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return out;
    }();
    return marks;
}

} // namespace kestova::ReceiptFieldMapper
