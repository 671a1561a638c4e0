/*
 * Keeps derived match keys for each vendor card so that lookups go through keyed buckets instead
 * of comparing every card. build computes one Facts per card into a slot numbered in list order,
 * then files that slot into each bucket its keys name, with the slots in each bucket kept
 * ascending; m_order maps list positions to slots. A bucket's lowest slot is the earliest card,
 * and a binary search of m_order turns it into a position. Once built, each append, replacement or
 * removal of a card must be reported, so that m_order keeps matching the list.
 */
#include "kestova/store/VendorIndex.h"

#include "kestova/learning/NelkaGraduation.h"
#include "kestova/metrics/VendorSummary.h"
#include "kestova/model/VendorNames.h"

#include <algorithm>
#include <limits>

namespace kestova {

namespace {

QString nfcComposed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// Inserts before the first slot not below it, so the bucket stays ascending and its front is the
// earliest card.
void insertSorted(QList<int> &bucket, int slot)
{
    bucket.insert(std::lower_bound(bucket.begin(), bucket.end(), slot) - bucket.begin(), slot);
}

template <class Buckets, class Key> void addTo(Buckets &buckets, const Key &key, int slot)
{
    insertSorted(buckets[key], slot);
}

// A missing key or slot is ignored. A bucket left empty is erased, so every stored bucket has a
// first slot, which firstIn and ownerOf read unchecked.
template <class Buckets, class Key> void removeFrom(Buckets &buckets, const Key &key, int slot)
{
    const auto bucket = buckets.find(key);
    if (bucket == buckets.end())
        return;
    const auto at = std::lower_bound(bucket->begin(), bucket->end(), slot);
    if (at != bucket->end() && *at == slot)
        bucket->erase(at);
    if (bucket->isEmpty())
        buckets.erase(bucket);
}

// The largest int stands for none: it is above every real slot, so findMatch can start from it and
// keep any lower slot.
template <class Key> int firstIn(const QHash<Key, QList<int>> &buckets, const Key &key)
{
    const auto bucket = buckets.constFind(key);
    return bucket == buckets.cend() ? std::numeric_limits<int>::max() : bucket->constFirst();
}

} // namespace

QString VendorIndex::lowerForm(const QString &text)
{
    return nfcComposed(text.toLower());
}

// Key words are kept once each in first-seen order: key "acme tools acme" gives acme and tools,
// with firstWord acme. Both original forms are set together, which forEachBucket relies on.
VendorIndex::Facts VendorIndex::factsOf(const Vendor &vendor)
{
    Facts facts;
    facts.id = vendor.id;
    facts.lowerName = lowerForm(vendor.name);
    facts.normalName = nfcComposed(normalizedVendorText(vendor.name));
    if (vendor.details->originalParsedFields) {
        facts.lowerOriginal = lowerForm(vendor.details->originalParsedFields->name);
        facts.normalOriginal = nfcComposed(normalizedVendorText(vendor.details->originalParsedFields->name));
    }
    facts.key = vendorNameKey(vendor.name);
    for (const QString &word : facts.key.split(u' ', Qt::SkipEmptyParts)) {
        if (!facts.words.contains(word))
            facts.words.append(word);
    }
    facts.firstWord = facts.words.value(0);
    facts.keyCharacters = vendorCharacterCount(facts.key);
    facts.address = nfcComposed(normalizedVendorText(vendor.details->address));
    facts.phoneDigits = digitsOnly(vendor.details->phone);
    return facts;
}

void VendorIndex::build(const QList<Vendor> &vendors)
{
    drop();
    m_slots.reserve(size_t(vendors.size()));
    m_order.reserve(vendors.size());
    for (const Vendor &vendor : vendors) {
        const int slot = int(m_slots.size());
        m_slots.push_back(factsOf(vendor));
        m_order.append(slot);
        addToBuckets(slot);
    }
    m_built = true;
}

void VendorIndex::drop()
{
    m_built = false;
    m_slots.clear();
    m_order.clear();
    for (QHash<QString, Bucket> *buckets : {&m_byLowerName, &m_byLowerOriginal, &m_byNormalName,
                                            &m_byNormalOriginal, &m_byAddress, &m_byPhone, &m_byId})
        buckets->clear();
    m_lowerNamesInOrder.clear();
}

// Adding and removing both walk this one list, so a card leaves exactly the buckets it joined when
// given the Facts it was filed with. Empty address, phone and id are not filed.
template <class Fn> void VendorIndex::forEachBucket(const Facts &f, Fn &&fn)
{
    fn(m_byLowerName, f.lowerName);
    fn(m_lowerNamesInOrder, f.lowerName);
    fn(m_byNormalName, f.normalName);
    if (f.lowerOriginal) {
        fn(m_byLowerOriginal, *f.lowerOriginal);
        fn(m_byNormalOriginal, *f.normalOriginal);
    }
    if (!f.address.isEmpty())
        fn(m_byAddress, f.address);
    if (!f.phoneDigits.isEmpty())
        fn(m_byPhone, f.phoneDigits);
    if (!f.id.isEmpty())
        fn(m_byId, f.id);
}

void VendorIndex::addToBuckets(int slot)
{
    forEachBucket(m_slots[size_t(slot)],
                  [slot](auto &buckets, const auto &key) { addTo(buckets, key, slot); });
}

void VendorIndex::removeFromBuckets(int slot)
{
    forEachBucket(m_slots[size_t(slot)],
                  [slot](auto &buckets, const auto &key) { removeFrom(buckets, key, slot); });
}

int VendorIndex::idCount(const QString &id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? 0 : int(it->size());
}

QList<qsizetype> VendorIndex::withId(const QString &id) const
{
    const auto bucket = m_byId.constFind(id);
    return positionsOf(bucket == m_byId.cend() ? nullptr : &*bucket);
}

// Slots only grow and removal keeps their order, so m_order stays ascending for the binary search;
// with m_order 0, 2, 3, slot 3 is at position 2. A removed slot gives -1.
qsizetype VendorIndex::positionOf(int slot) const
{
    const auto at = std::lower_bound(m_order.cbegin(), m_order.cend(), slot);
    return at != m_order.cend() && *at == slot ? at - m_order.cbegin() : -1;
}

QList<qsizetype> VendorIndex::positionsOf(const Bucket *bucket) const
{
    QList<qsizetype> positions;
    if (!bucket)
        return positions;
    positions.reserve(bucket->size());
    for (int slot : *bucket)
        positions.append(positionOf(slot));
    return positions;
}

bool VendorIndex::keyFilesUnder(const Facts &card, const Facts &other)
{
    if (card.key == other.key)
        return true;
    // Keys shorter than 5 characters never match fuzzily, and only keys of
    // 8 or more are compared by edit distance.
    if (card.keyCharacters < 5)
        return false;
    // Shared words over the distinct words of both keys: card key blue river cafe against blue
    // river gives both 2 and either 3, and 2/3 reaches 0.5.
    if (!other.firstWord.isEmpty() && other.firstWord == card.firstWord) {
        qsizetype both = 0;
        for (const QString &word : card.words)
            both += other.words.contains(word) ? 1 : 0;
        const qsizetype either = card.words.size() + other.words.size() - both;
        if (either > 0 && double(both) / double(either) >= 0.5)
            return true;
    }
    return card.keyCharacters >= 8 && !other.key.isEmpty() && boundedEditDistance(card.key, other.key) < 3;
}

qsizetype VendorIndex::findMatch(const QString &merchant, const QString &corrected) const
{
    const QString lowerCorrected = lowerForm(corrected);
    const QString read = lowerForm(merchant);
    Vendor asCorrected;
    asCorrected.name = corrected;
    const Facts wanted = factsOf(asCorrected);
    // With no correction in play, the card whose figures count the name
    // takes the receipt when it passes the test: the receipt's details go
    // to the card that shows it.
    if (lowerCorrected == read) {
        // With no correction, the name's owner wins outright, even over earlier cards, when its
        // name or first receipt's name equals the read name or its key files the corrected name's
        // key.
        if (const qsizetype owner = ownerOf(read); owner >= 0) {
            const Facts &card = factsAt(owner);
            if (card.lowerName == read || (card.lowerOriginal && *card.lowerOriginal == read) ||
                keyFilesUnder(card, wanted))
                return owner;
        }
    }
    // The card named as corrected starts as best; cards found below through the first receipt's
    // name or key replace it only when they come earlier in the list.
    int best = firstIn(m_byLowerName, lowerCorrected);
    // Through its first receipt's name or its key, a card holds the receipt
    // only when its figures count the name as read (a card whose name
    // neither equals it nor begins or extends it would leave the receipt's
    // amount off every card), so only those cards are looked at: the one of
    // the name itself, those of the names it begins with and those of the
    // names that begin with it.
    const auto consider = [&](const Bucket &bucket) {
        for (int slot : bucket) {
            // Buckets are ascending, so once a slot reaches best, nothing later in this bucket can
            // come first.
            if (slot >= best)
                break;
            const Facts &card = m_slots[size_t(slot)];
            if (vendorNameAttributes(card.lowerName, read) &&
                ((card.lowerOriginal && *card.lowerOriginal == read) || keyFilesUnder(card, wanted))) {
                best = slot;
                break;
            }
        }
    };
    // A name shorter than 4 characters (4 code units at least) counts only
    // itself, and only one of 4 or more is counted by a longer name.
    for (qsizetype length = std::min<qsizetype>(4, read.size()); length <= read.size(); ++length) {
        // Lengths run from 4, or the whole name when it is shorter, up to the full name: read
        // "acme co" tries acme, "acme ", "acme c" and "acme co".
        const auto bucket = m_byLowerName.constFind(read.first(length));
        if (bucket != m_byLowerName.cend())
            consider(*bucket);
    }
    // Counted in characters here, not code units. Names extending read sort together from
    // lowerBound on, so the walk stops at the first key that does not begin with it.
    if (vendorCharacterCount(read) >= 4) {
        for (auto it = m_lowerNamesInOrder.lowerBound(read);
             it != m_lowerNamesInOrder.cend() && it.key().startsWith(read); ++it) {
            if (it.key().size() > read.size())
                consider(*it);
        }
    }
    return best == std::numeric_limits<int>::max() ? -1 : positionOf(best);
}

// Three tiers: a card named exactly so; then the longest card name it begins with that
// vendorNameAttributes accepts, testing only each bucket's first card; then the shortest name
// extending it that passes, with ties going to the earlier card.
qsizetype VendorIndex::ownerOf(const QString &lower) const
{
    const int equal = firstIn(m_byLowerName, lower);
    if (equal != std::numeric_limits<int>::max())
        return positionOf(equal);
    // The longest card name the name begins with.
    for (qsizetype length = lower.size() - 1; length > 0; --length) {
        const auto bucket = m_byLowerName.constFind(lower.first(length));
        if (bucket != m_byLowerName.cend() &&
            vendorNameAttributes(m_slots[size_t(bucket->constFirst())].lowerName, lower))
            return positionOf(bucket->constFirst());
    }
    // Else the shortest that begins with it, the first among equals.
    std::pair<qsizetype, int> best{std::numeric_limits<qsizetype>::max(), std::numeric_limits<int>::max()};
    for (auto it = m_lowerNamesInOrder.lowerBound(lower);
         it != m_lowerNamesInOrder.cend() && it.key().startsWith(lower); ++it) {
        if (it.key().size() > lower.size() && vendorNameAttributes(it.key(), lower))
            best = std::min(best, std::pair(it.key().size(), it->constFirst()));
    }
    return best.second == std::numeric_limits<int>::max() ? -1 : positionOf(best.second);
}

QList<qsizetype> VendorIndex::withLowerName(const QString &lower) const
{
    const auto bucket = m_byLowerName.constFind(lower);
    return positionsOf(bucket == m_byLowerName.cend() ? nullptr : &*bucket);
}

qsizetype VendorIndex::findByNormalName(const QString &normal) const
{
    // Only composition is applied here; the bucket keys come from normalizedVendorText, so the
    // input must already be normalised the same way.
    const int slot = firstIn(m_byNormalName, nfcComposed(normal));
    return slot == std::numeric_limits<int>::max() ? -1 : positionOf(slot);
}

qsizetype VendorIndex::findByNormalOriginal(const QString &normal) const
{
    const int slot = firstIn(m_byNormalOriginal, nfcComposed(normal));
    return slot == std::numeric_limits<int>::max() ? -1 : positionOf(slot);
}

QList<qsizetype> VendorIndex::withAddress(const QString &normalAddress) const
{
    const auto bucket = m_byAddress.constFind(nfcComposed(normalAddress));
    return positionsOf(bucket == m_byAddress.cend() ? nullptr : &*bucket);
}

QList<qsizetype> VendorIndex::withPhoneDigits(const QString &digits) const
{
    const auto bucket = m_byPhone.constFind(digits);
    return positionsOf(bucket == m_byPhone.cend() ? nullptr : &*bucket);
}

void VendorIndex::appended(const Vendor &vendor)
{
    if (!m_built)
        return;
    // The new slot is above every slot handed out before, removed ones included, so m_order stays
    // ascending.
    const int slot = int(m_slots.size());
    m_slots.push_back(factsOf(vendor));
    m_order.append(slot);
    addToBuckets(slot);
}

void VendorIndex::replaced(qsizetype position, const Vendor &vendor)
{
    if (!m_built)
        return;
    const int slot = m_order[position];
    // The slot still holds the old Facts, so the card leaves its old buckets before those Facts
    // are overwritten; its slot and position stay the same.
    removeFromBuckets(slot);
    m_slots[size_t(slot)] = factsOf(vendor);
    addToBuckets(slot);
}

void VendorIndex::removed(qsizetype position)
{
    if (!m_built)
        return;
    const int slot = m_order[position];
    removeFromBuckets(slot);
    // The entry stays in m_slots as empty Facts so that later slot numbers still index correctly;
    // removing it from m_order shifts the positions of later cards down by one.
    m_slots[size_t(slot)] = Facts();
    m_order.removeAt(position);
}

} // namespace kestova
