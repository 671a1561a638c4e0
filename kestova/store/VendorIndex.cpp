#include "kestova/store/VendorIndex.h"

#include "kestova/learning/NelkaGraduation.h"
#include "kestova/metrics/VendorSummary.h"
#include "kestova/model/VendorNames.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace kestova {

namespace {

QString nfcComposed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

quint64 scalarMask(const QString &text)
{
    quint64 mask = 0;
    for (char32_t c : QStringView(text).toUcs4())
        mask |= quint64(1) << ((quint32(c) * 0x9E3779B1u) >> 26);
    return mask;
}

void insertSorted(QList<int> &bucket, int slot)
{
    bucket.insert(std::lower_bound(bucket.begin(), bucket.end(), slot) - bucket.begin(), slot);
}

template <class Key> void addTo(QHash<Key, QList<int>> &buckets, const Key &key, int slot)
{
    insertSorted(buckets[key], slot);
}

template <class Key> void removeFrom(QHash<Key, QList<int>> &buckets, const Key &key, int slot)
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

template <class Key> int firstIn(const QHash<Key, QList<int>> &buckets, const Key &key)
{
    const auto bucket = buckets.constFind(key);
    return bucket == buckets.cend() ? std::numeric_limits<int>::max() : bucket->constFirst();
}

double wordOverlap(const QStringList &a, const QStringList &b)
{
    qsizetype both = 0;
    for (const QString &word : a)
        both += b.contains(word) ? 1 : 0;
    const qsizetype either = a.size() + b.size() - both;
    return either == 0 ? 0.0 : double(both) / double(either);
}

} // namespace

QString VendorIndex::lowerForm(const QString &text)
{
    return nfcComposed(text.toLower());
}

VendorIndex::Facts VendorIndex::factsOf(const Vendor &vendor)
{
    Facts facts;
    facts.id = vendor.id;
    facts.lowerName = lowerForm(vendor.name);
    facts.normalName = nfcComposed(normalizedVendorText(vendor.name));
    if (vendor.originalParsedFields) {
        facts.lowerOriginal = lowerForm(vendor.originalParsedFields->name);
        facts.normalOriginal = nfcComposed(normalizedVendorText(vendor.originalParsedFields->name));
    }
    facts.key = vendorNameKey(vendor.name);
    for (const QString &word : facts.key.split(u' ', Qt::SkipEmptyParts)) {
        if (!facts.words.contains(word))
            facts.words.append(word);
    }
    facts.firstWord = facts.words.value(0);
    facts.keyCharacters = vendorCharacterCount(facts.key);
    facts.keyScalars = QStringView(facts.key).toUcs4().size();
    facts.keyMask = scalarMask(facts.key);
    facts.address = nfcComposed(normalizedVendorText(vendor.address));
    facts.phoneDigits = digitsOnly(vendor.phone);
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
    for (QHash<QString, Bucket> *buckets :
         {&m_byLowerName, &m_byLowerOriginal, &m_byNormalName, &m_byNormalOriginal, &m_byKey, &m_byFirstWord,
          &m_byAddress, &m_byPhone, &m_byId})
        buckets->clear();
    m_byKeyScalars.clear();
}

template <class Fn> void VendorIndex::forEachBucket(const Facts &f, Fn &&fn)
{
    fn(m_byLowerName, f.lowerName);
    fn(m_byNormalName, f.normalName);
    if (f.lowerOriginal) {
        fn(m_byLowerOriginal, *f.lowerOriginal);
        fn(m_byNormalOriginal, *f.normalOriginal);
    }
    fn(m_byKey, f.key);
    // Keys shorter than 5 characters never match fuzzily, and only keys of
    // 8 or more are compared by edit distance.
    if (f.keyCharacters >= 5 && !f.firstWord.isEmpty())
        fn(m_byFirstWord, f.firstWord);
    if (f.keyCharacters >= 8)
        fn(m_byKeyScalars, f.keyScalars);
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

qsizetype VendorIndex::findMatch(const QString &merchant, const QString &corrected) const
{
    // A card found through its first receipt's name or its key holds the
    // receipt only when its figures count the name as read: a card whose
    // name neither equals it nor begins or extends it would leave the
    // receipt's amount off every card.
    const QString read = lowerForm(merchant);
    const auto counts = [&](int slot) { return vendorNameAttributes(m_slots[size_t(slot)].lowerName, read); };
    const auto firstCounting = [&](const Bucket *bucket, int below) {
        if (bucket) {
            for (int slot : *bucket) {
                if (slot >= below)
                    break;
                if (counts(slot))
                    return slot;
            }
        }
        return below;
    };
    const auto bucketOf = [](const QHash<QString, Bucket> &buckets, const QString &key) -> const Bucket * {
        const auto it = buckets.constFind(key);
        return it == buckets.cend() ? nullptr : &*it;
    };
    int best = firstIn(m_byLowerName, lowerForm(corrected));
    best = firstCounting(bucketOf(m_byLowerOriginal, read), best);
    const QString key = vendorNameKey(corrected);
    best = firstCounting(bucketOf(m_byKey, key), best);
    if (!key.isEmpty()) {
        QStringList words;
        for (const QString &word : key.split(u' ', Qt::SkipEmptyParts)) {
            if (!words.contains(word))
                words.append(word);
        }
        // Same first word and at least half the words in common.
        if (const Bucket *bucket = bucketOf(m_byFirstWord, words.value(0))) {
            for (int slot : *bucket) {
                if (slot >= best)
                    break;
                if (wordOverlap(m_slots[size_t(slot)].words, words) >= 0.5 && counts(slot)) {
                    best = slot;
                    break;
                }
            }
        }
        // Within edit distance 2: lengths within 2, and no more than two
        // scalars of either key missing from the other.
        const qsizetype characters = vendorCharacterCount(key);
        const qsizetype scalars = QStringView(key).toUcs4().size();
        const quint64 mask = scalarMask(key);
        for (qsizetype length = scalars - 2; length <= scalars + 2; ++length) {
            const auto bucket = m_byKeyScalars.constFind(length);
            if (bucket == m_byKeyScalars.cend())
                continue;
            for (int slot : *bucket) {
                if (slot >= best)
                    break;
                const Facts &f = m_slots[size_t(slot)];
                if (std::abs(f.keyCharacters - characters) > 2 || std::popcount(f.keyMask & ~mask) > 2 ||
                    std::popcount(mask & ~f.keyMask) > 2)
                    continue;
                if (boundedEditDistance(f.key, key) < 3 && counts(slot)) {
                    best = slot;
                    break;
                }
            }
        }
    }
    return best == std::numeric_limits<int>::max() ? -1 : positionOf(best);
}

qsizetype VendorIndex::findByNormalName(const QString &normal) const
{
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
    m_slots[size_t(slot)] = Facts();
    m_order.removeAt(position);
}

} // namespace kestova
