/*
 * Provides the lowest-cost ledger load that the benchmarks compare against, and the clocks they
 * read. The generated ledger is sealed once per size and cached. Each measured pass opens the
 * sealed bytes with the same fixed key. floorPass then walks every JSON value with simdjson on
 * demand, while loadPass decodes into AppData. timed and median turn a pass into wall and CPU
 * seconds.
 */
#pragma once

// The ledger load's hardware floor, shared by the benchmarks that compare
// against it: the generated ledger sealed as the ledger file holds it,
// decrypting it, and a simdjson pass that visits every value; and the
// clocks the comparisons read.
#include "kestova/model/AppData.h"
#include "kestova/model/JsonCodec.h"
#include "kestova/services/LedgerCipher.h"

#include "../tests/common/LedgerFixtures.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <stdexcept>
#include <vector>

namespace kestova::bench {

inline const QByteArray &benchKey()
{
    // One fixed key, built once, so every seal made here opens in openLedger.
    static const QByteArray key(LedgerCipher::keyLength, '\x5a');
    return key;
}

inline const QByteArray &sealedLedger(int transactions)
{
    // Sealing happens only on a size's first request. std::map keeps returned references valid
    // when later sizes are inserted.
    static std::map<int, QByteArray> cache;
    auto it = cache.find(transactions);
    if (it == cache.end())
        it = cache
                 .emplace(transactions,
                          *LedgerCipher::sealWithNonce(test::cachedLedger(transactions).encode(), benchKey(),
                                                       QByteArray(LedgerCipher::nonceLength, '\x01')))
                 .first;
    return it->second;
}

inline QByteArray openLedger(const QByteArray &sealed)
{
    auto plain = LedgerCipher::open(sealed, benchKey());
    // A failed open throws, so a benchmark stops instead of timing an empty pass.
    if (!plain)
        throw std::runtime_error("the sealed ledger does not open");
    return *std::move(plain);
}

inline void check(simdjson::error_code error)
{
    // Any simdjson error becomes an exception, so visit never reads a value that failed to parse.
    if (error)
        throw std::runtime_error(simdjson::error_message(error));
}

// Visits every value: strings unescaped, numbers parsed, keys read.
inline std::size_t visit(simdjson::ondemand::value value)
{
    // On-demand values must be consumed in document order. Each branch reads its value fully
    // before the walk moves on.
    simdjson::ondemand::json_type type{};
    check(value.type().get(type));
    switch (type) {
    case simdjson::ondemand::json_type::object: {
        std::size_t n = 0;
        simdjson::ondemand::object object;
        check(value.get_object().get(object));
        for (auto item : object) {
            simdjson::ondemand::field field;
            check(std::move(item).get(field));
            std::string_view key;
            check(field.unescaped_key().get(key));
            n += key.size() + visit(field.value());
        }
        return n;
    }
    case simdjson::ondemand::json_type::array: {
        std::size_t n = 0;
        simdjson::ondemand::array array;
        check(value.get_array().get(array));
        for (auto item : array) {
            simdjson::ondemand::value element;
            check(std::move(item).get(element));
            n += visit(element);
        }
        return n;
    }
    case simdjson::ondemand::json_type::string: {
        std::string_view s;
        check(value.get_string().get(s));
        return s.size();
    }
    case simdjson::ondemand::json_type::number: {
        double d = 0;
        check(value.get_double().get(d));
        // Numbers add 1 only when positive. The sum still depends on every parsed number, which
        // keeps the parsing from being optimised away.
        return d > 0 ? 1 : 0;
    }
    case simdjson::ondemand::json_type::boolean: {
        bool b = false;
        check(value.get_bool().get(b));
        return b ? 1 : 0;
    }
    case simdjson::ondemand::json_type::null: {
        bool isNull = false;
        // The null is read to move past it. It adds nothing to the sum.
        check(value.is_null().get(isNull));
        return 0;
    }
    }
    // Only reached for a type that none of the cases covers.
    return 0;
}

inline std::size_t floorPass(const QByteArray &sealed)
{
    const QByteArray plain = openLedger(sealed);
    simdjson::ondemand::parser parser;
    // The capacity argument tells simdjson how many bytes beyond the text it may read. It is the
    // text size plus jsonTextPadding.
    const simdjson::padded_string_view text(plain.constData(), static_cast<std::size_t>(plain.size()),
                                            static_cast<std::size_t>(plain.size() + jsonTextPadding));
    simdjson::ondemand::document doc;
    check(parser.iterate(text).get(doc));
    simdjson::ondemand::value root;
    check(doc.get_value().get(root));
    return visit(root);
}

inline AppData loadPass(const QByteArray &sealed)
{
    return AppData::decode(openLedger(sealed));
}

// Wall and thread CPU seconds of f(); what f returns is dropped after the
// clocks stop (freeing a loaded ledger is no part of loading it).
struct Took {
    double wall = 0;
    double cpu = 0;
};

inline double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // For example, 2 s and 500000000 ns give 2.5 s.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <class F> Took timed(F &&f)
{
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = threadCpuSeconds();
    // The wall clock is read first and last, so the wall time encloses the CPU reading.
    auto result = f();
    Took took{std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
              threadCpuSeconds() - cpu};
    benchmark::DoNotOptimize(result);
    return took;
}

// Takes v by value, so sorting leaves the caller's order untouched. For 4 samples it returns the
// upper middle one, v[2]. With no samples it returns 0.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace kestova::bench
