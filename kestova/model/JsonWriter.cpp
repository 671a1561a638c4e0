#include "kestova/model/JsonWriter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestova {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// What an ASCII character becomes inside a JSON string: 0 for itself, a
// letter for its short escape (\n and the like), 'u' for \u00XX.
constexpr std::array<char, 128> asciiEscapes = [] {
    std::array<char, 128> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    table['\b'] = 'b';
    table['\f'] = 'f';
    return table;
}();

char *unicodeEscape(char *o, char16_t unit)
{
    *o++ = '\\';
    *o++ = 'u';
    *o++ = hexDigits[(unit >> 12) & 0xF];
    *o++ = hexDigits[(unit >> 8) & 0xF];
    *o++ = hexDigits[(unit >> 4) & 0xF];
    *o++ = hexDigits[unit & 0xF];
    return o;
}

// The shortest decimal digits that read back as a positive finite number,
// without trailing zeros: the number is D.DDD × 10^exponent.
struct Digits {
    char digits[20];
    int count = 0;
    int exponent = 0;
};

constexpr double powersOfTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

// Most numbers of a ledger have few decimals (amounts, rates, times to the
// millisecond). The product with a power of ten, rounded, gives the only
// candidate with that many decimals (below 2^50 no two candidates read back
// as the same double), and the division tells exactly whether it reads
// back; the first number of decimals that does is the shortest form.
bool fewDecimals(double magnitude, Digits &out)
{
    for (int k = 0; k < int(std::size(powersOfTen)); ++k) {
        const double scaled = magnitude * powersOfTen[k];
        if (scaled >= 0x1p50)
            return false;
        // Any rounding does: a tie has one decimal more and fails below.
        const double whole = std::nearbyint(scaled);
        if (whole / powersOfTen[k] != magnitude)
            continue;
        char text[24];
        const int length = int(std::to_chars(text, text + sizeof text, std::uint64_t(whole)).ptr - text);
        int count = length;
        while (count > 1 && text[count - 1] == '0')
            --count;
        std::memcpy(out.digits, text, size_t(count));
        out.count = count;
        out.exponent = length - 1 - k;
        return true;
    }
    return false;
}

Digits shortestDigits(double magnitude)
{
    Digits out;
    if (fewDecimals(magnitude, out))
        return out;
    char scientific[32];
    const auto converted =
        std::to_chars(scientific, scientific + sizeof scientific, magnitude, std::chars_format::scientific);
    const char *p = scientific;
    out.digits[out.count++] = *p++;
    if (*p == '.') {
        ++p;
        while (*p != 'e')
            out.digits[out.count++] = *p++;
    }
    ++p; // 'e'
    const bool negativeExponent = *p == '-';
    ++p; // the exponent's sign
    while (p < converted.ptr)
        out.exponent = out.exponent * 10 + (*p++ - '0');
    if (negativeExponent)
        out.exponent = -out.exponent;
    return out;
}

// The digits laid out as Qt's 'g' with the shortest precision lays them
// out: decimal or exponent form, whichever is shorter, the decimal one on a
// tie; two exponent digits at least.
char *layOut(char *o, const Digits &d)
{
    const int count = d.count;
    // The number is 0.DIGITS × 10^point.
    const int point = d.exponent + 1;
    const int magnitude = std::abs(d.exponent);
    const int exponentLength = count + (count > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
    const int decimalLength = point <= 0 ? 2 - point + count : point < count ? count + 1 : point;
    if (decimalLength <= exponentLength) {
        if (point <= 0) {
            *o++ = '0';
            *o++ = '.';
            std::memset(o, '0', size_t(-point));
            o += -point;
            std::memcpy(o, d.digits, size_t(count));
            return o + count;
        }
        if (point < count) {
            std::memcpy(o, d.digits, size_t(point));
            o += point;
            *o++ = '.';
            std::memcpy(o, d.digits + point, size_t(count - point));
            return o + (count - point);
        }
        std::memcpy(o, d.digits, size_t(count));
        o += count;
        std::memset(o, '0', size_t(point - count));
        return o + (point - count);
    }
    *o++ = d.digits[0];
    if (count > 1) {
        *o++ = '.';
        std::memcpy(o, d.digits + 1, size_t(count - 1));
        o += count - 1;
    }
    *o++ = 'e';
    *o++ = d.exponent < 0 ? '-' : '+';
    int rest = magnitude;
    if (rest >= 100) {
        *o++ = char('0' + rest / 100);
        rest %= 100;
    }
    *o++ = char('0' + rest / 10);
    *o++ = char('0' + rest % 10);
    return o;
}

} // namespace

JsonOutput::JsonOutput(QByteArray &text) : m_text(text)
{
    const qsizetype used = text.size();
    // The room reserved beforehand becomes the buffer.
    text.resize(std::max(text.capacity(), used + 256));
    m_begin = text.data();
    m_cursor = m_begin + used;
    m_end = m_begin + text.size();
}

JsonOutput::~JsonOutput()
{
    m_text.resize(m_cursor - m_begin);
}

void JsonOutput::grow(qsizetype n)
{
    const qsizetype used = m_cursor - m_begin;
    const qsizetype size = m_end - m_begin;
    m_text.resize(std::max(used + n, size + size / 2));
    m_begin = m_text.data();
    m_cursor = m_begin + used;
    m_end = m_begin + m_text.size();
}

void JsonOutput::put(const char *bytes, qsizetype n)
{
    std::memcpy(room(n), bytes, size_t(n));
    m_cursor += n;
}

void JsonOutput::string(QStringView s)
{
    const char16_t *p = s.utf16();
    const char16_t *const end = p + s.size();
    // An escape (six bytes) is the most one UTF-16 unit becomes.
    char *o = room(6 * s.size() + 2);
    *o++ = '"';
    while (p < end) {
#if defined(__SSE2__)
        // Eight characters at a time while they are plain ASCII, the bulk of
        // any ledger's text (a unit from 0x8000 up compares below 0x20).
        while (end - p >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(units, _mm_set1_epi16(0x20)),
                                                              _mm_cmpgt_epi16(units, _mm_set1_epi16(0x7F))),
                                                 _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')),
                                                              _mm_cmpeq_epi16(units, _mm_set1_epi16('\\'))));
            if (_mm_movemask_epi8(special) != 0)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(units, units));
            p += 8;
            o += 8;
        }
        if (p == end)
            break;
#endif
        const char16_t c = *p++;
        if (c < 0x80) {
            const char escape = asciiEscapes[c];
            if (!escape) {
                *o++ = char(c);
            } else if (escape == 'u') {
                o = unicodeEscape(o, c);
            } else {
                *o++ = '\\';
                *o++ = escape;
            }
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            *o++ = char(0xF0 | (u >> 18));
            *o++ = char(0x80 | ((u >> 12) & 0x3F));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate has no UTF-8 form; the escape keeps it intact.
            o = unicodeEscape(o, c);
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    *o++ = '"';
    m_cursor = o;
}

void JsonOutput::number(double d)
{
    // A non-finite number has no JSON form; Qt would write null, which no
    // reader accepts.
    if (!std::isfinite(d))
        json_detail::throwNonFinite();
    char *o = room(32);
    if (d == 0) {
        // Zero, negative or not.
        *o++ = '0';
        m_cursor = o;
        return;
    }
    if (d < 0)
        *o++ = '-';
    const Digits shortest = shortestDigits(std::fabs(d));
    m_cursor = layOut(o, shortest);
}

void JsonOutput::number(qint64 i)
{
    char *o = room(24);
    m_cursor = std::to_chars(o, o + 24, i).ptr;
}

void JsonOutput::base64(const QByteArray &bytes)
{
    const QByteArray text = bytes.toBase64();
    char *o = room(text.size() + 2);
    *o++ = '"';
    std::memcpy(o, text.constData(), size_t(text.size()));
    o += text.size();
    *o++ = '"';
    m_cursor = o;
}

void JsonWriter::beginKey(QLatin1String name)
{
    char *o = m_out->room(name.size() + 4);
    if (!m_first)
        *o++ = ',';
    m_first = false;
    *o++ = '"';
    std::memcpy(o, name.data(), size_t(name.size()));
    o += name.size();
    *o++ = '"';
    *o++ = ':';
    m_out->advance(o);
}

} // namespace kestova
