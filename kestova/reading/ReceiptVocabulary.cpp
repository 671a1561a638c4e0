/*
 * Reads the labels printed beside a receipt's amounts and holds the word tables the receipt
 * readers share: figure words by language with a weight and flags, till short forms, words of
 * scripts written without blanks, column headers, departments, units, address, person, date and
 * tax-table words. labelWords splits a label into words and looks each one up, exactly, as a
 * plural, with an O read as a Q, or with one or two letters damaged, into a LabelWords tally.
 * namesAFigure, headFigure and figureOf then judge that tally, and readReceiptLabel adds the
 * label's other marks to the result. Every table is a function-local static built once on first
 * use. tokenMeaning and taxDisplayName keep per-thread caches that are dropped whole once they
 * pass a bound.
 */
#include "kestova/reading/ReceiptVocabulary.h"

#include "kestova/reading/RegexPattern.h"
#include "kestova/reading/RegionalTables.h"
#include "kestova/reading/TermSet.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// ---------------------------------------------------------------------------
// The vocabulary proper: words by what they name and how strongly.

// How a word of a label speaks for it naming a figure. A strong word is
// seldom part of anything sold ("GST", "subtotal"); a weak one often is
// ("change", "total", "card"), so only a label made of nothing else is a
// figure. A modifier ("grand", "net", "item", "unit") names a figure only
// beside a strong or weak word: "Item count" and "Gross amt" are figures'
// labels, "Sale item" and "Unit" are things sold.
enum class Weight { strong, weak, modifier };

// What else a word says.
enum WordFlag : unsigned {
    // Each flag is its own bit, so a word's flags can be OR-ed into a label's gathered flags and
    // tested with a mask such as flagIncludes | flagExcludes.
    flagGoods = 1,          // also a common word of goods ("cash box", "tip", "bar", "promo")
    flagIncludes = 2,       // the tax that follows or precedes is in the amount ("incl", "inkl", "termasuk")
    flagExcludes = 4,       // the tax is left out ("excl", "zzgl")
    flagService = 8,        // a word of service ("service", "svc", "bedienung")
    flagRefund = 16,        // money given back ("refund", "erstattung")
    flagMakesSubtotal = 32, // a total beside it is the subtotal ("sub", "sous", "ara", "kecil")
    flagInclusiveTax = 64,  // a tax always in the prices (the fiscal "PTU")
    flagUnsettled = 128,    // "chg": a charge or change, as the words beside it say
    // A word of a language that puts the thing named last: another word after
    // it is what the label names ("TAX FORMS" is a form, "Tourism tax" a tax).
    flagHeadsName = 256,
    flagTaxBase = 512, // the amount a tax is worked out on ("taxable")
};

// What a lookup gives for one word. The weight decides how much else a label may hold beside it,
// the figure is the bit labelWords sets, and the flags are OR-ed into the label's flags.
struct FigureWord {
    Weight weight = Weight::modifier;
    std::optional<Figure> figure; // none for a modifier
    unsigned flags = 0;
};

// One row of the vocabulary. figureWords splits `words` at its blanks, and every word of the row
// gets the row's weight, figure and flags.
struct Group {
    const char *language;
    Weight weight;
    std::optional<Figure> figure;
    unsigned flags;
    const char *words; // separated by blanks, lower case
};

// The words, language by language. A word may stand in several languages;
// its first entry holds. Words printed with and without their accents
// (recognition and some tills drop them) stand in both forms.
const QList<Group> &vocabularyGroups()
{
    using enum Weight;
    // Row order is lookup order. figureWords keeps a word's first entry, so a word listed again in
    // a later row keeps the meaning of its earlier row. Accented and plain spellings are listed
    // side by side because the lookups compare exact lower-case text.
    static const QList<Group> groups{
        // English, and the words every region's tills print.
        {"en", weak, Figure::total, 0, "total totals sum amount"},
        {"en", weak, Figure::total, flagGoods, "nett"},
        {"en", strong, Figure::subtotal, 0, "subtotal subtotals"},
        {"en", strong, Figure::tax, flagHeadsName,
         "tax taxes gst sst vat hst pst qst cgst sgst igst utgst cess"},
        {"en", strong, Figure::tax, flagTaxBase, "taxable"},
        {"en", strong, Figure::rounding, 0, "rounding roundoff"},
        {"en", weak, Figure::rounding, 0, "round rounded adj adjust adjustment adjustments"},
        {"en", weak, Figure::tender, 0,
         "cashless tender paid pay payment payments received credit debit visa mastercard master amex "
         "american express discover eftpos approved approval auth authorised authorized accepted"},
        {"en", weak, Figure::tender, flagGoods, "cash card"},
        {"en", strong, Figure::tender, 0, "tendered"},
        {"en", weak, Figure::balance, 0, "payable balance due owing outstanding"},
        {"en", weak, Figure::change, 0, "change"},
        {"en", weak, Figure::count, 0, "qty quantity count"},
        {"en", strong, Figure::discount, 0, "discount discounts savings saving markdown"},
        {"en", weak, Figure::discount, flagGoods, "promo promotion voucher coupon"},
        {"en", weak, Figure::discount, 0, "rebate less off"},
        {"en", weak, Figure::charge, 0, "charge charges shipping levy"},
        {"en", weak, Figure::charge, flagGoods, "tip tips delivery handling fee fees"},
        {"en", strong, Figure::charge, 0, "gratuity surcharge"},
        {"en", weak, Figure::deposit, flagGoods, "deposit"},
        {"en", modifier, std::nullopt, 0,
         "grand net gross sales sale final order purchase bill item items article articles price unit units "
         "desc description code rate summary analysis standard rated zero exempt free type mode method "
         "invoice receipt value all number"},
        {"en", modifier, std::nullopt, flagService, "service services"},
        {"en", modifier, std::nullopt, flagMakesSubtotal, "sub"},
        {"en", modifier, std::nullopt, flagRefund, "refund refunded"},
        {"en", modifier, std::nullopt, flagIncludes, "incl inclusive including flagIncludes included inc"},
        {"en", modifier, std::nullopt, flagExcludes, "excl exclusive excluding flagExcludes exc"},

        // German.
        {"de", weak, Figure::total, 0, "summe gesamt betrag"},
        {"de", strong, Figure::total, 0, "gesamtbetrag endbetrag gesamtsumme rechnungsbetrag endsumme"},
        {"de", strong, Figure::subtotal, 0, "zwischensumme"},
        {"de", strong, Figure::tax, 0, "mwst ust mehrwertsteuer umsatzsteuer"},
        {"de", weak, Figure::tax, 0, "steuer"},
        {"de", weak, Figure::tender, 0, "gegeben zahlung bezahlt girocard kartenzahlung"},
        {"de", weak, Figure::tender, flagGoods, "bar karte"},
        {"de", strong, Figure::change, 0, "rückgeld ruckgeld rueckgeld wechselgeld"},
        {"de", weak, Figure::change, 0, "zurück zuruck zurueck"},
        {"de", weak, Figure::balance, 0, "zahlen bezahlen"},
        {"de", strong, Figure::discount, 0, "rabatt nachlass"},
        {"de", weak, Figure::deposit, flagGoods, "pfand leergut"},
        {"de", strong, Figure::charge, 0, "trinkgeld zuschlag bedienungsgeld"},
        {"de", weak, Figure::charge, 0, "gebühr gebuhr gebühren"},
        {"de", strong, Figure::rounding, 0, "rundung"},
        {"de", weak, Figure::count, 0, "anzahl"},
        {"de", modifier, std::nullopt, 0, "netto brutto artikel posten"},
        {"de", modifier, std::nullopt, flagService, "bedienung"},
        {"de", modifier, std::nullopt, flagRefund, "erstattung rückerstattung ruckerstattung"},
        {"de", modifier, std::nullopt, flagIncludes, "inkl inklusive enthalten enth"},
        {"de", modifier, std::nullopt, flagExcludes, "zzgl exkl exklusive"},

        // French.
        {"fr", weak, Figure::total, 0, "montant"},
        {"fr", strong, Figure::tax, 0, "tva taxe"},
        {"fr", weak, Figure::tender, 0, "espèces especes paiement payé réglé regle chèque cheque"},
        {"fr", weak, Figure::tender, flagGoods, "carte"},
        {"fr", weak, Figure::change, 0, "rendu monnaie"},
        {"fr", weak, Figure::balance, 0, "payer"},
        {"fr", strong, Figure::discount, 0, "remise réduction reduction"},
        {"fr", strong, Figure::charge, 0, "pourboire"},
        {"fr", strong, Figure::rounding, 0, "arrondi"},
        {"fr", weak, Figure::deposit, flagGoods, "consigne"},
        {"fr", weak, Figure::count, 0, "quantité quantite qté qte"},
        {"fr", modifier, std::nullopt, 0, "brut"},
        {"fr", modifier, std::nullopt, flagMakesSubtotal, "sous"},
        {"fr", modifier, std::nullopt, flagRefund, "remboursement"},
        {"fr", modifier, std::nullopt, flagIncludes, "ttc compris comprise"},
        {"fr", modifier, std::nullopt, flagExcludes, "hors"},

        // Italian.
        {"it", weak, Figure::total, 0, "totale importo"},
        {"it", strong, Figure::subtotal, 0, "subtotale imponibile"},
        {"it", strong, Figure::tax, 0, "iva"},
        {"it", weak, Figure::tax, 0, "imposta imposte"},
        {"it", weak, Figure::tender, 0, "contanti contante pagamento pagato bancomat"},
        {"it", weak, Figure::tender, flagGoods, "carta"},
        {"it", weak, Figure::change, 0, "resto"},
        {"it", weak, Figure::balance, 0, "pagare saldo"},
        {"it", strong, Figure::discount, 0, "sconto sconti abbuono"},
        {"it", weak, Figure::charge, flagService, "servizio"},
        {"it", strong, Figure::rounding, 0, "arrotondamento"},
        {"it", weak, Figure::count, 0, "pezzi"},
        {"it", modifier, std::nullopt, 0, "complessivo complessiva generale articoli"},
        {"it", modifier, std::nullopt, flagMakesSubtotal, "parziale"},
        {"it", modifier, std::nullopt, flagRefund, "reso rimborso"},
        {"it", modifier, std::nullopt, flagIncludes, "inclusa incluso compresa compreso cui"},

        // Spanish.
        {"es", weak, Figure::total, 0, "importe"},
        {"es", strong, Figure::subtotal, 0, "imponible"},
        {"es", strong, Figure::tax, 0, "impuesto impuestos"},
        {"es", weak, Figure::tender, 0, "efectivo tarjeta pago pagado entregado"},
        {"es", weak, Figure::change, 0, "cambio vuelto vuelta"},
        {"es", weak, Figure::balance, 0, "pagar"},
        {"es", strong, Figure::discount, 0, "descuento descuentos"},
        {"es", strong, Figure::charge, 0, "propina"},
        {"es", strong, Figure::rounding, 0, "redondeo"},
        {"es", weak, Figure::count, 0, "cantidad"},
        {"es", modifier, std::nullopt, 0, "base"},
        {"es", modifier, std::nullopt, flagService, "servicio"},
        {"es", modifier, std::nullopt, flagMakesSubtotal, "parcial"},
        {"es", modifier, std::nullopt, flagRefund, "devolución devolucion reembolso"},
        {"es", modifier, std::nullopt, flagIncludes, "incluido incluida incluidos"},

        // Dutch.
        {"nl", weak, Figure::total, 0, "totaal bedrag"},
        {"nl", strong, Figure::subtotal, 0, "subtotaal"},
        {"nl", strong, Figure::tax, 0, "btw"},
        {"nl", weak, Figure::tender, 0, "contant pinnen betaald betaling"},
        {"nl", weak, Figure::tender, flagGoods, "pin"},
        {"nl", strong, Figure::change, 0, "wisselgeld"},
        {"nl", weak, Figure::change, 0, "terug"},
        {"nl", weak, Figure::balance, 0, "betalen"},
        {"nl", strong, Figure::discount, 0, "korting"},
        {"nl", weak, Figure::deposit, flagGoods, "statiegeld"},
        {"nl", strong, Figure::charge, 0, "fooi"},
        {"nl", strong, Figure::rounding, 0, "afronding"},
        {"nl", weak, Figure::count, 0, "aantal"},
        {"nl", modifier, std::nullopt, flagService, "bediening"},
        {"nl", modifier, std::nullopt, flagIncludes, "inclusief inbegrepen"},

        // Swedish.
        {"sv", weak, Figure::total, 0, "totalt summa belopp"},
        {"sv", strong, Figure::tax, 0, "moms"},
        {"sv", weak, Figure::tender, 0, "kontant kontanter betalning betalt"},
        {"sv", weak, Figure::tender, flagGoods, "kort"},
        {"sv", strong, Figure::change, 0, "växel vaxel"},
        {"sv", weak, Figure::change, 0, "tillbaka"},
        {"sv", weak, Figure::balance, 0, "betala"},
        {"sv", weak, Figure::deposit, flagGoods, "pant"},
        {"sv", strong, Figure::charge, 0, "dricks"},
        {"sv", strong, Figure::rounding, 0, "avrundning öresavrundning oresavrundning"},
        {"sv", weak, Figure::count, 0, "antal"},
        {"sv", modifier, std::nullopt, 0, "att"},
        {"sv", modifier, std::nullopt, flagIncludes, "varav"},

        // Polish.
        {"pl", weak, Figure::total, 0, "suma razem kwota"},
        {"pl", strong, Figure::total, 0, "należność naleznosc"},
        {"pl", weak, Figure::balance, 0, "zapłaty zaplaty"},
        {"pl", strong, Figure::tax, flagInclusiveTax, "ptu"},
        {"pl", strong, Figure::tax, flagTaxBase, "opodatkowana opodatkowanej opodatk"},
        {"pl", weak, Figure::tender, 0, "gotówka gotowka płatność platnosc zapłacono zaplacono przelew"},
        {"pl", weak, Figure::tender, flagGoods, "karta"},
        {"pl", strong, Figure::change, 0, "reszta"},
        {"pl", strong, Figure::discount, 0, "rabat upust"},
        {"pl", weak, Figure::charge, 0, "opłata oplata"},
        {"pl", strong, Figure::rounding, 0, "zaokrąglenie zaokraglenie"},
        {"pl", weak, Figure::count, 0, "ilość ilosc"},
        {"pl", modifier, std::nullopt, 0, "sprzedaż sprzedaz"},
        {"pl", modifier, std::nullopt, flagService, "serwis serwisowa serwisu"},
        {"pl", modifier, std::nullopt, flagRefund, "zwrot"},

        // Turkish.
        {"tr", weak, Figure::total, 0, "toplam tutar"},
        {"tr", strong, Figure::tax, 0, "kdv"},
        {"tr", weak, Figure::tender, 0, "nakit ödeme odeme"},
        {"tr", weak, Figure::tender, flagGoods, "kart"},
        {"tr", strong, Figure::change, 0, "paraüstü paraustu"},
        {"tr", weak, Figure::change, 0, "üstü ustu"},
        {"tr", strong, Figure::discount, 0, "indirim"},
        {"tr", strong, Figure::charge, 0, "bahşiş bahsis"},
        {"tr", strong, Figure::rounding, 0, "yuvarlama"},
        {"tr", weak, Figure::count, 0, "adet"},
        {"tr", modifier, std::nullopt, flagService, "servis"},
        {"tr", modifier, std::nullopt, flagMakesSubtotal, "ara"},
        {"tr", modifier, std::nullopt, 0, "para"},
        {"tr", modifier, std::nullopt, flagIncludes, "dahil"},

        // Malay and Indonesian.
        {"ms", weak, Figure::total, 0, "jumlah"},
        {"ms", strong, Figure::subtotal, 0, "subjumlah"},
        {"ms", strong, Figure::tax, 0, "cukai pajak ppn"},
        {"ms", weak, Figure::tender, 0, "tunai bayar bayaran pembayaran dibayar kredit"},
        {"ms", weak, Figure::tender, flagGoods, "kad kartu"},
        {"ms", weak, Figure::change, 0, "baki kembali kembalian"},
        {"ms", strong, Figure::discount, 0, "diskaun diskon potongan"},
        {"ms", weak, Figure::charge, 0, "caj biaya"},
        {"ms", strong, Figure::rounding, 0, "pembulatan pelarasan"},
        {"ms", weak, Figure::count, 0, "kuantiti kuantitas"},
        {"ms", modifier, std::nullopt, 0, "besar keseluruhan bersih semua"},
        {"ms", modifier, std::nullopt, flagService, "perkhidmatan layanan"},
        {"ms", modifier, std::nullopt, flagMakesSubtotal, "kecil"},
        {"ms", modifier, std::nullopt, flagIncludes, "termasuk"},

        // Arabic, as the Gulf's bilingual tills print it.
        {"ar", weak, Figure::total, 0, "المجموع الإجمالي الاجمالي"},
        {"ar", strong, Figure::tax, 0, "ضريبة الضريبة"},
        {"ar", weak, Figure::tender, 0, "نقدا نقدي"},
        {"ar", weak, Figure::change, 0, "الباقي"},
        {"ar", strong, Figure::discount, 0, "خصم"},
        {"ar", modifier, std::nullopt, flagService, "خدمة"},
    };
    return groups;
}

// The short forms tills print, each for the one word it stands for: a closed
// table, so that no word is read as a figure for its first letters.
struct ShortForm {
    const char *text;
    Weight weight;
    std::optional<Figure> figure;
    unsigned flags;
};
const QList<ShortForm> &shortForms()
{
    using enum Weight;
    // figureWords adds these after the vocabulary, and only where the spelling is not already a
    // vocabulary word, so a short form never displaces a full word. "chg" is the one form that
    // carries flagUnsettled; labelWords settles it by the words beside it.
    static const QList<ShortForm> forms{
        {"ttl", weak, Figure::total, 0},
        {"tot", weak, Figure::total, 0},
        {"totl", weak, Figure::total, 0},
        {"amt", weak, Figure::total, 0},
        {"amnt", weak, Figure::total, 0},
        {"subtot", strong, Figure::subtotal, 0},
        {"rnd", weak, Figure::rounding, 0},
        {"rndg", strong, Figure::rounding, 0},
        {"rnding", strong, Figure::rounding, 0},
        {"adjmt", weak, Figure::rounding, 0},
        {"tndr", weak, Figure::tender, 0},
        {"tend", weak, Figure::tender, 0},
        {"tendrd", strong, Figure::tender, 0},
        {"pymt", weak, Figure::tender, 0},
        {"pmt", weak, Figure::tender, 0},
        {"pymnt", weak, Figure::tender, 0},
        {"paymt", weak, Figure::tender, 0},
        {"rcvd", weak, Figure::tender, 0},
        {"chng", weak, Figure::change, 0},
        {"chge", weak, Figure::change, 0},
        {"bal", weak, Figure::balance, 0},
        {"blnc", weak, Figure::balance, 0},
        {"qnty", weak, Figure::count, 0},
        {"qtty", weak, Figure::count, 0},
        {"quant", weak, Figure::count, 0},
        {"cnt", weak, Figure::count, 0},
        {"disc", weak, Figure::discount, flagGoods},
        {"dsc", weak, Figure::discount, 0},
        {"dscnt", weak, Figure::discount, 0},
        {"disct", weak, Figure::discount, 0},
        {"chrg", weak, Figure::charge, 0},
        {"chrgs", weak, Figure::charge, 0},
        {"svc", modifier, std::nullopt, flagService},
        {"srv", modifier, std::nullopt, flagService},
        {"serv", modifier, std::nullopt, flagService},
        {"srvc", modifier, std::nullopt, flagService},
        {"chg", weak, Figure::change, flagUnsettled},
    };
    return forms;
}

// Builds the word-to-meaning table once: each vocabulary row is split at blanks and each word
// inserted, then the short forms are added the same way. Example: "nett" comes from its English
// row as a weak total with flagGoods.
const QHash<QString, FigureWord> &figureWords()
{
    static const QHash<QString, FigureWord> table = [] {
        QHash<QString, FigureWord> out;
        for (const Group &group : vocabularyGroups()) {
            // SkipEmptyParts drops the empty pieces a doubled blank would leave, so no empty key
            // enters the table.
            for (const QString &word : QString::fromUtf8(group.words).split(u' ', Qt::SkipEmptyParts)) {
                // The first entry holds: a plain insert would replace an earlier meaning with a
                // later row's.
                if (!out.contains(word))
                    out.insert(word, FigureWord{group.weight, group.figure, group.flags});
            }
        }
        for (const ShortForm &form : shortForms()) {
            const QString word = QString::fromLatin1(form.text);
            if (!out.contains(word))
                out.insert(word, FigureWord{form.weight, form.figure, form.flags});
        }
        return out;
    }();
    return table;
}

// Figure words of the scripts written without blanks between words, found
// inside a run of letters, the longer before the shorter they hold.
struct InnerWord {
    QString text;
    Figure figure;
    unsigned flags = 0;
};
const QList<InnerWord> &innerFigureWords()
{
    // List order is search order. labelWords and taxWordIn take the first entry contained in a
    // run, so a longer word holding a shorter one stands before it. The first row holds the sixth
    // row's word and carries flagIncludes; placed after it, a run holding both would match the
    // shorter word and lose the flag.
    static const QList<InnerWord> words{
        {u"内消費税"_s, Figure::tax, flagIncludes},
        {u"税込"_s, Figure::tax, flagIncludes},
        {u"内税"_s, Figure::tax, flagIncludes},
        {u"外税"_s, Figure::tax, flagExcludes},
        {u"含税"_s, Figure::tax, flagIncludes},
        {u"消費税"_s, Figure::tax},
        {u"税额"_s, Figure::tax},
        {u"税額"_s, Figure::tax},
        {u"부가가치세"_s, Figure::tax},
        {u"부가세"_s, Figure::tax},
        {u"小計"_s, Figure::subtotal},
        {u"小计"_s, Figure::subtotal},
        {u"공급가액"_s, Figure::subtotal},
        {u"総合計"_s, Figure::total},
        {u"合計"_s, Figure::total},
        {u"合计"_s, Figure::total},
        {u"総額"_s, Figure::total},
        {u"总计"_s, Figure::total},
        {u"お会計"_s, Figure::total},
        {u"합계"_s, Figure::total},
        {u"총액"_s, Figure::total},
        {u"サービス料"_s, Figure::charge, flagService},
        {u"服务费"_s, Figure::charge, flagService},
        {u"服務費"_s, Figure::charge, flagService},
        {u"봉사료"_s, Figure::charge, flagService},
        {u"預り"_s, Figure::tender},
        {u"預かり"_s, Figure::tender},
        {u"現金"_s, Figure::tender},
        {u"现金"_s, Figure::tender},
        {u"实收"_s, Figure::tender},
        {u"クレジット"_s, Figure::tender},
        {u"받은금액"_s, Figure::tender},
        {u"현금"_s, Figure::tender},
        {u"카드"_s, Figure::tender},
        {u"お釣"_s, Figure::change},
        {u"釣銭"_s, Figure::change},
        {u"おつり"_s, Figure::change},
        {u"找零"_s, Figure::change},
        {u"거스름돈"_s, Figure::change},
        {u"値引"_s, Figure::discount},
        {u"割引"_s, Figure::discount},
        {u"折扣"_s, Figure::discount},
        {u"优惠"_s, Figure::discount},
        {u"할인"_s, Figure::discount},
        {u"抹零"_s, Figure::rounding},
        {u"点数"_s, Figure::count},
        {u"個数"_s, Figure::count},
    };
    return words;
}

// Long figure words that recognition often damages by a letter ("TOTA",
// "TOTAI", "CHANQE", "SUBTOTAI"): a word of four letters or more one edit
// from one of these, with its first letter right, is that word. Short words
// and words close to common item names ("round" and "pound", "price" and
// "prize") are matched exactly.
const QStringList &damagedForms()
{
    // lookupFigureWord tries these in list order and takes the first within reach. Every entry is
    // also a key of figureWords, so the value() call there finds its meaning.
    static const QStringList words{
        u"total"_s,   u"subtotal"_s,  u"rounding"_s,  u"tendered"_s,   u"change"_s,    u"amount"_s,
        u"balance"_s, u"payment"_s,   u"discount"_s,  u"adjustment"_s, u"inclusive"_s, u"exclusive"_s,
        u"taxable"_s, u"including"_s, u"excluding"_s, u"quantity"_s,   u"jumlah"_s,    u"zwischensumme"_s};
    return words;
}

// Recognition damages a letter inside a word, seldom the first: "TOTA",
// "CHANQE" are figures' labels, "mount" and "Valance" are not.
bool withinOneEdit(QStringView a, QStringView b)
{
    // An empty word, or one whose first letter differs, never matches, whatever the rest holds.
    if (a.isEmpty() || b.isEmpty() || a.front() != b.front())
        return false;
    // After the swap `a` is the shorter word or of equal length, so one routine covers both a
    // dropped letter and an added one.
    if (a.size() > b.size())
        std::swap(a, b);
    // Lengths that differ by two or more need at least two edits.
    if (b.size() - a.size() > 1)
        return false;
    qsizetype i = 0;
    // Walks the common start; `i` ends at the first position where the words part.
    while (i < a.size() && a[i] == b[i])
        ++i;
    // Same length means one substitution at `i`, and everything after it must agree. Example:
    // "chanqe" and "change" part at 4, and the tails "e" and "e" agree.
    if (a.size() == b.size())
        return a.mid(i + 1) == b.mid(i + 1);
    // One letter longer means `b` has an extra letter at `i`; with it skipped, the tails must
    // agree. Example: "tota" and "total" part at 4, and both tails are empty.
    return a.mid(i) == b.mid(i + 1);
}

bool isAsciiLetters(QStringView word)
{
    // True only when every character is a to z. An empty word passes because all_of holds on an
    // empty range, so callers check the length themselves.
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() >= u'a' && c <= u'z'; });
}

// What one lower-cased word says by itself: the word, its plural, a short
// form of the table, or the word with a letter damaged.
std::optional<FigureWord> lookupFigureWord(QStringView word)
{
    // Tries, in order: the exact word, the word less a final s, a leading o read as q for count
    // words only, one edit from a damaged form, and then two substitutions in a long word. The
    // first hit wins.
    const QHash<QString, FigureWord> &words = figureWords();
    const QString text = word.toString();
    if (const auto it = words.constFind(text); it != words.cend())
        return *it;
    // Only words of four letters or more lose a final s. Example: "rebates" finds "rebate", a weak
    // discount; a three-letter word keeps its s.
    if (word.size() > 3 && word.endsWith(u's')) {
        if (const auto it = words.constFind(text.chopped(1)); it != words.cend())
            return *it;
    }
    // Recognition reads a "Q" as an "O": "OTY", "OUANTITY".
    // Only a count's word is read so: "OST" (cheese) is no "QST".
    if (word.size() >= 3 && word.front() == u'o') {
        // The hit is taken only when its figure is a count. "oty" becomes "qty" and is a count;
        // "ost" becomes "qst", a tax, and is refused.
        if (const auto it = words.constFind(u'q' + text.mid(1));
            it != words.cend() && it->figure == Figure::count)
            return *it;
    }
    // Words of fewer than four letters are only ever matched exactly, by the lookups above.
    if (word.size() >= 4) {
        for (const QString &form : damagedForms()) {
            if (withinOneEdit(word, form))
                return words.value(form);
        }
    }
    // A long word with two letters misread in place: "SUBIUTAL", "R0UNDlNG".
    if (word.size() >= 8) {
        // Only a form of the same length with the same first letter is compared. The count stops
        // early once it passes two.
        for (const QString &form : damagedForms()) {
            if (form.size() != word.size() || form.front() != word.front())
                continue;
            qsizetype differ = 0;
            // Example: "subiutal" against "subtotal" differs at positions 3 and 4 only, so it
            // reads as subtotal.
            for (qsizetype i = 0; i < word.size() && differ <= 2; ++i)
                differ += form[i] != word[i] ? 1 : 0;
            if (differ <= 2)
                return words.value(form);
        }
    }
    return std::nullopt;
}

// What one lower-cased word of a label says, digits already read as the
// letters they look like; also figure words written together with a
// qualifier in front ("subttl", "grandtotal", "nettamt").
std::optional<FigureWord> figureWordOfLowerWord(const QString &word)
{
    // Longer than any figure word, damaged or not.
    if (word.size() > 24)
        return std::nullopt;
    // The word is read whole first. Only when that fails is a leading qualifier split off.
    if (const std::optional<FigureWord> w = lookupFigureWord(word))
        return w;
    // Heads are tried in this order. "nett" stands before "net", so "nettamt" splits as "nett" and
    // "amt" and not as "net" and "tamt".
    for (const char *head : {"sub", "grand", "nett", "net", "gross"}) {
        const QLatin1String h(head);
        // The word must start with the head and leave at least three letters after it. Example:
        // "grandtotal" leaves "total".
        if (word.size() < h.size() + 3 || !word.startsWith(h))
            continue;
        std::optional<FigureWord> rest = lookupFigureWord(QStringView(word).mid(h.size()));
        // A rest that names no figure, only a modifier or nothing, does not make the whole word a
        // figure word. The next head is tried instead.
        if (!rest || !rest->figure)
            continue;
        // Example: "subttl" reads "ttl", a weak total, and returns a weak subtotal. The weight and
        // flags of the rest are kept.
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
    // Counts of the words that count, by weight. `other` counts words of three letters or more
    // that name no figure and are no currency or unit.
    int strong = 0;
    int weak = 0;
    int modifier = 0;
    int other = 0;
    // Set once a '%' stands anywhere outside a word of the label.
    bool rate = false;
    unsigned flags = 0;        // of every word read
    // Starts true, so a label with no strong or weak word keeps it true.
    bool allGoods = true;      // every strong or weak word also names goods
    bool nameAfterTax = false; // a tax word heads the label and a word of a name follows it
    bool headedByName = false; // the first word that counts names no figure
    // The first word that counts names a figure and a word naming none
    // follows it: "TAX FREE BAG", "ROUNDING BRUSH".
    bool nameAfterFigure = false;
    // The figures named, one bit each.
    uint32_t figures = 0;

    // Tests, sets and clears one figure's bit in `figures`.
    bool names(Figure f) const { return figures & (1u << unsigned(f)); }
    void add(Figure f) { figures |= 1u << unsigned(f); }
    void remove(Figure f) { figures &= ~(1u << unsigned(f)); }
};

// What one word of a label says: nothing (a currency's code, a unit), a
// figure word, or another word. Receipts repeat their words, so each thread
// keeps the answers it worked out, by the word alone: whether the word has
// letters enough to count is the caller's to say.
struct TokenMeaning {
    // False for a currency code, a unit or a currency word. Such a token adds to no tally and does
    // not change afterSub in labelWords.
    bool counts = false;
    // Empty for a counting token that names no figure; labelWords counts that as another word.
    std::optional<FigureWord> word;
};

bool isUnitToken(const QString &token)
{
    // Exact lower-case tokens only. isItemUnit below holds its own, longer list and folds case
    // itself.
    static const QSet<QString> units{u"pc"_s,  u"pcs"_s,   u"pce"_s, u"pkt"_s, u"pkts"_s, u"kg"_s, u"kgs"_s,
                                     u"gm"_s,  u"gr"_s,    u"ltr"_s, u"lt"_s,  u"ml"_s,   u"ea"_s, u"nos"_s,
                                     u"btl"_s, u"ctn"_s,   u"pk"_s,  u"lb"_s,  u"lbs"_s,  u"oz"_s, u"stk"_s,
                                     u"st"_s,  u"stück"_s, u"kpl"_s, u"doz"_s, u"pr"_s};
    return units.contains(token);
}

const TokenMeaning &tokenMeaning(const QString &token)
{
    // Per-thread cache keyed by the token. The reference returned points into this hash, so a
    // caller reads it before the next call, which may grow or clear the hash.
    thread_local QHash<QString, TokenMeaning> known;
    if (const auto it = known.constFind(token); it != known.cend())
        return *it;
    // Past 4096 entries the cache is dropped whole rather than trimmed, which bounds its memory
    // for any number of distinct words.
    if (known.size() > 4096)
        known.clear();
    // A currency's code says nothing in a label ("TOTAL MYR", "SUMA PLN").
    static const QSet<QString> currencies = [] {
        // Built once from the local currency marks, the currency table's codes and each tax
        // region's currency code. Only three-letter ASCII codes are kept, lower-cased to match
        // tokens.
        QSet<QString> codes;
        QStringList marks = localCurrencyMarks();
        for (const CurrencySymbol &row : currencySymbolTable())
            marks.append(row.code);
        for (const QString &region : taxProfiles().keys()) {
            if (const std::optional<QString> code = currencyCode(region))
                marks.append(*code);
        }
        for (const QString &mark : marks) {
            const QString lower = mark.toLower();
            if (lower.size() == 3 && isAsciiLetters(lower))
                codes.insert(lower);
        }
        return codes;
    }();
    TokenMeaning m;
    // A token counts unless it is a currency code, a unit or a currency word. Only a counting
    // token is looked up as a figure word.
    m.counts = !currencies.contains(token) && !isUnitToken(token) && !isCurrencyWord(token);
    if (m.counts)
        m.word = figureWordOfLowerWord(token);
    // The token may be a view of a caller's buffer: the table keeps a copy.
    return *known.insert(QString(token.constData(), token.size()), m);
}

LabelWords labelWords(QStringView label)
{
    // Walks the label once, character by character, gathering each word in a fixed buffer and
    // closing it at any other character. close() judges the finished word as an unspaced run, an
    // overlong word or a word of three letters or more, and passes it to count() or countOther().
    // After the walk, rules on the whole label adjust the tally: a number-of phrase, a service
    // word beside a rate, a subtotal qualifier, and the unsettled "chg".
    LabelWords out;
    // The word being read, lower-cased, with digits read as the letters they
    // look like ("TOTA1", "T0TAL", "5UBTOTAL"); a longer word than any
    // figure word is only counted.
    constexpr qsizetype most = 24;
    // append keeps counting past the 24 slots without writing, so `length > most` marks a word too
    // long to be any figure word.
    char16_t word[most];
    qsizetype length = 0;
    // Counts true letters only. Digits read as letters lengthen a word but do not help it reach
    // three: "RM5" has three characters and two letters, so it is skipped.
    qsizetype letters = 0;
    qsizetype cjkStart = -1; // a run of a script written without blanks starts here
    // "SUB TOTAL", "S/TOTAL": a total after "sub" is the subtotal.
    bool afterSub = false;
    // The first two words that count, for telling "Tourism tax" (a tax)
    // from "TAX FORMS" (a name headed by a tax word).
    int counted = 0;
    // Set by the first word that counts. firstIsTax is true only for a tax word flagged
    // flagHeadsName, and firstIsFigure for any strong or weak word with a figure.
    bool firstIsTax = false;
    bool firstIsFigure = false;
    // Tallies a figure word by its weight, ORs its flags in, clears allGoods for a strong or weak
    // word without flagGoods, sets its figure bit, and records what the first counting word was.
    const auto count = [&](const FigureWord &w) {
        if (w.weight == Weight::strong)
            ++out.strong;
        else if (w.weight == Weight::weak)
            ++out.weak;
        else
            ++out.modifier;
        out.flags |= w.flags;
        if (w.weight != Weight::modifier && !(w.flags & flagGoods))
            out.allGoods = false;
        if (w.figure)
            out.add(*w.figure);
        if (counted == 0) {
            // Example: in "TAX FORMS", "tax" heads the label and sets this; "forms" then names
            // nothing and sets nameAfterTax. In "Tourism tax" the tax word comes second, so
            // nothing is set.
            firstIsTax = w.figure == Figure::tax && (w.flags & flagHeadsName);
            firstIsFigure = w.figure && w.weight != Weight::modifier;
        }
        ++counted;
    };
    // Counts a word that names no figure. It heads the label if nothing has counted yet, sets
    // nameAfterTax only as the second word after a heading tax word, and sets nameAfterFigure at
    // any later place after a heading figure word.
    const auto countOther = [&] {
        ++out.other;
        if (counted == 0)
            out.headedByName = true;
        if (counted == 1 && firstIsTax)
            out.nameAfterTax = true;
        if (counted >= 1 && firstIsFigure)
            out.nameAfterFigure = true;
        ++counted;
    };
    const auto close = [&](qsizetype end) {
        // An unspaced run is searched for the first inner word it contains, which is counted as
        // strong. A run holding none adds to `other` without the heading checks countOther makes.
        if (cjkStart >= 0) {
            const QStringView run = label.mid(cjkStart, end - cjkStart);
            const auto found = std::find_if(innerFigureWords().cbegin(), innerFigureWords().cend(),
                                            [&](const InnerWord &w) { return run.contains(w.text); });
            if (found != innerFigureWords().cend()) {
                count(FigureWord{Weight::strong, found->figure, found->flags});
                // "税込合計": a total that includes the tax names the total too.
                if (found->flags & flagIncludes) {
                    for (const InnerWord &w : innerFigureWords()) {
                        if (w.figure == Figure::total && run.contains(w.text))
                            out.add(Figure::total);
                    }
                }
            } else {
                ++out.other;
                ++counted;
            }
        } else if (length > most) {
            countOther();
            afterSub = false;
        } else if (letters >= 3) {
            // Words of fewer letters (codes, "RM", "no", "x", "RM5") say nothing.
            const QString token = QString::fromRawData(reinterpret_cast<const QChar *>(word), length);
            const TokenMeaning &m = tokenMeaning(token);
            if (m.counts && m.word) {
                FigureWord w = *m.word;
                // Example: in "SUB TOTAL 6%", "sub" arms afterSub and "total", a weak total, is
                // counted as a weak subtotal.
                if (afterSub && w.figure == Figure::total)
                    w.figure = Figure::subtotal;
                count(w);
                // Only the word "sub" itself arms afterSub for the next counting word. Short words
                // and non-counting tokens between leave it as it was, so "SUB RM TOTAL" still
                // reads a subtotal.
                afterSub = token == u"sub"_s;
            } else if (m.counts) {
                countOther();
                afterSub = false;
            }
        }
        // Every close resets the word, so the next letter starts a new one.
        length = 0;
        letters = 0;
        cjkStart = -1;
    };
    // Writes only within the buffer but always advances `length`, which close() reads to spot an
    // overlong word.
    const auto append = [&](char16_t c) {
        if (length < most)
            word[length] = c;
        ++length;
    };
    for (qsizetype i = 0; i < label.size(); ++i) {
        const QChar c = label[i];
        // A combining mark stays inside its word ("DAHİL" lower-cases to a
        // dotted i).
        if (c.unicode() >= 0x300 && length > 0 && c.isMark())
            continue;
        if (c.isLetter()) {
            const bool cjk = isCjkLetter(c);
            // A switch between an unspaced script and other letters closes what is open, so Latin
            // letters and an unspaced run written together are read as two words.
            if (cjk != (cjkStart >= 0) && (length > 0 || cjkStart >= 0))
                close(i);
            if (cjk) {
                if (cjkStart < 0)
                    cjkStart = i;
                // The letters of an unspaced run are not copied; close() reads the run back from
                // the label by its start and end.
                continue;
            }
            // A capital dotted I is Turkish: its small letter is a plain i.
            append(c.unicode() == 0x130 ? u'i' : c.toLower().unicode());
            ++letters;
        } else if (c.isDigit() && cjkStart < 0) {
            // 0, 1 and 5 become o, l and s; other digits stay in the word but do not count as
            // letters. A digit inside an unspaced run falls to the last branch and closes the run.
            append(c == u'0' ? u'o' : c == u'1' ? u'l' : c == u'5' ? u's' : c.unicode());
        } else if ((c == u'/' || c == u'.') && length == 1 && word[0] == u's' && i + 1 < label.size() &&
                   label[i + 1].isLetter()) {
            // "S/TOTAL", "S.TOTAL": short for "sub".
            length = 0;
            // A lone s before '/' or '.' and a letter is dropped without being counted, and
            // afterSub is armed, so "S/TOTAL" reads as a subtotal.
            letters = 0;
            afterSub = true;
        } else {
            // Any other character ends the word. A '%' here marks the label as holding a rate.
            close(i);
            out.rate = out.rate || c == u'%';
        }
    }
    // Closes the last word, which no later character would close.
    close(label.size());
    // "NO. OF ITEMS", "NUMBER OF ARTICLES": a count.
    // (The phrase holds "of": a label without it is not searched.)
    const auto holdsOf = [&] {
        // A cheap scan for an o followed by an f, in either case, so the regular expression below
        // runs on few labels.
        for (qsizetype i = 0; i + 1 < label.size(); ++i) {
            if ((label[i] == u'o' || label[i] == u'O') && (label[i + 1] == u'f' || label[i + 1] == u'F'))
                return true;
        }
        return false;
    };
    // Only a label of modifiers alone is tried. Example: in "NO. OF ITEMS", "no" and "of" are too
    // short to count and "items" reads as the modifier "item", so the phrase is matched and named
    // a weak count.
    if (out.strong + out.weak == 0 && out.modifier > 0 && out.other == 0 && holdsOf()) {
        static const RegexPattern numberOf(
            u"\\b(?:no|number)\\b\\.?\\s*of\\s+(?:items?|articles?|pieces|pcs)\\b"_s,
            RegexPattern::Case::Insensitive);
        if (numberOf.matches(label.toString())) {
            ++out.weak;
            out.add(Figure::count);
            out.allGoods = false;
        }
    }
    // A service word beside a rate: "SVC 10%", "Bedienung 10%".
    if ((out.flags & flagService) && out.rate && out.strong + out.weak == 0) {
        ++out.weak;
        out.add(Figure::charge);
        out.allGoods = false;
    }
    // "SOUS-TOTAL", "JUMLAH KECIL", "ARA TOPLAM", "TOTALE PARZIALE".
    if ((out.flags & flagMakesSubtotal) && out.names(Figure::total) && !out.names(Figure::subtotal)) {
        out.remove(Figure::total);
        out.add(Figure::subtotal);
    }
    // "SVC CHG", "CHG 10%": a charge. "CHG DUE": change. Alone: either.
    if (out.flags & flagUnsettled) {
        // With a service word or a rate, "chg" is a charge and is settled. Change is dropped
        // unless a balance word also stands in the label.
        if ((out.flags & flagService) || out.rate) {
            out.add(Figure::charge);
            out.flags &= ~unsigned(flagUnsettled);
            if (!out.names(Figure::balance))
                out.remove(Figure::change);
        } else if (out.names(Figure::balance) || out.names(Figure::total)) {
            out.flags &= ~unsigned(flagUnsettled);
        }
    }
    return out;
}

bool namesAFigure(const LabelWords &words)
{
    // A name headed by a tax word, such as "TAX FORMS", names no figure unless the label also
    // holds a rate or an include or exclude word.
    if (words.nameAfterTax && !words.rate && !(words.flags & (flagIncludes | flagExcludes)))
        return false;
    // With no strong or weak word, only a bare rate beside nothing but short codes names a figure;
    // headFigure then gives a tax for it.
    if (words.strong + words.weak == 0)
        // A rate with nothing but codes beside it: "ZR @ 0%", "T1 8.25 %".
        return words.rate && words.other == 0 && words.modifier == 0;
    // A name with a tax's mark after it ("MEE GORENG SST 6%"): words of a
    // name head the label, and nothing but one tax word and its rate follow.
    if (words.rate && words.headedByName && words.other >= 2 && words.strong == 1 && words.weak == 0 &&
        words.modifier == 0 && words.figures == (1u << unsigned(Figure::tax)))
        return false;
    // A tax's name beside its rate names the tax whatever else the label
    // holds ("TAX AMT INCL. GST @ 6%" with words recognition garbled).
    if (words.rate && words.strong > 0 && words.names(Figure::tax))
        return true;
    // One word besides a tax name, or besides a figure and a rate, still
    // names a figure ("Service tax", "Takeout total incl. GST", "TOTAL 0%
    // SUPPLIES"); beside weak words alone, none.
    return words.other == 0 || ((words.strong > 0 || words.rate) && words.other <= 1);
}

// Of the figures a label names, the one the line states: a count over the
// total it counts ("TOTAL QTY"), change over what is due ("CHANGE DUE"), a
// total over the tax it includes ("GRAND TOTAL INCL. VAT"), a tax over the
// total of it ("SUMA PTU").
Figure headFigure(const LabelWords &words)
{
    // Earlier figures win when a label names several, and total comes last. "TOTAL QTY" gives
    // count, "CHANGE DUE" gives change.
    static const Figure order[] = {Figure::subtotal, Figure::tax,     Figure::rounding, Figure::discount,
                                   Figure::charge,   Figure::change,  Figure::count,    Figure::tender,
                                   Figure::balance,  Figure::deposit, Figure::total};
    // A total or balance beside an include or exclude word skips the tax it names. "GRAND TOTAL
    // INCL. VAT" therefore gives total.
    const bool totalIncludingTax = (words.flags & (flagIncludes | flagExcludes)) &&
                                   (words.names(Figure::total) || words.names(Figure::balance));
    // "TOTAL EXCL. VAT": the amount before the tax.
    if ((words.flags & flagExcludes) && words.names(Figure::total) && words.names(Figure::tax) &&
        !(words.flags & flagIncludes))
        return Figure::subtotal;
    for (const Figure f : order) {
        if (f == Figure::tax && totalIncludingTax)
            continue;
        if (words.names(f))
            return f;
    }
    // Reached only when no listed figure is named: a rate then makes it a tax, and anything else a
    // total.
    return words.rate ? Figure::tax : Figure::total;
}

std::optional<Figure> figureOf(const LabelWords &words)
{
    // namesAFigure decides whether there is a figure at all, and headFigure which one.
    if (!namesAFigure(words))
        return std::nullopt;
    const Figure head = headFigure(words);
    // A deposit is charged with the goods it is paid on: a row of its own
    // ("PFAND 0.25") is an item, not a figure of the bill.
    if (head == Figure::deposit)
        return std::nullopt;
    return head;
}

bool namesServiceCharge(const LabelWords &words, QStringView label)
{
    const bool serviceWord = words.flags & flagService;
    // A charge word with a service word, or a charge word with a rate, is a service charge
    // whenever the label names a figure at all.
    if ((serviceWord && words.names(Figure::charge)) || (words.names(Figure::charge) && words.rate))
        return namesAFigure(words);
    // "S/C 10%", "SC 10%": the short form beside a rate.
    QStringView trimmed = label;
    // Leading blanks and tabs are skipped so that an indented "S/C" is still found.
    while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
        trimmed = trimmed.mid(1);
    // Every form opens with an s: most labels need no comparing.
    if (trimmed.isEmpty() || QChar::toCaseFolded(trimmed.front().unicode()) != u's')
        return false;
    // "s/c" is tried before "sc". A form must end the label or be followed by a non-letter, so
    // "SCOOP" is no "sc". It is a service charge with a rate or a charge word, or when it stands
    // alone: "SC 10%" and "SC" pass, while "SC TEA" does not.
    for (const QStringView form : {u"s/c", u"s.c", u"s/chg", u"sc"}) {
        if (trimmed.startsWith(form, Qt::CaseInsensitive) &&
            (trimmed.size() == form.size() || !trimmed[form.size()].isLetter()))
            return words.rate || words.names(Figure::charge) || trimmed.size() == form.size();
    }
    return false;
}

TermWeight tw(const char *term, double weight)
{
    // Builds one weighted term from a UTF-8 literal, so the accented terms keep their letters.
    return {QString::fromUtf8(term), weight};
}

QStringList wordList(std::initializer_list<const char *> list)
{
    // Converts UTF-8 literals, in order, with duplicates kept.
    QStringList out;
    for (const char *w : list)
        out.append(QString::fromUtf8(w));
    return out;
}

} // namespace

bool isCjkLetter(QChar c)
{
    // True for the Unicode blocks of hiragana and katakana, the CJK ideographs from U+3400 through
    // U+9FFF, Hangul syllables, and the compatibility ideographs. Only single UTF-16 units are
    // tested, so a character written as a surrogate pair is never such a letter here.
    const char16_t u = c.unicode();
    return (u >= 0x3040 && u <= 0x30ff) || (u >= 0x3400 && u <= 0x9fff) || (u >= 0xac00 && u <= 0xd7af) ||
           (u >= 0xf900 && u <= 0xfaff);
}

bool holdsUnspacedScript(QStringView text)
{
    // The enclosed company marks (㈱, ㈜) and the scripts' own punctuation
    // count too: a Latin name may carry one of them.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        // A character counts if it is such a letter, lies in U+3000 to U+33FF, where the scripts'
        // punctuation and the enclosed marks stand, or lies in the full-width and half-width
        // forms. Empty text gives false.
        const char16_t u = c.unicode();
        return isCjkLetter(c) || (u >= 0x3000 && u <= 0x33ff) || (u >= 0xff00 && u <= 0xffef);
    });
}

LabelReading readReceiptLabel(QStringView label)
{
    // The whole label is judged first. Only if it names no figure is the part before the first
    // colon tried, and the flag fields then come from that part. Example: "TOTAL: CHICKEN RICE"
    // names nothing whole, because two other words stand beside a weak word, while "TOTAL" before
    // the colon names the total.
    const LabelWords words = labelWords(label);
    LabelReading out;
    out.figure = figureOf(words);
    const LabelWords *read = &words;
    LabelWords beforeColon;
    if (!out.figure) {
        const qsizetype colon = label.indexOf(u':');
        // A colon at position 0 leaves nothing before it and is not tried.
        if (colon > 0) {
            beforeColon = labelWords(label.left(colon));
            out.figure = figureOf(beforeColon);
            if (out.figure)
                read = &beforeColon;
        }
    }
    // These four marks always come from the whole label, even when the figure came from the part
    // before the colon.
    out.serviceCharge = namesServiceCharge(words, label);
    out.goodsName = words.nameAfterTax && !out.figure;
    // A discount word counts when the label names a figure, or when it holds two other words at
    // most.
    out.discount = words.names(Figure::discount) && (namesAFigure(words) || words.other <= 2);
    out.rate = words.rate;
    if (out.figure) {
        // Set when every strong or weak word of the label also names goods, no strong word stands
        // and there is no rate. Example: "CASH" or "TIP" alone names a figure but could be
        // something sold.
        out.goodsWords = read->allGoods && read->strong == 0 && !read->rate;
        out.unsettled = read->flags & flagUnsettled;
        // A tax that is always in the prices, or an include word beside a tax or total word.
        out.includesTax =
            (read->flags & flagInclusiveTax) ||
            ((read->flags & flagIncludes) && (read->names(Figure::tax) || read->names(Figure::total)));
        out.refund = read->flags & flagRefund;
        // Every figure the label named, one bit each, and not only the one chosen.
        out.named = read->figures;
        out.taxBase = read->flags & flagTaxBase;
        out.nameAfterFigure = read->nameAfterFigure;
    }
    return out;
}

std::optional<Figure> labelFigure(QStringView label)
{
    // Gives figureOf of the whole label, without the colon fallback that readReceiptLabel applies.
    return figureOf(labelWords(label));
}

bool mayNameFigure(QStringView lower)
{
    // A prefilter built once from every vocabulary word that names a figure, every short form and
    // every inner word. Modifier rows are left out.
    static const TermSet words = [] {
        QStringList out;
        for (const Group &group : vocabularyGroups()) {
            if (group.figure)
                out += QString::fromUtf8(group.words).split(u' ', Qt::SkipEmptyParts);
        }
        for (const ShortForm &form : shortForms())
            out.append(QString::fromLatin1(form.text));
        for (const InnerWord &w : innerFigureWords())
            out.append(w.text);
        // Beside the full words stand '%', the s/c forms, and the stems "tota" and "subt" for
        // damaged spellings that hold no full word.
        out += {u"%"_s, u"s/c"_s, u"s.c"_s, u"tota"_s, u"subt"_s};
        out.removeDuplicates();
        return TermSet(out);
    }();
    return words.foundIn(lower);
}

bool mayNameBillFigure(QStringView lower)
{
    // A narrower set than mayNameFigure's: rounding rows, strong discount rows, and rows flagged
    // as including the tax, holding an inclusive tax, or naming service.
    static const TermSet words = [] {
        // A charge is named beside a word of service or a rate: the charge
        // words themselves ("fee" in "coffee") need not be looked for.
        QStringList out{u"chg"_s, u"s/c"_s, u"s.c"_s};
        // Rows whose flags meet this mask enter whatever figure they name, modifiers included.
        const unsigned marks = flagIncludes | flagInclusiveTax | flagService;
        for (const Group &group : vocabularyGroups()) {
            if (group.figure == Figure::rounding || (group.flags & marks) ||
                (group.figure == Figure::discount && group.weight == Weight::strong))
                out += QString::fromUtf8(group.words).split(u' ', Qt::SkipEmptyParts);
        }
        for (const ShortForm &form : shortForms()) {
            if (form.figure == Figure::rounding)
                out.append(QString::fromLatin1(form.text));
        }
        for (const InnerWord &w : innerFigureWords()) {
            if (w.figure == Figure::rounding || (w.flags & marks))
                out.append(w.text);
        }
        out += {u"%"_s, u"round"_s, u"rounding"_s, u"disc"_s};
        out.removeDuplicates();
        return TermSet(out);
    }();
    return words.foundIn(lower);
}

const QStringList &serviceChargeMarks()
{
    // A plain list rather than a TermSet: charge rows, rows of service words of any figure, the
    // charge and service short forms, and the service inner words, beside "s/c", "s.c", "sc" and
    // "chg". Duplicates are removed.
    static const QStringList marks = [] {
        QStringList out{u"s/c"_s, u"s.c"_s, u"sc"_s, u"chg"_s};
        for (const Group &group : vocabularyGroups()) {
            if (group.figure == Figure::charge || (group.flags & flagService))
                out += QString::fromUtf8(group.words).split(u' ', Qt::SkipEmptyParts);
        }
        for (const ShortForm &form : shortForms()) {
            if (form.figure == Figure::charge || (form.flags & flagService))
                out.append(QString::fromLatin1(form.text));
        }
        for (const InnerWord &w : innerFigureWords()) {
            if (w.flags & flagService)
                out.append(w.text);
        }
        out.removeDuplicates();
        return out;
    }();
    return marks;
}

// ---------------------------------------------------------------------------
// The weighted term lists.

const TermWeights &defaultTotalTerms()
{
    // Phrases that name the amount due outright weigh 3.0, bare "total" 1.5 and "amount" 1.0, so a
    // label holding a stronger phrase outweighs one holding only the bare word.
    static const TermWeights terms{
        tw("grand total", 3.0),    tw("total due", 3.0),     tw("amount due", 3.0),
        tw("order total", 3.0),    tw("balance due", 3.0),   tw("balance to pay", 3.0),
        tw("amount charged", 3.0), tw("invoice total", 3.0), tw("sale total", 3.0),
        tw("sales total", 3.0),    tw("final total", 3.0),   tw("charge total", 3.0),
        tw("total purchase", 2.5), tw("amount paid", 2.5),   tw("total", 1.5),
        tw("amount", 1.0)};
    return terms;
}

const TermWeights &defaultSubtotalTerms()
{
    // The phrase "merchandise" weighs 1.0 against 3.0 for the spellings of subtotal.
    static const TermWeights terms{tw("subtotal", 3.0), tw("sub total", 3.0), tw("sub-total", 3.0),
                                   tw("merchandise", 1.0)};
    return terms;
}

const TermWeights &defaultTaxTerms()
{
    // Named taxes and "total tax" weigh 3.0; bare "tax" weighs 2.0.
    static const TermWeights terms{tw("sales tax", 3.0), tw("estimated tax", 3.0), tw("est tax", 3.0),
                                   tw("total tax", 3.0), tw("gst", 3.0),           tw("hst", 3.0),
                                   tw("pst", 3.0),       tw("vat", 3.0),           tw("consumption tax", 3.0),
                                   tw("state tax", 3.0), tw("city tax", 3.0),      tw("tax", 2.0)};
    return terms;
}

namespace {

const QHash<QString, RegionLexicon> &regionLexicons()
{
    // Keyed by region code. Each value holds three term lists in this order: totals, subtotals and
    // taxes. A list may be empty, as ES, IN and MX leave their totals list.
    static const QHash<QString, RegionLexicon> table{
        {u"DE"_s,
         {{tw("gesamtbetrag", 3.0), tw("endbetrag", 3.0), tw("zu zahlen", 2.5), tw("gesamt", 1.5)},
          {tw("zwischensumme", 3.0), tw("nettobetrag", 2.5), tw("netto", 1.5)},
          {tw("mehrwertsteuer", 3.0), tw("umsatzsteuer", 3.0), tw("mwst", 3.0), tw("ust", 2.0)}}},
        {u"FR"_s,
         {{tw("montant total", 3.0), tw("total ttc", 3.0), tw("total à payer", 2.5)},
          {tw("sous-total", 3.0), tw("total ht", 2.5)},
          {tw("tva", 3.0)}}},
        {u"JP"_s,
         {{tw("合計", 3.0), tw("総額", 2.5), tw("お会計", 2.5)},
          {tw("小計", 3.0)},
          {tw("消費税", 3.0), tw("内税", 2.0)}}},
        {u"IT"_s,
         {{tw("totale complessivo", 3.0), tw("totale", 1.5)},
          {tw("imponibile", 3.0)},
          {tw("iva", 3.0), tw("imposta", 1.5)}}},
        {u"ES"_s, {{}, {tw("base imponible", 3.0)}, {tw("iva", 3.0)}}},
        {u"NL"_s,
         {{tw("te betalen", 2.5), tw("totaal", 1.5)},
          {tw("subtotaal", 3.0), tw("netto", 1.5)},
          {tw("btw", 3.0)}}},
        {u"CH"_s,
         {{tw("gesamtbetrag", 3.0), tw("total ttc", 3.0), tw("totale complessivo", 3.0), tw("zu zahlen", 2.5),
           tw("total à payer", 2.5)},
          {tw("zwischensumme", 3.0), tw("sous-total", 3.0), tw("imponibile", 3.0)},
          {tw("mwst", 3.0), tw("tva", 3.0), tw("iva", 3.0)}}},
        {u"BE"_s,
         {{tw("totaal", 1.5), tw("total à payer", 2.5)},
          {tw("subtotaal", 3.0), tw("sous-total", 3.0)},
          {tw("btw", 3.0), tw("tva", 3.0)}}},
        {u"SE"_s,
         {{tw("att betala", 2.5), tw("totalt", 1.5), tw("summa", 1.5)},
          {tw("netto", 1.5)},
          {tw("moms", 3.0)}}},
        {u"PL"_s,
         {{tw("do zapłaty", 2.5), tw("razem", 1.5), tw("suma", 1.5)}, {tw("netto", 1.5)}, {tw("ptu", 3.0)}}},
        {u"KR"_s,
         {{tw("합계", 3.0), tw("총액", 2.5)},
          {tw("공급가액", 3.0)},
          {tw("부가세", 3.0), tw("부가가치세", 3.0)}}},
        {u"IN"_s, {{}, {tw("taxable value", 3.0)}, {tw("cgst", 3.0), tw("sgst", 3.0), tw("igst", 3.0)}}},
        {u"CN"_s, {{tw("合计", 3.0)}, {tw("小计", 3.0)}, {tw("税额", 3.0)}}},
        {u"MX"_s, {{}, {}, {tw("iva", 3.0)}}},
        {u"TR"_s, {{tw("toplam", 1.5)}, {tw("ara toplam", 3.0)}, {tw("kdv", 3.0)}}},
    };
    return table;
}

} // namespace

const RegionLexicon *regionLexicon(const QString &region)
{
    const auto it = regionLexicons().constFind(region);
    // A pointer into the static table, valid for the program's life, or null for a region not
    // listed.
    return it == regionLexicons().constEnd() ? nullptr : &*it;
}

QStringList lexiconRegions()
{
    // Sorted because a QHash gives its keys in no fixed order.
    QStringList regions = regionLexicons().keys();
    regions.sort();
    return regions;
}

const FieldWords &moneyFieldWords(const QString &field)
{
    // For each field, the weighted terms that name it and the phrases that rule a line out. The
    // amount field rules out subtotal, tax, tender, change and tip phrases that also hold "total"
    // or "amount".
    static const QHash<QString, FieldWords> table{
        {u"amount"_s,
         {defaultTotalTerms(),
          wordList({"subtotal",   "sub total",    "sub-total",     "item total", "items total", "line total",
                    "total tax",  "tax total",    "discount",      "tender",     "change",      "taxable",
                    "savings",    "total number", "total tickets", "partial",    "cash back",   "total debit",
                    "unit price", "tip",          "gratuity"})}},
        {u"subtotal"_s,
         {defaultSubtotalTerms(), wordList({"total due", "grand total", "order total", "taxable"})}},
        {u"taxAmount"_s,
         {defaultTaxTerms(), wordList({"taxable", "tax id", "tax rate", "before tax", "after tax", "pre-tax",
                                       "pretax", "tax exempt", "tax-deduct", "total number"})}},
        {u"tender"_s,
         {{tw("tender", 3.0), tw("cash tend", 3.0), tw("amount tendered", 3.0), tw("total tender", 3.0),
           tw("paid", 1.5)},
          wordList({"tax", "subtotal"})}},
        {u"change"_s, {{tw("change due", 3.0), tw("change", 2.5)}, wordList({"exchange", "changed"})}},
        {u"discount"_s,
         {{tw("total discount", 3.0), tw("discount", 2.5), tw("instant savings", 3.0), tw("savings", 1.5),
           tw("markdown", 2.0), tw("coupon", 2.0)},
          {}}},
        {u"tip"_s, {{tw("tip", 3.0), tw("gratuity", 3.0)}, wordList({"tips are", "tip line"})}},
        {u"cityTax"_s,
         {{tw("city tax", 3.0), tw("local tax", 3.0), tw("municipal tax", 3.0), tw("county tax", 3.0)}, {}}},
        {u"stateTax"_s, {{tw("state sales tax", 3.0), tw("state tax", 3.0), tw("provincial tax", 3.0)}, {}}},
        {u"federalTax"_s, {{tw("federal tax", 3.0), tw("federal excise", 3.0), tw("excise tax", 3.0)}, {}}},
    };
    // An unknown field gets this empty value. It lives as long as the program, so the returned
    // reference stays valid.
    static const FieldWords none;
    const auto it = table.constFind(field);
    return it == table.constEnd() ? none : *it;
}

const QStringList &totalsAnchorTerms()
{
    static const QStringList terms = wordList(
        {"subtotal",   "sub total",  "sub-total",        "total",    "tax",     "change", "tender",
         "balance",    "amount due", "discount",         "cash",     "debit",   "credit", "visa",
         "mastercard", "amex",       "american express", "discover", "payment", "tip",    "gratuity"});
    return terms;
}

const QStringList &columnLabelKeywords()
{
    static const QStringList words = wordList({"subtotal",
                                               "sub total",
                                               "sub-total",
                                               "total",
                                               "tax",
                                               "change",
                                               "discount",
                                               "tender",
                                               "balance",
                                               "amount",
                                               "due",
                                               "cash",
                                               "debit",
                                               "credit",
                                               "visa",
                                               "mastercard",
                                               "master card",
                                               "amex",
                                               "american express",
                                               "discover",
                                               "payment",
                                               "eat-in",
                                               "eat in",
                                               "take-out",
                                               "take out",
                                               "taxable"});
    return words;
}

const QStringList &genericTaxTerms()
{
    static const QStringList terms =
        wordList({"estimated tax", "sales tax", "tax:", "gst", "hst", "pst", "vat", "consumption tax"});
    return terms;
}

const QStringList &bareTaxExclusions()
{
    static const QStringList terms = wordList({"tax id", "taxable", "tax rate", "tax exempt", "before tax",
                                               "tax-deduct", "total number", "pre-tax", "pretax"});
    return terms;
}

// ---------------------------------------------------------------------------
// Currencies named in words.

bool isCurrencyWord(QStringView lowerWord)
{
    // Built once from one blank-separated list. Both Polish spellings, with and without the
    // stroke, stand in it.
    static const QSet<QString> words = [] {
        QSet<QString> out;
        for (const QString &w :
             u"euro euros eur usd dollar dollars yen won rupiah ringgit franken francs "
             u"franchi zloty złoty zlotych złotych kronor kroner kronen lira lirası lirasi "
             u"rupee rupees baht peso pesos dirham dirhams riyal riyals rand yuan"_s.split(u' '))
            out.insert(w);
        return out;
    }();
    // Words over eight letters are refused before the lookup; no word in the set is longer.
    return lowerWord.size() <= 8 && words.contains(lowerWord.toString());
}

bool namesCharge(QStringView label)
{
    // Looser than namesServiceCharge: any charge word or any service word is enough, and no check
    // is made that the label names a figure.
    const LabelWords words = labelWords(label);
    return words.names(Figure::charge) || (words.flags & flagService);
}

const QStringList &wholeMoneyMarks()
{
    static const QStringList marks{u"\u00a5"_s, u"\uffe5"_s, u"\u20a9"_s, u"Rp."_s, u"Rp"_s,     u"RP"_s,
                                   u"IDR"_s,    u"JPY"_s,    u"KRW"_s,    u"$"_s,   u"\u00a3"_s, u"\u20ac"_s};
    return marks;
}

// ---------------------------------------------------------------------------
// Words that tell a number beside them is no money.

unsigned numberWordKinds(QStringView lowerWord)
{
    struct Row {
        unsigned kinds;
        const char *words; // separated by blanks, lower case
    };
    // Built once: each row's words are OR-ed into the table, so a word in several rows holds every
    // row's kinds. Example: "h" is unitAfter, hoursWord and timeMark at once.
    static const QHash<QString, unsigned> table = [] {
        const Row rows[] = {
            // Measures and counts after their number, in the regions' short forms.
            {unitAfter,
             "l ml cl dl ltr lt litre litres liter liters litros litri kg kgs g gr grs mg lb lbs oz st "
             "stk stck stück stueck pcs pc pce szt adet ks h hr hrs std"},
            // Measures before their number.
            {unitBefore, "litre litres liter liters litros litri litry ltr kg kgs gallons gal"},
            // The marks of a time of day, which also stand beside opening hours.
            {hoursWord | timeMark, "uhr am pm h hrs"},
            {timeLabel, "time zeit uhrzeit tijd heure ora hora tid godz godzina czas saat jam waktu klo kl "
                        "aika"},
            {dateLabel, "date datum data fecha tarih tanggal dato"},
            // Opening hours: what they are called and the days' short and
            // long names in the regions' languages.
            {hoursWord,
             "open opening opens hours daily öffnungszeiten geöffnet geoeffnet täglich taeglich ouvert "
             "horaires horaire orario aperto horario abierto geopend openingstijden öppet öppettider "
             "czynne godziny açık acik buka "
             "monday tuesday wednesday thursday friday saturday sunday montag samstag sonntag"},
            {rangeJoiner, "to bis a à tot till til do al au"},
        };
        QHash<QString, unsigned> out;
        for (const Row &row : rows) {
            for (const QString &word : QString::fromUtf8(row.words).split(u' ', Qt::SkipEmptyParts))
                out[word] |= row.kinds;
        }
        // The days' short names, as a date prints them too.
        for (const QString &day : weekdayNames())
            out[day] |= hoursWord;
        return out;
    }();
    // An empty word, or one of more than 16 units, gives 0 without a lookup.
    if (lowerWord.isEmpty() || lowerWord.size() > 16)
        return 0;
    return table.value(lowerWord.toString(), 0);
}

// ---------------------------------------------------------------------------
// The words of the totals reader.

const QStringList &roundingTerms()
{
    // Multi-word phrases, some holding a dot, as the tills print them.
    static const QStringList terms =
        wordList({"rounding", "round adj", "round off", "round. adj", "rnd adj"});
    return terms;
}

const QStringList &settlementTerms()
{
    static const QStringList terms =
        wordList({"cash", "tender", "change", "paid", "payment", "received", "card", "visa", "master", "amex",
                  "debit", "credit", "e-wallet", "ewallet"});
    return terms;
}

const QStringList &discountTerms()
{
    static const QStringList terms =
        wordList({"discount", "disc", "coupon", "voucher", "saving", "promo", "less"});
    return terms;
}

const QStringList &taxSummaryTaxNames()
{
    static const QStringList words =
        wordList({"gst", "vat", "tax", "mwst", "ust", "btw", "tva", "iva", "moms", "ppn"});
    return words;
}

const QStringList &taxSummaryHeadings()
{
    static const QStringList words = wordList({"summ", "sunm", "analys", "breakdown"});
    return words;
}

const QStringList &totalIncludesWords()
{
    static const QStringList words =
        wordList({"incl", "inkl", "inc", "inclusive", "including", "inklusive", "ttc"});
    return words;
}

const QStringList &totalExcludesWords()
{
    static const QStringList words =
        wordList({"excl", "exkl", "exc", "excluding", "exclusive", "exklusive", "before tax", "before gst",
                  "before vat", "net of", "pre-tax", "pretax", "ht"});
    return words;
}

const QStringList &payableWords()
{
    static const QStringList words = wordList({"payable"});
    return words;
}

const QStringList &payableHeads()
{
    static const QStringList words = wordList({"total", "amount", "amt", "net", "nett", "balance"});
    return words;
}

// ---------------------------------------------------------------------------
// The words of the payment readers.

const QList<PhraseName> &paymentMethodPhrases()
{
    // Each printed phrase maps to the method name shown for it; "change due" maps to Cash.
    static const QList<PhraseName> table = {
        {u"apple pay"_s, u"Apple Pay"_s},   {u"google pay"_s, u"Google Pay"_s},
        {u"paypal"_s, u"PayPal"_s},         {u"venmo"_s, u"Venmo"_s},
        {u"zelle"_s, u"Zelle"_s},           {u"wire transfer"_s, u"Wire"_s},
        {u"wire payment"_s, u"Wire"_s},     {u"ach transfer"_s, u"ACH"_s},
        {u"ach debit"_s, u"ACH"_s},         {u"credit card"_s, u"Credit Card"_s},
        {u"debit card"_s, u"Debit Card"_s}, {u"cash tender"_s, u"Cash"_s},
        {u"cash paid"_s, u"Cash"_s},        {u"paid in cash"_s, u"Cash"_s},
        {u"change due"_s, u"Cash"_s},
    };
    return table;
}

const QList<PhraseName> &paymentMethodStarts()
{
    // "credit card" and "debit card" stand before "credit" and "debit", so a scan in list order
    // meets the longer phrase first.
    static const QList<PhraseName> table = {
        {u"cash"_s, u"Cash"_s},
        {u"check"_s, u"Check"_s},
        {u"visa"_s, u"Visa"_s},
        {u"mastercard"_s, u"Mastercard"_s},
        {u"master card"_s, u"Mastercard"_s},
        {u"amex"_s, u"Amex"_s},
        {u"american express"_s, u"Amex"_s},
        {u"discover"_s, u"Discover"_s},
        {u"credit card"_s, u"Credit Card"_s},
        {u"credit"_s, u"Credit Card"_s},
        {u"debit card"_s, u"Debit Card"_s},
        {u"debit"_s, u"Debit Card"_s},
    };
    return table;
}

const QList<PhraseName> &cardBrandNames()
{
    static const QList<PhraseName> table = {
        {u"visa"_s, u"Visa"_s}, {u"mastercard"_s, u"Mastercard"_s}, {u"master card"_s, u"Mastercard"_s},
        {u"amex"_s, u"Amex"_s}, {u"american express"_s, u"Amex"_s}, {u"discover"_s, u"Discover"_s},
    };
    return table;
}

const QStringList &splitTenderEndTerms()
{
    static const QStringList terms = wordList({"balance"});
    return terms;
}

// ---------------------------------------------------------------------------
// The words of the number shapes' labels.

const QStringList &taxRegistrationWords()
{
    static const QStringList words = wordList(
        {"gst",   "gstin", "sst", "vat",  "tin", "ein", "abn", "acn",  "npwp", "nip",   "nif",
         "cif",   "trn",   "rfc", "uen",  "brn", "roc", "rob", "ssm",  "crn",  "kvk",   "siren",
         "siret", "hrb",   "ust", "mwst", "tva", "iva", "btw", "moms", "kdv",  "vergi", "registration"});
    return words;
}

const QStringList &registrationHeads()
{
    static const QStringList words = wordList({"tax", "reg", "regn", "co", "comp", "company", "business"});
    return words;
}

const QStringList &numberWords()
{
    static const QStringList words = wordList({"id", "no", "nr", "num", "number", "code"});
    return words;
}

const QStringList &documentWords()
{
    static const QStringList words =
        wordList({"bill",      "invoice", "inv",      "receipt", "rcpt",        "order",  "ref",
                  "reference", "doc",     "document", "trans",   "transaction", "txn",    "trx",
                  "slip",      "voucher", "table",    "account", "acct",        "member", "card",
                  "batch",     "trace",   "approval", "auth",    "terminal",    "no",     "nr",
                  "nbr",       "num",     "number",   "id",      "code"});
    return words;
}

} // namespace kestova::ReceiptFieldMapper

namespace kestova::ReceiptFieldMapper {

// ---------------------------------------------------------------------------
// The words of an item table and of the lines around it.

namespace {

struct ColumnGroup {
    ItemColumn column;
    const char *words; // separated by blanks, lower case
};

// Column headers as the regions' tills and invoices print them, short forms
// included. A word stands once; "unit" heads a unit price or a unit of
// measure, "total" and "summe" the amount of a row.
const QList<ColumnGroup> &columnGroups()
{
    // A word belongs to the first group that holds it, because columnWordTable skips later
    // entries. "no" is therefore a code column, and "total" heads an amount.
    static const QList<ColumnGroup> groups{
        {ItemColumn::description,
         // English, German, French, Spanish, Italian, Dutch, Swedish, Polish,
         // Turkish, Malay and Indonesian, Portuguese.
         "item description desc descr particulars product article name goods details "
         "artikel artikelbezeichnung bezeichnung ware waren warenbezeichnung "
         "designation désignation libellé libelle produit "
         "descripcion descripción articulo artículo producto concepto "
         "descrizione articolo prodotto "
         "omschrijving benaming "
         "benämning benamning vara varor "
         "nazwa towar towary produkt opis "
         "ürün urun açıklama aciklama malzeme "
         "barang nama perihal keterangan "
         "descrição descricao "
         // Japanese, Korean, Chinese, Arabic.
         "品名 商品名 品目 商品 상품명 품명 상품 품목 내역 名称 项目 項目 الصنف البيان الوصف"},
        {ItemColumn::quantity,
         "qty qnty quantity pcs nos units menge anzahl stk qte qté quantité quantite cant cantidad "
         "quantita quantità qta qtà aantal antal ilość ilosc szt miktar adet kuantiti jml banyak "
         "数量 個数 点数 수량 數量 الكمية"},
        {ItemColumn::price,
         "price rate unit each up preis einzelpreis epreis prix pu precio pvp prezzo prijs pris apris "
         "cena fiyat birim harga preço preco 単価 価格 단가 가격 单价 單價 价格 السعر"},
        {ItemColumn::amount,
         "amount amt total value sum net nett betrag summe gesamt montant importe importo bedrag belopp "
         "summa wartość wartosc kwota tutar jumlah valor 金額 금액 金额 المبلغ القيمة"},
        {ItemColumn::code, "code sku plu barcode ref no nr artnr ean kod kodu 코드 コード 编码"},
        {ItemColumn::tax, "tax gst sst vat mwst ust tva iva btw moms ptu kdv cgst sgst igst ppn 税率 세율"},
        {ItemColumn::other,
         "disc discount uom sale sold supply type rabatt remise sconto descuento korting rabat indirim "
         "割引 할인"},
    };
    return groups;
}

const QHash<QString, ItemColumn> &columnWordTable()
{
    // Built once from the groups, keeping each word's first column.
    static const QHash<QString, ItemColumn> table = [] {
        QHash<QString, ItemColumn> out;
        for (const ColumnGroup &group : columnGroups()) {
            for (const QString &word : QString::fromUtf8(group.words).split(u' ', Qt::SkipEmptyParts)) {
                if (!out.contains(word))
                    out.insert(word, group.column);
            }
        }
        return out;
    }();
    return table;
}

// The column words of the scripts without blanks, longest first, for finding
// them inside a run.
const QList<std::pair<QString, ItemColumn>> &innerColumnWords()
{
    // Keeps the keys that start with an unspaced-script letter, Hangul included; the Arabic
    // headers start with no such letter and stay out. They are sorted longest first, ties by text,
    // so the order does not depend on QHash iteration.
    static const QList<std::pair<QString, ItemColumn>> words = [] {
        QList<std::pair<QString, ItemColumn>> out;
        for (auto it = columnWordTable().cbegin(); it != columnWordTable().cend(); ++it) {
            if (!it.key().isEmpty() && isCjkLetter(it.key().front()))
                out.append({it.key(), it.value()});
        }
        std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
            return a.first.size() != b.first.size() ? a.first.size() > b.first.size() : a.first < b.first;
        });
        return out;
    }();
    return words;
}

const QHash<QString, unsigned> &headerWordTable()
{
    // Each word holds a bitmask of kinds OR-ed over the lists, so "receipt" and "counter" are both
    // titles and fields.
    static const QHash<QString, unsigned> table = [] {
        QHash<QString, unsigned> out;
        const auto add = [&](unsigned kind, const char *words) {
            for (const QString &word : QString::fromUtf8(words).split(u' ', Qt::SkipEmptyParts))
                out[word] |= kind;
        };
        add(headerRole, "cashier operator staff server served waiter waitress clerk attendant salesperson "
                        "kasir kassierer kassiererin bediener caissier caissière caissiere cajero cajera "
                        "cassiere cassiera kassière kassiere kassör kassor kasjer kasiyer host salesman "
                        "担当 担当者 담당 담당자 계산원");
        add(headerLegalForm, "sdn bhd ltd llc gmbh pty plc corp pte tbk enterprise");
        add(headerTitle,
            "tax invoice receipt bill cash sales sale official simplified original copy duplicate "
            "reprint customer merchant slip credit note delivery order quotation counter "
            "kassenbon quittung rechnung beleg facture factura fattura scontrino kvitto paragon "
            "fiskalny fatura 領収書 領収証 レシート 영수증");
        add(headerField,
            "invoice inv receipt rcpt bill order ref acct account member table tbl counter "
            "terminal term pos station trans txn transaction doc document slip tel phone fax reg "
            "company customer cust pax guest guests shift till lane register store st op te tr "
            "chk check serial gst sst vat tin gstin abn npwp roc card id "
            "kasse bon beleg tisch filiale caisse ticket mesa caja cassa tavolo kassa tafel "
            "bord kvitto kasa stolik masa fiş fis レジ 伝票 테이블");
        return out;
    }();
    return table;
}

// Departments of shops as their headings print them, whole.
const QSet<QString> &departmentTable()
{
    // Headings are stored whole and lower-case, with single blanks, the form isDepartmentHeading
    // reduces its text to.
    static const QSet<QString> table = [] {
        QSet<QString> out;
        const char *headings[] = {
            // English.
            "grocery", "groceries", "produce", "dairy", "frozen", "frozen food", "frozen foods", "bakery",
            "meat", "seafood", "deli", "beverages", "drinks", "snacks", "household", "fruit & veg",
            "fruit and veg", "fruit and vegetables", "fruit & vegetables", "health & beauty",
            "health and beauty", "personal care", "pharmacy", "stationery", "confectionery",
            // German.
            "obst", "gemüse", "gemuese", "obst & gemüse", "obst und gemüse", "obst & gemuese",
            "obst und gemuese", "obst/gemüse", "molkerei", "molkereiprodukte", "milchprodukte", "getränke",
            "getraenke", "tiefkühl", "tiefkuehl", "tiefkühlkost", "tiefkuehlkost", "backwaren",
            "brot & backwaren", "fleisch", "wurst", "fleisch & wurst", "fleisch und wurst", "drogerie",
            "haushalt", "süßwaren", "suesswaren", "konserven", "feinkost", "non food", "nonfood",
            "frischetheke",
            // French.
            "fruits et légumes", "fruits & légumes", "fruits et legumes", "fruits & legumes", "crèmerie",
            "cremerie", "produits laitiers", "boissons", "épicerie", "epicerie", "surgelés", "surgeles",
            "boulangerie", "boucherie", "charcuterie", "poissonnerie", "droguerie", "hygiène", "hygiene",
            "entretien", "fromagerie",
            // Dutch.
            "groente en fruit", "groente & fruit", "aardappelen groente fruit", "zuivel", "dranken",
            "diepvries", "bakkerij", "vleeswaren", "drogisterij", "huishouden",
            // Swedish.
            "frukt och grönt", "frukt & grönt", "frukt o grönt", "frukt och gront", "mejeri", "drycker",
            "fryst", "djupfryst", "chark", "hushåll", "kolonial",
            // Italian.
            "frutta e verdura", "ortofrutta", "latticini", "bevande", "surgelati", "panetteria", "macelleria",
            "salumeria", "pescheria", "drogheria", "casalinghi", "gastronomia",
            // Spanish.
            "frutas y verduras", "frutería", "fruteria", "lácteos", "lacteos", "bebidas", "congelados",
            "panadería", "panaderia", "carnicería", "carniceria", "charcutería", "pescadería", "pescaderia",
            "droguería", "drogueria", "perfumería", "perfumeria", "alimentación", "alimentacion",
            // Polish.
            "owoce i warzywa", "warzywa i owoce", "nabiał", "nabial", "napoje", "mrożonki", "mrozonki",
            "pieczywo", "wędliny", "wedliny", "chemia", "słodycze", "slodycze",
            // Turkish.
            "meyve sebze", "meyve & sebze", "süt ürünleri", "sut urunleri", "içecekler", "icecekler",
            "dondurulmuş gıda", "şarküteri", "sarkuteri", "temizlik", "kozmetik",
            // Malay and Indonesian.
            "sayur-sayuran", "buah-buahan", "sayur & buah", "minuman", "makanan beku", "kebersihan",
            "makanan ringan",
            // Japanese, Korean, Chinese.
            "青果", "精肉", "鮮魚", "日配", "乳製品", "飲料", "冷凍食品", "惣菜", "加工食品", "日用品",
            "菓子", "채소", "정육", "수산", "유제품", "음료", "냉동식품", "생활용품", "蔬菜", "水果", "饮料",
            "日用品"};
        for (const char *h : headings)
            out.insert(QString::fromUtf8(h));
        return out;
    }();
    return table;
}

// Whether `word`, its letters in lower case, is in `set`: without a copy of
// the word for the short words these tables hold.
bool foldedMember(QStringView word, const QSet<QString> &set)
{
    // Words of up to 12 UTF-16 units are lower-cased into a stack buffer and looked up through
    // fromRawData without an allocation. Longer or empty words are never members.
    constexpr qsizetype most = 12;
    char16_t folded[most];
    if (word.isEmpty() || word.size() > most)
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        folded[i] = word[i].toLower().unicode();
    return set.contains(QString::fromRawData(reinterpret_cast<const QChar *>(folded), word.size()));
}

} // namespace

std::optional<ItemColumn> itemColumnWord(QStringView word)
{
    // An exact lookup: the word must already be lower-case, as the table's keys are.
    const auto it = columnWordTable().constFind(QString::fromRawData(word.data(), word.size()));
    if (it == columnWordTable().cend())
        return std::nullopt;
    return *it;
}

QList<ColumnWordAt> itemColumnWordsIn(QStringView run)
{
    QList<ColumnWordAt> out;
    qsizetype at = 0;
    // A greedy scan. At each position the longest inner column word starting there is taken and
    // the scan jumps past it; with no match it moves on one unit. Example: a run holding the
    // quantity word and then the price word gives entries at positions 0 and 2.
    while (at < run.size()) {
        bool found = false;
        for (const auto &[word, column] : innerColumnWords()) {
            if (run.mid(at).startsWith(word)) {
                out.append(ColumnWordAt{at, column});
                at += word.size();
                found = true;
                break;
            }
        }
        if (!found)
            ++at;
    }
    return out;
}

const QList<std::pair<QString, ItemColumn>> &itemColumnLongForms()
{
    static const QList<std::pair<QString, ItemColumn>> forms{{u"description"_s, ItemColumn::description},
                                                             {u"particulars"_s, ItemColumn::description},
                                                             {u"quantity"_s, ItemColumn::quantity},
                                                             {u"amount"_s, ItemColumn::amount},
                                                             {u"product"_s, ItemColumn::description}};
    return forms;
}

unsigned headerWordKinds(QStringView word)
{
    // An exact, case-sensitive lookup; a word not listed gives 0.
    return headerWordTable().value(QString::fromRawData(word.data(), word.size()), 0u);
}

bool isDepartmentHeading(QStringView lower)
{
    // Marks around the heading: "*** OBST ***", "-- Dairy --", "[GETRÄNKE]", "Getränke:".
    const auto mark = [](QChar c) { return !c.isLetterOrNumber() && c != u'&'; };
    while (!lower.isEmpty() && mark(lower.front()))
        lower = lower.mid(1);
    while (!lower.isEmpty() && mark(lower.back()))
        lower.chop(1);
    // Empty text, or text of more than 40 units once stripped, is no heading.
    if (lower.isEmpty() || lower.size() > 40)
        return false;
    // Blanks inside kept to one.
    QString text;
    text.reserve(lower.size());
    // Runs of blanks become one. Example: "*** obst  &  gemüse ***" becomes "obst & gemüse", which
    // is in the table. Only the space character is merged; a tab stays.
    for (const QChar c : lower) {
        if (c == u' ' && (text.isEmpty() || text.back() == u' '))
            continue;
        text.append(c);
    }
    return departmentTable().contains(text);
}

bool isItemUnit(QStringView word)
{
    // Unlike isUnitToken, this set holds single letters and the unspaced counter characters, and
    // is matched after case folding.
    static const QSet<QString> units{
        u"pc"_s,    u"pcs"_s,    u"pce"_s,  u"pkt"_s, u"pkts"_s, u"kg"_s,  u"kgs"_s,  u"g"_s,    u"gm"_s,
        u"gr"_s,    u"l"_s,      u"ltr"_s,  u"lt"_s,  u"ml"_s,   u"cl"_s,  u"ea"_s,   u"each"_s, u"u"_s,
        u"unit"_s,  u"units"_s,  u"nos"_s,  u"btl"_s, u"box"_s,  u"set"_s, u"sets"_s, u"m"_s,    u"pair"_s,
        u"pr"_s,    u"ctn"_s,    u"pack"_s, u"pk"_s,  u"lb"_s,   u"lbs"_s, u"oz"_s,   u"stk"_s,  u"st"_s,
        u"stück"_s, u"stueck"_s, u"kpl"_s,  u"doz"_s, u"szt"_s,  u"ad"_s,  u"pz"_s,   u"uds"_s,  u"ud"_s,
        u"個"_s,    u"点"_s,     u"本"_s,   u"枚"_s,  u"袋"_s,   u"개"_s,  u"병"_s,   u"봉"_s,   u"잔"_s};
    return foldedMember(word, units);
}

bool isCounterWord(QChar c)
{
    // The same nine single characters as the last row of isItemUnit's set, tested on one character
    // without a lookup.
    switch (c.unicode()) {
    case u'個':
    case u'点':
    case u'本':
    case u'枚':
    case u'袋':
    case u'개':
    case u'병':
    case u'봉':
    case u'잔':
        return true;
    default:
        return false;
    }
}

bool isMeasureWord(QStringView word)
{
    static const QSet<QString> words{
        u"l"_s,        u"ltr"_s,      u"lt"_s,       u"ltrs"_s,    u"lts"_s,   u"litre"_s,    u"litres"_s,
        u"liter"_s,    u"liters"_s,   u"ml"_s,       u"cl"_s,      u"g"_s,     u"gr"_s,       u"gm"_s,
        u"lb"_s,       u"lbs"_s,      u"oz"_s,       u"litri"_s,   u"litro"_s, u"litros"_s,   u"litry"_s,
        u"litrów"_s,   u"litrar"_s,   u"kg"_s,       u"kgs"_s,     u"kilo"_s,  u"kilos"_s,    u"gallon"_s,
        u"gallons"_s,  u"gal"_s,      u"volume"_s,   u"volumen"_s, u"menge"_s, u"quantity"_s, u"qty"_s,
        u"quantité"_s, u"cantidad"_s, u"quantità"_s, u"aantal"_s,  u"antal"_s, u"ilość"_s,    u"miktar"_s,
        u"kuantiti"_s, u"数量"_s,     u"수량"_s,     u"給油量"_s,  u"주유량"_s};
    return foldedMember(word, words);
}

const QStringList &itemCodeLabels()
{
    static const QStringList labels = wordList({"barcode", "item no", "sku", "code", "art", "plu", "ref",
                                                "part", "article", "ean", "artikel", "kod"});
    return labels;
}

const ItemCountWords &itemCountWords()
{
    // Three lists, in the order ItemCountWords declares its members.
    static const ItemCountWords words{wordList({"items", "qty", "count", "articles", "quantity"}),
                                      wordList({"item", "no", "of", "total", "ttl", "tot", "article"}),
                                      wordList({"pcs", "pc", "units", "no", "nos"})};
    return words;
}

const QStringList &pastTotalsWords()
{
    static const QStringList words = wordList({"summary", "analysis", "thank"});
    return words;
}

const QStringList &noItemPhrases()
{
    static const QStringList phrases = wordList({"thank", "welcome", "come again", "goods sold", "returnable",
                                                 "refund", "exchange", "no return", "returns"});
    return phrases;
}

const QStringList &noteBarringPhrases()
{
    static const QStringList phrases =
        wordList({"payment", "billing", "contact", "shipping address", "order", "thank you",
                  "common question", "how do", "sincerely", "regards"});
    return phrases;
}

const QStringList &taxCodeWords()
{
    // Written in capitals, unlike the other lists here.
    static const QStringList codes =
        wordList({"SR", "ZR", "ZRL", "SR0", "ZR0", "ZRE", "ES", "OS",  "TX",  "NT",  "SRO", "ZRO",
                  "RS", "DS", "GS",  "IM",  "TZ",  "NR",  "EX", "EXM", "SRI", "ZRI", "NTX"});
    return codes;
}

bool hasAddressWords(QStringView text)
{
    // Korean addresses end their words in a city, district, quarter or road
    // mark; Japanese and Chinese ones hold prefecture, city, ward, town and
    // block marks in one run.
    int marks = 0;
    // A Hangul syllable among the six listed counts only at a word's end, before a blank, a digit
    // or the end of the text. Each listed Han character counts wherever it stands. Example: a text
    // holding both the city and the ward character counts two and is an address.
    qsizetype wordEnd = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Tells whether the character ends a word, before a blank, a digit or the end of the text;
        // only the Hangul marks use it.
        const bool end = i + 1 == text.size() || text[i + 1] == u' ' || text[i + 1].isDigit();
        if (c >= 0xac00 && c <= 0xd7af) {
            if (end && i != wordEnd &&
                (c == u'시' || c == u'구' || c == u'동' || c == u'로' || c == u'길' || c == u'읍')) {
                ++marks;
                wordEnd = i;
            }
        } else if (c == u'都' || c == u'道' || c == u'府' || c == u'県' || c == u'市' || c == u'区' ||
                   c == u'町' || c == u'村' || c == u'丁' || c == u'省' || c == u'路' || c == u'街') {
            ++marks;
        }
    }
    // A single mark is not enough, because one such character can stand inside a name.
    return marks >= 2;
}

// ---------------------------------------------------------------------------
// The words of the shop, its people and places, dates, field specs and
// categories.

const QStringList &merchantSkipWords()
{
    static const QStringList words =
        wordList({"receipt",        "invoice",    "thank you",     "www.",
                  "http",           "tel:",       "fax:",          "tax id",
                  "ein:",           "vat",        "store #",       "store#",
                  "order #",        "invoice #",  "subtotal",      "balance",
                  "void",           "copy",       "page ",         "buy one",
                  "get one",        "survey",     "validation",    "expires",
                  "welcome",        "your store", "customer copy", "sale transaction",
                  "general manager"});
    return words;
}

const QStringList &merchantMoneyWords()
{
    static const QStringList words = wordList(
        {"total", "tax", "change", "balance", "tender", "amount", "cash", "debit", "credit", "payment"});
    return words;
}

const QStringList &nameJoiningPrefixes()
{
    static const QStringList words = wordList({"at ", "of ", "in ", "the ", "on "});
    return words;
}

const QStringList &domainStopWords()
{
    static const QStringList words = wordList({"inform", "survey", "listens", "rewards", "circle"});
    return words;
}

const LegalForms &legalForms()
{
    // Four lists, in this order: forms matched as whole words anywhere, capitals matched only as
    // the last word, forms matched only as the first word, and marks of the unspaced scripts.
    static const LegalForms forms{
        // Whole words anywhere in the name.
        wordList({// English-speaking regions, Malaysia, Singapore, India.
                  "sdn bhd", "sdn. bhd.", "bhd", "berhad", "s/b", "ltd", "limited", "llc", "l.l.c.", "inc",
                  "incorporated", "corp", "corporation", "pte", "pty", "plc", "llp", "pvt", "co. ltd",
                  "co., ltd", "gmbh", "mbh", "gmbh & co. kg", "ohg", "e.k.", "e.v.", "ug", "gbr",
                  // France, Belgium, Switzerland.
                  "sarl", "s.a.r.l.", "sàrl", "sas", "s.a.s.", "sasu", "eurl", "snc", "s.a.", "sa/nv", "sprl",
                  "sagl",
                  // Italy, Spain.
                  "s.r.l.", "srl", "s.p.a.", "spa", "s.n.c.", "s.a.s.", "s.l.", "s.l.u.", "s.a.u.", "s.coop.",
                  // Netherlands.
                  "b.v.", "n.v.", "v.o.f.",
                  // Nordic, Poland, Turkey, Japan.
                  "aktiebolag", "a/s", "aps", "oyj", "sp. z o.o.", "sp.z o.o.", "sp. j.", "sp.j.", "s.c.",
                  "a.ş.", "a.s.", "ltd. şti.", "ltd şti", "tic. ltd. şti.", "k.k.",
                  // Indonesia.
                  "tbk"}),
        // Only as the last word, in capitals.
        wordList({"AB", "AG", "AS", "KG", "SA", "NV", "BV", "OY", "KK", "SL", "HB", "SE", "SRL", "SPA"}),
        // Only as the first word.
        wordList({"pt", "pt.", "cv", "cv.", "ud", "ud."}),
        // Scripts written without blanks.
        wordList({"株式会社", "有限会社", "合同会社", "(株)", "㈱", "(有)", "주식회사", "(주)", "㈜",
                  "유한회사", "有限公司", "股份有限公司"}),
    };
    return forms;
}

const QStringList &personLabels()
{
    static const QStringList words = wordList({
        // English.
        "cashier",
        "served by",
        "server",
        "your server",
        "clerk",
        "operator",
        "attendant",
        "salesperson",
        "sales person",
        "sales associate",
        "staff",
        "employee",
        "waiter",
        "waitress",
        "billed by",
        "proprietor",
        "prop.",
        "owner",
        // German.
        "es bediente sie",
        "bediente sie",
        "bedient von",
        "bediener",
        "bedienerin",
        "kassierer",
        "kassiererin",
        "verkäufer",
        "verkäuferin",
        "mitarbeiter",
        "mitarbeiterin",
        "inh.",
        "inhaber",
        "inhaberin",
        // French.
        "caissier",
        "caissière",
        "caissiere",
        "vendeur",
        "vendeuse",
        "servi par",
        "serveur",
        "serveuse",
        "hôte",
        "hôtesse",
        "opérateur",
        "operateur",
        // Italian.
        "cassiere",
        "cassiera",
        "operatore",
        "operatrice",
        "addetto",
        "servito da",
        "titolare",
        // Spanish.
        "cajero",
        "cajera",
        "le atendió",
        "le atendio",
        "atendido por",
        "vendedor",
        "vendedora",
        "camarero",
        "camarera",
        "dependiente",
        // Dutch.
        "kassier",
        "kassière",
        "kassamedewerker",
        "medewerker",
        "geholpen door",
        "bediend door",
        "verkoper",
        "eigenaar",
        // Swedish.
        "kassör",
        "kassörska",
        "kassor",
        "betjänad av",
        "betjanad av",
        "expedit",
        "säljare",
        // Polish.
        "kasjer",
        "kasjerka",
        "obsługiwał",
        "obsługiwała",
        "obslugiwal",
        "sprzedawca",
        // Turkish.
        "kasiyer",
        "kasiyer adı",
        "garson",
        "personel",
        // Indonesian and Malay.
        "kasir",
        "juruwang",
        "pelayan",
        "dilayani oleh",
        // Japanese, Korean, Chinese.
        "担当",
        "担当者",
        "係員",
        "責任者",
        "담당",
        "담당자",
        "계산원",
        "판매원",
        "대표",
        "대표자",
        "收银员",
        "收銀員",
        "营业员",
    });
    return words;
}

const QStringList &branchWords()
{
    static const QStringList words = wordList({
        "branch",   "br",      "store",     "shop",          "outlet", "location", "till",
        "register", "pos",     "filiale",   "fil",           "markt",  "kasse",    "succursale",
        "magasin",  "caisse",  "negozio",   "punto vendita", "cassa",  "tienda",   "sucursal",
        "caja",     "filiaal", "vestiging", "winkel",        "kassa",  "butik",    "sklep",
        "oddział",  "oddzial", "şube",      "sube",          "mağaza", "magaza",   "kasa",
        "cawangan", "cabang",  "gerai",
    });
    return words;
}

const QStringList &registrationLabels()
{
    static const QStringList words = wordList(
        {"co",  "company", "comp", "reg", "regn",  "registration", "roc", "brn", "uen",   "crn",    "hrb",
         "hra", "abn",     "acn",  "kvk", "siren", "siret",        "rcs", "krs", "regon", "mersis", "cin"});
    return words;
}

const QStringList &taxNumberLabels()
{
    static const QStringList words = wordList({"gst", "gstin", "vat", "tax", "sst", "ust", "mwst", "tva",
                                               "iva", "btw", "tin", "ein", "nip", "npwp", "kdv", "moms"});
    return words;
}

const QStringList &phoneLabels()
{
    static const QStringList words =
        wordList({"tel",      "tele",      "telephone", "phone",    "ph",   "fax",     "hp",
                  "h/p",      "handphone", "mobile",    "mob",      "cell", "call",    "contact",
                  "hotline",  "helpline",  "careline",  "whatsapp", "tlf",  "telefon", "telefono",
                  "teléfono", "téléphone", "tél",       "telp",     "tfn"});
    return words;
}

const QStringList &streetWords()
{
    static const QStringList words = wordList({
        // Malaysia and Indonesia.
        "jalan",
        "jln",
        "jl",
        "lorong",
        "lrg",
        "taman",
        "tmn",
        "persiaran",
        "lebuh",
        "lebuhraya",
        "kampung",
        "kg",
        "bandar",
        "kawasan",
        // English.
        "street",
        "st",
        "road",
        "rd",
        "avenue",
        "ave",
        "lane",
        "ln",
        "drive",
        "dr",
        "boulevard",
        "blvd",
        "way",
        "highway",
        "hwy",
        "place",
        "pl",
        "court",
        "ct",
        "parkway",
        "square",
        "sq",
        "crescent",
        "terrace",
        "close",
        "floor",
        "flr",
        "level",
        "lvl",
        "lot",
        "unit",
        "suite",
        "ste",
        "block",
        "blk",
        "building",
        "bldg",
        "plaza",
        "mall",
        "centre",
        "center",
        "complex",
        "tower",
        "wisma",
        "menara",
        "bangunan",
        // German, French, Italian, Spanish, Dutch, Swedish, Polish, Turkish, India.
        "str",
        "weg",
        "platz",
        "allee",
        "gasse",
        "ring",
        "damm",
        "rue",
        "chemin",
        "quai",
        "via",
        "viale",
        "piazza",
        "corso",
        "calle",
        "avenida",
        "carrer",
        "paseo",
        "straat",
        "laan",
        "plein",
        "gracht",
        "gatan",
        "ulica",
        "ul",
        "al",
        "caddesi",
        "cad",
        "sokak",
        "sk",
        "mahallesi",
        "mah",
        "marg",
        "nagar",
    });
    return words;
}

const QStringList &streetEndings()
{
    static const QStringList words =
        wordList({"strasse", "straße", "straat", "gracht", "gatan", "vägen", "weg", "laan", "plein", "platz",
                  "gasse", "allee", "damm", "dijk", "singel"});
    return words;
}

const QStringList &streetFirstWords()
{
    static const QStringList words = wordList(
        {"jalan",     "jln",     "jl",     "lorong",  "lrg",   "taman",  "tmn",   "persiaran", "lebuh",
         "lebuhraya", "kampung", "kg",     "kawasan", "wisma", "menara", "rue",   "calle",     "avenida",
         "carrer",    "paseo",   "piazza", "corso",   "viale", "via",    "ulica", "ul"});
    return words;
}

const QStringList &premisesWords()
{
    static const QStringList words =
        wordList({"no", "lot", "unit", "blk", "block", "level", "lvl", "floor", "flr", "suite", "ste"});
    return words;
}

const QStringList &addressOutsideWords()
{
    static const QStringList words = wordList(
        {"tel",     "telephone", "phone",   "fax",      "hp",    "mobile", "gst",  "vat",  "reg",   "regn",
         "tax",     "invoice",   "receipt", "inv",      "ref",   "id",     "doc",  "bill", "order", "table",
         "cashier", "counter",   "pos",     "terminal", "trans", "member", "card", "sdn",  "bhd",   "berhad",
         "ltd",     "limited",   "llc",     "inc",      "gmbh",  "pte",    "pty",  "plc",  "corp"});
    return words;
}

const QStringList &countryAndStateNames()
{
    static const QStringList words = wordList({
        "malaysia",
        "singapore",
        "indonesia",
        "india",
        "australia",
        "new zealand",
        "united kingdom",
        "uk",
        "ireland",
        "germany",
        "deutschland",
        "france",
        "italia",
        "italy",
        "españa",
        "espana",
        "spain",
        "nederland",
        "belgië",
        "belgie",
        "belgique",
        "schweiz",
        "suisse",
        "svizzera",
        "switzerland",
        "sverige",
        "sweden",
        "polska",
        "poland",
        "türkiye",
        "turkiye",
        "turkey",
        "canada",
        "usa",
        "united states",
        "méxico",
        "mexico",
        "japan",
        "korea",
        "china",
        "south africa",
        // Malaysian states with their honorific, and Indonesian provinces.
        "selangor",
        "selangor darul ehsan",
        "johor",
        "johor darul ta'zim",
        "johor darul tazim",
        "johor darul ta'azim",
        "johor darul taazim",
        "kedah",
        "kedah darul aman",
        "kelantan",
        "kelantan darul naim",
        "melaka",
        "malacca",
        "negeri sembilan",
        "negeri sembilan darul khusus",
        "pahang",
        "pahang darul makmur",
        "perak",
        "perak darul ridzuan",
        "perlis",
        "pulau pinang",
        "penang",
        "sabah",
        "sarawak",
        "terengganu",
        "terengganu darul iman",
        "wilayah persekutuan",
        "kuala lumpur",
        "putrajaya",
        "labuan",
        "dki jakarta",
        "jawa barat",
        "jawa tengah",
        "jawa timur",
        "banten",
        "bali",
        "di yogyakarta",
    });
    return words;
}

const QStringList &cjkAddressUnits()
{
    static const QStringList words =
        wordList({"都", "道", "府", "県", "省", "市", "区", "區", "町", "村", "丁目", "番地", "号",
                  "路", "街", "시", "도", "구", "군", "동", "읍", "면", "로", "길",   "번지"});
    return words;
}

const QList<MonthName> &monthNames()
{
    // Each "abbreviation:full" form is split at its colon into a MonthName. The same pair may
    // appear for several languages, and each is kept.
    static const QList<MonthName> names = [] {
        struct Row {
            int month;
            const char *forms; // abbreviation:full name, blank between
        };
        // English first; then German, French, Italian, Spanish, Dutch,
        // Swedish, Polish (the name and its genitive), Turkish, Indonesian
        // and Malay.
        static const Row rows[] = {
            {1, "jan:january jan:januar jän:jänner janv:janvier gen:gennaio ene:enero jan:januari "
                "sty:styczeń sty:stycznia oca:ocak"},
            {2, "feb:february feb:februar févr:février fevr:fevrier fév:février feb:febbraio feb:febrero "
                "feb:februari lut:luty lut:lutego şub:şubat sub:subat"},
            {3, "mar:march mär:märz mrz:märz mae:maerz mar:mars mar:marzo mrt:maart mar:mars mar:marzec "
                "mar:marca mar:mart mar:maret mac:mac"},
            {4, "apr:april avr:avril apr:aprile abr:abril apr:april kwi:kwiecień kwi:kwietnia nis:nisan"},
            {5, "may:may mai:mai mag:maggio may:mayo mei:mei maj:maj maj:maja may:mayıs may:mayis"},
            {6, "jun:june jun:juni juin:juin giu:giugno jun:junio cze:czerwiec cze:czerwca haz:haziran"},
            {7, "jul:july jul:juli juil:juillet lug:luglio jul:julio lip:lipiec lip:lipca tem:temmuz"},
            {8, "aug:august aug:augustus ao:août aou:aout ago:agosto aug:augusti sie:sierpień sie:sierpnia "
                "ağu:ağustos agu:agustus ags:agustus ogo:ogos"},
            {9, "sep:september sept:septembre set:settembre sep:septiembre wrz:wrzesień wrz:września "
                "eyl:eylül"},
            {10, "oct:october okt:oktober oct:octobre ott:ottobre oct:octubre okt:oktober paź:październik "
                 "paź:października eki:ekim"},
            {11, "nov:november nov:novembre nov:noviembre lis:listopad lis:listopada kas:kasım kas:kasim"},
            {12, "dec:december dez:dezember déc:décembre dec:decembre dic:dicembre dic:diciembre "
                 "gru:grudzień gru:grudnia ara:aralık ara:aralik des:desember dis:disember"},
        };
        QList<MonthName> out;
        for (const Row &row : rows) {
            for (const QString &form : QString::fromUtf8(row.forms).split(u' ', Qt::SkipEmptyParts)) {
                const qsizetype colon = form.indexOf(u':');
                out.append({form.left(colon), form.mid(colon + 1), row.month});
            }
        }
        return out;
    }();
    return names;
}

const QStringList &monthAbbreviations()
{
    // Abbreviations in first-seen order, with duplicates removed.
    static const QStringList out = [] {
        QStringList abbreviations;
        for (const MonthName &name : monthNames())
            abbreviations.append(name.abbreviation);
        abbreviations.removeDuplicates();
        return abbreviations;
    }();
    return out;
}

std::optional<int> monthOfName(QStringView word)
{
    // A word names a month when it starts with an abbreviation and is itself a start of that full
    // name. Example: "sept" and "septem" give 9, "septx" gives nothing. Rows are searched in month
    // order, so "mar" gives 3.
    const QString lower = word.toString().toLower();
    for (const MonthName &name : monthNames()) {
        if (lower.startsWith(name.abbreviation) && name.full.startsWith(lower))
            return name.month;
    }
    return std::nullopt;
}

const QStringList &weekdayNames()
{
    // numberWordKinds marks every one of these as an hours word. Several double as other words,
    // such as "do", "ma" and "on".
    static const QStringList words = wordList({
        "mon", "tue", "tues", "wed", "thu", "thur", "thurs", "fri",  "sat", "sun", // English
        "mo",  "di",  "mi",   "do",  "fr",  "sa",   "so",                          // German
        "lun", "mar", "mer",  "jeu", "ven", "sam",  "dim",   "me",   "je",  "ve",  // French
        "gio", "sab", "dom",                                                       // Italian
        "lu",  "ma",  "mié",  "mie", "ju",  "vi",   "jue",   "vie",  "sáb",        // Spanish
        "wo",  "za",  "zo",   "vr",  "din", "woe",  "don",   "vrij", "zat", "zon", // Dutch
        "mån", "tis", "ons",  "tor", "fre", "lör",  "sön",   "må",   "ti",  "on",  "to", "lö",
        "sö",                                                                                  // Swedish
        "pon", "wt",  "śr",   "czw", "pt",  "sob",  "nd",    "ndz",  "pn",  "sr",  "cz", "sb", // Polish
        "pzt", "sal", "çar",  "car", "per", "cum",  "cmt",   "paz",                            // Turkish
        "sen", "sel", "rab",  "kam", "jum", "min",  "isn",   "kha",  "sab", "ahd", // Indonesian, Malay
    });
    return words;
}

const FieldWords &textFieldWords(const QString &field)
{
    // Each field maps to weighted terms naming it and phrases ruling it out. The date field rules
    // out dates to pay or use by.
    static const QHash<QString, FieldWords> table{
        // A date's label in the regions' languages weighs as "date" does; a
        // date to pay by or to use by is not the receipt's.
        {u"date"_s,
         {{tw("transaction date", 3.0), tw("date paid", 3.0), tw("order date", 3.0), tw("date", 1.0),
           tw("datum", 1.0), tw("fecha", 1.0), tw("data", 1.0), tw("tarih", 1.0), tw("tanggal", 1.0),
           tw("tarikh", 1.0), tw("日付", 1.0), tw("日期", 1.0), tw("날짜", 1.0), tw("일자", 1.0)},
          wordList({"due date",     "expires",     "expiry",       "valid until",   "best before",
                    "use by",       "fällig",      "gültig bis",   "échéance",      "echeance",
                    "scadenza",     "vencimiento", "vervaldatum",  "förfallodatum", "termin płatności",
                    "son kullanma", "jatuh tempo", "tarikh luput", "有効期限",      "支払期限",
                    "유효기간"})}},
        {u"invoiceNumber"_s,
         {{tw("invoice number", 3.0), tw("invoice no", 3.0), tw("invoice #", 3.0), tw("inv", 2.0),
           tw("invoice", 1.5), tw("#", 1.0)},
          {}}},
        {u"receiptNumber"_s, {{tw("receipt", 3.0), tw("reference", 1.5)}, {}}},
        {u"paymentMethod"_s,
         {{tw("apple pay", 3.0), tw("google pay", 3.0), tw("paypal", 3.0), tw("venmo", 3.0), tw("zelle", 3.0),
           tw("wire transfer", 2.8), tw("wire payment", 2.8), tw("ach transfer", 2.8), tw("ach debit", 2.8),
           tw("paid by", 2.5), tw("credit card", 2.0), tw("debit card", 2.0), tw("cash tender", 1.5),
           tw("cash paid", 1.5), tw("paid in cash", 1.5), tw("change due", 1.5), tw("check", 1.4)},
          {}}},
        {u"merchant"_s,
         {{},
          wordList({"grocery",         "produce",     "dairy",         "frozen",        "deli",
                    "bakery",          "meat",        "seafood",       "fresh meat",    "health and beauty",
                    "health & beauty", "beauty",      "kitchen",       "laundry",       "patio",
                    "apparel",         "electronics", "home decor",    "household",     "personal care",
                    "pharmacy",        "floral",      "soda pop",      "stationery",    "office supplies",
                    "beverages",       "snacks",      "self-checkout", "self checkout", "purchase details",
                    "charge detail"})}},
    };
    static const FieldWords none;
    const auto it = table.constFind(field);
    return it == table.constEnd() ? none : *it;
}

const QList<CategoryKeywords> &categoryKeywords()
{
    // Each category name comes with lower-case keywords of the businesses and spending it covers.
    static const QList<CategoryKeywords> table{
        {u"SaaS & Software"_s,
         wordList({"adobe",      "github", "notion",     "figma",         "slack",      "zoom",
                   "dropbox",    "jira",   "atlassian",  "microsoft 365", "office 365", "google workspace",
                   "1password",  "linear", "loom",       "intercom",      "hubspot",    "shopify",
                   "quickbooks", "xero",   "salesforce", "zendesk",       "twilio"})},
        {u"Cloud & Infra"_s,
         wordList({"amazon web services", "google cloud", "microsoft azure", "cloudflare", "heroku", "vercel",
                   "digitalocean", "render", "sendgrid", "linode", "fastly", "supabase"})},
        {u"Marketing"_s,
         wordList({"google ads", "facebook ads", "meta ads", "mailchimp", "klaviyo", "advertising spend",
                   "twitter ads", "linkedin ads", "semrush", "ahrefs", "hootsuite", "buffer"})},
        {u"Hardware"_s, wordList({"apple store", "best buy", "dell inc", "lenovo", "newegg", "b&h photo",
                                  "micro center", "monitor purchase", "keyboard purchase"})},
        {u"Travel"_s,
         wordList({"airline", "airways", "hotel", "airbnb", "marriott", "hilton", "hyatt", "westin",
                   "sheraton", "delta air lines", "united airlines", "american airlines",
                   "southwest airlines", "jetblue", "hertz", "enterprise rent-a-car", "avis car rental"})},
        {u"Rides & Transport"_s,
         wordList({"uber technologies", "lyft inc", "taxi service", "rideshare", "zipcar"})},
        {u"Meals"_s, wordList({"restaurant", "cafe", "coffee shop", "starbucks", "doordash", "grubhub",
                               "uber eats", "instacart", "pizza", "sushi", "diner", "grill", "bistro",
                               "bakery", "food delivery", "chipotle", "mcdonald", "panera bread"})},
        {u"Office"_s,
         wordList({"wework", "regus", "staples", "home depot", "office depot", "ikea", "office furniture",
                   "office supplies", "coworking", "fedex office", "ups store"})},
        {u"Professional Svcs"_s, wordList({"attorney", "lawyer", "accountant", "consultant", "legal services",
                                           "cpa firm", "bookkeeping", "advisory", "notary"})},
        {u"Utilities"_s,
         wordList({"electric company", "comcast", "at&t", "verizon wireless", "phone bill", "utility bill",
                   "water bill", "gas bill", "spectrum", "t-mobile", "xfinity"})},
    };
    return table;
}

const QStringList &dayFirstTaxNames()
{
    static const QStringList names =
        wordList({"GST", "VAT", "MwSt", "MWST", "USt", "TVA", "IVA", "BTW", "PTU", "KDV", "PPN", "SST"});
    return names;
}

QString wordAlternation(const QStringList &words, QString (*pattern)(const QString &))
{
    // Sorted longest first, with input order kept among equal lengths, so that in a regex
    // alternation a longer word is tried before a shorter word it starts with. Each word is
    // escaped, or shaped by `pattern` when given, and the words are joined with '|'.
    QStringList sorted = words;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QStringList out;
    for (const QString &word : sorted)
        out.append(pattern ? pattern(word) : QRegularExpression::escape(word));
    return out.join(u'|');
}

QString figureWordOf(QStringView label)
{
    // Finds the single word, or pair of neighbouring words, whose own reading gives the whole
    // label's figure. Returns empty when the label names none, or when no word or pair names it
    // alone.
    const std::optional<Figure> figure = labelFigure(label);
    if (!figure)
        return {};
    // The runs of letters (a run of an unspaced script is one), then pairs of
    // neighbouring runs ("SUB TOTAL").
    QList<QStringView> words;
    for (qsizetype i = 0; i < label.size();) {
        if (!label[i].isLetter()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        // A word is a run of letters and apostrophes, so an unspaced run stays one word.
        while (end < label.size() && (label[end].isLetter() || label[end] == u'\''))
            ++end;
        words.append(label.mid(i, end - i));
        i = end;
    }
    for (const QStringView word : words) {
        if (labelFigure(word) == figure)
            return word.toString();
    }
    // A pair spans from the first word's start to the second's end, with what stands between.
    // Example: in "SUB TOTAL", "SUB" names nothing and "TOTAL" names a total, so the pair "SUB
    // TOTAL" is returned as the subtotal's words.
    for (qsizetype k = 0; k + 1 < words.size(); ++k) {
        const QStringView pair = label.mid(words[k].data() - label.data(),
                                           words[k + 1].data() + words[k + 1].size() - words[k].data());
        if (labelFigure(pair) == figure)
            return pair.toString();
    }
    return {};
}

// ---------------------------------------------------------------------------
// The printed tax table's words.

namespace {

// One word of a text: a run of letters of a script written with blanks, or
// a whole run of a script written without them.
struct TextWord {
    qsizetype start = 0;
    qsizetype length = 0;
    bool cjk = false;
};

QList<TextWord> textWordsOf(QStringView text)
{
    QList<TextWord> out;
    qsizetype start = -1;
    bool cjk = false;
    // The loop runs to size inclusive so that a word reaching the end is closed. A mark continues
    // an open word but never starts one.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // A combining mark stays inside its word.
        const bool letter = i < text.size() && (text[i].isLetter() || (start >= 0 && text[i].isMark()));
        const bool inCjk = letter && isCjkLetter(text[i]);
        // Only a letter of the other kind of script splits a word; a mark never does.
        if (start >= 0 && (!letter || (text[i].isLetter() && inCjk != cjk))) {
            out.append({start, i - start, cjk});
            start = -1;
        }
        if (letter && start < 0) {
            start = i;
            cjk = inCjk;
        }
    }
    return out;
}

QString lowerWord(QStringView word)
{
    QString out;
    for (const QChar c : word.toString().toLower()) {
        if (c.unicode() < 0x300 || !c.isMark())
            out.append(c);
    }
    return out;
}

} // namespace

std::optional<QString> taxWordIn(QStringView text)
{
    // Returns the first tax word in text order. Unspaced runs are searched for the inner tax
    // words; other words of 3 to 24 letters go through lookupFigureWord, so plurals and damaged
    // forms count. Tax-base words such as "taxable" are passed over. The printed spelling is
    // returned, or for a run the inner word found.
    for (const TextWord &w : textWordsOf(text)) {
        const QStringView printed = text.mid(w.start, w.length);
        if (w.cjk) {
            for (const InnerWord &inner : innerFigureWords()) {
                if (inner.figure == Figure::tax && printed.contains(inner.text))
                    return inner.text;
            }
            continue;
        }
        if (w.length < 3 || w.length > 24)
            continue;
        const std::optional<FigureWord> word = lookupFigureWord(lowerWord(printed));
        if (word && word->figure == Figure::tax && !(word->flags & flagTaxBase))
            return printed.toString();
    }
    return std::nullopt;
}

bool mayNameTax(QStringView lower)
{
    static const TermSet words = [] {
        // Beside the tax rows stand the marks of net and gross amounts and '%', so a line of the
        // tax table with no tax name still passes.
        QStringList out{u"%"_s, u"netto"_s, u"brutto"_s, u"ht"_s, u"imponib"_s, u"excl"_s, u"exkl"_s};
        for (const Group &group : vocabularyGroups()) {
            if (group.figure == Figure::tax)
                out += QString::fromUtf8(group.words).split(u' ', Qt::SkipEmptyParts);
        }
        for (const InnerWord &w : innerFigureWords()) {
            if (w.figure == Figure::tax)
                out.append(w.text);
        }
        out.removeDuplicates();
        return TermSet(out);
    }();
    return words.foundIn(lower);
}

std::optional<TaxColumn> taxColumnOf(QStringView word)
{
    // Any word holding '%' is the rate column.
    if (word.contains(u'%'))
        return TaxColumn::rate;
    // Built once. insert replaces, so a word listed under two columns would take the later one.
    static const QHash<QString, TaxColumn> columns = [] {
        QHash<QString, TaxColumn> out;
        const auto add = [&](TaxColumn column, std::initializer_list<const char *> words) {
            for (const char *w : words)
                out.insert(QString::fromUtf8(w), column);
        };
        // The rate's column, or the code that stands for a rate.
        add(TaxColumn::rate, {"satz", "steuersatz", "taux", "rate", "tarief", "aliquota", "tipo", "tasa",
                              "stawka", "oran", "code", "kod", "cat", "kat", "税率"});
        add(TaxColumn::net, {"netto",     "net",        "nett",        "ht",
                             "excl",      "exkl",       "exclusive",   "excluding",
                             "exc",       "imponibile", "imponible",   "base",
                             "grondslag", "taxable",    "nettobetrag", "bemessungsgrundlage",
                             "netbedrag", "exmoms",     "対象",        "対象額",
                             "공급가액"});
        add(TaxColumn::tax, {"cuota", "steuer", "steuerbetrag", "imposta", "税額", "税额", "세액"});
        add(TaxColumn::amount, {"amount", "amt", "betrag", "montant", "importe", "importo", "bedrag",
                                "belopp", "kwota", "jumlah", "tutar", "金額", "금액"});
        add(TaxColumn::gross,
            {"brutto", "gross", "ttc", "total", "totaal", "totale", "totalt", "summe", "incl", "inkl",
             "inclusive", "including", "umsatz", "bruto", "lordo", "bruttobetrag", "合計", "합계"});
        return out;
    }();
    // The word is matched lower-cased, with marks dropped. Failing that, a word holding a tax name
    // is the tax column: "MwSt" is found by taxWordIn.
    if (const auto it = columns.constFind(lowerWord(word)); it != columns.cend())
        return *it;
    if (taxWordIn(word))
        return TaxColumn::tax;
    return std::nullopt;
}

bool namesNetOfTax(QStringView label)
{
    // Words that name the amount before the tax by themselves.
    static const QSet<QString> alone{u"netto"_s, u"ht"_s, u"nettobetrag"_s, u"imponibile"_s, u"imponible"_s};
    // Words that leave the tax named beside them out of the amount.
    static const QSet<QString> leaving{u"ex"_s,     u"excl"_s,     u"exkl"_s, u"exclusive"_s, u"excluding"_s,
                                       u"exc"_s,    u"excluded"_s, u"hors"_s, u"ohne"_s,      u"bez"_s,
                                       u"sans"_s,   u"senza"_s,    u"sin"_s,  u"zonder"_s,    u"utan"_s,
                                       u"before"_s, u"pre"_s,      u"net"_s,  u"nett"_s};
    // Example: "Netto" alone names the net amount; "excl. GST" does too, because a tax word stands
    // beside the leaving word; "excl." alone does not.
    bool leaves = false;
    bool netAlone = false;
    for (const TextWord &w : textWordsOf(label)) {
        if (w.cjk)
            continue;
        const QString word = lowerWord(label.mid(w.start, w.length));
        // Words under three letters skip the lookup but are still checked against both sets, so
        // "ex" counts.
        const std::optional<FigureWord> figure = word.size() >= 3 ? lookupFigureWord(word) : std::nullopt;
        // "Netto inkl. MwSt", "Net amount incl. GST": the amount with the tax.
        if (figure && (figure->flags & flagIncludes) && figure->weight == Weight::modifier)
            return false;
        netAlone = netAlone || alone.contains(word);
        leaves = leaves || leaving.contains(word);
    }
    return netAlone || (leaves && taxWordIn(label));
}

bool isSplitTaxPart(const QString &word)
{
    static const QSet<QString> parts{u"cgst"_s, u"sgst"_s, u"utgst"_s, u"igst"_s, u"gst"_s,
                                     u"pst"_s,  u"qst"_s,  u"hst"_s,   u"cess"_s};
    // Case-insensitive through toLower.
    return parts.contains(word.toLower());
}

namespace {
QString spelledTaxName(const QString &word, const QString &region);
} // namespace

QString taxDisplayName(const QString &word, const QString &region)
{
    // An empty word is returned as it is; spelledTaxName reads the first character and needs a
    // non-empty word.
    if (word.isEmpty())
        return word;
    // Receipts print their tax's name again and again.
    thread_local QHash<std::pair<QString, QString>, QString> shown;
    if (const auto it = shown.constFind({word, region}); it != shown.cend())
        return *it;
    if (shown.size() > 1024)
        shown.clear();
    // Returns a copy of the cached value.
    return *shown.insert({word, region}, spelledTaxName(word, region));
}

namespace {

QString spelledTaxName(const QString &word, const QString &region)
{
    // Tries, in order: the region's own profile label, then every profile in key order, then the
    // fixed labels, then the unspaced word as it is. After that a short ASCII word is upper-cased,
    // and anything else is capitalised. Example, where no profile or fixed label matches: "kdv"
    // becomes "KDV", "tax" becomes "Tax", and "steuer" becomes "Steuer".
    const QString lower = lowerWord(word);
    const bool cjk = isCjkLetter(word.front());
    const auto spellingIn = [&](const CountryTaxProfile &profile) -> std::optional<QString> {
        // A profile label such as "A/B" offers each part, with its dots removed, as a spelling. A
        // part matches when it equals the word without case, or, for an unspaced word, when the
        // word contains it.
        for (QString part : profile.label.split(u'/')) {
            part.remove(u'.');
            if (part.toLower() == lower || (cjk && word.contains(part)))
                return part;
        }
        return std::nullopt;
    };
    const QMap<QString, CountryTaxProfile> &profiles = taxProfiles();
    if (const auto own = profiles.constFind(region); own != profiles.cend()) {
        if (const std::optional<QString> spelling = spellingIn(*own))
            return *spelling;
    }
    // QMap iterates in key order, so the first region alphabetically whose label matches gives the
    // spelling.
    for (const CountryTaxProfile &profile : profiles) {
        if (const std::optional<QString> spelling = spellingIn(profile))
            return *spelling;
    }
    if (const auto fixed = fixedTaxLabels().constFind(lower); fixed != fixedTaxLabels().cend())
        return *fixed;
    if (cjk)
        return word;
    if (lower.size() <= 4 && isAsciiLetters(lower) && lower != u"tax"_s)
        return lower.toUpper();
    return lower.left(1).toUpper() + lower.mid(1);
}

} // namespace

const QHash<QString, QString> &fixedTaxLabels()
{
    // Keyed by lower-case word. "tax:" keeps its colon, as the generic tax term lists print it.
    static const QHash<QString, QString> labels{{u"gst"_s, u"GST"_s},
                                                {u"hst"_s, u"HST"_s},
                                                {u"pst"_s, u"PST"_s},
                                                {u"vat"_s, u"VAT"_s},
                                                {u"tax:"_s, u"Tax"_s}};
    return labels;
}

const QStringList &germanVATNames()
{
    static const QStringList names = wordList({"mwst", "ust", "steuer"});
    return names;
}

const QList<std::pair<QString, QString>> &indianGSTNames()
{
    static const QList<std::pair<QString, QString>> names{
        {u"cgst"_s, u"CGST"_s}, {u"sgst"_s, u"SGST"_s}, {u"igst"_s, u"IGST"_s}};
    return names;
}

} // namespace kestova::ReceiptFieldMapper
