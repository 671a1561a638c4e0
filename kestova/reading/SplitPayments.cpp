/*
 * Reads the tenders of a split payment from receipt lines. Each paid-via match opens a segment
 * that runs to the next match or to the line's end, and the segment gives the tender's name, its
 * first amount and any masked card digits. The lines from just below the first paid-via line to
 * six past the last then fill in missing card digits and amounts. This stops at an end term or
 * once every tender has an amount. The tenders become payments whose method joins the name and the
 * card digits, with repeats dropped.
 */
#include "kestova/reading/SplitPayments.h"

#include "kestova/reading/MoneyCandidate.h"
#include "kestova/reading/ReceiptPatterns.h"
#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/TermSet.h"
#include "kestova/reading/TextNormalizers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// A tender while it is being read; anchor is the index of the line that named it, and later lines
// fill only tenders anchored at or above them.
struct Tender {
    QString name;
    std::optional<double> amount;
    std::optional<QString> last4;
    qsizetype anchor = 0;
};

// The name runs up to a mask, currency or number character.
QString tenderName(const QString &segment)
{
    static const QString enders = u"($\u2022\u25CF\u2219*#"_s;
    qsizetype end = 0;
    while (end < segment.size()) {
        // A surrogate pair is read as one code point, so digits and number signs outside the basic
        // plane also end the name; the step below then skips both units.
        const char32_t c = segment.at(end).isHighSurrogate() && end + 1 < segment.size()
                               ? QChar::surrogateToUcs4(segment.at(end), segment.at(end + 1))
                               : segment.at(end).unicode();
        if (enders.contains(segment.at(end)) || QChar::isDigit(c) ||
            QChar::category(c) == QChar::Number_Letter || QChar::category(c) == QChar::Number_Other) {
            break;
        }
        end += c > 0xFFFF ? 2 : 1;
    }
    return trimmedSpaces(QStringView(segment).left(end));
}

std::optional<double> firstAmount(const QString &text)
{
    const QList<MoneyMatchSpan> matches = moneyMatchSpans(text);
    return matches.isEmpty() ? std::nullopt : std::optional<double>(matches.first().value);
}

} // namespace

QList<ParsedPayment> mapTenders(const QStringList &lines)
{
    const RegexPattern &paidVia = paidViaRegex();
    const RegexPattern &masked = maskedCardRegex();
    if (!paidVia.isValid() || !masked.isValid()) {
        return {};
    }
    QList<Tender> tenders;
    std::optional<qsizetype> firstLine;
    qsizetype lastLine = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<RegexPattern::Match> matches = paidVia.allMatches(lines[i]);
        if (matches.isEmpty()) {
            continue;
        }
        if (!firstLine) {
            firstLine = i;
        }
        lastLine = i;
        for (qsizetype k = 0; k < matches.size(); ++k) {
            const qsizetype from = matches[k].end();
            const qsizetype to = k + 1 < matches.size() ? matches[k + 1].start() : lines[i].size();
            const QString segment = lines[i].mid(from, to - from);
            const QString name = tenderName(segment);
            const qsizetype length = graphemeCount(name);
            // A segment that starts with its amount ("Paid via $25.00") gives an empty name and is
            // dropped, as is a name longer than 32 characters.
            if (length == 0 || length > 32) {
                continue;
            }
            Tender tender{name, firstAmount(segment), std::nullopt, i};
            if (const auto card = masked.firstMatch(segment); card && card->hasGroup(1)) {
                tender.last4 = card->captured(1);
            }
            tenders.append(tender);
        }
    }
    if (tenders.isEmpty()) {
        return {};
    }
    for (qsizetype j = *firstLine + 1; j < lines.size() && j <= lastLine + 6; ++j) {
        static const TermSet ends(splitTenderEndTerms());
        if (ends.foundIn(lowercased(lines[j]))) {
            break;
        }
        if (paidVia.matches(lines[j])) {
            continue;
        }
        if (const auto card = masked.firstMatch(lines[j]); card && card->hasGroup(1)) {
            // Card digits go to the latest tender named at or above this line that has none.
            for (qsizetype t = tenders.size() - 1; t >= 0; --t) {
                if (tenders[t].anchor <= j && !tenders[t].last4) {
                    tenders[t].last4 = card->captured(1);
                    break;
                }
            }
        }
        if (const auto amount = firstAmount(lines[j])) {
            // An amount goes to the earliest such tender still without one, so amounts listed
            // below in order fill the tenders in order. One line may give both card digits and an
            // amount.
            for (Tender &tender : tenders) {
                if (tender.anchor <= j && !tender.amount) {
                    tender.amount = amount;
                    break;
                }
            }
        }
        if (std::all_of(tenders.cbegin(), tenders.cend(),
                        [](const Tender &t) { return t.amount.has_value(); })) {
            break;
        }
    }
    QList<ParsedPayment> payments;
    for (const Tender &tender : tenders) {
        ParsedPayment payment;
        payment.method =
            tender.last4 ? tender.name + u" \u00B7\u00B7\u00B7\u00B7"_s + *tender.last4 : tender.name;
        payment.amount = tender.amount;
        // The same method twice is a repeat when neither has an amount or the amounts differ by
        // under half a cent; the first one is kept.
        const bool duplicate = std::any_of(payments.cbegin(), payments.cend(), [&](const ParsedPayment &p) {
            if (p.method != payment.method) {
                return false;
            }
            if (!p.amount && !payment.amount) {
                return true;
            }
            return p.amount && payment.amount && std::abs(*p.amount - *payment.amount) < 0.005;
        });
        if (!duplicate) {
            payments.append(payment);
        }
    }
    return payments;
}

} // namespace kestova::ReceiptFieldMapper
