/*
 * Makes record ids from random 64-bit numbers drawn from one process-wide source. A mutex guards
 * the source so ScopedRandomSource can swap it while other threads draw. With no source installed,
 * numbers come from the system generator. uuid() formats two draws as a version-4 UUID, and the
 * prefixed ids reuse its first eight characters.
 */
#include "kestova/model/Ids.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>

namespace kestova {

namespace {
// Guards both reading and swapping of the replaceable source.
QMutex sourceMutex;
Ids::RandomSource &currentSource()
{
    static Ids::RandomSource source;
    return source;
}
} // namespace

quint64 Ids::next()
{
    {
        QMutexLocker lock(&sourceMutex);
        // An empty function means that no test source is installed.
        if (currentSource())
            return currentSource()();
    }
    return QRandomGenerator::system()->generate64();
}

quint64 Ids::bounded(quint64 low, quint64 high)
{
    if (high <= low)
        return low;
    // For 10000 to 99999 the span is 90000.
    const quint64 span = high - low + 1;
    // Rejection sampling keeps the distribution even.
    const quint64 limit = std::numeric_limits<quint64>::max() - std::numeric_limits<quint64>::max() % span;
    quint64 r = next();
    for (int tries = 0; r >= limit && tries < 64; ++tries)
        r = next();
    return low + r % span;
}

QString Ids::uuid()
{
    quint64 hi = next();
    quint64 lo = next();
    // Version 4, variant 10xx.
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    static constexpr char digits[] = "0123456789ABCDEF";
    char text[36];
    int pos = 0;
    // Nibble 0 is the most significant, so the hexadecimal digits read in order from the high
    // bits.
    auto putNibbles = [&](quint64 word, int fromNibble, int count) {
        for (int i = 0; i < count; ++i) {
            const int shift = 60 - 4 * (fromNibble + i);
            text[pos++] = digits[(word >> shift) & 0xF];
        }
    };
    putNibbles(hi, 0, 8);
    text[pos++] = '-';
    putNibbles(hi, 8, 4);
    text[pos++] = '-';
    putNibbles(hi, 12, 4);
    text[pos++] = '-';
    putNibbles(lo, 0, 4);
    text[pos++] = '-';
    putNibbles(lo, 4, 12);
    return QString::fromLatin1(text, 36);
}

QString Ids::prefixed(const char *prefix)
{
    return QLatin1String(prefix) + uuid().left(8);
}

QString Ids::transactionId()
{
    return prefixed("t-");
}
QString Ids::importId()
{
    return prefixed("r-");
}
QString Ids::vendorId()
{
    return prefixed("v-");
}
QString Ids::correctionId()
{
    return prefixed("vc-");
}
QString Ids::invoiceId()
{
    return prefixed("inv-");
}

QString Ids::vendorInternalId()
{
    return QStringLiteral("V-") + QString::number(bounded(10000, 99999));
}

Ids::ScopedRandomSource::ScopedRandomSource(RandomSource source)
{
    QMutexLocker lock(&sourceMutex);
    // Keeping the previous source lets nested scopes restore in reverse order.
    m_previous = std::exchange(currentSource(), std::move(source));
}

Ids::ScopedRandomSource::~ScopedRandomSource()
{
    QMutexLocker lock(&sourceMutex);
    currentSource() = std::move(m_previous);
}

} // namespace kestova
