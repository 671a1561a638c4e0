/*
 * Fuzzes the whole token-to-feature path with random receipt-like text. Text is built from fixed
 * pieces and then mutated by deletions, random characters, long digit runs and newlines. It then
 * passes through tokenizing, optional boxing, relining and date merging, every candidate
 * generator, the label matcher, pair features, the heuristic, eligibility and valueText. The same
 * text is also laid out as a recognised document for DocumentTextSource. The checks are that every
 * number stays finite, scores stay in 0..1, every vector has 57 entries and no document token is
 * empty. Fixed per-shard seeds make each failure repeatable.
 */
#include "nelka/BlockCandidateGenerator.h"
#include "nelka/DocumentTextSource.h"
#include "nelka/NelkaLabelMatcher.h"
#include "nelka/NelkaText.h"
#include "nelka/PairFeatureBuilder.h"
#include "nelka/Tokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace nelka;

namespace {

// Ordinary receipt words mixed with forms that stress parsing. These include overflowing
// exponents, nan and inf after a currency sign, non-ASCII digits and symbols, raw UTF-8 byte
// sequences, CRLF, bare separators, and malformed signs, dots and hex floats.
const char *kPieces[] = {
    "Total",
    "TOTAL:",
    "Subtotal",
    "Tax",
    "8.25%",
    "$12.50",
    "12.50",
    "1,234.56",
    "€12,50",
    "(3.00)",
    "-5.00",
    "Jan",
    "15,",
    "2024",
    "12/25/24",
    "2024-01-15",
    "#A-1021",
    "555-123-4567",
    "(555)",
    "a@shop.com",
    "www.shop.com",
    "Visa",
    "****1234",
    "Change",
    "Cash",
    "Thank",
    "you!",
    "12",
    "Main",
    "St",
    "Suite",
    "$1e999",
    "1e999%",
    "$nan",
    "$inf",
    "¥",
    "₹99",
    "１２３４",
    "½",
    "Ⅻ",
    "ﾃｽﾄ",
    "ß",
    "\xF0\x9F\x98\x80",
    "a\r\nb",
    "\t",
    "%",
    "::",
    "\"",
    "e\xCC\x81",
    "0x1p3",
    "+7.5",
    "--1.0",
    "1..2",
    ".5",
    "$.",
};

// Produces 0–30 lines of 0–8 pieces each. Pieces are joined by a tab 10% of the time, else a
// space. Each line ends in a newline, so a zero-word draw leaves an empty line.
QString randomText(std::mt19937 &rng)
{
    std::uniform_int_distribution<int> lines(0, 30), words(0, 8), piece(0, std::size(kPieces) - 1),
        chance(0, 99);
    QString out;
    const int n = lines(rng);
    for (int l = 0; l < n; ++l) {
        const int w = words(rng);
        for (int i = 0; i < w; ++i) {
            if (i > 0)
                out += chance(rng) < 10 ? QStringLiteral("\t") : QStringLiteral(" ");
            out += QString::fromUtf8(kPieces[piece(rng)]);
        }
        out += QLatin1Char('\n');
    }
    return out;
}

// Makes 0–11 edits, stopping early if the text empties. At a random position, 30% delete one
// character, and 30% insert one character (70% printable ASCII, else any code point up to
// 0x2FFFF). Another 20% insert a run of 200–596 nines, and 20% insert a newline.
QString mutate(QString text, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> chance(0, 99);
    std::uniform_int_distribution<char32_t> ascii(0x20, 0x7e), any(0x1, 0x2FFFF);
    const int edits = chance(rng) % 12;
    for (int e = 0; e < edits && !text.isEmpty(); ++e) {
        std::uniform_int_distribution<qsizetype> pos(0, text.size() - 1);
        const qsizetype p = pos(rng);
        const int op = chance(rng);
        if (op < 30) {
            text.remove(p, 1);
        } else if (op < 60) {
            const char32_t c = chance(rng) < 70 ? ascii(rng) : any(rng);
            // Surrogate code points are dropped, so fromUcs4 only ever gets a single valid scalar.
            if (c < 0xD800 || c > 0xDFFF)
                text.insert(p, QString::fromUcs4(&c, 1));
        } else if (op < 80) {
            text.insert(p, QString(200 + chance(rng) * 4, QLatin1Char('9')));
        } else {
            text.insert(p, QStringLiteral("\n"));
        }
    }
    return text;
}

// Each of NaN, infinity and -1e300 comes up one draw in 1000. Otherwise the value is uniform in
// -0.05..1.05, slightly beyond the unit square.
double randomCoordinate(std::mt19937 &rng)
{
    std::uniform_int_distribution<int> chance(0, 999);
    const int c = chance(rng);
    if (c == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (c == 1)
        return std::numeric_limits<double>::infinity();
    if (c == 2)
        return -1e300;
    return std::uniform_real_distribution<double>(-0.05, 1.05)(rng);
}

// About 75% of tokens get a box. abs keeps width and height non-negative but leaves NaN as NaN and
// infinity as infinity.
QList<NelkaToken> withBoxes(QList<NelkaToken> tokens, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> chance(0, 99);
    for (NelkaToken &t : tokens) {
        if (chance(rng) < 75)
            t.box = NelkaBox{randomCoordinate(rng), randomCoordinate(rng),
                             std::abs(randomCoordinate(rng)) * 0.2, std::abs(randomCoordinate(rng)) * 0.05};
    }
    return tokens;
}

void expectFinite(const FeatureDictionary &features, const QString &where)
{
    for (auto it = features.constBegin(); it != features.constEnd(); ++it)
        ASSERT_TRUE(std::isfinite(it.value())) << qPrintable(where) << " " << qPrintable(it.key());
}

// Two hundred rounds in eight shards of their own, each its own test, so
// each finishes in its time however busy the machine, and the shards run
// side by side.
constexpr int fuzzShards = 8;
// 8 shards × 25 rounds = 200 rounds. Shard k runs rounds 25k to 25k+24.
constexpr int roundsPerShard = 25;

class NelkaFuzz : public ::testing::TestWithParam<int> {};

TEST_P(NelkaFuzz, RandomAndMutatedReceiptsStayFinite)
{
    const int shard = GetParam();
    // Offsetting the seed by shard makes every shard both distinct and repeatable.
    std::mt19937 rng(20261212 + shard);
    const NelkaSchema schema = NelkaSchema::receipts();
    const NelkaLabelMatcher matcher(schema);
    const QSet<QString> stopSet{QStringLiteral("thankyou"), QStringLiteral("total")};
    for (int round = shard * roundsPerShard; round < (shard + 1) * roundsPerShard; ++round) {
        const QString text = mutate(randomText(rng), rng);
        QList<NelkaToken> tokens = Tokenizer::tokenize(text);
        for (const NelkaToken &t : tokens) {
            // Only tokens that carry a value are checked, including ones from "$1e999" and the
            // long nine runs.
            if (t.value) {
                ASSERT_TRUE(std::isfinite(*t.value)) << qPrintable(t.text);
            }
        }
        // Odd rounds get boxes and even rounds stay unboxed, so relining sees both boxed and
        // unboxed tokens.
        if (round % 2 == 1)
            tokens = withBoxes(tokens, rng);
        tokens = Tokenizer::mergeSplitDates(Tokenizer::reline(tokens));

        QList<NelkaCandidate> candidates = BlockCandidateGenerator::moneyCandidates(tokens);
        candidates += BlockCandidateGenerator::lineCandidates(tokens);
        candidates += BlockCandidateGenerator::tokenCandidates(tokens, NelkaToken::Kind::date);
        candidates += BlockCandidateGenerator::tokenCandidates(tokens, NelkaToken::Kind::id);
        candidates += BlockCandidateGenerator::blockCandidates(tokens, stopSet);
        for (const NelkaCandidate &c : candidates) {
            expectFinite(c.features, c.text);
            const auto scores = matcher.lexicalScores(c.labelText);
            double top = 0;
            for (const double s : scores) {
                ASSERT_TRUE(s >= 0 && s <= 1);
                top = std::max(top, s);
            }
            for (const NelkaField &f : schema.fields) {
                const double sim = scores.value(f.name);
                // labelBest is sim relative to the best score, guarded to 0 when every score is 0
                // to avoid dividing by zero.
                const auto v = PairFeatureBuilder::features(c, f, sim, top > 0 ? sim / top : 0);
                // 57 is the size of PairFeatureBuilder's name table.
                ASSERT_EQ(v.size(), 57);
                expectFinite(v, c.text);
                const double h = PairFeatureBuilder::heuristicScore(v);
                ASSERT_TRUE(h >= 0 && h <= 1);
                // Results are discarded; these calls only have to return on hostile input.
                PairFeatureBuilder::eligible(c, f, top > 0 ? sim / top : 0);
                BlockCandidateGenerator::valueText(c.text, f.type);
            }
        }

        // The same text laid out as a recognised document.
        RecognizedDocument doc;
        doc.transcript = text;
        const QStringList lines = text::splitLines(text);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Rounds divisible by 3 get no lines, which drives DocumentTextSource onto its
            // transcript path. The others get line boxes that may be NaN, infinite or -1e300.
            if (round % 3 != 0)
                doc.lines.append({lines[i], NelkaBox{randomCoordinate(rng), randomCoordinate(rng), 0.3,
                                                     std::abs(randomCoordinate(rng)) * 0.05}});
        }
        // Every fifth character (i % 5 == 0) has no box. The rest step along x over 90 positions
        // on one row.
        for (qsizetype i = 0; i < text.size(); ++i)
            doc.characterBoxes.append(
                i % 5 ? std::optional<NelkaBox>(NelkaBox{0.01 * (i % 90), 0.5, 0.01, 0.02}) : std::nullopt);
        const auto docTokens = DocumentTextSource::tokens(doc);
        for (const NelkaToken &t : docTokens)
            ASSERT_FALSE(t.text.isEmpty());
    }
}

// Range(0, 8) instantiates shards 0 through 7.
INSTANTIATE_TEST_SUITE_P(Shards, NelkaFuzz, ::testing::Range(0, fuzzShards));

} // namespace
