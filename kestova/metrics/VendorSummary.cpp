/*
 * Attributes transactions and invoices to vendor cards by name. VendorAttribution first folds the
 * ledger into per-name Figures keyed by match form. setVendors then builds a VendorClaims for the
 * card list and adds each name's figures onto the one card that claims it. apply keeps both the
 * name tallies and the card tallies current across single transaction writes. VendorClaims finds
 * an owner through hash lookups of prefixes, a sorted key list and a sparse table of shortest
 * names, instead of walking every card. The anonymous-namespace helpers count positions in
 * user-perceived characters, with a fast path when each code unit stands alone.
 */
#include "kestova/metrics/VendorSummary.h"

#include "kestova/model/Invoice.h"
#include "kestova/model/Transaction.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <bit>

namespace kestova {

namespace {

// Both names need at least this many characters for a prefix to attribute; shorter names attribute
// only when equal.
constexpr qsizetype minPrefixCharacters = 4;

// Every code unit is a character of its own (no combining marks, surrogate
// pairs, CR LF or other multi-unit characters).
bool plainCharacters(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300 && c != u'\r'; });
}

// Positions 0..size that start a user-perceived character, ascending.
QList<qsizetype> characterStarts(const QString &text)
{
    QList<qsizetype> starts;
    // Fast path: every position from 0 to size starts a character; "abc" gives 0, 1, 2, 3.
    if (plainCharacters(text)) {
        starts.reserve(text.size() + 1);
        for (qsizetype i = 0; i <= text.size(); ++i)
            starts.append(i);
        return starts;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    starts.append(0);
    // The loop ends when the finder reports no further boundary. The end position is added below
    // if the finder did not report it; for empty text it is already 0.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        starts.append(at);
    if (starts.last() != text.size())
        starts.append(text.size());
    return starts;
}

// Positions inside the text that split a character; empty for plain text.
QList<qsizetype> innerPositionsOf(const QString &text)
{
    QList<qsizetype> inner;
    if (plainCharacters(text))
        return inner;
    const QList<qsizetype> starts = characterStarts(text);
    // Every position strictly between two consecutive starts. For "e" followed by a combining
    // acute, the starts are 0 and 2, so the inner positions are just 1.
    for (qsizetype i = 0; i + 1 < starts.size(); ++i) {
        for (qsizetype at = starts.at(i) + 1; at < starts.at(i + 1); ++at)
            inner.append(at);
    }
    return inner;
}

bool startsCharacter(const QString &text, qsizetype at)
{
    // The ends of the text, and anything outside it, count as starts.
    if (at <= 0 || at >= text.size())
        return true;
    // Two neighbours below U+0300, the first not a CR, always meet at a boundary; this avoids
    // segmenting the whole text.
    if (text.at(at - 1).unicode() < 0x300 && text.at(at).unicode() < 0x300 && text.at(at - 1) != u'\r')
        return true;
    return !innerPositionsOf(text).contains(at);
}

qsizetype characterCount(const QString &text)
{
    // The starts include the end position, hence the minus one.
    return plainCharacters(text) ? text.size() : characterStarts(text).size() - 1;
}

} // namespace

QString vendorMatchForm(QStringView name)
{
    return name.toString().toLower().normalized(QString::NormalizationForm_C);
}

bool vendorNameAttributes(const QString &key, const QString &candidate)
{
    // Equal names attribute whatever their length, the empty name included.
    if (key == candidate)
        return true;
    const QString &longer = key.size() > candidate.size() ? key : candidate;
    const QString &shorter = key.size() > candidate.size() ? candidate : key;
    // Rejects names of equal length that differ, names where neither is a prefix, and a prefix
    // ending inside a character. For example, "cafe" against "cafe" plus a combining acute plus
    // more text splits the accented letter and fails.
    if (longer.size() == shorter.size() || !longer.startsWith(shorter) ||
        !startsCharacter(longer, shorter.size()))
        return false;
    // The longer name has at least as many characters as the shorter.
    return characterCount(shorter) >= minPrefixCharacters;
}

std::pair<int, qsizetype> vendorClaimRank(const QString &key, const QString &candidate)
{
    // The rank assumes attribution was already checked. A candidate that begins with the key ranks
    // {1, -length}, so the longer key wins. For "tesco 12", "tesco 1" ranks {1, -7} ahead of
    // "tesco" at {1, -5}. A key that begins with the candidate ranks {2, length}, so the shorter
    // key wins.
    if (key == candidate)
        return {0, 0};
    if (key.size() < candidate.size())
        return {1, -key.size()};
    return {2, key.size()};
}

qsizetype vendorNameOwner(const QStringList &keys, const QString &candidate)
{
    qsizetype owner = -1;
    std::pair<int, qsizetype> best;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (!vendorNameAttributes(keys.at(i), candidate))
            continue;
        const std::pair<int, qsizetype> rank = vendorClaimRank(keys.at(i), candidate);
        // The strict less-than keeps the first card in list order among equal ranks. This walks
        // every key, unlike VendorClaims::ownerOf.
        if (owner < 0 || rank < best) {
            owner = i;
            best = rank;
        }
    }
    return owner;
}

VendorSummary VendorSummary::of(const Vendor &vendor, const QList<Vendor> &vendors,
                                const QList<Transaction> &transactions, const QList<Invoice> &invoices)
{
    QList<Vendor> cards = vendors;
    qsizetype at = -1;
    // Stops at the first card with the vendor's id; without one, the vendor is appended and so
    // becomes the last card.
    for (qsizetype i = 0; i < cards.size() && at < 0; ++i)
        at = cards.at(i).id == vendor.id ? i : -1;
    if (at < 0) {
        cards.append(vendor);
        at = cards.size() - 1;
    }
    // Builds the whole attribution for one card, so each call costs a full pass over the ledger.
    VendorAttribution attribution(transactions, invoices);
    attribution.setVendors(cards);
    VendorSummary summary = attribution.summarize(at);
    // The caller's vendor replaces the listed card with the same id in the result.
    summary.vendor = vendor;
    return summary;
}

void VendorAttribution::take(Figures &from, const Transaction &t)
{
    // Undoes one counted transaction. Resetting paid to exactly 0 when no expenses remain drops
    // the floating-point residue that repeated subtractions leave.
    --from.txns;
    if (t.amount < 0) {
        --from.expenses;
        from.paid -= -t.amount;
    }
    // Figures left without expenses pay nothing, exactly.
    if (from.txns <= 0 || from.expenses <= 0)
        from.paid = 0;
}

void VendorAttribution::add(Figures &to, const Figures &f)
{
    to.paid += f.paid;
    to.received += f.received;
    to.owed += f.owed;
    to.txns += f.txns;
    to.expenses += f.expenses;
}

VendorAttribution::VendorAttribution(const QList<Transaction> &transactions, const QList<Invoice> &invoices)
{
    // First by the name as stored (most repeat exactly), then by match form.
    QHash<QString, Figures> byRaw;
    for (const Transaction &t : transactions) {
        // operator[] creates zeroed figures on first sight. Positive and zero amounts count only
        // as transactions.
        Figures &f = byRaw[t.merchant];
        ++f.txns;
        if (t.amount < 0) {
            ++f.expenses;
            f.paid += -t.amount;
        }
    }
    for (const Invoice &inv : invoices) {
        // A receipt's invoice is a purchase: nobody's money received or owed.
        if (inv.documentsPurchase())
            continue;
        // Clients' invoices land in the same per-name figures as merchants' transactions; drafts
        // add nothing.
        switch (inv.status) {
        case Invoice::Status::Paid:
            byRaw[inv.client].received += inv.total();
            break;
        case Invoice::Status::Sent:
        case Invoice::Status::Overdue:
            byRaw[inv.client].owed += inv.total();
            break;
        case Invoice::Status::Draft:
            break;
        }
    }
    m_names.reserve(byRaw.size());
    for (auto it = byRaw.cbegin(); it != byRaw.cend(); ++it)
        add(m_names[vendorMatchForm(it.key())].figures, *it);
}

VendorClaims::VendorClaims(const QList<Vendor> &vendors)
{
    m_keys.reserve(vendors.size());
    for (qsizetype i = 0; i < vendors.size(); ++i) {
        m_keys.append(vendorMatchForm(vendors.at(i).name));
        const QString &form = m_keys.constLast();
        // Every card keeps its key, but only the first card of each distinct name enters the
        // length table and the sorted list. A later duplicate therefore never owns a name.
        if (!m_firstCardOf.try_emplace(form, i).second)
            continue;
        if (size_t(form.size()) >= m_keyLengths.size())
            m_keyLengths.resize(size_t(form.size()) + 1);
        m_keyLengths[size_t(form.size())] = true;
        m_sortedKeys.emplace_back(form, i);
    }
    // Pairs sort by name, then by card position.
    std::sort(m_sortedKeys.begin(), m_sortedKeys.end());
    // A sparse table: the shortest name of any range in two lookups.
    const auto shorter = [this](qsizetype a, qsizetype b) {
        const auto &[keyA, cardA] = m_sortedKeys[size_t(a)];
        const auto &[keyB, cardB] = m_sortedKeys[size_t(b)];
        // Ties on length go to the earlier card, matching the first-in-list rule.
        return std::pair(keyA.size(), cardA) < std::pair(keyB.size(), cardB) ? a : b;
    };
    const size_t n = m_sortedKeys.size();
    if (n == 0)
        return;
    // Level 0 is each entry itself; level k combines two halves of level k - 1. For n = 5 the
    // levels hold 5, 4 and 2 entries, for spans 1, 2 and 4.
    m_shortest.emplace_back(n);
    for (size_t i = 0; i < n; ++i)
        m_shortest[0][i] = qsizetype(i);
    for (size_t span = 2; span <= n; span *= 2) {
        std::vector<qsizetype> level(n - span + 1);
        const std::vector<qsizetype> &half = m_shortest.back();
        for (size_t i = 0; i + span <= n; ++i)
            level[i] = shorter(half[i], half[i + span / 2]);
        m_shortest.push_back(std::move(level));
    }
}

void VendorAttribution::setVendors(const QList<Vendor> &vendors)
{
    m_vendors = vendors;
    m_claims = VendorClaims(vendors);
    // Per-card figures are rebuilt from zero. A name with no owner stays in m_names but counts on
    // no card.
    m_cardFigures.assign(size_t(vendors.size()), Figures());
    for (auto it = m_names.begin(); it != m_names.end(); ++it) {
        it->owner = m_claims.ownerOf(it.key());
        if (it->owner >= 0)
            add(m_cardFigures[size_t(it->owner)], it->figures);
    }
}

QList<VendorSummary> VendorAttribution::summarize(const QList<Vendor> &vendors)
{
    // After this, summarize(position) and apply refer to this list.
    setVendors(vendors);
    QList<VendorSummary> summaries;
    summaries.reserve(vendors.size());
    for (qsizetype i = 0; i < vendors.size(); ++i)
        summaries.append(summarize(i));
    return summaries;
}

VendorSummary VendorAttribution::summarize(qsizetype position) const
{
    VendorSummary summary;
    summary.vendor = m_vendors.at(position);
    // The position must lie within the cards of the last setVendors; the vector index is
    // unchecked.
    const Figures &f = m_cardFigures[size_t(position)];
    summary.totalPaid = f.paid;
    summary.totalReceived = f.received;
    summary.totalOwed = f.owed;
    summary.transactionCount = f.txns;
    return summary;
}

qsizetype VendorAttribution::ownerOf(const QString &name) const
{
    const QString form = vendorMatchForm(name);
    const auto known = m_names.constFind(form);
    // Names seen in the ledger use their cached owner; any other name is worked out against the
    // current claims.
    return known != m_names.cend() ? known->owner : m_claims.ownerOf(form);
}

qsizetype VendorClaims::shortestIn(qsizetype from, qsizetype to) const
{
    // Two windows of 2^level entries cover [from, to) and may overlap. From 3 to 10 is width 7, so
    // level 2, with windows [3, 7) and [6, 10). It needs to > from.
    const int level = std::bit_width(size_t(to - from)) - 1;
    const qsizetype a = m_shortest[size_t(level)][size_t(from)];
    const qsizetype b = m_shortest[size_t(level)][size_t(to - (qsizetype(1) << level))];
    const auto &[keyA, cardA] = m_sortedKeys[size_t(a)];
    const auto &[keyB, cardB] = m_sortedKeys[size_t(b)];
    return std::pair(keyA.size(), cardA) < std::pair(keyB.size(), cardB) ? a : b;
}

qsizetype VendorClaims::ownerOf(const QString &form) const
{
    if (m_sortedKeys.empty())
        return -1;
    const auto equal = m_firstCardOf.find(QStringView(form));
    // An exact name wins outright, taking the first card of that name.
    if (equal != m_firstCardOf.end())
        return equal->second;
    const bool plain = plainCharacters(form);
    const QList<qsizetype> starts = plain ? QList<qsizetype>() : characterStarts(form);
    const qsizetype characters = plain ? form.size() : starts.size() - 1;
    // The longest card name the candidate begins with, at a character's start.
    for (qsizetype c = characters - 1; c >= 1; --c) {
        const qsizetype at = plain ? c : starts.at(c);
        if (size_t(at) >= m_keyLengths.size() || !m_keyLengths[size_t(at)])
            continue;
        const auto prefix = m_firstCardOf.find(QStringView(form).first(at));
        if (prefix != m_firstCardOf.end() && vendorNameAttributes(prefix->first, form))
            return prefix->second;
    }
    // Else the shortest card name that begins with the candidate.
    if (characters < minPrefixCharacters)
        return -1;
    const auto byKey = [](const std::pair<QString, qsizetype> &k, const QString &f) { return k.first < f; };
    // In sorted order, the names beginning with the candidate form one run starting at its lower
    // bound; partition_point finds where that run ends.
    const auto lower = std::lower_bound(m_sortedKeys.begin(), m_sortedKeys.end(), form, byKey);
    const auto upper = std::partition_point(lower, m_sortedKeys.end(),
                                            [&](const auto &k) { return k.first.startsWith(form); });
    if (lower == upper)
        return -1;
    const qsizetype from = lower - m_sortedKeys.begin();
    const qsizetype to = upper - m_sortedKeys.begin();
    const qsizetype shortest = shortestIn(from, to);
    // The shortest name fails only when the candidate's end splits one of that name's characters,
    // so the longer names are checked one by one.
    if (vendorNameAttributes(m_sortedKeys[size_t(shortest)].first, form))
        return m_sortedKeys[size_t(shortest)].second;
    // That name cuts through the candidate's last character: the others, one by one.
    qsizetype best = -1;
    for (qsizetype i = from; i < to; ++i) {
        const auto &[key, card] = m_sortedKeys[size_t(i)];
        if (!vendorNameAttributes(key, form))
            continue;
        // Uses the same length-then-card order as shortestIn.
        if (best < 0 || std::pair(key.size(), card) < std::pair(m_sortedKeys[size_t(best)].first.size(),
                                                                m_sortedKeys[size_t(best)].second))
            best = i;
    }
    return best < 0 ? -1 : m_sortedKeys[size_t(best)].second;
}

bool VendorAttribution::apply(const Transaction *before, const Transaction *after)
{
    if (before) {
        const auto it = m_names.find(vendorMatchForm(before->merchant));
        // Returns before touching anything when the old name is unknown or has nothing left to
        // take.
        if (it == m_names.end() || it->figures.txns <= 0)
            return false;
        take(it->figures, *before);
        if (it->owner >= 0)
            take(m_cardFigures[size_t(it->owner)], *before);
    }
    if (after) {
        const QString form = vendorMatchForm(after->merchant);
        auto it = m_names.find(form);
        if (it == m_names.end())
            it = m_names.insert(form, Name{Figures(), m_claims.ownerOf(form)});
        Figures added;
        added.txns = 1;
        if (after->amount < 0) {
            added.expenses = 1;
            added.paid = -after->amount;
        }
        add(it->figures, added);
        if (it->owner >= 0)
            add(m_cardFigures[size_t(it->owner)], added);
    }
    return true;
}

} // namespace kestova
