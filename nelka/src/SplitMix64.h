#pragma once

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace nelka {

// splitmix64: tiny, and its output is the same on every platform and library,
// which the standard distributions do not promise. The trainer and the
// synthetic receipts both depend on that for reproducible files.
class SplitMix64 {
public:
    explicit SplitMix64(quint64 seed) : m_state(seed) {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % quint64(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, size_t N> const T &pick(const std::array<T, N> &items)
    {
        return items[size_t(below(N))];
    }
    // The first `count` entries of `items` become a uniform sample of them.
    void sample(std::vector<int> &items, size_t count)
    {
        for (size_t i = 0; i < count && i + 1 < items.size(); ++i) {
            const size_t j = i + size_t(next() % quint64(items.size() - i));
            std::swap(items[i], items[j]);
        }
        items.resize(count);
        std::sort(items.begin(), items.end());
    }

private:
    quint64 m_state;
};

} // namespace nelka
