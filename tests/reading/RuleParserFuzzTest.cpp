// Hostile input for the rule extractors: nothing may crash, and nothing may run
// away (the bound is generous; speed itself is measured by the benchmarks).
#include "kestova/reading/CategoryHint.h"
#include "kestova/reading/ExtractedMerchant.h"
#include "kestova/reading/MappedFinancials.h"
#include "kestova/reading/MoneyCandidate.h"
#include "kestova/reading/ReceiptEvidence.h"
#include "kestova/reading/TextNormalizers.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

using namespace kestova;
using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

namespace {

// Only catches a runaway (e.g. catastrophic backtracking): far above the few
// milliseconds an optimised build takes, and loose enough for sanitizer builds
// on a busy two-core machine. Speed itself is measured by the benchmarks.
// Counted in this thread's CPU time, so other processes' load does not count.
constexpr qint64 kRunawayMs = 10000;

// Reads this thread's CPU clock through POSIX clock_gettime and converts it to whole milliseconds,
// truncating the nanoseconds. For example, 2 s and 3,500,000 ns give 2003.
qint64 threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Builds the base receipt once as a function-local static. It mixes a TOTAL label split from its
// amount, a masked card line, and Arabic and CJK lines. It serves as the seed for mutation and is
// appended below the long lines.
const QStringList &sampleReceipt()
{
    static const QStringList lines{u"Welcome to Blue Heron Market"_s,
                                   u"123 Main Street"_s,
                                   u"Springfield, IL 62701"_s,
                                   u"(555) 123-4567"_s,
                                   u"03/15/2024 10:22"_s,
                                   u"12345678 Widget 4.99"_s,
                                   u"Gadget  2 x 3.50"_s,
                                   u"Subtotal 11.99"_s,
                                   u"Tax 8.25% 0.99"_s,
                                   u"TOTAL"_s,
                                   u"  $12.98"_s,
                                   u"VISA ••••1234 12.98"_s,
                                   u"Thank you! www.blueheron.com"_s,
                                   u"مجموع ١٢٫٥٠ ‏ريال"_s,
                                   u"合計 ¥1,280"_s};
    return lines;
}

// Draws each of the requested code units uniformly from the alphabet. The alphabet contains lone
// surrogates, bidi controls, a combining accent and private-use text. Its emoji is two code units
// that can be drawn apart, so the output is often invalid UTF-16.
QString randomText(QRandomGenerator &rng, qsizetype length)
{
    static const QString alphabet = u"aAzZ09 .,-/$£€#@x×%:'’\t\u00A0\uE000é\u0301\u200F\u202Eאבג١٢合計👍"_s +
                                    QChar(0xD800) + QChar(0xDC00);
    QString out;
    out.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        out.append(alphabet.at(rng.bounded(alphabet.size())));
    return out;
}

QString mutate(QRandomGenerator &rng, QString line)
{
    const int edits = 1 + rng.bounded(4);
    for (int e = 0; e < edits; ++e) {
        const qsizetype at = line.isEmpty() ? 0 : rng.bounded(line.size());
        switch (rng.bounded(4)) {
        case 0:
            line.insert(at, randomText(rng, 1 + rng.bounded(5)));
            break;
        case 1:
            line.remove(at, 1 + rng.bounded(3));
            break;
        case 2:
            line = line.repeated(1 + rng.bounded(3));
            break;
        default:
            if (!line.isEmpty())
                line[at] = QChar(static_cast<char16_t>(rng.bounded(0x10000)));
        }
    }
    return line;
}

// Runs every extractor on the lines, each under the runaway bound.
void runAll(const QStringList &lines, const char *what)
{
    // Each extractor is a named lambda that captures the lines by reference and discards its
    // result. Only crashes and CPU time are judged. categoryHint receives value(0), which is an
    // empty string when there are no lines.
    const std::pair<const char *, std::function<void()>> extractors[] = {
        {"evidence", [&] { (void)ReceiptEvidence::build(lines); }},
        {"money", [&] { (void)moneyCandidateSpans(lines); }},
        {"totals", [&] { (void)mapFinancials(lines, u"DE"_s); }},
        {"merchant", [&] { (void)extractMerchant(lines); }},
        {"category", [&] { (void)categoryHint(lines.value(0), lines); }},
        {"normalisers",
         [&] {
             for (const QString &l : lines) {
                 (void)trimOCRField(l);
                 (void)alphanumericLowercased(l);
                 (void)letterWords(l);
                 (void)parseAmountText(l);
             }
         }},
    };
    // Each extractor is timed on its own, so a runaway is blamed on the extractor that caused it.
    for (const auto &[name, run] : extractors) {
        const qint64 start = threadCpuMs();
        run();
        EXPECT_LT(threadCpuMs() - start, kRunawayMs) << name << " on " << what;
    }
}

} // namespace

// Empty input must give a default ExtractedMerchant and the category Other.
TEST(RuleParserFuzz, EmptyAndBlankInput)
{
    runAll({}, "no lines");
    runAll({u""_s}, "one empty line");
    runAll(QStringList(300, u"   "_s), "blank lines");
    EXPECT_EQ(extractMerchant({}), ExtractedMerchant{});
    EXPECT_EQ(categoryHint(QString(), {}), u"Other"_s);
}

// Each line is exactly 10,000 units long: 1000 × 10 digits, 834 × 12 characters cut to 10000, or
// 2500 × 4. The ASSERT keeps any edit to these strings honest. The copying and span forms of the
// money candidates must agree on their count.
TEST(RuleParserFuzz, LongLines)
{
    const QString digits = u"1234567890"_s.repeated(1000);
    const QString amounts = u"Total 12.50 "_s.repeated(834).left(10000);
    const QString letters = u"Springfield "_s.repeated(834).left(10000);
    const QString commas = u"a,b "_s.repeated(2500);
    for (const QString &line : {digits, amounts, letters, commas}) {
        ASSERT_EQ(line.size(), 10000);
        runAll({line}, "one long line");
        // The copying form costs the square of the line's length in labels; it must still finish.
        EXPECT_EQ(moneyCandidates({line}).size(), moneyCandidateSpans({line}).size());
        runAll(QStringList(5, line) + sampleReceipt(), "long lines above a receipt");
    }
}

// The fixed seed gives the same 4096 bytes on every run. Latin-1 maps each byte to one character,
// while UTF-8 decoding replaces invalid sequences; both results are then split at newlines.
TEST(RuleParserFuzz, BinaryGarbageAndRightToLeftText)
{
    QRandomGenerator rng(20261212);
    QByteArray bytes(4096, '\0');
    for (char &b : bytes)
        b = static_cast<char>(rng.bounded(256));
    runAll(QString::fromLatin1(bytes).split(u'\n'), "latin-1 bytes");
    runAll(QString::fromUtf8(bytes).split(u'\n'), "utf-8 bytes");
    runAll({u"\u202Eלתשלום 12.50 סה\"כ"_s, u"مجموع ١٢٫٥٠"_s, u"\u200F\u200Fشكراً"_s}, "right-to-left text");
}

// Seed 7 makes the 60 rounds reproducible. In each round a sample line is mutated one time in
// three. Up to 19 random lines of up to 119 units each are then inserted, anywhere including the
// very end, since bounded(size + 1) can return size.
TEST(RuleParserFuzz, RandomAndMutatedReceipts)
{
    QRandomGenerator rng(7);
    for (int round = 0; round < 60; ++round) {
        QStringList lines;
        for (const QString &line : sampleReceipt())
            lines.append(rng.bounded(3) == 0 ? mutate(rng, line) : line);
        const int extra = rng.bounded(20);
        for (int i = 0; i < extra; ++i)
            lines.insert(rng.bounded(lines.size() + 1), randomText(rng, rng.bounded(120)));
        runAll(lines, "mutated receipt");
    }
}
