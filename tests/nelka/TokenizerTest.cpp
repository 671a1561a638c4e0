/*
 * Tests the token layer: classify maps one word to a kind and an optional number, parseMoney and
 * parsePercent reject readings too large to be finite, and tokenize splits text into word tokens
 * numbered by line. mergeSplitDates joins a date written with a month name across adjacent tokens
 * of one line into one date token whose box encloses its members. reline regroups boxed tokens
 * into lines by the vertical centres of their boxes. The helpers lineTokens and boxed build token
 * lists with the kind and value classify gives, or with chosen boxes and no classification.
 */
#include "nelka/Tokenizer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>

using nelka::NelkaBox;
using nelka::NelkaToken;
using nelka::Tokenizer;
using Kind = NelkaToken::Kind;

namespace {

// One classify expectation: the input word, the kind it must get, and the number it must carry. In
// every case below only money and percent carry a number.
struct ClassifyCase {
    const char *word;
    Kind kind;
    std::optional<double> value;
};

// Readable, shell-safe case names in test listings.
void PrintTo(const ClassifyCase &c, std::ostream *os)
{
    // Keeps letters and digits and turns every other byte into an underscore, so "$12.50" is
    // listed as _12_50. In the default C locale each byte of a multi-byte UTF-8 sign such as €
    // becomes its own underscore.
    for (const char *p = c.word; *p; ++p)
        *os << (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
}

class ClassifyTest : public testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTest, GivesKindAndValue)
{
    const ClassifyCase &c = GetParam();
    const auto [kind, value] = Tokenizer::classify(QString::fromUtf8(c.word));
    // Kinds are compared through their raw values, and the word is streamed on failure so a
    // failing case names its input.
    EXPECT_EQ(NelkaToken::rawValue(kind), NelkaToken::rawValue(c.kind)) << c.word;
    EXPECT_EQ(value, c.value) << c.word;
}

// The cases mark the edges. A currency sign or two decimals make money, while three decimals
// without a sign stay a word (12.345 against $12.345). A bare four-digit number is an id, but
// three digits are a word. 12,50 without a sign is a word, while €12,50 is money. -5.00 stays
// negative and (12.50) reads positive. An impossible date such as 13/13/24 and phone-like digit
// groups stay words.
INSTANTIATE_TEST_SUITE_P(
    Words, ClassifyTest,
    testing::Values(
        ClassifyCase{"Total:", Kind::word, std::nullopt}, ClassifyCase{"$12.50", Kind::money, 12.5},
        ClassifyCase{"12.50", Kind::money, 12.5}, ClassifyCase{"12.345", Kind::word, std::nullopt},
        ClassifyCase{"$12.345", Kind::money, 12.345}, ClassifyCase{"1,234.56", Kind::money, 1234.56},
        ClassifyCase{"12.", Kind::money, 12.0}, ClassifyCase{"1234", Kind::id, std::nullopt},
        ClassifyCase{"$1234", Kind::money, 1234.0}, ClassifyCase{"123", Kind::word, std::nullopt},
        ClassifyCase{"1.5", Kind::money, 1.5}, ClassifyCase{"€12,50", Kind::money, 1250.0},
        ClassifyCase{"12,50", Kind::word, std::nullopt}, ClassifyCase{"(12.50)", Kind::money, 12.5},
        ClassifyCase{"-5.00", Kind::money, -5.0}, ClassifyCase{"8.25%", Kind::percent, 8.25},
        ClassifyCase{"%", Kind::word, std::nullopt}, ClassifyCase{"10/12/2024", Kind::date, std::nullopt},
        ClassifyCase{"2024-01-15", Kind::date, std::nullopt},
        ClassifyCase{"12/25/24", Kind::date, std::nullopt},
        ClassifyCase{"13/13/24", Kind::word, std::nullopt},
        ClassifyCase{"15.01.2024", Kind::date, std::nullopt},
        ClassifyCase{"555-1234", Kind::word, std::nullopt},
        ClassifyCase{"555-123-4567", Kind::word, std::nullopt},
        ClassifyCase{"1-800-555-0199", Kind::word, std::nullopt},
        ClassifyCase{"#12345", Kind::id, std::nullopt}, ClassifyCase{":", Kind::word, std::nullopt},
        ClassifyCase{"**", Kind::word, std::nullopt}, ClassifyCase{"£3", Kind::money, 3.0},
        ClassifyCase{"+2.50", Kind::money, 2.5},
        // Non-finite readings are no money and no percent.
        ClassifyCase{"$1e999", Kind::word, std::nullopt}, ClassifyCase{"$inf", Kind::word, std::nullopt},
        ClassifyCase{"$nan", Kind::word, std::nullopt}, ClassifyCase{"1e999%", Kind::percent, 1999.0},
        ClassifyCase{"$", Kind::word, std::nullopt}, ClassifyCase{"$.", Kind::word, std::nullopt}));

TEST(Tokenizer, EndlessDigitsAreNoMoneyOrPercent)
{
    // A run of 400 nines is a number beyond the largest finite double, so neither money nor
    // percent accepts it. With a dollar sign in front, the run still classifies as an id rather
    // than as money.
    const QString digits(400, QLatin1Char('9'));
    EXPECT_FALSE(Tokenizer::parseMoney(QStringLiteral("$") + digits));
    EXPECT_FALSE(Tokenizer::parseMoney(digits + QStringLiteral(".00")));
    EXPECT_FALSE(Tokenizer::parsePercent(digits + QStringLiteral("%")));
    EXPECT_EQ(Tokenizer::classify(QStringLiteral("$") + digits).first, Kind::id);
}

TEST(Tokenizer, TokenizesLinesAndWords)
{
    const auto tokens = Tokenizer::tokenize(QStringLiteral("Total: $12.50"));
    ASSERT_EQ(tokens.size(), 2);
    // A token is text, kind, value, box and line. Tokens read from plain text carry no box and
    // take the zero-based index of their line.
    EXPECT_EQ(tokens[0], (NelkaToken{QStringLiteral("Total:"), Kind::word, std::nullopt, std::nullopt, 0}));
    EXPECT_EQ(tokens[1], (NelkaToken{QStringLiteral("$12.50"), Kind::money, 12.5, std::nullopt, 0}));

    const auto blank = Tokenizer::tokenize(QStringLiteral("a\n\nb"));
    ASSERT_EQ(blank.size(), 2);
    EXPECT_EQ(blank[0].lineID, 0);
    EXPECT_EQ(blank[1].lineID, 2);

    EXPECT_TRUE(Tokenizer::tokenize(QString()).isEmpty());
    // Lines holding only spaces and tabs give no tokens.
    EXPECT_TRUE(Tokenizer::tokenize(QStringLiteral("\n \n\t\n")).isEmpty());

    // A tab and a run of two spaces both separate words, giving three tokens.
    const auto tabs = Tokenizer::tokenize(QStringLiteral("a\tb  c"));
    EXPECT_EQ(tabs.size(), 3);
    // A carriage return and line feed are one character that is not a line feed.
    const auto crlf = Tokenizer::tokenize(QStringLiteral("a\r\nb\nc"));
    ASSERT_EQ(crlf.size(), 2);
    EXPECT_EQ(crlf[0].text, QStringLiteral("a\r\nb"));
    EXPECT_EQ(crlf[1].lineID, 1);
}

// Builds one line of tokens, each with the kind and value classify gives and no box; line sets
// every token's lineID, 0 by default.
QList<NelkaToken> lineTokens(std::initializer_list<const char *> words, qint64 line = 0)
{
    QList<NelkaToken> out;
    for (const char *w : words) {
        const auto [kind, value] = Tokenizer::classify(QString::fromUtf8(w));
        out.append(NelkaToken{QString::fromUtf8(w), kind, value, std::nullopt, line});
    }
    return out;
}

TEST(Tokenizer, MergesDatesWrittenWithMonthNames)
{
    // Jan, 15, and 2024 become one token joined with single spaces, so five tokens become three.
    // The merged token is a date and carries no number.
    auto merged = Tokenizer::mergeSplitDates(lineTokens({"Date", "Jan", "15,", "2024", "x"}));
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged[1].text, QStringLiteral("Jan 15, 2024"));
    EXPECT_EQ(merged[1].kind, Kind::date);
    EXPECT_FALSE(merged[1].value);

    // Day before month and a two-digit year also merge, and the comma stays attached to the month.
    merged = Tokenizer::mergeSplitDates(lineTokens({"12", "JANUARY,", "24"}));
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].text, QStringLiteral("12 JANUARY, 24"));

    // A month and year without a day do not merge.
    EXPECT_EQ(Tokenizer::mergeSplitDates(lineTokens({"March", "2024"})).size(), 2);
    // Different lines stay apart.
    auto split = lineTokens({"Jan"});
    split.append(lineTokens({"15"}, 1));
    EXPECT_EQ(Tokenizer::mergeSplitDates(split).size(), 2);
    // A year that is out of range or of three digits does not join.
    EXPECT_EQ(Tokenizer::mergeSplitDates(lineTokens({"Jan.", "5", "1899"})).size(), 2);
    // Day 32 does not join either, leaving two tokens.
    EXPECT_EQ(Tokenizer::mergeSplitDates(lineTokens({"Jan", "32"})).size(), 2);
}

TEST(Tokenizer, MergedDateBoxEnclosesMembers)
{
    auto tokens = lineTokens({"Jan", "15", "2024"});
    // Boxes are x, y, w, h; the middle token has no box and does not widen the union. The union
    // runs from x 0.1 to 0.4 (0.3 + 0.1) and from y 0.49 to 0.52 (0.49 + 0.03, past 0.5 + 0.01),
    // so w is 0.3 and h is 0.03.
    tokens[0].box = NelkaBox{0.1, 0.5, 0.05, 0.01};
    tokens[2].box = NelkaBox{0.3, 0.49, 0.1, 0.03};
    tokens[0].lineID = tokens[1].lineID = tokens[2].lineID = 7;
    const auto merged = Tokenizer::mergeSplitDates(tokens);
    ASSERT_EQ(merged.size(), 1);
    ASSERT_TRUE(merged[0].box);
    EXPECT_DOUBLE_EQ(merged[0].box->x, 0.1);
    EXPECT_DOUBLE_EQ(merged[0].box->y, 0.49);
    // EXPECT_NEAR is used because 0.4 - 0.1 is not exact in binary.
    EXPECT_NEAR(merged[0].box->w, 0.3, 1e-12);
    EXPECT_NEAR(merged[0].box->h, 0.03, 1e-12);
    EXPECT_EQ(merged[0].lineID, 7);
}

// Builds a word token whose box has left edge x, width 0.05 and height h, centred vertically at
// cy. Its lineID 99 is replaced by reline.
NelkaToken boxed(const char *text, double x, double cy, double h = 0.01)
{
    return NelkaToken{QString::fromUtf8(text), Kind::word, std::nullopt, NelkaBox{x, cy - h / 2, 0.05, h},
                      99};
}

TEST(Tokenizer, RelinesByBoxCentres)
{
    QList<NelkaToken> tokens{boxed("b", 0.5, 0.497), boxed("a", 0.1, 0.500), boxed("c", 0.2, 0.480),
                             NelkaToken{QStringLiteral("loose"), Kind::word, std::nullopt, std::nullopt, 0}};
    const auto lines = Tokenizer::reline(tokens);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].text, QStringLiteral("a"));
    EXPECT_EQ(lines[0].lineID, 0);
    EXPECT_EQ(lines[1].text, QStringLiteral("b"));
    EXPECT_EQ(lines[1].lineID, 0);
    EXPECT_EQ(lines[2].text, QStringLiteral("c"));
    EXPECT_EQ(lines[2].lineID, 1);
}

TEST(Tokenizer, RelineNeedsHalfTheTokensBoxed)
{
    const NelkaToken loose{QStringLiteral("x"), Kind::word, std::nullopt, std::nullopt, 3};
    // Two boxed tokens out of five is under half, so the list comes back as it went in. Two out of
    // four is exactly half, which is enough to reline, and the two loose tokens are dropped.
    QList<NelkaToken> five{boxed("a", 0.1, 0.5), boxed("b", 0.2, 0.3), loose, loose, loose};
    EXPECT_EQ(Tokenizer::reline(five), five);
    QList<NelkaToken> four{boxed("a", 0.1, 0.5), boxed("b", 0.2, 0.3), loose, loose};
    const auto relined = Tokenizer::reline(four);
    ASSERT_EQ(relined.size(), 2);
    // Centres 0.5 and 0.3 are far apart, so b gets a line of its own.
    EXPECT_EQ(relined[1].lineID, 1);
    // Text tokens never have boxes and pass through unchanged.
    const auto plain = Tokenizer::tokenize(QStringLiteral("a b\nc"));
    EXPECT_EQ(Tokenizer::reline(plain), plain);
    // No positive height: unchanged.
    QList<NelkaToken> flat{boxed("a", 0.1, 0.5, 0), boxed("b", 0.2, 0.3, 0)};
    EXPECT_EQ(Tokenizer::reline(flat), flat);
}

} // namespace
