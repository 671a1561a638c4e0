/*
 * Compares and matches vendor names. Texts are trimmed of blanks, lowercased and put in Unicode
 * composed form before comparison, so spacing, case and accent encoding do not split one vendor in
 * two. Names reduce to a key of their first three words, which closestVendorKey matches against
 * known keys exactly, then by shared words or a small edit distance. Remembered corrections rename
 * a merchant or fill its contact fields.
 */
#include "kestova/model/VendorNames.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace kestova {

namespace {

// Tabs and Unicode space separators count as blanks, but line breaks do not, so trimming keeps a
// trailing newline.
bool isBlank(char32_t c)
{
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

// NFC makes a precomposed "é" (U+00E9) and "e" followed by U+0301 the same string, so either
// spelling compares equal.
QString composed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QString trimBlanks(QStringView text)
{
    // No blank lies outside the basic plane, so UTF-16 units suffice.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start].unicode()))
        ++start;
    while (end > start && isBlank(text[end - 1].unicode()))
        --end;
    return text.sliced(start, end - start).toString();
}

struct BrandHint {
    const char *marker;
    const char *merchant;
};

// Searched in this order: the first marker found decides.
constexpr BrandHint brandHints[] = {
    {"target circle", "Target"},
    {"target.com", "Target"},
    {"target run", "Target"},
    {"my best buy", "Best Buy"},
    {"bestbuy.com", "Best Buy"},
    {"cvs extracare", "CVS"},
    {"cvs.com", "CVS"},
    {"kroger plus", "Kroger"},
    {"kroger.com", "Kroger"},
    {"mywalgreens", "Walgreens"},
    {"walgreens.com", "Walgreens"},
    {"walmart.com", "Walmart"},
    {"costco.com", "Costco"},
    {"safeway.com", "Safeway"},
    {"wholefoodsmarket.com", "Whole Foods Market"},
};

// A key's words as a set (keys hold single spaces between words).
QSet<QStringView> keyWordSet(QStringView key)
{
    QSet<QStringView> words;
    for (QStringView word : key.tokenize(u' ', Qt::SkipEmptyParts))
        words.insert(word);
    return words;
}

QStringView firstKeyWord(QStringView key)
{
    for (QStringView word : key.tokenize(u' ', Qt::SkipEmptyParts))
        return word;
    return {};
}

// Computes shared words over all distinct words. For {whole, foods} against {whole, foods,
// market}, both is 2 and either is 3, giving about 0.67. Two empty sets give 0 rather than a
// division by zero.
double overlap(const QSet<QStringView> &a, const QSet<QStringView> &b)
{
    qsizetype both = 0;
    for (QStringView word : a)
        both += b.contains(word) ? 1 : 0;
    const qsizetype either = a.size() + b.size() - both;
    return either == 0 ? 0.0 : double(both) / double(either);
}

} // namespace

QString trimVendorBlanks(QStringView text)
{
    return trimBlanks(text);
}

QString normalizedVendorText(QStringView text)
{
    // Lowercases before trimming but does not compose; callers that compare the result compose it
    // themselves.
    return trimBlanks(text.toString().toLower());
}

QStringList vendorWords(QStringView text)
{
    QStringList words;
    qsizetype start = -1;
    // Runs to one past the end so the last word is closed by the same branch as the others. Runs
    // of spaces yield no empty words.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // QChar::isSpace holds for exactly the blanks and line breaks.
        const bool space = i == text.size() || text[i].isSpace();
        if (space) {
            if (start >= 0)
                words.append(text.sliced(start, i - start).toString());
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return words;
}

qsizetype vendorCharacterCount(QStringView text)
{
    // Below U+0300 every unit is a character of its own, but for CR LF.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300 && c != u'\r'; }))
        return text.size();
    // Counts grapheme clusters: each step to the next boundary ends one character, and the final
    // -1 stops the loop. An empty text takes the fast path and gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.toString());
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool vendorTextsEqual(const QString &a, const QString &b)
{
    return a == b || composed(a) == composed(b);
}

QString vendorNameKey(QStringView name)
{
    // For example, "Whole  Foods Market Inc" gives "whole foods market".
    const QString lower = name.toString().toLower();
    QStringList words = vendorWords(lower);
    if (words.size() > 3)
        words.resize(3);
    return composed(words.join(u' '));
}

QString correctedVendorName(const QString &name, const QList<VendorCorrection> &corrections)
{
    if (corrections.isEmpty())
        return name;
    const QString normal = composed(normalizedVendorText(name));
    // The first correction in list order whose original name matches wins, even if a later one is
    // newer.
    for (const VendorCorrection &correction : corrections) {
        if (composed(normalizedVendorText(correction.original.name)) == normal)
            return correction.corrected.name;
    }
    return name;
}

void applyLatestVendorCorrection(const QString &merchant, const QList<VendorCorrection> &corrections,
                                 VendorContactFields &fields)
{
    const QString normal = composed(normalizedVendorText(merchant));
    const VendorCorrection *latest = nullptr;
    for (const VendorCorrection &correction : corrections) {
        if (composed(normalizedVendorText(correction.original.name)) != normal)
            continue;
        // Only a strictly newer correction replaces the current one, so among corrections with
        // equal createdAt the earliest in the list is kept.
        if (!latest || correction.createdAt > latest->createdAt)
            latest = &correction;
    }
    if (!latest)
        return;
    using Field = QString VendorFieldSnapshot::*;
    const std::pair<Field, std::optional<QString> *> targets[] = {
        {&VendorFieldSnapshot::address, &fields.address},
        {&VendorFieldSnapshot::phone, &fields.phone},
        {&VendorFieldSnapshot::email, &fields.email},
        {&VendorFieldSnapshot::website, &fields.website},
    };
    for (const auto &[field, value] : targets) {
        const QString &corrected = latest->corrected.*field;
        const QString &original = latest->original.*field;
        if (vendorTextsEqual(corrected, original))
            continue;
        // A weak correction only replaces the very value it corrected.
        if (latest->confidence < 2 && !(*value && vendorTextsEqual(trimBlanks(**value), original)))
            continue;
        *value = corrected.isEmpty() ? std::nullopt : std::optional<QString>(corrected);
    }
}

std::int64_t boundedEditDistance(QStringView a, QStringView b)
{
    // When the character counts differ by more than two, the sentinel is returned without further
    // work. Otherwise two rolling rows hold Levenshtein distances over code points; for example,
    // "kroger" against "krogr" gives 1.
    if (std::abs(vendorCharacterCount(a) - vendorCharacterCount(b)) > 2)
        return vendorDistanceTooFar;
    const QList<uint> s = a.toUcs4();
    const QList<uint> t = b.toUcs4();
    const qsizetype m = s.size();
    const qsizetype n = t.size();
    if (m == 0)
        return n;
    if (n == 0)
        return m;
    std::vector<std::int64_t> previous(size_t(n) + 1);
    std::vector<std::int64_t> current(size_t(n) + 1);
    for (qsizetype j = 0; j <= n; ++j)
        previous[size_t(j)] = j;
    for (qsizetype i = 1; i <= m; ++i) {
        current[0] = i;
        for (qsizetype j = 0; j < n; ++j) {
            const size_t k = size_t(j);
            current[k + 1] =
                s[i - 1] == t[j] ? previous[k] : 1 + std::min({current[k], previous[k + 1], previous[k]});
        }
        std::swap(previous, current);
    }
    return previous[size_t(n)];
}

QString closestVendorKey(QStringView name, const QStringList &candidates)
{
    const QString key = vendorNameKey(name);
    for (const QString &candidate : candidates) {
        // An exact match returns the key itself, not the candidate, though the two differ at most
        // in composition.
        if (vendorTextsEqual(candidate, key))
            return key;
    }
    const qsizetype length = vendorCharacterCount(key);
    // Keys under five characters are matched only exactly, so a short name is never pulled to a
    // near neighbour.
    if (length < 5)
        return key;
    const QSet<QStringView> words = keyWordSet(key);
    const QStringView first = firstKeyWord(key);
    const QString *best = nullptr;
    double bestOverlap = 0;
    for (const QString &candidate : candidates) {
        if (candidate.isEmpty())
            continue;
        const QString other = composed(candidate);
        const double j = overlap(words, keyWordSet(other));
        const QStringView otherFirst = firstKeyWord(other);
        const bool strong = !otherFirst.isEmpty() && otherFirst == first && j >= 0.5;
        // Keys of five to seven characters need the same first word and an overlap of at least
        // half. Longer keys may instead be within two edits. The highest overlap wins, and ties
        // keep the earlier candidate.
        const bool accepted = length < 8 ? strong : strong || boundedEditDistance(key, other) < 3;
        if (accepted && (!best || j > bestOverlap)) {
            best = &candidate;
            bestOverlap = j;
        }
    }
    return best ? *best : key;
}

bool namesMatchNormalized(QStringView a, QStringView b)
{
    return vendorTextsEqual(normalizedVendorText(a), normalizedVendorText(b));
}

std::optional<QString> canonicalMerchant(QStringView brandHint)
{
    const QString lower = brandHint.toString().toLower();
    for (const BrandHint &hint : brandHints) {
        // Markers match anywhere in the lowercased hint: "Visit TARGET.COM" gives "Target".
        if (lower.contains(QLatin1StringView(hint.marker)))
            return QString::fromLatin1(hint.merchant);
    }
    return std::nullopt;
}

} // namespace kestova
