#include "kestova/reading/ExtractedMerchant.h"

#include "kestova/reading/AddressShapes.h"
#include "kestova/reading/FieldSpecRegistry.h"
#include "kestova/reading/MoneyCandidate.h"
#include "kestova/reading/ReceiptEvidence.h"
#include "kestova/reading/ReceiptPatterns.h"
#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/TermSet.h"
#include "kestova/reading/TextNormalizers.h"

#include <QHash>
#include <QRegularExpression>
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

// A legal form as a pattern: its blanks any, "&" with or without blanks
// around it, its points optional where it has three letters or more and
// after its last letter always (recognition drops them).
QString legalFormPattern(const QString &form)
{
    const qsizetype letters = letterCount(form);
    QString out;
    for (qsizetype k = 0; k < form.size(); ++k) {
        const QChar c = form.at(k);
        const bool last =
            std::none_of(form.cbegin() + k + 1, form.cend(), [](QChar d) { return d.isLetter(); });
        if (c == u' ')
            out += u"\\s*"_s;
        else if (c == u'&')
            out += u"\\s*&\\s*"_s;
        else if (c == u'.' || c == u',')
            out += QRegularExpression::escape(QString(c)) + (letters >= 3 || last ? u"?"_s : QString());
        else
            out += QRegularExpression::escape(QString(c));
    }
    return out;
}

QString legalFormAlternation(const QStringList &forms)
{
    return wordAlternation(forms, legalFormPattern);
}

struct LegalFormPatterns {
    RegexPattern anywhere;
    RegexPattern endsName; // the same forms, ending the line
    RegexPattern lastWord;
    RegexPattern firstWord;
};

const LegalFormPatterns &legalFormPatterns()
{
    static const LegalFormPatterns patterns = [] {
        const LegalForms &forms = legalForms();
        const QString anywhere = legalFormAlternation(forms.anywhere);
        return LegalFormPatterns{
            RegexPattern(u"\\b(?:"_s + anywhere + u")(?![\\p{L}\\d])"_s, RegexPattern::Case::Insensitive),
            RegexPattern(u"\\b(?:"_s + anywhere + u")\\.?\\s*$"_s, RegexPattern::Case::Insensitive),
            RegexPattern(u"\\b(?:"_s + legalFormAlternation(forms.lastWord) + u")\\.?\\s*$"_s),
            RegexPattern(u"^\\s*(?:"_s + legalFormAlternation(forms.firstWord) + u")\\s+\\p{L}"_s,
                         RegexPattern::Case::Insensitive)};
    }();
    return patterns;
}

// A registered business name: its legal form as printed in the regions
// ("SDN BHD", "S/B", "GmbH & Co. KG", "S.A.", "B.V.", "Sp. z o.o.", "AB",
// "PT ...", "株式会社"), anywhere in the name or, with `ending`, where a
// company's name puts it: at its end ("... GmbH", "... AB") or its start
// ("PT ...", "株式会社..."). A footer line that only mentions a company
// ("Prices inc. GST") is no name.
bool hasLegalForm(const QString &name, bool ending = false)
{
    const LegalFormPatterns &p = legalFormPatterns();
    const QStringList &unspaced = legalForms().unspaced;
    const QString trimmed = trimmedSpaces(name);
    const bool cjk = holdsUnspacedScript(trimmed);
    if (ending) {
        return p.endsName.matches(trimmed) || p.lastWord.matches(trimmed) || p.firstWord.matches(trimmed) ||
               (cjk && std::any_of(unspaced.cbegin(), unspaced.cend(), [&](const QString &form) {
                    return trimmed.startsWith(form) || trimmed.endsWith(form);
                }));
    }
    return p.anywhere.matches(trimmed) || p.lastWord.matches(trimmed) || p.firstWord.matches(trimmed) ||
           (cjk && std::any_of(unspaced.cbegin(), unspaced.cend(),
                               [&](const QString &form) { return trimmed.contains(form); }));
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
    static const RegexPattern company(u"\\b(?:"_s + wordAlternation(registrationLabels()) + u")\\b"_s,
                                      RegexPattern::Case::Insensitive);
    static const RegexPattern tax(u"\\b(?:"_s + wordAlternation(taxNumberLabels()) + u")\\b"_s,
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
        u"^\\s*\\(?\\s*(?:"_s + wordAlternation(phoneLabels()) +
            uR"re()\b\.?\s*(?:no\.?|nr\.?)?\s*[:.]?\s*\+?\(?\d[\d\s\-()/.]{5,})re"_s,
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
    static const QString months = wordAlternation(monthAbbreviations());
    static const RegexPattern dateTime(
        uR"re(^\s*(?:(?:)re"_s + wordAlternation(weekdayNames()) + uR"re()\w*\.?,?\s+)?)re"_s +
            uR"re((?:\d{1,2}[:.]\d{2}(?:[:.]\d{2})?\s*(?:[ap]\.?m\.?)?\s+)?)re"_s +
            uR"re((?:\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4}|\d{4}[/.\-]\d{1,2}[/.\-]\d{1,2}|)re"_s +
            uR"re(\d{1,2}[\s\-/.]*(?:)re"_s + months + uR"re()\p{L}*\.?[\s\-/.,]*\d{2,4}|)re"_s +
            uR"re((?:)re"_s + months + uR"re()\p{L}*\.?\s*\d{1,2},?\s*\d{2,4}))re"_s +
            uR"re((?:\s+\d{1,2}[:.]\d{2}(?:[:.]\d{2})?\s*(?:[ap]\.?m\.?)?)?\s*$)re"_s,
        RegexPattern::Case::Insensitive);
    return dateTime.matches(line);
}

// A company's name with its address after it on the same line ("Sonne
// Backwaren GmbH, Lindenstr. 14, 80331 München", "Alpenkäse AG · Bahnhofplatz
// 2 · 8001 Zürich"): the name, when it ends or opens with its legal form and
// the rest is an address.
std::optional<QString> companyBeforeAddress(const QString &line)
{
    static const RegexPattern separator(uR"re(\s*(?:,|·|\||;|\s-\s)\s*)re"_s);
    const std::optional<RegexPattern::Match> m = separator.firstMatch(line);
    if (!m)
        return std::nullopt;
    const QString name = trimmedSpaces(QStringView(line).left(m->start()));
    const QString rest = line.mid(m->end());
    if (name.isEmpty() || !hasLegalForm(merchantNameOfLine(name), true))
        return std::nullopt;
    if (!isStreetAndNumberLine(rest) && !looksLikeAddressLine(rest) && !isPostcodeLine(rest))
        return std::nullopt;
    return name;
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

// A branch, store or till number where a name could stand ("Filiale 212",
// "Branch No. 7", "Şube: 14", "Kasse 3 Bon 1234"): the brand is printed
// above it or in the company's line at the foot.
bool isBranchLine(const QString &line)
{
    static const RegexPattern branch(
        u"^\\s*(?:"_s + wordAlternation(branchWords()) +
            uR"re()\.?\s*(?:nr\.?|no\.?|n[°º]\.?|#|:)?\s*:?\s*\d{1,6}(?![\d.,]\d))re"_s,
        RegexPattern::Case::Insensitive);
    return branch.matches(line);
}

// Where a line names the person who served or who owns the shop ("Es
// bediente Sie: Anna", "Cashier: Tom", "Inh. P. Vogel", "担当 山田"): the
// label's place, or -1. Whole words in scripts written with blanks.
qsizetype personLabelEnd(const QString &lower)
{
    static const QStringList unspaced = [] {
        QStringList out;
        for (const QString &label : personLabels()) {
            if (isCjkLetter(label.at(0)))
                out.append(label);
        }
        return out;
    }();
    static const RegexPattern spaced = [] {
        QStringList words = personLabels();
        words.removeIf([](const QString &label) { return isCjkLetter(label.at(0)); });
        return RegexPattern(u"\\b(?:"_s + wordAlternation(words) + u")(?![\\p{L}\\d])"_s);
    }();
    if (const std::optional<RegexPattern::Match> m = spaced.firstMatch(lower))
        return m->end();
    if (!holdsUnspacedScript(lower))
        return -1;
    for (const QString &label : unspaced) {
        if (const qsizetype at = lower.indexOf(label); at >= 0)
            return at + label.size();
    }
    return -1;
}

// The line names a person; `labelOnly` when it holds only the label (the
// name then stands on the next line).
bool isPersonLine(const QString &lower, bool *labelOnly = nullptr)
{
    const qsizetype end = personLabelEnd(lower);
    if (end < 0)
        return false;
    if (labelOnly) {
        const QStringView rest = QStringView(lower).mid(end);
        *labelOnly = std::none_of(rest.cbegin(), rest.cend(), [](QChar c) { return c.isLetter(); });
    }
    return true;
}

const TermSet &skipTerms()
{
    static const TermSet set(merchantSkipWords());
    return set;
}

const TermSet &moneyTerms()
{
    static const TermSet set(merchantMoneyWords());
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
           cityStateCodeZipRegex().matches(line) || looksLikeAddressLine(line) || isStreetAndNumberLine(line);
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
    const QList<ReceiptEvidence::Zone> zones = ReceiptEvidence::lineZones(lines);
    for (qsizetype i = 0; i < zones.size(); ++i) {
        if (zones[i] == ReceiptEvidence::Zone::items)
            itemLines.insert(i);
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
    // Lines of a branch or till number and of the person who served or who
    // owns the shop: never the name, and passed over between a name and its
    // address. A label alone names the person on the next line.
    std::vector<signed char> aside(static_cast<size_t>(count), -1);
    auto isAside = [&](qsizetype k) {
        signed char &known = aside[static_cast<size_t>(k)];
        if (known < 0) {
            bool labelOnly = false;
            const bool named = k > 0 && isPersonLine(lowered.at(k - 1), &labelOnly) && labelOnly;
            known = named || isPersonLine(lowered.at(k)) || isBranchLine(lines.at(k)) ? 1 : 0;
        }
        return known == 1;
    };
    // An address or phone on one of the next two lines; registration and tax
    // number lines, branch numbers and the people's lines printed between the
    // name and its address do not count.
    auto addressFollows = [&](qsizetype i) {
        int looked = 0;
        int skipped = 0;
        for (qsizetype k = i + 1; k < count && looked < 2; ++k) {
            if (isAddressOrPhone(k))
                return true;
            if (skipped < kIdentifierLinesSkipped && (isIdentifier(k) || isAside(k))) {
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
        // A company printed with its address on one line: its name part.
        const std::optional<QString> company = isAddress(i) ? companyBeforeAddress(line) : std::nullopt;
        if (mixedCodeRegex().matches(line) || leadingDateRegex().matches(line) ||
            dateOnlyLineRegex().matches(line) || (isAddress(i) && !company) || isPhone(i) ||
            (length <= 14 && !moneyMatches(line).isEmpty()) || webDomainRegex().matches(line) ||
            isIdentifier(i) || isDateTimeLine(line) || isCountryOrStateLine(line) || isAside(i))
            continue;
        const QString &text = company ? *company : line;

        const bool head = i < kPositionLines;
        double score = head ? 2.0 - 0.15 * static_cast<double>(i) : 0.0;
        // A registered business: its legal form, or its registration number
        // printed on the line below. Below the head only a company's own line
        // counts (its form ends or opens it, no label before it), the line a
        // shop prints at its foot when its head shows only a branch.
        const QString named = merchantNameOfLine(text);
        if (head ? hasLegalForm(named) : !text.contains(u':') && hasLegalForm(named, true))
            score += kLegalFormScore;
        if (i < kPositionLines && i + 1 < count && isIdentifier(i + 1) && isRegistrationLine(lines.at(i + 1)))
            score += kLegalFormScore;
        if (addressFollows(i))
            score += 2.0;
        if (score > bestScore) {
            name = text;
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
                   !startsWithAny(lowercased(lines.at(b + 1)), nameJoiningPrefixes()) &&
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
