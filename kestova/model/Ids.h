#pragma once

#include <QString>

#include <functional>

namespace kestova {

// Identifiers of ledger records. UUID strings are 36 characters: upper-case
// hexadecimal digits in groups of 8-4-4-4-12. Prefixed ids take the first
// eight characters of a new UUID string.
//
// Randomness comes from one process-wide source (the system generator by
// default); tests swap in their own with ScopedRandomSource. Safe to call
// from any thread.
class Ids {
public:
    using RandomSource = std::function<quint64()>;

    static QString uuid();
    static QString transactionId();    // "t-XXXXXXXX": import pipeline, paid invoices
    static QString importId();         // "r-XXXXXXXX": import rows
    static QString vendorId();         // "v-XXXXXXXX": vendor cards made from receipts
    static QString correctionId();     // "vc-XXXXXXXX": vendor corrections
    static QString invoiceId();        // "inv-XXXXXXXX": invoices made in the editor
    static QString vendorInternalId(); // "V-" and a number from 10000 to 99999

    // A uniformly distributed number in [low, high] from the current source.
    static quint64 bounded(quint64 low, quint64 high);

    // Replaces the random source for its lifetime; restores the previous one
    // when it ends.
    class ScopedRandomSource {
    public:
        explicit ScopedRandomSource(RandomSource source);
        ~ScopedRandomSource();
        ScopedRandomSource(const ScopedRandomSource &) = delete;
        ScopedRandomSource &operator=(const ScopedRandomSource &) = delete;

    private:
        RandomSource m_previous;
    };

private:
    static quint64 next();
    static QString prefixed(const char *prefix);
};

} // namespace kestova
