/*
 * Exercises the text helpers that receipt reading builds on: amount parsing, trimming of
 * recognized fields, lowercasing and key building, grapheme counting, the RegexPattern wrapper and
 * TermSet. Many checks compare a helper with the plain QString operation it stands for (toLower,
 * startsWith, contains), so any quicker path inside the helper must give the same answer. The
 * RegexPattern tests cover the ASCII and Unicode forms of a pattern, the digit-run hint, invalid
 * patterns, engine failure, dollar-group templates, stepping over empty matches and surrogate
 * pairs, malformed UTF-16, and one compiled pattern shared by several threads.
 */
#include "kestova/reading/TextNormalizers.h"
#include "kestova/reading/RegexPattern.h"
#include "kestova/reading/TermSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

using namespace kestova;
using namespace Qt::StringLiterals;

// When both separators appear, the later one is the decimal point, so 1,234.56 and 1.234,56 both
// give 1234.56. A lone comma is read as a decimal even before three digits, so 1,234 gives 1.234,
// and a repeated point with no other separator is rejected. Leading whitespace, inf, nan,
// overflow, hex, non-ASCII digits and trailing letters all give no value, while a leading sign is
// accepted.
TEST(ParseAmountText, ReadsEitherDecimalSeparator)
{
    struct Case {
        QString text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {u"1,234.56"_s, 1234.56},
        {u"1.234,56"_s, 1234.56},
        {u"12,50"_s, 12.5},
        {u"1,234"_s, 1.234},
        {u"1.234.567"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u" 12.50"_s, std::nullopt},
        {u"\t5"_s, std::nullopt},
        {u"42"_s, 42.0},
        {u"+3.5"_s, 3.5},
        {u"-3.5"_s, -3.5},
        {u"inf"_s, std::nullopt},
        {u"nan"_s, std::nullopt},
        {u"1e999"_s, std::nullopt},
        {u"0x10"_s, std::nullopt},
        {u"١٢.٥"_s, std::nullopt},
        {u"12.5abc"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<double> got = parseAmountText(c.text);
        // The ASSERT ends the test on the first mismatch in presence, so *c.value below is never
        // read when it is empty.
        ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text.toStdString();
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.value) << c.text.toStdString();
        }
    }
}

// Only the ends are trimmed: ASCII spaces, tabs, no-break space, em space and private-use
// characters go, while a newline stays and a private-use character inside the text is kept.
TEST(TrimOCRField, TrimsSpacesTabsAndPrivateUseOnly)
{
    EXPECT_EQ(trimOCRField(u"\uE001 \uF8FF  "_s), u""_s);
    EXPECT_EQ(trimOCRField(u"\uE000 Acme\u00A0\uE123"_s), u"Acme"_s);
    EXPECT_EQ(trimOCRField(u"Acme\n"_s), u"Acme\n"_s);
    EXPECT_EQ(trimOCRField(u"\tA \uE000 B\u2003"_s), u"A \uE000 B"_s);
    EXPECT_EQ(trimOCRField(u""_s), u""_s);
}

// Letters, digits and combining marks survive and are lowercased, and everything else is dropped,
// private-use characters included. letterWords keeps an ASCII apostrophe inside a word but splits
// at the typographic one, and finds no words in digits alone.
TEST(TextKeys, AlphanumericLowercasedAndWords)
{
    EXPECT_EQ(alphanumericLowercased(u""_s), u""_s);
    EXPECT_EQ(alphanumericLowercased(u"A-1 / b.2"_s), u"a1b2"_s);
    EXPECT_EQ(alphanumericLowercased(u"Café No. 5"_s), u"caféno5"_s);
    // A decomposed accent stays with its letter.
    EXPECT_EQ(alphanumericLowercased(u"Cafe\u0301!"_s), u"cafe\u0301"_s);
    EXPECT_EQ(alphanumericLowercased(u"\uE000X"_s), u"x"_s);

    EXPECT_EQ(letterWords(u"Joe's Café & Bar"_s), (QStringList{u"Joe's"_s, u"Café"_s, u"Bar"_s}));
    EXPECT_EQ(letterWords(u"Joe’s"_s), (QStringList{u"Joe"_s, u"s"_s}));
    EXPECT_TRUE(letterWords(u"1234 5678"_s).isEmpty());
    EXPECT_TRUE(letterWords(u""_s).isEmpty());
}

// An empty text counts as all numeric punctuation and all digits, and a colon is not numeric
// punctuation; closing phrases are found whatever their letter case.
TEST(TextPredicates, NumericPunctuationDigitsAndClosingPhrases)
{
    EXPECT_TRUE(isNumericPunctuation(u"12/05-2024"_s));
    EXPECT_FALSE(isNumericPunctuation(u"12:05"_s));
    EXPECT_TRUE(isNumericPunctuation(u""_s));
    EXPECT_TRUE(isAllDigits(u""_s));
    EXPECT_TRUE(isAllDigits(u"0042"_s));
    EXPECT_FALSE(isAllDigits(u"42a"_s));
    EXPECT_TRUE(containsClosingPhrase(u"THANK YOU for shopping"_s));
    EXPECT_TRUE(containsClosingPhrase(u"See our Return Policy"_s));
    EXPECT_FALSE(containsClosingPhrase(u""_s));
    EXPECT_FALSE(containsClosingPhrase(u"Acme Hardware"_s));
}

TEST(TextUnits, CountsUserPerceivedCharacters)
{
    EXPECT_EQ(graphemeCount(u"abc"_s), 3);
    EXPECT_EQ(graphemeCount(u"e\u0301x"_s), 2);
    EXPECT_EQ(graphemeCount(u"\r\n"_s), 1);
    EXPECT_EQ(graphemeCount(u"👍🏽!"_s), 2);
    EXPECT_EQ(graphemeColumn(u"e\u0301 12.50"_s, 3), 2);
    EXPECT_EQ(lowercased(u"ÀB"_s), u"àb"_s);
}

// \w and \b work on Unicode letters, case-insensitive matching pairs É with é, and the default is
// case-sensitive.
TEST(RegexPattern, UnicodeClassesAndCaseOption)
{
    const RegexPattern word(u"^\\w+$"_s);
    EXPECT_TRUE(word.matches(u"Café"_s));
    const RegexPattern boundary(u"\\bcafé\\b"_s, RegexPattern::Case::Insensitive);
    EXPECT_TRUE(boundary.matches(u"Le CAFÉ du coin"_s));
    EXPECT_FALSE(boundary.matches(u"cafés"_s));
    const RegexPattern sensitive(u"abc"_s);
    EXPECT_FALSE(sensitive.matches(u"ABC"_s));
}

TEST(RegexPattern, PlainAndUnicodeTextReadTheSameClasses)
{
    // Text that is all ASCII runs a quicker form of the pattern; the classes
    // must mean the same in both, and a character beyond ASCII anywhere (in
    // the first units, past them, or last) must reach the Unicode form.
    struct Case {
        const char16_t *pattern;
        QString text;
        bool matches;
    };
    // Non-ASCII characters are placed early, late and last in the text. \d accepts an Arabic-Indic
    // digit, \S rejects a no-break space, and É before "QUE" leaves no word boundary there. A lone
    // high or low surrogate at the end makes the text malformed, so it gives no match.
    const Case cases[] = {
        {u"^\\w+$", u"abcdefgh"_s, true},       {u"^\\w+$", u"abcdéfgh"_s, true},
        {u"^\\w+$", u"abcdefgé"_s, true},       {u"^\\w+$", u"abc-defg"_s, false},
        {u"\\d", u"abc\u0663"_s, true},         {u"\\d", u"abcdef\u0663"_s, true},
        {u"\\d", u"abcdefg"_s, false},          {u"^\\S+$", u"abcd\u00A0efg"_s, false},
        {u"^\\S+$", u"abcd\tefg"_s, false},     {u"\\bcafé\\b", u"LE CAFÉ"_s, true},
        {u"\\bque\\b", u"BISQUE"_s, false},     {u"\\bque\\b", u"éQUE"_s, false},
        {u"[[:alpha:]]{5}", u"ÉCOLE"_s, true},  {u"b", u"aaaab"_s + QChar(0xD800), false},
        {u"b", u"ab"_s + QChar(0xDC00), false},
    };
    for (const Case &c : cases) {
        const RegexPattern p(QString::fromUtf16(c.pattern), RegexPattern::Case::Insensitive);
        EXPECT_EQ(p.matches(c.text), c.matches) << qPrintable(p.pattern()) << " in " << qPrintable(c.text);
        // allMatches is checked as well, so that the two entry points agree on every case.
        EXPECT_EQ(p.allMatches(c.text).isEmpty(), !c.matches) << qPrintable(p.pattern());
    }
}

// The third argument is a digit-run hint: text without five digits in a row can be ruled out
// before the engine runs, and the checks below show that the hint never removes a real match.
TEST(RegexPattern, DigitRunHintKeepsEveryMatch)
{
    const RegexPattern zip(u"[A-Z]{2}\\s+(\\d{5})"_s, RegexPattern::Case::Sensitive, 5);
    EXPECT_TRUE(zip.matches(u"Austin, TX 78701"_s));
    EXPECT_FALSE(zip.matches(u"Austin, TX 7870 1"_s));
    // Index 9 is the 'a' of "and", so the search starts past the first code and finds the second.
    EXPECT_EQ(zip.firstMatch(u"TX 78701 and CA 90210"_s, 9)->captured(1), u"90210"_s);
    EXPECT_EQ(zip.allMatches(u"TX 78701 CA 90210"_s).size(), 2);
    EXPECT_TRUE(zip.allMatches(u"TX 7870"_s).isEmpty());
    // Other scripts' digits are the engine's to judge.
    EXPECT_TRUE(zip.matches(u"TX \u0661\u0662\u0663\u0664\u0665"_s));

    // Text beyond ASCII is ruled out by the same run, counted in any
    // script's digits, and never where the engine would find a match.
    struct Case {
        QString text;
        bool matches;
    };
    // This digit takes two UTF-16 units, yet it counts as one digit in the run.
    const QString boldDigit = QString::fromUcs4(U"\U0001D7D0"); // a digit beyond the first plane
    // A blank inside the run breaks it. ASCII mixed with Arabic-Indic digits, or fullwidth digits,
    // still make one run of five. Four ASCII digits plus one digit beyond the first plane also
    // reach five.
    const Case cases[] = {
        {u"Zürich, ZH 8001 0"_s, false},
        {u"Zürich, ZH 80010"_s, true},
        {u"Zürich, ZH 80\u0661\u06620"_s, true},                // ASCII and Arabic-Indic digits in one run
        {u"Zürich, ZH \uFF18\uFF10\uFF10\uFF11\uFF10"_s, true}, // fullwidth digits
        {u"ZÜ ZH 12 34 56 78 90"_s, false},
        {u"ZH "_s + boldDigit.repeated(5), true},
        {u"ZH 1234"_s + boldDigit, true},
    };
    // All three entry points must agree, so that none of them lets the hint drop a match.
    for (const Case &c : cases) {
        EXPECT_EQ(zip.matches(c.text), c.matches) << qPrintable(c.text);
        EXPECT_EQ(zip.firstMatch(c.text).has_value(), c.matches) << qPrintable(c.text);
        EXPECT_EQ(zip.allMatches(c.text).isEmpty(), !c.matches) << qPrintable(c.text);
    }
}

// An invalid pattern matches nothing anywhere, and replaced hands the text back unchanged.
TEST(RegexPattern, BrokenPatternMatchesNothing)
{
    const RegexPattern broken(u"(unclosed"_s);
    EXPECT_FALSE(broken.isValid());
    EXPECT_FALSE(broken.matches(u"(unclosed"_s));
    EXPECT_TRUE(broken.allMatches(u"anything"_s).isEmpty());
    EXPECT_EQ(broken.replaced(u"text"_s, u"x"_s), u"text"_s);
}

// In an alternation, the branch not taken has no group: hasGroup is false and start gives -1, an
// index past the group count is not a group either, and an offset past the end of "ab" (length 2)
// gives no match.
TEST(RegexPattern, MatchGroupsAndOffsets)
{
    const RegexPattern p(u"(a)|(b)"_s);
    const QList<RegexPattern::Match> all = p.allMatches(u"xab"_s);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].start(), 1);
    EXPECT_TRUE(all[0].hasGroup(1));
    EXPECT_FALSE(all[0].hasGroup(2));
    EXPECT_EQ(all[1].captured(2), u"b"_s);
    EXPECT_EQ(all[1].start(1), -1);
    EXPECT_FALSE(all[1].hasGroup(7));
    EXPECT_FALSE(p.firstMatch(u"ab"_s, 5).has_value());
}

// $n names a group, $0 the whole match, and \$ a literal dollar. A backslash makes the next
// character literal, so "\\1" gives "1", and a group that took no part in the match gives an empty
// string.
TEST(RegexPattern, TemplateReplacementUsesDollarGroups)
{
    const RegexPattern p(u"(\\d+)-(\\d+)"_s);
    EXPECT_EQ(p.replaced(u"a 12-34 b 5-6"_s, u"$2/$1"_s), u"a 34/12 b 6/5"_s);
    EXPECT_EQ(p.replaced(u"1-2"_s, u"\\$1 costs $0"_s), u"$1 costs 1-2"_s);
    // "$12" with two groups names group 1 followed by the digit 2.
    EXPECT_EQ(p.replaced(u"7-8"_s, u"$12"_s), u"72"_s);
    // A backslash template is not the engine's own syntax.
    EXPECT_EQ(p.replaced(u"7-8"_s, u"\\1"_s), u"1"_s);
    const RegexPattern optional(u"a(x)?b"_s);
    EXPECT_EQ(optional.replaced(u"ab"_s, u"[$1]"_s), u"[]"_s);
}

TEST(RegexPattern, EngineFailureCountsAsNoMatch)
{
    // Catastrophic backtracking hits the engine's limits; that is no match, not a hang or crash.
    const RegexPattern p(u"^(a+)+$"_s);
    // Forty 'a's followed by 'b' make the nested quantifier backtrack without end; the result must
    // come back as false.
    const QString text = QString(40, u'a') + u'b';
    EXPECT_FALSE(p.matches(text));
}

TEST(TextUnits, LowercasedAgreesWithTheFullMapping)
{
    // The cases include ß, Greek capitals, an emoji, the ASCII neighbours of the letter ranges,
    // and a 300-character run, so every form of lowercased is set against toLower.
    const QString cases[] = {u""_s,           u"total 12.50"_s,  u"TOTAL DUE"_s, u"Mixed Case @[Z]`{"_s,
                             u"ÉCOLE Café"_s, u"STRASSE ß"_s,    u"ΣΟΦΙΑ"_s,     u"😀 SMILE"_s,
                             u"AZaz@[`{"_s,   QString(300, u'Q')};
    for (const QString &text : cases) {
        EXPECT_EQ(lowercased(text), text.toLower()) << qPrintable(text);
    }
    // The capital dotted I is Turkish: a plain i, with no combining dot.
    EXPECT_EQ(lowercased(u"İSTANBUL NAKİT"_s), u"istanbul nakit"_s);
    // A text without capitals is handed back, not copied.
    const QString lower = QString::fromLatin1("already lower 42");
    // isSharedWith is true only if the same data is returned, with no copy made.
    EXPECT_TRUE(lowercased(lower).isSharedWith(lower));
}

TEST(RegexPattern, GlobalMatchesStepOverEmptyMatchesAndSurrogatePairs)
{
    // Empty matches advance by one character, a pair of surrogates being one.
    const RegexPattern stars(u"x*"_s);
    // On "axb" the matches are empty at 0, "x" at 1 to 2, empty at 2 after it, and empty at 3 at
    // the end, four in all.
    const QList<RegexPattern::Match> all = stars.allMatches(u"axb"_s);
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(std::make_pair(all[0].start(), all[0].end()), std::make_pair(qsizetype(0), qsizetype(0)));
    EXPECT_EQ(std::make_pair(all[1].start(), all[1].end()), std::make_pair(qsizetype(1), qsizetype(2)));
    EXPECT_EQ(std::make_pair(all[2].start(), all[2].end()), std::make_pair(qsizetype(2), qsizetype(2)));
    EXPECT_EQ(std::make_pair(all[3].start(), all[3].end()), std::make_pair(qsizetype(3), qsizetype(3)));
    // The lookahead matches at 0 and then at 2, skipping the low surrogate at 1.
    const QList<RegexPattern::Match> emoji = RegexPattern(u"(?=.)"_s).allMatches(u"😀a"_s);
    ASSERT_EQ(emoji.size(), 2);
    EXPECT_EQ(emoji[1].start(), 2);
    EXPECT_TRUE(RegexPattern(u"^.a$"_s).matches(u"😀a"_s));
    EXPECT_EQ(RegexPattern(u"(\\d+)"_s).replaced(u"😀12 😀3"_s, u"<$1>"_s), u"😀<12> 😀<3>"_s);
}

TEST(RegexPattern, MalformedTextIsNoMatchAndPatternsServeEveryThread)
{
    // A lone surrogate makes the text malformed: the rule finds nothing in it.
    const RegexPattern b(u"b"_s);
    EXPECT_FALSE(b.matches(u"a"_s + QChar(0xD800) + u"b"_s));
    EXPECT_TRUE(b.allMatches(u"a"_s + QChar(0xDC00) + u"b"_s).isEmpty());
    EXPECT_TRUE(b.matches(u"ab"_s));
    // A pattern with more groups than the match buffers first hold.
    QString many;
    for (int i = 0; i < 40; ++i) {
        many += u"(a)"_s;
    }
    // Forty groups overflow the first match buffers; the last group, aligned to the last 'a',
    // starts at 39.
    const RegexPattern wide(many);
    const auto m = wide.firstMatch(QString(40, u'a'));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->groupCount(), 40);
    EXPECT_EQ(m->start(40), 39);
    // Copies share the compiled pattern; threads match with their own buffers.
    const RegexPattern copy = b;
    // Four threads of 500 searches each must all find the 'b' at index 2, so the count is 2000.
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                found += copy.firstMatch(u"xxb"_s)->start() == 2 ? 1 : 0;
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(found.load(), 2000);
}

// The reference is any_of over startsWith: an empty list matches nothing, a list holding ""
// matches every text, and case counts, so "Dept" does not start with "dept".
TEST(TextUnits, StartsWithAnyAgreesWithStartsWith)
{
    const QList<QStringList> lists = {{}, {u""_s}, {u"dept"_s, u"de"_s}, {u"total due"_s, u"t"_s}, {u"ab"_s}};
    const QString texts[] = {u""_s, u"d"_s, u"dept 4"_s, u"t"_s, u"total"_s, u"xab"_s, u"ab"_s, u"Dept"_s};
    for (const QStringList &list : lists) {
        for (const QString &text : texts) {
            const bool expected =
                std::any_of(list.cbegin(), list.cend(), [&](const QString &w) { return text.startsWith(w); });
            EXPECT_EQ(startsWithAny(text, list), expected)
                << qPrintable(list.join(u'|')) << " / " << qPrintable(text);
        }
    }
}

// Each set is checked against any_of over contains, with texts built around prefixes, spacing,
// newlines, accents, symbols and emoji.
TEST(TermSet, FindsWhatAnyTermWouldFind)
{
    const QStringList words = {u"total"_s, u"tax"_s, u"sub total"_s, u"x"_s, u"€"_s, u"😀ok"_s, u"ta"_s};
    const QString texts[] = {u""_s,       u"t"_s,          u"ta"_s,        u"grand totl"_s, u"TOTAL"_s,
                             u"my tax"_s, u"box"_s,        u"price 3 €"_s, u"😀o"_s,         u"say 😀ok"_s,
                             u"tata"_s,   u"sub  total"_s, u"subtotal"_s,  u"t\nax"_s,      u"caé"_s,
                             u"éa!"_s,    u"ae"_s,         u"no. #4"_s};
    const QList<QStringList> lists = {
        words, {}, {u""_s}, {u"ab"_s, u"abc"_s, u"abd"_s}, {u"a"_s}, {u"aé"_s, u"éa"_s, u"#"_s}};
    for (const QStringList &list : lists) {
        const TermSet set(list);
        for (const QString &text : texts) {
            const bool expected =
                std::any_of(list.cbegin(), list.cend(), [&](const QString &t) { return text.contains(t); });
            EXPECT_EQ(set.foundIn(text), expected)
                << qPrintable(list.join(u'|')) << " in " << qPrintable(text);
        }
        // TermSet::of hands back the same object for an equal list, and keeps the terms in the
        // given order.
        EXPECT_EQ(&TermSet::of(list), &TermSet::of(list));
        EXPECT_EQ(TermSet::of(list).terms(), list);
    }
}
