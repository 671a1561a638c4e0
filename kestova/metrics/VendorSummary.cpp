#include "kestova/metrics/VendorSummary.h"

#include "kestova/model/Invoice.h"
#include "kestova/model/Transaction.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace kestova {

namespace {

constexpr qsizetype minPrefixCharacters = 4;
// Ranges up to this many names are added name by name (exact sums in name
// order); longer ones through the running totals.
constexpr qsizetype directRangeLimit = 64;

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
    if (plainCharacters(text)) {
        starts.reserve(text.size() + 1);
        for (qsizetype i = 0; i <= text.size(); ++i)
            starts.append(i);
        return starts;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    starts.append(0);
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
    for (qsizetype i = 0; i + 1 < starts.size(); ++i) {
        for (qsizetype at = starts.at(i) + 1; at < starts.at(i + 1); ++at)
            inner.append(at);
    }
    return inner;
}

bool startsCharacter(const QString &text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return true;
    if (text.at(at - 1).unicode() < 0x300 && text.at(at).unicode() < 0x300 && text.at(at - 1) != u'\r')
        return true;
    return !innerPositionsOf(text).contains(at);
}

qsizetype characterCount(const QString &text)
{
    return plainCharacters(text) ? text.size() : characterStarts(text).size() - 1;
}

} // namespace

QString vendorMatchForm(QStringView name)
{
    return name.toString().toLower().normalized(QString::NormalizationForm_C);
}

bool vendorNameAttributes(const QString &key, const QString &candidate)
{
    if (key == candidate)
        return true;
    const QString &longer = key.size() > candidate.size() ? key : candidate;
    const QString &shorter = key.size() > candidate.size() ? candidate : key;
    if (longer.size() == shorter.size() || !longer.startsWith(shorter) ||
        !startsCharacter(longer, shorter.size()))
        return false;
    // The longer name has at least as many characters as the shorter.
    return characterCount(shorter) >= minPrefixCharacters;
}

VendorSummary VendorSummary::of(const Vendor &vendor, const QList<Transaction> &transactions,
                                const QList<Invoice> &invoices)
{
    return VendorAttribution(transactions, invoices).summarize(vendor);
}

VendorAttribution::VendorAttribution(const QList<Transaction> &transactions, const QList<Invoice> &invoices)
{
    // First by the name as stored (most repeat exactly), then by match form.
    QHash<QString, Figures> byRaw;
    for (const Transaction &t : transactions) {
        Figures &f = byRaw[t.merchant];
        ++f.txns;
        if (t.amount < 0)
            f.paid += -t.amount;
    }
    for (const Invoice &inv : invoices) {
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
    QHash<QString, Figures> byForm;
    byForm.reserve(byRaw.size());
    for (auto it = byRaw.cbegin(); it != byRaw.cend(); ++it) {
        Figures &f = byForm[vendorMatchForm(it.key())];
        f.paid += it->paid;
        f.received += it->received;
        f.owed += it->owed;
        f.txns += it->txns;
    }
    m_names.reserve(size_t(byForm.size()));
    for (auto it = byForm.cbegin(); it != byForm.cend(); ++it)
        m_names.push_back(Name{it.key(), *it, {}});
    std::sort(m_names.begin(), m_names.end(), [](const Name &a, const Name &b) { return a.form < b.form; });
    m_byHash.reserve(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i) {
        Name &name = m_names[i];
        name.innerPositions = innerPositionsOf(name.form);
        if (!name.innerPositions.isEmpty())
            m_split.push_back(qsizetype(i));
        m_byHash.emplace_back(formHash(name.form), qsizetype(i));
    }
    std::sort(m_byHash.begin(), m_byHash.end());
    runningFrom(0);
}

size_t VendorAttribution::formHash(QStringView form)
{
    // A fixed seed: the table is only compared with itself.
    return qHash(form, size_t(0));
}

void VendorAttribution::runningFrom(qsizetype from)
{
    m_running.resize(m_names.size() + 1);
    for (size_t i = size_t(from); i < m_names.size(); ++i) {
        const Figures &f = m_names[i].figures;
        const Running &r = m_running[i];
        m_running[i + 1] =
            Running{r.paid + f.paid, r.received + f.received, r.owed + f.owed, r.txns + f.txns};
    }
}

qsizetype VendorAttribution::find(QStringView form) const
{
    const size_t hash = formHash(form);
    auto it = std::lower_bound(m_byHash.begin(), m_byHash.end(), std::pair<size_t, qsizetype>(hash, -1));
    for (; it != m_byHash.end() && it->first == hash; ++it) {
        if (QStringView(m_names[size_t(it->second)].form) == form)
            return it->second;
    }
    return -1;
}

qsizetype VendorAttribution::nameOf(const QString &form)
{
    const qsizetype known = find(form);
    if (known >= 0)
        return known;
    const auto at = std::lower_bound(m_names.begin(), m_names.end(), form,
                                     [](const Name &n, const QString &f) { return n.form < f; });
    const qsizetype i = qsizetype(at - m_names.begin());
    m_names.insert(at, Name{form, {}, innerPositionsOf(form)});
    // The names after it move up one place.
    for (auto &[hash, name] : m_byHash)
        name += name >= i ? 1 : 0;
    const std::pair<size_t, qsizetype> entry(formHash(form), i);
    m_byHash.insert(std::lower_bound(m_byHash.begin(), m_byHash.end(), entry), entry);
    for (qsizetype &split : m_split)
        split += split >= i ? 1 : 0;
    if (!m_names[size_t(i)].innerPositions.isEmpty())
        m_split.insert(std::lower_bound(m_split.begin(), m_split.end(), i), i);
    m_running.insert(m_running.begin() + i + 1, m_running[size_t(i)]);
    return i;
}

bool VendorAttribution::apply(const Transaction *before, const Transaction *after)
{
    qsizetype from = qsizetype(m_names.size());
    if (before) {
        const qsizetype i = find(vendorMatchForm(before->merchant));
        if (i < 0 || m_names[size_t(i)].figures.txns <= 0)
            return false;
        Figures &f = m_names[size_t(i)].figures;
        --f.txns;
        // A name left without transactions pays nothing, exactly.
        if (f.txns == 0)
            f.paid = 0;
        else if (before->amount < 0)
            f.paid -= -before->amount;
        from = std::min(from, i);
    }
    if (after) {
        const qsizetype i = nameOf(vendorMatchForm(after->merchant));
        Figures &f = m_names[size_t(i)].figures;
        ++f.txns;
        if (after->amount < 0)
            f.paid += -after->amount;
        from = std::min(from, i);
    }
    runningFrom(from);
    return true;
}

void VendorAttribution::addRange(qsizetype from, qsizetype to, qsizetype keyLength, Figures &into) const
{
    if (from >= to)
        return;
    const auto splitsAtKey = [&](qsizetype i) {
        return m_names[size_t(i)].innerPositions.contains(keyLength);
    };
    if (to - from <= directRangeLimit) {
        for (qsizetype i = from; i < to; ++i) {
            if (splitsAtKey(i))
                continue;
            const Figures &f = m_names[size_t(i)].figures;
            into.paid += f.paid;
            into.received += f.received;
            into.owed += f.owed;
            into.txns += f.txns;
        }
        return;
    }
    const Running &a = m_running[size_t(from)];
    const Running &b = m_running[size_t(to)];
    long double paid = b.paid - a.paid;
    long double received = b.received - a.received;
    long double owed = b.owed - a.owed;
    long long txns = b.txns - a.txns;
    // Names whose characters the key would cut through do not begin with it.
    const auto first = std::lower_bound(m_split.begin(), m_split.end(), from);
    for (auto it = first; it != m_split.end() && *it < to; ++it) {
        if (!splitsAtKey(*it))
            continue;
        const Figures &f = m_names[size_t(*it)].figures;
        paid -= f.paid;
        received -= f.received;
        owed -= f.owed;
        txns -= f.txns;
    }
    into.paid += double(paid);
    into.received += double(received);
    into.owed += double(owed);
    into.txns += int(txns);
}

VendorSummary VendorAttribution::summarize(const Vendor &vendor) const
{
    VendorSummary summary;
    summary.vendor = vendor;
    if (m_names.empty())
        return summary;
    const QString key = vendorMatchForm(vendor.name);
    Figures figures;
    // The equal name and the longer names that begin with the key: one
    // contiguous run of the sorted names, the equal one first.
    const auto lower = std::lower_bound(m_names.begin(), m_names.end(), key,
                                        [](const Name &n, const QString &k) { return n.form < k; });
    qsizetype from = qsizetype(lower - m_names.begin());
    if (lower != m_names.end() && lower->form == key) {
        const Figures &f = lower->figures;
        figures = f;
        ++from;
    }
    const QList<qsizetype> starts = characterStarts(key);
    const qsizetype keyCharacters = starts.size() - 1;
    if (keyCharacters >= minPrefixCharacters) {
        const auto end = std::partition_point(m_names.begin() + from, m_names.end(),
                                              [&](const Name &n) { return n.form.startsWith(key); });
        addRange(from, qsizetype(end - m_names.begin()), key.size(), figures);
        // Shorter names the key begins with: its proper prefixes of at
        // least 4 characters.
        for (qsizetype c = minPrefixCharacters; c < keyCharacters; ++c) {
            const qsizetype i = find(QStringView(key).first(starts.at(c)));
            if (i < 0)
                continue;
            const Figures &f = m_names[size_t(i)].figures;
            figures.paid += f.paid;
            figures.received += f.received;
            figures.owed += f.owed;
            figures.txns += f.txns;
        }
    }
    summary.totalPaid = figures.paid;
    summary.totalReceived = figures.received;
    summary.totalOwed = figures.owed;
    summary.transactionCount = figures.txns;
    return summary;
}

QList<VendorSummary> VendorAttribution::summarize(const QList<Vendor> &vendors) const
{
    QList<VendorSummary> summaries;
    summaries.reserve(vendors.size());
    for (const Vendor &vendor : vendors)
        summaries.append(summarize(vendor));
    return summaries;
}

} // namespace kestova
