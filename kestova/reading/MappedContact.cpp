#include "kestova/reading/MappedContact.h"

#include "kestova/reading/AddressShapes.h"
#include "kestova/reading/NumberShapes.h"
#include "kestova/reading/ReceiptPatterns.h"
#include "kestova/reading/TextNormalizers.h"

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// A line of letters only: a town, district, state or country.
bool isPlaceOnly(const QString &line)
{
    static const RegexPattern placeOnly(uR"re(^[\p{L}][\p{L} .,\-]*$)re"_s);
    return placeOnly.matches(line);
}

// An address block around the first postcode line of the header: the lines
// above it back to where the street address starts (at most four: unit,
// building, street and district each take one on many receipts), the
// postcode line, and the next line when the postcode line ends with a comma
// ("86000 KLUANG," then "JOHOR."). Lines keep their order and are joined
// with commas.
std::optional<QString> addressBlock(const QStringList &lines)
{
    const qsizetype reach = std::min<qsizetype>(lines.size(), 20);
    for (qsizetype p = 0; p < reach; ++p) {
        const QString line = trimmedSpaces(lines[p]);
        if (!isPostcodeLine(line) || isOutsideAddress(line)) {
            continue;
        }
        // A postcode line often starts with the postcode itself, so it is never
        // taken for the street line: the block reaches up from it.
        qsizetype first = p;
        for (qsizetype i = p - 1; i >= 0 && p - i <= 4; --i) {
            const QString above = trimmedSpaces(lines[i]);
            if (above.isEmpty() || isOutsideAddress(above)) {
                break;
            }
            const bool start = isAddressStart(above);
            if (!start && !above.endsWith(u',') && !hasStreetWord(above)) {
                break;
            }
            first = i;
            // Above the street line only a line that runs on into it (ending
            // in a comma) belongs to the block: unit, floor and building.
            if (start && (i == 0 || !trimmedSpaces(lines[i - 1]).endsWith(u','))) {
                break;
            }
        }
        // The line below belongs to the block when it is a place name and the
        // postcode line runs on into it (a trailing comma, or the postcode alone
        // after a comma with the town below), or when it names the country or
        // the state.
        qsizetype last = p;
        if (p + 1 < lines.size()) {
            const QString below = trimmedSpaces(lines[p + 1]);
            static const RegexPattern endsWithPostcode(uR"re(,\s*\d{4,6}\s*[.,]?$)re"_s);
            const bool runsOn = line.endsWith(u',') || endsWithPostcode.matches(line);
            if (isPlaceOnly(below) && letterCount(below) >= 3 && !isOutsideAddress(below) &&
                below.split(u' ', Qt::SkipEmptyParts).size() <= 4 &&
                (runsOn || isCountryOrStateLine(below))) {
                last = p + 1;
            }
        }
        QString out;
        for (qsizetype i = first; i <= last; ++i) {
            const QString part = trimmedSpaces(lines[i]);
            if (!out.isEmpty()) {
                out += out.endsWith(u',') ? u" "_s : u", "_s;
            }
            out += part;
        }
        return out;
    }
    return std::nullopt;
}

std::optional<QString> address(const QStringList &lines)
{
    if (auto block = addressBlock(lines)) {
        return block;
    }

    const qsizetype reach = std::min<qsizetype>(lines.size(), 20);
    const RegexPattern &street = streetLineRegex();
    const RegexPattern &cityZip = contactCityStateZipRegex();
    for (qsizetype i = 0; i < reach; ++i) {
        if (street.matches(lines[i])) {
            if (i + 1 < lines.size() && cityZip.matches(lines[i + 1])) {
                return lines[i] + u", "_s + lines[i + 1];
            }
            return lines[i];
        }
    }
    for (qsizetype k = 0; k < reach; ++k) {
        if (cityZip.matches(lines[k])) {
            return k == 0 ? lines[k] : lines[k - 1] + u", "_s + lines[k];
        }
    }
    // Small shops often print no postcode at all: a numbered street line of
    // the header ("NO 7, JLN MAWAR, SHAH ALAM", "117, JALAN RADIN BAGUS, SRI
    // PETALING") is the address, with the address lines it runs on into.
    static const RegexPattern numbered(uR"re(^\s*(\d|(no|lot|unit|blk|block)\s*\.?\s*\d))re"_s,
                                       RegexPattern::Case::Insensitive);
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 15); ++i) {
        const QString line = trimmedSpaces(lines[i]);
        if (!numbered.matches(line) || !hasStreetWord(line) || !looksLikeAddressLine(line)) {
            continue;
        }
        // The next lines belong when the line runs on into them (a trailing
        // comma), when they name a district without a number ("BANDAR BARU
        // MAJU", "Taman Seri Muda"), or the state or country.
        QString out = line;
        for (qsizetype k = i + 1; k < lines.size() && k <= i + 2; ++k) {
            const QString next = trimmedSpaces(lines[k]);
            const bool runsOn = out.endsWith(u',') && (looksLikeAddressLine(next) ||
                                                       (hasStreetWord(next) && !isOutsideAddress(next)));
            const bool named = isPlaceOnly(next) && !isOutsideAddress(next) &&
                               (hasStreetWord(next) || isCountryOrStateLine(next));
            if (!runsOn && !named) {
                break;
            }
            out += (out.endsWith(u',') ? u" "_s : u", "_s) + next;
        }
        return out;
    }
    return std::nullopt;
}

// Whether text[at] goes on the number beside it: a digit, or a hyphen, dot
// or slash followed (step 1) or preceded (step -1) by one.
bool continuesNumber(const QString &text, qsizetype at, qsizetype step)
{
    if (at < 0 || at >= text.size())
        return false;
    const QChar c = text.at(at);
    if (c.isDigit())
        return true;
    const qsizetype beyond = at + step;
    return (c == u'-' || c == u'.' || c == u'/') && beyond >= 0 && beyond < text.size() &&
           text.at(beyond).isDigit();
}

// The number a phone pattern found stands as a phone number: it is not part
// of a longer number (an item code, a card number) other than behind a
// country code ("+6012-345 6789"), and the words before it since the line's
// previous number name neither a tax or registration number nor the number
// of a document ("BILL NO", "Order #").
bool standsAsPhone(const QString &line, qsizetype start, qsizetype end)
{
    qsizetype country = start;
    while (country > 0 && start - country < 3 && line.at(country - 1).isDigit())
        --country;
    const bool behindCountryCode = country < start && country > 0 && line.at(country - 1) == u'+';
    if ((!behindCountryCode && continuesNumber(line, start - 1, -1)) || continuesNumber(line, end, 1))
        return false;
    qsizetype labelStart = start;
    while (labelStart > 0 && !line.at(labelStart - 1).isDigit())
        --labelStart;
    const QString label = line.mid(labelStart, start - labelStart);
    return !namesTaxOrRegistrationNumber(label) && !namesDocumentNumber(label);
}

std::optional<QString> phone(const QStringList &lines, const QStringList &lowered)
{
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 15); ++i) {
        const QString &lower = lowered[i];
        if (lower.contains(u"http://"_s) || lower.contains(u"https://"_s) || lower.contains(u"www."_s)) {
            continue;
        }
        if (const auto m = phoneRegex().firstMatch(lines[i]);
            m && standsAsPhone(lines[i], m->start(1), m->end(1))) {
            return trimmedSpaces(m->captured(1));
        }
    }
    return std::nullopt;
}

std::optional<QString> email(const QStringList &lines, const QStringList &lowered)
{
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 20); ++i) {
        const QString &lower = lowered[i];
        if (lower.contains(u"http://"_s) || lower.contains(u"https://"_s)) {
            continue;
        }
        if (const auto m = emailRegex().firstMatch(lines[i])) {
            return m->captured(0);
        }
    }
    return std::nullopt;
}

std::optional<QString> website(const QStringList &lines)
{
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 20); ++i) {
        if (const auto m = websiteRegex().firstMatch(lines[i])) {
            return m->captured(0);
        }
    }
    return std::nullopt;
}

std::optional<QString> notes(const QStringList &lines, const QStringList &lowered)
{
    static const QStringList labels = {u"notes:"_s,    u"note:"_s,       u"memo:"_s,    u"message:"_s,
                                       u"comments:"_s, u"comment:"_s,    u"remarks:"_s, u"remark:"_s,
                                       u"terms:"_s,    u"description:"_s};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &lower = lowered[i];
        for (const QString &label : labels) {
            if (lower.isEmpty() || lower.front() != label.front())
                continue;
            if (lower.startsWith(label)) {
                const QString rest = trimmedSpaces(QStringView(lines[i]).mid(label.size()));
                if (!rest.isEmpty()) {
                    return rest;
                }
                return i + 1 < lines.size() ? std::optional<QString>(lines[i + 1]) : std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// The line a label fits: it starts with the label or is the label without its colon.
std::optional<qsizetype> labelLine(const QStringList &lowered, const QStringList &labels)
{
    for (qsizetype i = 0; i < lowered.size(); ++i) {
        const QString &lower = lowered[i];
        for (const QString &label : labels) {
            // Every label is a word and a colon: a line opening with another
            // character neither starts with it nor is it.
            if (!lower.isEmpty() && lower.front() != label.front())
                continue;
            if (lower.startsWith(label) || lower == QStringView(label).chopped(1)) {
                return i;
            }
        }
    }
    return std::nullopt;
}

// The text after the line's first colon, or the next line when that is empty.
std::optional<QString> valueAfterLabel(const QStringList &lines, qsizetype i)
{
    QStringList pieces = lines[i].split(u':');
    pieces.removeFirst();
    const QString rest = trimmedSpaces(pieces.join(u':'));
    if (!rest.isEmpty()) {
        return rest;
    }
    return i + 1 < lines.size() ? std::optional<QString>(lines[i + 1]) : std::nullopt;
}

std::optional<QString> billedToName(const QStringList &lines, const QStringList &lowered)
{
    static const QStringList labels = {u"bill to:"_s, u"billed to:"_s, u"customer:"_s, u"sold to:"_s,
                                       u"client:"_s,  u"attn:"_s,      u"attention:"_s};
    const auto line = labelLine(lowered, labels);
    return line ? valueAfterLabel(lines, *line) : std::nullopt;
}

std::optional<QString> billedToOrg(const QStringList &lines, const QStringList &lowered)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &lower = lowered[i];
        if (lower.startsWith(u"company:"_s) || lower.startsWith(u"organization:"_s)) {
            if (auto org = valueAfterLabel(lines, i)) {
                return org;
            }
            break;
        }
    }
    static const QStringList fallback = {u"bill to:"_s, u"billed to:"_s, u"sold to:"_s};
    if (const auto line = labelLine(lowered, fallback); line && *line + 2 < lines.size()) {
        return lines[*line + 2];
    }
    return std::nullopt;
}

} // namespace

MappedContact contactDetails(const QStringList &lines)
{
    // Every label search reads the lower-cased lines; they are made once.
    const QStringList lowered = lowercasedLines(lines);
    return {address(lines),        phone(lines, lowered),        email(lines, lowered),      website(lines),
            notes(lines, lowered), billedToName(lines, lowered), billedToOrg(lines, lowered)};
}

} // namespace kestova::ReceiptFieldMapper
