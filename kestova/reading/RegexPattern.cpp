#include "kestova/reading/RegexPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>

namespace kestova {

Q_LOGGING_CATEGORY(lcRegex, "kestova.recognition.regex")

struct RegexPattern::Compiled {
    pcre2_code *code = nullptr;
    bool jit = false;
    // The same pattern without Unicode properties, for text that is all
    // ASCII: there \d \w \s \b mean what they mean with them, and the
    // machine code matches them two to three times faster. Null when it
    // could not be built; the full pattern then takes every text.
    pcre2_code *asciiCode = nullptr;
    bool asciiJit = false;
    ~Compiled()
    {
        pcre2_code_free(code);
        pcre2_code_free(asciiCode);
    }
};

namespace {

static_assert(sizeof(PCRE2_UCHAR) == sizeof(char16_t));

// Each thread's match buffers: the group offsets of the last match and a JIT
// stack large enough for the rules' patterns (the machine stack's default
// share is small). Built on a thread's first match, freed when it ends.
class Scratch {
public:
    Scratch()
    {
        m_context = pcre2_match_context_create(nullptr);
        m_jitStack = pcre2_jit_stack_create(32 * 1024, 512 * 1024, nullptr);
        if (m_context && m_jitStack)
            pcre2_jit_stack_assign(m_context, nullptr, m_jitStack);
    }
    ~Scratch()
    {
        pcre2_match_data_free(m_data);
        pcre2_jit_stack_free(m_jitStack);
        pcre2_match_context_free(m_context);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    // Buffers with room for `groups` groups besides the whole match.
    pcre2_match_data *data(int groups)
    {
        const auto pairs = static_cast<uint32_t>(groups) + 1;
        if (!m_data || m_pairs < pairs) {
            pcre2_match_data_free(m_data);
            m_pairs = std::max<uint32_t>(pairs, 16);
            m_data = pcre2_match_data_create(m_pairs, nullptr);
        }
        return m_data;
    }
    pcre2_match_data *last() const { return m_data; }
    pcre2_match_context *context() const { return m_context; }

private:
    pcre2_match_data *m_data = nullptr;
    uint32_t m_pairs = 0;
    pcre2_match_context *m_context = nullptr;
    pcre2_jit_stack *m_jitStack = nullptr;
};

Scratch &scratch()
{
    thread_local Scratch s;
    return s;
}

// The engine is always given the length, so the text needs no terminator.
PCRE2_SPTR units(const QString &text)
{
    return reinterpret_cast<PCRE2_SPTR>(text.constData());
}

} // namespace

RegexPattern::Units RegexPattern::unitsOf(const QString &text)
{
    // Every match asks this of its whole text. The units OR-ed together
    // answer for nearly every text: below 0x80 all are ASCII, below 0xD800
    // none can be a surrogate.
    const auto *u = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    // Most texts are a short line: four units at a time, the last four read
    // again rather than one by one.
    uint64_t lanes = 0;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t w;
        std::memcpy(&w, u + i, sizeof w);
        lanes |= w;
    }
    if (i < n && n >= 4) {
        uint64_t w;
        std::memcpy(&w, u + n - 4, sizeof w);
        lanes |= w;
    } else {
        for (; i < n; ++i)
            lanes |= u[i];
    }
    lanes |= lanes >> 32;
    lanes |= lanes >> 16;
    const auto seen = static_cast<char16_t>(lanes);
    if (seen < 0x80)
        return Units::ascii;
    if (seen < 0xD800)
        return Units::noSurrogates;
    for (qsizetype k = 0; k < n; ++k) {
        if ((u[k] & 0xF800) == 0xD800)
            return Units::any;
    }
    return Units::noSurrogates;
}

RegexPattern::RegexPattern(const QString &pattern, Case sensitivity) : m_pattern(pattern)
{
    uint32_t options = PCRE2_UTF | PCRE2_UCP;
    if (sensitivity == Case::Insensitive)
        options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code *code = pcre2_compile(units(pattern), static_cast<PCRE2_SIZE>(pattern.size()), options, &error,
                                     &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR message[256];
        const int length = pcre2_get_error_message(error, message, 256);
        qCWarning(lcRegex) << "pattern does not compile, its rule is switched off:" << pattern
                           << QString::fromUtf16(reinterpret_cast<const char16_t *>(message),
                                                 std::max(length, 0))
                           << "at" << errorOffset;
        return;
    }
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    m_groups = static_cast<int>(groups);
    // Machine code now, while only one thread holds the pattern; where JIT is
    // unavailable the interpreter runs the same pattern.
    auto compiled = std::make_shared<Compiled>();
    compiled->code = code;
    compiled->jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    compiled->asciiCode = pcre2_compile(units(pattern), static_cast<PCRE2_SIZE>(pattern.size()),
                                        options & ~PCRE2_UCP, &error, &errorOffset, nullptr);
    if (compiled->asciiCode)
        compiled->asciiJit = pcre2_jit_compile(compiled->asciiCode, PCRE2_JIT_COMPLETE) == 0;
    m_compiled = std::move(compiled);
}

int RegexPattern::run(const QString &text, qsizetype from, unsigned options, Units kind) const
{
    if (!m_compiled || from < 0 || from > text.size())
        return PCRE2_ERROR_NOMATCH;
    Scratch &s = scratch();
    const auto length = static_cast<PCRE2_SIZE>(text.size());
    const auto start = static_cast<PCRE2_SIZE>(from);
    const bool ascii = kind == Units::ascii && m_compiled->asciiCode;
    pcre2_code *code = ascii ? m_compiled->asciiCode : m_compiled->code;
    const bool jit = ascii ? m_compiled->asciiJit : m_compiled->jit;
    // Text without surrogates (nearly every receipt line), or text the engine
    // has checked before, goes straight to the machine code; the engine's own
    // entry checks the UTF-16 of anything else (malformed text is an engine
    // error, which counts as no match). Anchoring at match time is beyond the
    // machine code: the engine's entry handles it.
    if (jit && (options & PCRE2_ANCHORED) == 0 && kind != Units::any)
        return pcre2_jit_match(code, units(text), length, start, options, s.data(m_groups), s.context());
    // Text without surrogates cannot be malformed, and checked text was found
    // well-formed: the engine's check would read the rest of the text again.
    if (kind != Units::any)
        options |= PCRE2_NO_UTF_CHECK;
    return pcre2_match(code, units(text), length, start, options, s.data(m_groups), s.context());
}

RegexPattern::Match RegexPattern::lastMatch(const QString &text) const
{
    Match out(text, m_groups);
    pcre2_match_data *data = scratch().last();
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data);
    out.m_offsets.resize(2 * (m_groups + 1));
    for (int i = 0; i <= m_groups; ++i) {
        const PCRE2_SIZE start = ovector[2 * i];
        const PCRE2_SIZE end = ovector[2 * i + 1];
        const bool set = start != PCRE2_UNSET && end != PCRE2_UNSET && start <= end;
        out.m_offsets[2 * i] = set ? static_cast<qsizetype>(start) : -1;
        out.m_offsets[2 * i + 1] = set ? static_cast<qsizetype>(end) : -1;
    }
    return out;
}

RegexPattern::RegexPattern(const QString &pattern, Case sensitivity, int digitRun)
    : RegexPattern(pattern, sensitivity)
{
    m_digitRun = digitRun;
}

bool RegexPattern::ruledOut(const QString &text, Units kind) const
{
    if (m_digitRun <= 0)
        return false;
    int run = 0;
    if (kind == Units::ascii) {
        for (const QChar c : text) {
            run = c >= u'0' && c <= u'9' ? run + 1 : 0;
            if (run >= m_digitRun)
                return false;
        }
        return true;
    }
    // Beyond ASCII a digit may be any script's. A unit of a surrogate pair,
    // or one this library's tables do not know yet, may be a digit to the
    // engine: each counts as one, so no text the engine would match is
    // ruled out.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bool digit = u >= u'0' && u <= u'9';
        if (u >= 0x80) {
            const QChar::Category category = c.category();
            digit = c.isSurrogate() || category == QChar::Number_DecimalDigit ||
                    category == QChar::Other_NotAssigned;
        }
        run = digit ? run + 1 : 0;
        if (run >= m_digitRun)
            return false;
    }
    return true;
}

std::optional<RegexPattern::Match> RegexPattern::firstMatch(const QString &text, qsizetype from) const
{
    const Units kind = unitsOf(text);
    if (ruledOut(text, kind) || run(text, from, 0, kind) <= 0)
        return std::nullopt;
    return lastMatch(text);
}

bool RegexPattern::matches(const QString &text) const
{
    const Units kind = unitsOf(text);
    return !ruledOut(text, kind) && run(text, 0, 0, kind) > 0;
}

QList<RegexPattern::Match> RegexPattern::allMatches(const QString &text) const
{
    QList<Match> out;
    forEachMatch(text, [&](const Match &m) {
        out.append(m);
        return true;
    });
    return out;
}

void RegexPattern::forEachMatch(const QString &text, const std::function<bool(const Match &)> &visit) const
{
    if (!m_compiled)
        return;
    Units kind = unitsOf(text);
    if (ruledOut(text, kind))
        return;
    qsizetype offset = 0;
    bool previousWasEmpty = false;
    while (offset <= text.size()) {
        int rc = 0;
        if (previousWasEmpty) {
            // After an empty match, first a non-empty match at the same place;
            // failing that, the search moves on by one character.
            rc = run(text, offset, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, kind);
            if (rc == PCRE2_ERROR_NOMATCH) {
                ++offset;
                if (offset < text.size() && text.at(offset).isLowSurrogate())
                    ++offset;
                if (offset > text.size())
                    break;
                rc = run(text, offset, 0, kind);
            }
        } else {
            rc = run(text, offset, 0, kind);
        }
        if (rc <= 0)
            break;
        // The first search, from the start, checked the whole text.
        if (kind == Units::any)
            kind = Units::checked;
        const Match m = lastMatch(text);
        previousWasEmpty = m.start() == m.end();
        offset = m.end();
        if (!visit(m))
            break;
    }
}

QString RegexPattern::replaced(const QString &text, const QString &replacementTemplate) const
{
    const QList<Match> found = allMatches(text);
    if (found.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (const Match &m : found) {
        out.append(QStringView(text).mid(copied, m.start() - copied));
        const qsizetype n = replacementTemplate.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = replacementTemplate.at(i);
            if (c == u'\\' && i + 1 < n) {
                out.append(replacementTemplate.at(++i));
            } else if (c == u'$' && i + 1 < n && replacementTemplate.at(i + 1).isDigit() &&
                       replacementTemplate.at(i + 1).unicode() < 128) {
                // The first digit always names the group; further digits are
                // taken while the number still names an existing group.
                int group = replacementTemplate.at(++i).unicode() - '0';
                while (i + 1 < n && replacementTemplate.at(i + 1).unicode() >= '0' &&
                       replacementTemplate.at(i + 1).unicode() <= '9') {
                    const int next = group * 10 + (replacementTemplate.at(i + 1).unicode() - '0');
                    if (next > m_groups)
                        break;
                    group = next;
                    ++i;
                }
                out.append(m.captured(group));
            } else {
                out.append(c);
            }
        }
        copied = m.end();
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

} // namespace kestova
