/*
 * Exercises BlockCandidateGenerator, which turns tokens into candidates of several families: money
 * amounts, date and id tokens, single lines split at wide gaps, and windows of consecutive lines.
 * Each candidate carries a named feature map, a label or text and a line id, and the key sets
 * below fix the feature names exactly. Tokens from Tokenizer::tokenize have no boxes, which leaves
 * box features at 0; tok() supplies boxes where a test needs them. The static text-shape helpers
 * are tested on their own.
 */
#include "NelkaTestTokens.h"

#include "nelka/BlockCandidateGenerator.h"

#include <gtest/gtest.h>

using namespace nelka;
using nelka::test::keysOf;
using nelka::test::names;
using nelka::test::tok;
using Gen = BlockCandidateGenerator;
using Kind = NelkaToken::Kind;

namespace {

// Compared as a set through keysOf: every key must be present and no other, in any order.
const QSet<QString> kMoneyKeys = names(
    {"colFrac", "yPos", "isRightmostBox", "relpos", "valueFrac", "valueRankDesc", "isMaxValue", "isMinValue",
     "nMoneyLine", "nTokensLine", "nWordsLine", "hasPct", "isRightmostMoney", "isLastMoneyReceipt"});
const QSet<QString> kLineKeys = names(
    {"relpos", "isTop", "isBottom", "nWordsLine", "nChars", "digitFrac", "capsFrac", "hasEmail", "hasURL",
     "hasPhone", "hasMoney", "beforeValues", "inValues", "afterValues", "glyphHRel", "isLargeLine"});

TEST(MoneyCandidates, FeaturesRanksAndLabels)
{
    EXPECT_TRUE(Gen::moneyCandidates(Tokenizer::tokenize(QStringLiteral("no amounts here"))).isEmpty());

    // Amounts 9.99, 9.99 and 20.00: the equal pair shares rank 1 and the largest gets 0; valueFrac
    // is value over the largest, 9.99/20; relpos is line index over last index, 1/2 and 2/2; the
    // label joins the line's other words, "Total paid".
    const auto tokens = Tokenizer::tokenize(QStringLiteral("Item 9.99\nOther 9.99 10%\nTotal 20.00 paid"));
    const auto c = Gen::moneyCandidates(tokens);
    ASSERT_EQ(c.size(), 3);
    for (const auto &cand : c) {
        EXPECT_EQ(keysOf(cand.features), kMoneyKeys);
        EXPECT_EQ(cand.family, NelkaCandidateFamily::money);
    }
    EXPECT_EQ(c[0].feature("valueRankDesc"), 1.0);
    EXPECT_EQ(c[1].feature("valueRankDesc"), 1.0);
    EXPECT_EQ(c[2].feature("valueRankDesc"), 0.0);
    EXPECT_EQ(c[2].labelText, QStringLiteral("Total paid"));
    EXPECT_EQ(c[2].value, 20.0);
    EXPECT_EQ(c[2].feature("isMaxValue"), 1.0);
    EXPECT_EQ(c[0].feature("isMinValue"), 1.0);
    EXPECT_DOUBLE_EQ(c[0].feature("valueFrac"), 9.99 / 20.0);
    EXPECT_EQ(c[1].feature("hasPct"), 1.0);
    EXPECT_EQ(c[1].feature("nTokensLine"), 3.0);
    EXPECT_EQ(c[1].feature("nWordsLine"), 1.0);
    EXPECT_EQ(c[1].feature("relpos"), 0.5);
    EXPECT_EQ(c[2].feature("relpos"), 1.0);
    EXPECT_EQ(c[2].feature("isLastMoneyReceipt"), 1.0);
    EXPECT_EQ(c[1].feature("isLastMoneyReceipt"), 0.0);
    EXPECT_EQ(c[0].feature("colFrac"), 0.0);
    EXPECT_EQ(c[0].feature("yPos"), 0.0);
    EXPECT_EQ(c[0].feature("isRightmostBox"), 0.0);

    // With every value equal there is no second rank, so all read 0.
    const auto same = Gen::moneyCandidates(Tokenizer::tokenize(QStringLiteral("5.00 5.00\n5.00")));
    for (const auto &cand : same)
        EXPECT_EQ(cand.feature("valueRankDesc"), 0.0);
    EXPECT_EQ(same[0].feature("isRightmostMoney"), 1.0); // same text and value as the line's last
}

TEST(MoneyCandidates, BoxesAndValuelessTokens)
{
    QList<NelkaToken> tokens{tok("Tax", 0, NelkaBox{0.1, 0.5, 0.1, 0.02}),
                             tok("$1.00", 0, NelkaBox{0.5, 0.5, 0.1, 0.02}),
                             tok("$2.00", 0, NelkaBox{0.8, 0.5, 0.1, 0.02})};
    auto c = Gen::moneyCandidates(tokens);
    ASSERT_EQ(c.size(), 2);
    // colFrac and yPos are box centres, 0.5 + 0.1/2 and 0.5 + 0.02/2; only the $2.00 box is
    // rightmost, since "Tax" is not money.
    EXPECT_DOUBLE_EQ(c[0].feature("colFrac"), 0.55);
    EXPECT_DOUBLE_EQ(c[0].feature("yPos"), 0.51);
    EXPECT_EQ(c[0].feature("isRightmostBox"), 0.0);
    EXPECT_EQ(c[1].feature("isRightmostBox"), 1.0);
    EXPECT_EQ(c[0].feature("isRightmostMoney"), 0.0);

    // With no value to compare, each counts as both max and min, valueFrac falls to 0, and equal
    // texts make the first rightmost.
    const NelkaToken bare{QStringLiteral("$?"), Kind::money, std::nullopt, std::nullopt, 0};
    c = Gen::moneyCandidates({bare, bare});
    ASSERT_EQ(c.size(), 2);
    EXPECT_FALSE(c[0].value);
    EXPECT_EQ(c[0].feature("isMaxValue"), 1.0);
    EXPECT_EQ(c[0].feature("isMinValue"), 1.0);
    EXPECT_EQ(c[0].feature("valueFrac"), 0.0);
    EXPECT_EQ(c[0].feature("valueRankDesc"), 0.0);
    EXPECT_EQ(c[0].feature("isRightmostMoney"), 1.0);
}

TEST(TokenCandidates, LabelsFromOwnLineOrUpToTwoAbove)
{
    EXPECT_TRUE(
        Gen::tokenCandidates(Tokenizer::tokenize(QStringLiteral("Total 1.00")), Kind::date).isEmpty());

    auto c = Gen::tokenCandidates(Tokenizer::tokenize(QStringLiteral("Date:\n01/02/2024")), Kind::date);
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c[0].labelText, QStringLiteral("Date:"));
    EXPECT_EQ(c[0].family, NelkaCandidateFamily::date);
    EXPECT_EQ(keysOf(c[0].features), names({"relpos", "isTop", "orderFrac", "digitRun"}));

    // Amount-only lines give no label and "Date:" three lines up is too far; across a blank line
    // it is two up and still labels.
    c = Gen::tokenCandidates(Tokenizer::tokenize(QStringLiteral("Date:\n1.00\n2.00\n01/02/2024")),
                             Kind::date);
    EXPECT_EQ(c[0].labelText, QString());
    c = Gen::tokenCandidates(Tokenizer::tokenize(QStringLiteral("Date:\n\n01/02/2024")), Kind::date);
    EXPECT_EQ(c[0].labelText, QStringLiteral("Date:"));
    c = Gen::tokenCandidates(Tokenizer::tokenize(QStringLiteral("01/02/2024")), Kind::date);
    EXPECT_EQ(c[0].labelText, QString());

    // orderFrac is candidate index over last index, 1/2 for the middle date; digitRun reads 0.5
    // for the four digits of 1/2/24 and 1 for the eight of 01/04/2024.
    c = Gen::tokenCandidates(Tokenizer::tokenize(QStringLiteral("1/2/24\n\n\n1/3/24\n01/04/2024")),
                             Kind::date);
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[1].feature("isTop"), 1.0);
    EXPECT_EQ(c[2].feature("isTop"), 0.0);
    EXPECT_EQ(c[1].feature("orderFrac"), 0.5);
    EXPECT_DOUBLE_EQ(c[0].feature("digitRun"), 4.0 / 8.0);
    EXPECT_EQ(c[2].feature("digitRun"), 1.0);

    c = Gen::tokenCandidates(Tokenizer::tokenize(QStringLiteral("Order #12345 ok")), Kind::id);
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c[0].family, NelkaCandidateFamily::id);
    EXPECT_EQ(c[0].labelText, QStringLiteral("Order ok"));
}

struct ShapeCase {
    const char *text;
    bool email;
    bool url;
};

TEST(TextShapes, EmailAndUrl)
{
    const ShapeCase cases[] = {
        {"write billing@mail.shop.uk", true, false},
        {"a@shop", false, false},
        {"a@shop.c", false, false},
        {"a@.shop.com", false, false},
        {"@shop.com", false, false},
        {"a@b@shop.com", false, false},
        {"VISIT WWW.SHOP", false, true},
        {"shop.store", false, true},
        {"a@shop.com", true, false},
        {"3.50", false, false},
        {"e.g.", false, false},
        {"shop.example", false, false},
        {"", false, false},
        {"https://x", false, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Gen::looksLikeEmail(QString::fromUtf8(c.text)), c.email) << c.text;
        EXPECT_EQ(Gen::looksLikeURL(QString::fromUtf8(c.text)), c.url) << c.text;
    }
    EXPECT_TRUE(Gen::hasPhoneShape(QStringLiteral("555-1234")));
    EXPECT_FALSE(Gen::hasPhoneShape(QStringLiteral("+15551234")));
    EXPECT_FALSE(Gen::hasPhoneShape(QStringLiteral("555.123.4567")));
}

TEST(TextShapes, ValueText)
{
    struct Case {
        const char *text;
        NelkaFieldType type;
        const char *expected;
    };
    // The typed value is cut out of surrounding text; when nothing fits, and always for money, the
    // text comes back unchanged, spaces included.
    const Case cases[] = {
        {"Call (555) 123-4567 or 555.123.9999", NelkaFieldType::phone, "(555) 123-4567"},
        {"no digits", NelkaFieldType::phone, "no digits"},
        {"#A-1021", NelkaFieldType::id, "A-1021"},
        {"---", NelkaFieldType::id, "---"},
        {"Visit www.shop.com today", NelkaFieldType::url, "www.shop.com"},
        {"nothing", NelkaFieldType::url, "nothing"},
        {"Mail: a@b.com", NelkaFieldType::email, "a@b.com"},
        {" #12.50 ", NelkaFieldType::money, " #12.50 "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Gen::valueText(QString::fromUtf8(c.text), c.type), QString::fromUtf8(c.expected)) << c.text;
}

// Heights of 1/64 make a gap threshold of exactly 1/16.
NelkaBox at(double x)
{
    return NelkaBox{x, 0.5, 0.125, 0.015625};
}

TEST(LineCandidates, SplitAtWideGapsAndContacts)
{
    // A gap wider than the threshold splits; one exactly as wide does not.
    QList<NelkaToken> tokens{tok("Eggs", 0, at(0.4375)), tok("Milk", 0, at(0.0)), tok("Bread", 0, at(0.25))};
    // Width 1/8: Milk ends at 0.125 and Bread starts at 0.25, a gap of 1/8 that splits; Bread ends
    // at 0.375 and Eggs starts at 0.4375, exactly 1/16, so they join. Pieces follow x order, not
    // input order.
    auto c = Gen::lineCandidates(tokens);
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c[0].text, QStringLiteral("Milk"));
    EXPECT_EQ(c[1].text, QStringLiteral("Bread Eggs"));
    // The joined piece takes the box of Bread, its leftmost token.
    EXPECT_EQ(c[1].box, tokens[2].box);
    EXPECT_EQ(keysOf(c[0].features), kLineKeys);

    const auto pieces = Gen::splitAtContacts(
        {tok("Tel", 0), tok("(555)", 0), tok("123-4567", 0), tok("shop@mail.com", 0), tok("thanks", 0)});
    // All five tokens come back, in pieces of 2, 1 and 2; a single number after Tel stays whole.
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0].size(), 2);
    EXPECT_EQ(pieces[1].size(), 1);
    EXPECT_EQ(pieces[2].size(), 2);
    EXPECT_EQ(Gen::splitAtContacts({tok("Tel", 0), tok("555-123-4567", 0)}).size(), 1);

    // A phone number alone holds no word token here, so it lacks the word that makes the shape count.
    auto phoneLines = Tokenizer::tokenize(QStringLiteral("555-123-4567\nPhone: 555-123-4567\nTotal 5.00"));
    phoneLines[0].kind = Kind::id;
    c = Gen::lineCandidates(phoneLines);
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0].feature("hasPhone"), 0.0);
    EXPECT_EQ(c[1].feature("hasPhone"), 1.0);
    EXPECT_EQ(c[2].feature("hasMoney"), 1.0);
    EXPECT_EQ(c[0].feature("beforeValues"), 1.0);
    EXPECT_EQ(c[2].feature("inValues"), 1.0);
    EXPECT_EQ(c[0].feature("isTop"), 1.0);
    EXPECT_EQ(c[0].feature("isBottom"), 1.0);
}

TEST(LineCandidates, ShapeFeatures)
{
    const auto c = Gen::lineCandidates(Tokenizer::tokenize(
        QStringLiteral("ACME Store\nx\nx\nline three is here\n%1").arg(QString(75, QLatin1Char('a')))));
    ASSERT_EQ(c.size(), 5);
    EXPECT_EQ(c[3].feature("isTop"), 0.0);
    // Five of the nine letters of "ACME Store" are capitals; nChars is 10 over 60, and the
    // 75-character line is held at 1.
    EXPECT_EQ(c[0].feature("capsFrac"), 5.0 / 9.0);
    EXPECT_EQ(c[4].feature("nChars"), 1.0);
    EXPECT_EQ(c[0].feature("nChars"), 10.0 / 60.0);
    // No money anywhere: before and after all amounts at once.
    EXPECT_EQ(c[0].feature("beforeValues"), 1.0);
    EXPECT_EQ(c[0].feature("afterValues"), 1.0);
    EXPECT_EQ(c[0].feature("inValues"), 0.0);
    EXPECT_EQ(c[0].feature("glyphHRel"), 0.0);

    QList<NelkaToken> sized{tok("BIG", 0, NelkaBox{0.1, 0.9, 0.1, 0.03}),
                            tok("a", 1, NelkaBox{0.1, 0.5, 0.1, 0.01}),
                            tok("b", 2, NelkaBox{0.1, 0.4, 0.1, 0.01})};
    const auto s = Gen::lineCandidates(sized);
    // BIG stands 0.03 tall against 0.01, a ratio of 3, which also makes it a large line.
    EXPECT_DOUBLE_EQ(s[0].feature("glyphHRel"), 3.0);
    EXPECT_EQ(s[0].feature("isLargeLine"), 1.0);
    EXPECT_EQ(s[1].feature("isLargeLine"), 0.0);
}

QStringList texts(const QList<NelkaCandidate> &c)
{
    QStringList out;
    for (const auto &x : c)
        out.append(x.text);
    return out;
}

TEST(BlockCandidates, WindowsWithinGroups)
{
    const auto tokens =
        Tokenizer::tokenize(QStringLiteral("ACME\n12 Main St\nMilk 1.00\nmiddle\nTotal 2.00"));
    auto c = Gen::blockCandidates(tokens, {});
    // Money lines yield nothing and break groups, so "middle" never joins the address lines; all
    // single lines come before any wider window.
    EXPECT_EQ(texts(c), (QStringList{"ACME", "12 Main St", "middle", "ACME 12 Main St"}));
    for (const auto &x : c)
        EXPECT_EQ(keysOf(x.features),
                  kLineKeys + names({"startsDigit", "endsDigitRun", "unitsSpan", "stopRowFrac"}));
    EXPECT_EQ(c[1].feature("startsDigit"), 1.0);
    EXPECT_EQ(c[3].feature("unitsSpan"), 2.0 / 3.0);
    EXPECT_EQ(c[3].lineID, 0);
    EXPECT_EQ(c[3].feature("hasMoney"), 0.0);

    c = Gen::blockCandidates(Tokenizer::tokenize(QStringLiteral("a\nb\nc")), {});
    // Three lines give every consecutive window: three singles, two pairs, one triple.
    EXPECT_EQ(texts(c), (QStringList{"a", "b", "c", "a b", "b c", "a b c"}));
    // A four-line address block is one candidate; five lines are not.
    c = Gen::blockCandidates(
        Tokenizer::tokenize(QStringLiteral("NO 5 JALAN SAGU\nTAMAN DAYA\n81100 JOHOR BAHRU\n"
                                           "JOHOR\nMALAYSIA")),
        {});
    // Windows reach four lines, so the fifth line never joins.
    EXPECT_TRUE(texts(c).contains("NO 5 JALAN SAGU TAMAN DAYA 81100 JOHOR BAHRU JOHOR"));
    EXPECT_FALSE(texts(c).contains("NO 5 JALAN SAGU TAMAN DAYA 81100 JOHOR BAHRU JOHOR MALAYSIA"));

    // The stop phrase is given folded, "thankyou" for "Thank you", and its line still yields
    // candidates; stopRowFrac reads 1 for that line and 1/2 for the pair "Thank you Suite 12".
    c = Gen::blockCandidates(Tokenizer::tokenize(QStringLiteral("Thank you\nSuite 12\nSuite 1")),
                             {QStringLiteral("thankyou")});
    ASSERT_EQ(c.size(), 6);
    EXPECT_EQ(c[0].feature("stopRowFrac"), 1.0);
    EXPECT_EQ(c[3].feature("stopRowFrac"), 0.5);
    // A single trailing digit, as in "Suite 1", is no digit run.
    EXPECT_EQ(c[1].feature("endsDigitRun"), 1.0);
    EXPECT_EQ(c[2].feature("endsDigitRun"), 0.0);
    EXPECT_EQ(c[1].feature("startsDigit"), 0.0);

    EXPECT_TRUE(Gen::blockCandidates(Tokenizer::tokenize(QStringLiteral("1.00\n2.00")), {}).isEmpty());
    EXPECT_TRUE(Gen::blockCandidates({}, {}).isEmpty());
    EXPECT_TRUE(Gen::lineCandidates({}).isEmpty());
}

} // namespace
