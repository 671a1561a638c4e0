#include "kestova/recognition/ExtractedMerchant.h"

#include "kestova/recognition/AddressShapes.h"
#include "kestova/recognition/FieldSpecRegistry.h"
#include "kestova/recognition/MoneyCandidate.h"
#include "kestova/recognition/ReceiptEvidence.h"
#include "kestova/recognition/ReceiptPatterns.h"
#include "kestova/recognition/TermSet.h"
#include "kestova/recognition/TextNormalizers.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

constexpr qsizetype kScanLines = 150;
constexpr qsizetype kGreetingLines = 15;
constexpr qsizetype kPositionLines = 12;
constexpr double kGreetingScore = 5.0;
constexpr double kBrandScore = 2.0;
constexpr double kClosingPhraseCap = 3.0;
constexpr double kMinimumScore = 1.0;
constexpr double kLegalFormScore = 1.0;
constexpr int kIdentifierLinesSkipped = 3;

// A registered business name: its legal form as printed in the supported
// regions ("SDN BHD", "S/B", "Ltd", "GmbH", "Pte Ltd", "S.A.", "B.V.").
bool hasLegalForm(const QString &line)
{
    static const RegexPattern form(
        uR"re(\b(sdn\.?\s*bhd|bhd|berhad|s/b|ltd|limited|llc|l\.l\.c|inc|corp|gmbh|pte|pty|plc|llp|)re"
        uR"re(s\.a|s\.a\.s|s\.r\.l|s\.l|s\.p\.a|b\.v|n\.v|sp\.\s*z\s*o\.o|k\.k|co\.,?\s*ltd)\b\.?)re"_s,
        RegexPattern::Case::Insensitive);
    return form.matches(line);
}

// Recognition now and then damages one letter of the Malaysian company form
// at the end of a name ("SON BHD", "Sdn Bad", "SDN BND"); no other pair of
// three-letter words comes that close to it, so the pair reads as the form.
QString withLegalFormRepaired(const QString &name)
{
    static const RegexPattern ending(uR"re((?<!\p{L})(\p{L}{3})(\.?\s*)(\p{L}{3})(\.?\s*)$)re"_s);
    const std::optional<RegexPattern::Match> m = ending.firstMatch(name);
    if (!m)
        return name;
    const QString first = m->captured(1);
    const QString second = m->captured(3);
    const QString letters = (first + second).toLower();
    const QString form = u"sdnbhd"_s;
    int differing = 0;
    for (qsizetype k = 0; k < form.size(); ++k)
        differing += letters.at(k) == form.at(k) ? 0 : 1;
    if (differing != 1)
        return name;
    const auto spelled = [](const QString &printed, const QString &word) {
        if (printed == printed.toUpper())
            return word.toUpper();
        return word.left(1).toUpper() + word.mid(1);
    };
    return name.left(m->start(1)) + spelled(first, u"sdn"_s) + m->captured(2) + spelled(second, u"bhd"_s) +
           m->captured(4);
}

// The company registration number printed in brackets after the name
// ("(734218-X)", "(204517 X)") is not part of the name.
QString withoutRegistrationNumber(const QString &name)
{
    static const RegexPattern registration(
        uR"re(\s*\(\s*(?:co\.?\s*(?:reg\.?|no\.?)\s*[:.]?\s*)?\d[\d\-\s]{3,}[A-Z]?\s*\)\s*$)re"_s,
        RegexPattern::Case::Insensitive);
    const QString stripped = registration.replaced(name, QString());
    return stripped.isEmpty() ? name : stripped;
}

// A registration, tax or company number on a line of its own, labelled
// ("GST REG NO : 0001 2345 6789", "Company No: 1203456-P", "USt-IdNr.: DE
// 123456789") or bare ("(48213-M)", "615204-X"). Registered businesses print
// such lines between their name and their address. Recognition often reads
// the label's colon as a semicolon, and the first digit of a bracketed
// number as a letter ("(B5351-M)"); neither makes the line a name.
bool isIdentifierLine(const QString &line)
{
    if (digitCount(line) < 4)
        return false;
    static const RegexPattern labelled(
        uR"re(^\s*\(?\s*\p{L}[\p{L}\s./\-]{0,30}?[:;#]\s*\p{L}{0,3}\s*\d[\d\s\-/.]{3,}\p{L}?\s*\)?\s*$)re"_s,
        RegexPattern::Case::Insensitive);
    static const RegexPattern bare(uR"re(^\s*\(?\s*\d[\d\s\-]{3,}\p{L}?\s*\)?\s*$)re"_s,
                                   RegexPattern::Case::Insensitive);
    static const RegexPattern bracketed(uR"re(^\s*\(\s*\p{Lu}\d{3,}[\d\s\-]*\p{L}?\s*\)\s*$)re"_s);
    return labelled.matches(line) || bare.matches(line) || bracketed.matches(line);
}

// The company's own registration number below its name: an identifier line
// that is bare or labelled as a company or registration number, not a tax
// number.
bool isRegistrationLine(const QString &line)
{
    static const RegexPattern company(
        uR"re(\b(?:co|company|comp|reg|regn|registration|roc|brn|uen|crn|hrb|hra|abn|acn|kvk|siren|siret)\b)re"_s,
        RegexPattern::Case::Insensitive);
    static const RegexPattern tax(uR"re(\b(?:gst|vat|tax|sst|ust|mwst|tva|iva|btw|tin|ein)\b)re"_s,
                                  RegexPattern::Case::Insensitive);
    if (!isIdentifierLine(line))
        return false;
    const qsizetype firstDigit =
        std::find_if(line.begin(), line.end(), [](QChar c) { return c.isDigit(); }) - line.begin();
    const QString label = line.left(firstDigit);
    if (tax.matches(label))
        return false;
    return company.matches(label) ||
           !std::any_of(label.begin(), label.end(), [](QChar c) { return c.isLetter(); });
}

// A labelled phone or fax number in any national shape ("TEL: 03-4021 7735",
// "Tel. 030 1234567", "HP 012-345 6789").
bool isLabelledPhoneLine(const QString &line)
{
    static const RegexPattern labelled(
        uR"re(^\s*\(?\s*(?:tel|telephone|phone|ph|fax|hp|mobile|mob|tlf|telefon|t\x{e9}l|t\x{e9}l\x{e9}phone)\b\.?)re"
        uR"re(\s*(?:no\.?|nr\.?)?\s*[:.]?\s*\+?\(?\d[\d\s\-()/.]{5,})re"_s,
        RegexPattern::Case::Insensitive);
    return labelled.matches(line);
}

// A line that only says when: a date in any of the usual shapes, with a time
// or a weekday beside it ("14 APR 2019 09:52", "Sat, 12.10.2024", "2024-03-05
// 09:15:00", "10:02 AM 03/15/2024").
bool isDateTimeLine(const QString &line)
{
    if (line.size() > 48 || digitCount(line) < 4)
        return false;
    static const RegexPattern dateTime(
        uR"re(^\s*(?:(?:mon|tue|wed|thu|fri|sat|sun|mo|di|mi|do|fr|sa|so|lun|mar|mer|jeu|ven|sam|dim)\w*\.?,?\s+)?)re"
        uR"re((?:\d{1,2}[:.]\d{2}(?:[:.]\d{2})?\s*(?:[ap]\.?m\.?)?\s+)?)re"
        uR"re((?:\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4}|\d{4}[/.\-]\d{1,2}[/.\-]\d{1,2}|)re"
        uR"re(\d{1,2}[\s\-/.]*(?:jan|feb|f\x{e9}v|mar|m\x{e4}r|apr|avr|may|mai|jun|jui|jul|aug|ao\x{fb}|sep|oct|okt|nov|dec|d\x{e9}c|dez)\p{L}*\.?[\s\-/.,]*\d{2,4}|)re"
        uR"re((?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)\p{L}*\.?\s*\d{1,2},?\s*\d{2,4}))re"
        uR"re((?:\s+\d{1,2}[:.]\d{2}(?:[:.]\d{2})?\s*(?:[ap]\.?m\.?)?)?\s*$)re"_s,
        RegexPattern::Case::Insensitive);
    return dateTime.matches(line);
}

// A line that closes a bracket it did not open ("JAYA) SDN BHD") continues
// the line above.
bool closesUnopenedBracket(const QString &line)
{
    const qsizetype close = line.indexOf(u')');
    return close >= 0 && !QStringView(line).left(close).contains(u'(');
}

bool leavesBracketOpen(const QString &line)
{
    return line.lastIndexOf(u'(') > line.lastIndexOf(u')');
}

// Lines that are boilerplate rather than a name.
const QStringList &skipWords()
{
    static const QStringList words{
        u"receipt"_s,        u"invoice"_s,    u"thank you"_s,     u"www."_s,
        u"http"_s,           u"tel:"_s,       u"fax:"_s,          u"tax id"_s,
        u"ein:"_s,           u"vat"_s,        u"store #"_s,       u"store#"_s,
        u"order #"_s,        u"invoice #"_s,  u"subtotal"_s,      u"balance"_s,
        u"void"_s,           u"copy"_s,       u"page "_s,         u"buy one"_s,
        u"get one"_s,        u"survey"_s,     u"validation"_s,    u"expires"_s,
        u"welcome"_s,        u"your store"_s, u"customer copy"_s, u"sale transaction"_s,
        u"general manager"_s};
    return words;
}

const QStringList &moneyWords()
{
    static const QStringList words{u"total"_s,  u"tax"_s,  u"change"_s, u"balance"_s, u"tender"_s,
                                   u"amount"_s, u"cash"_s, u"debit"_s,  u"credit"_s,  u"payment"_s};
    return words;
}

// A next line starting like "at the mall" continues a sentence, not a name.
const QStringList &joiningPrefixes()
{
    static const QStringList prefixes{u"at "_s, u"of "_s, u"in "_s, u"the "_s, u"on "_s};
    return prefixes;
}

const QStringList &domainStopWords()
{
    static const QStringList words{u"inform"_s, u"survey"_s, u"listens"_s, u"rewards"_s, u"circle"_s};
    return words;
}

const TermSet &skipTerms()
{
    static const TermSet set(skipWords());
    return set;
}

const TermSet &moneyTerms()
{
    static const TermSet set(moneyWords());
    return set;
}

// The first, second and last of the pieces a line's single spaces part
// (empty pieces skipped), and how many there are, counted up to three: all
// the merchant rules look at, without building the list of pieces.
struct SpacePieces {
    QStringView first;
    QStringView second;
    QStringView last;
    int count = 0;
};

SpacePieces spacePieces(QStringView text)
{
    SpacePieces out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text.at(i) == u' ') {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && text.at(end) != u' ')
            ++end;
        const QStringView piece = text.mid(i, end - i);
        if (out.count == 0)
            out.first = piece;
        else if (out.count == 1)
            out.second = piece;
        out.last = piece;
        out.count = std::min(out.count + 1, 3);
        i = end;
    }
    return out;
}

bool isSingleLetter(QStringView piece)
{
    return graphemeCount(piece) == 1 && isLetterCharacter(piece);
}

bool isSingleNumber(QStringView piece)
{
    return graphemeCount(piece) == 1 && isNumberCharacter(piece);
}

char32_t leadingCodePoint(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (text.at(0).isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(0), text.at(1));
    return text.at(0).unicode();
}

bool startsUpperCase(const QString &word)
{
    return QChar::isUpper(leadingCodePoint(word));
}

bool hasLowerCaseAfterFirst(const QString &word)
{
    const qsizetype skip = QChar::requiresSurrogates(leadingCodePoint(word)) ? 2 : 1;
    for (qsizetype i = skip; i < word.size(); ++i) {
        if (word.at(i).isLower())
            return true;
    }
    return false;
}

// Picks the most frequent key, first seen winning ties unless `longerWins` prefers the longer key.
template <typename Longer>
QString mostFrequent(const QStringList &order, const QHash<QString, int> &counts, Longer &&longer)
{
    QString best;
    int bestCount = 0;
    for (const QString &key : order) {
        const int count = counts.value(key);
        if (count > bestCount || (count == bestCount && longer(key, best))) {
            best = key;
            bestCount = count;
        }
    }
    return best;
}

} // namespace

bool looksLikeNameLine(const QString &line)
{
    const qsizetype length = graphemeCount(line);
    if (length < 3 || length > 30)
        return false;
    if (skipTerms().foundIn(lowercased(line)))
        return false;
    qsizetype nameLike = 0;
    qsizetype letters = letterCount(line);
    for (const QChar c : line) {
        if (c == u' ' || c == u'\'')
            ++nameLike;
    }
    nameLike += letters;
    return static_cast<double>(nameLike) >= 0.8 * static_cast<double>(length);
}

bool isMerchantNameCandidate(const QString &line)
{
    return looksLikeNameLine(line) && !moneyTerms().foundIn(lowercased(line));
}

bool looksLikeAddress(const QString &line)
{
    return streetLineRegex().matches(line) || cityCommaStateZipRegex().matches(line) ||
           cityStateCodeZipRegex().matches(line) || looksLikeAddressLine(line);
}

bool looksLikeAddressOrPhone(const QString &line)
{
    return looksLikeAddress(line) || phoneShapeRegex().matches(line);
}

std::optional<QString> brandNameFromWebDomains(const QStringList &lines)
{
    QStringList labels;
    for (const QString &line : lines) {
        for (const RegexPattern::Match &m : webDomainRegex().allMatches(line)) {
            const QStringList pieces = lowercased(m.captured(0)).split(u'.', Qt::SkipEmptyParts);
            if (!pieces.isEmpty())
                labels.append(pieces.first());
        }
    }
    if (labels.isEmpty())
        return std::nullopt;

    QHash<QString, int> counts;
    QHash<QString, QString> display;
    QStringList order;
    for (const QString &line : lines) {
        for (const QString &word : letterWords(line)) {
            if (!startsUpperCase(word))
                continue;
            const QString key = lowercased(word).remove(u'\'');
            if (graphemeCount(key) < 4 || domainStopWords().contains(key))
                continue;
            if (std::none_of(labels.begin(), labels.end(), [&](const QString &l) { return l.contains(key); }))
                continue;
            auto it = counts.find(key);
            if (it == counts.end()) {
                counts.insert(key, 1);
                display.insert(key, word);
                order.append(key);
            } else {
                ++*it;
                // A title-case spelling reads better than the all-capitals one.
                if (hasLowerCaseAfterFirst(word))
                    display[key] = word;
            }
        }
    }
    const QString winner = mostFrequent(order, counts, [](const QString &a, const QString &b) {
        return graphemeCount(a) > graphemeCount(b);
    });
    if (winner.isEmpty() || counts.value(winner) < 2)
        return std::nullopt;
    return display.value(winner);
}

ExtractedMerchant extractMerchant(const QStringList &lines)
{
    const std::optional<FieldSpecRegistry::FieldSpec> spec = FieldSpecRegistry::spec(u"merchant"_s);
    const QStringList sectionWords = spec ? spec->vetoes : QStringList();
    QSet<qint64> itemLines;
    const QList<ReceiptEvidence::Line> evidence = ReceiptEvidence::build(lines);
    for (const ReceiptEvidence::Line &line : evidence) {
        if (line.zone == ReceiptEvidence::Zone::items)
            itemLines.insert(line.index);
    }

    const qsizetype count = lines.size();
    const qsizetype scanned = std::min(count, kScanLines);
    const QStringList lowered = lowercasedLines(lines);
    // Each line is asked about several times (as a candidate and as the line
    // below one); the answer is worked out once.
    std::vector<signed char> address(static_cast<size_t>(count), -1);
    std::vector<signed char> phone(static_cast<size_t>(count), -1);
    auto isAddress = [&](qsizetype k) {
        signed char &known = address[static_cast<size_t>(k)];
        if (known < 0)
            known = looksLikeAddress(lines.at(k)) ? 1 : 0;
        return known == 1;
    };
    auto isPhone = [&](qsizetype k) {
        signed char &known = phone[static_cast<size_t>(k)];
        if (known < 0)
            known = phoneShapeRegex().matches(lines.at(k)) || isLabelledPhoneLine(lines.at(k)) ? 1 : 0;
        return known == 1;
    };
    auto isAddressOrPhone = [&](qsizetype k) { return isAddress(k) || isPhone(k); };
    std::vector<signed char> identifier(static_cast<size_t>(count), -1);
    auto isIdentifier = [&](qsizetype k) {
        signed char &known = identifier[static_cast<size_t>(k)];
        if (known < 0)
            known = !isPhone(k) && isIdentifierLine(lines.at(k)) ? 1 : 0;
        return known == 1;
    };
    // An address or phone on one of the next two lines; registration and tax
    // number lines printed between the name and its address do not count.
    auto addressFollows = [&](qsizetype i) {
        int looked = 0;
        int skipped = 0;
        for (qsizetype k = i + 1; k < count && looked < 2; ++k) {
            if (isAddressOrPhone(k))
                return true;
            if (skipped < kIdentifierLinesSkipped && isIdentifier(k)) {
                ++skipped;
                continue;
            }
            ++looked;
        }
        return false;
    };
    std::optional<QString> name;
    double bestScore = 0;
    qsizetype bestIndex = -1;

    for (qsizetype i = 0; i < scanned; ++i) {
        const QString &line = lines.at(i);
        if (i < kGreetingLines) {
            if (const auto greeting = welcomeMerchantRegex().firstMatch(line)) {
                const QString greeted = trimmedSpaces(greeting->captured(1));
                if (graphemeCount(greeted) >= 3 && bestScore < kGreetingScore) {
                    name = greeted;
                    bestScore = kGreetingScore;
                    bestIndex = i;
                }
                continue;
            }
        }
        const qsizetype length = graphemeCount(line);
        const QString &lower = lowered[i];
        if (length < 3 || skipTerms().foundIn(lower) || lower.startsWith(u"date"))
            continue;
        // A department heading means the items have begun.
        if (length <= 30 && startsWithAny(lower, sectionWords))
            break;
        if (itemLines.contains(i) || labelHashNumberRegex().matches(line))
            continue;
        const SpacePieces lowerPieces = spacePieces(lower);
        // A lone leading letter is a size or a code ("X Large"), unless it is
        // an initial joined by an ampersand ("B & Q").
        const bool initials = lowerPieces.count > 2 && lowerPieces.second == u"&";
        if (lowerPieces.count > 0 &&
            (isSingleLetter(lowerPieces.last) || (isSingleLetter(lowerPieces.first) && !initials) ||
             isSingleNumber(lowerPieces.first)))
            continue;
        // More digits than letters is a number or a code, also where
        // recognition read a digit as a letter ("789H7-W").
        if (isNumericPunctuation(line) || digitCount(line) > letterCount(line))
            continue;
        const QStringView firstPiece = spacePieces(line).first;
        if (!firstPiece.isEmpty() && graphemeCount(firstPiece) >= 3 && isAllDigits(firstPiece))
            continue;
        if (mixedCodeRegex().matches(line) || leadingDateRegex().matches(line) ||
            dateOnlyLineRegex().matches(line) || isAddress(i) || isPhone(i) ||
            (length <= 14 && !moneyMatches(line).isEmpty()) || webDomainRegex().matches(line) ||
            isIdentifier(i) || isDateTimeLine(line) || isCountryOrStateLine(line))
            continue;

        double score = i < kPositionLines ? 2.0 - 0.15 * static_cast<double>(i) : 0.0;
        // A registered business: its legal form, or its registration number
        // printed on the line below.
        if (i < kPositionLines && hasLegalForm(withLegalFormRepaired(withoutRegistrationNumber(line))))
            score += kLegalFormScore;
        if (i < kPositionLines && i + 1 < count && isIdentifier(i + 1) && isRegistrationLine(lines.at(i + 1)))
            score += kLegalFormScore;
        if (addressFollows(i))
            score += 2.0;
        if (score > bestScore) {
            name = line;
            bestScore = score;
            bestIndex = i;
        }
    }

    // A name OCR split over two lines. The line above always joins the best line
    // (also when the line above that is name-like too, so the best line is kept).
    if (name && !name->contains(u' ')) {
        const qsizetype b = bestIndex;
        if (b >= 1 && isMerchantNameCandidate(lines.at(b - 1))) {
            name = lines.at(b - 1) + u' ' + *name;
        } else if (b + 2 < scanned && isMerchantNameCandidate(lines.at(b + 1)) &&
                   !startsWithAny(lowercased(lines.at(b + 1)), joiningPrefixes()) &&
                   isAddressOrPhone(b + 2)) {
            name = *name + u' ' + lines.at(b + 1);
        }
    }

    // A name broken inside brackets ("HARDWARE MAJU (TAMAN" / "JAYA) SDN BHD").
    if (name && bestIndex >= 1 && closesUnopenedBracket(*name) &&
        leavesBracketOpen(lines.at(bestIndex - 1)) && looksLikeNameLine(lines.at(bestIndex - 1)))
        name = lines.at(bestIndex - 1) + u' ' + *name;

    // A one-word name completed by the word that follows it elsewhere on the receipt.
    if (name && !name->contains(u' ')) {
        const QString key = lowercased(*name);
        QHash<QString, int> counts;
        QHash<QString, QString> display;
        QStringList order;
        for (const QString &line : lines) {
            const QStringList words = letterWords(line);
            for (qsizetype k = 0; k + 1 < words.size(); ++k) {
                if (graphemeCount(words.at(k + 1)) < 3 || lowercased(words.at(k)) != key)
                    continue;
                const QString next = lowercased(words.at(k + 1));
                if (!counts.contains(next)) {
                    display.insert(next, words.at(k + 1));
                    order.append(next);
                }
                ++counts[next];
            }
        }
        const QString winner =
            mostFrequent(order, counts, [](const QString &, const QString &) { return false; });
        if (!winner.isEmpty() && counts.value(winner) >= 2)
            name = *name + u' ' + display.value(winner);
    }

    if (bestScore < kMinimumScore) {
        if (std::optional<QString> brand = brandNameFromWebDomains(lines)) {
            name = brand;
            bestScore = kBrandScore;
        }
    }
    // Boilerplate such as "Thanks for shopping" above a phone number must not
    // outrank a real name elsewhere.
    if (name && bestScore > kClosingPhraseCap && containsClosingPhrase(*name))
        bestScore = kClosingPhraseCap;
    if (bestScore < kMinimumScore)
        return {std::nullopt, bestScore};
    if (name)
        name = merchantNameOfLine(*name);
    return {name, bestScore};
}

QString merchantNameOfLine(const QString &line)
{
    return withLegalFormRepaired(withoutRegistrationNumber(line));
}

} // namespace kestova::ReceiptFieldMapper
