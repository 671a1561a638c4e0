#pragma once

#include "kestova/services/LedgerCipher.h"

namespace kestova::test {

// A secure random source that always fails.
inline int failingRandomFill(unsigned char *, int)
{
    return 0;
}

// While alive, the cipher's secure random source fails.
struct RandomFailure {
    RandomFailure() { LedgerCipher::setRandomFillForTesting(&failingRandomFill); }
    ~RandomFailure() { LedgerCipher::setRandomFillForTesting(nullptr); }
    RandomFailure(const RandomFailure &) = delete;
    RandomFailure &operator=(const RandomFailure &) = delete;
};

} // namespace kestova::test
