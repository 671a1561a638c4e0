#include "kestova/reading/ReceiptEvidence.h"

#include <gtest/gtest.h>

using namespace kestova::ReceiptEvidence;
using namespace Qt::StringLiterals;

namespace {

struct Expected {
    QString text;
    TokenKind kind;
    std::optional<double> value;
    qint64 column;
};

} // namespace

TEST(ReceiptEvidenceTokens, PassesClaimTextInOrder)
{
    struct Case {
        QString line;
        QList<Expected> tokens;
    };
    const Case cases[] = {
        {u"Total 12.50"_s, {{u" 12.50"_s, TokenKind::money, 12.5, 5}}},
        {u"Subtotal    $1,000.00"_s, {{u"$1,000.00"_s, TokenKind::money, 1000.0, 12}}},
        {u"2 x 3.50"_s, {{u"2 x 3.50"_s, TokenKind::qtyXPrice, 3.5, 0}}},
        {u"3X 2.00"_s, {{u"3X 2.00"_s, TokenKind::qtyXPrice, 2.0, 0}}},
        {u"2 @ $4"_s, {{u"2 @ $4"_s, TokenKind::qtyXPrice, 4.0, 0}}},
        {u"Tax 8.25% 12.50"_s,
         {{u"8.25%"_s, TokenKind::percent, std::nullopt, 4}, {u" 12.50"_s, TokenKind::money, 12.5, 9}}},
        {u"03/15/2024"_s, {{u"03/15/2024"_s, TokenKind::date, std::nullopt, 0}}},
        {u"2024-03-15"_s, {{u"2024-03-15"_s, TokenKind::date, std::nullopt, 0}}},
        {u"€12,50"_s, {}},
        {u"1,000"_s, {}},
        {u"1234567.89"_s, {{u"234567.89"_s, TokenKind::money, 234567.89, 1}}},
        {u"12345678 Widget 4.99"_s,
         {{u"12345678"_s, TokenKind::sku, std::nullopt, 0}, {u" 4.99"_s, TokenKind::money, 4.99, 15}}},
        {u"Widget 12345678"_s, {}},
        {u"Ref INV-20391"_s, {{u"INV-20391"_s, TokenKind::id, std::nullopt, 4}}},
        {u"Ref inv-20391"_s, {}},
        {u"ABCDEF"_s, {}},
        // Columns count user-perceived characters, not code units.
        {u"Cafe\u0301 4.50"_s, {{u" 4.50"_s, TokenKind::money, 4.5, 4}}},
    };
    for (const Case &c : cases) {
        const QList<Token> got = tokenize(c.line, 3);
        ASSERT_EQ(got.size(), c.tokens.size()) << c.line.toStdString();
        for (qsizetype i = 0; i < got.size(); ++i) {
            const Expected &e = c.tokens[i];
            EXPECT_EQ(got[i].text, e.text) << c.line.toStdString();
            EXPECT_EQ(got[i].kind, e.kind) << c.line.toStdString();
            EXPECT_EQ(got[i].value, e.value) << c.line.toStdString();
            EXPECT_EQ(got[i].column, e.column) << c.line.toStdString();
            EXPECT_EQ(got[i].line, 3);
        }
    }
}

// The claims of earlier passes and the digit a code needs hold on lines of
// thousands of matches as on short ones.
TEST(ReceiptEvidenceTokens, LongLinesKeepClaimsAndCodes)
{
    const QList<Token> pairs = tokenize(u"2 x 3.50 "_s.repeated(2000), 0);
    ASSERT_EQ(pairs.size(), 2000);
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].kind, TokenKind::qtyXPrice) << i;
        EXPECT_EQ(pairs[i].column, 9 * i) << i;
    }
    EXPECT_TRUE(tokenize(u"-1"_s.repeated(5000), 0).isEmpty());

    // Columns count characters after one beyond the first plane.
    const QList<Token> mixed = tokenize(u"\U0001F9FE "_s + u"AB12CD 9.99 "_s.repeated(1000), 0);
    ASSERT_EQ(mixed.size(), 2000);
    for (qsizetype i = 0; i < mixed.size(); i += 2) {
        EXPECT_EQ(mixed[i].kind, TokenKind::id) << i;
        EXPECT_EQ(mixed[i].column, 2 + 6 * i) << i;
        EXPECT_EQ(mixed[i + 1].kind, TokenKind::money) << i;
        EXPECT_EQ(mixed[i + 1].value, 9.99) << i;
    }

    // A code needs a digit before the next blank, in it or after it.
    struct Code {
        QString line;
        QStringList ids;
    };
    for (const Code &c :
         {Code{u"ABCDEF-GH 12"_s, {}}, Code{u"ABCDEF.5"_s, {u"ABCDEF"_s}},
          Code{u"ABC-DEF-GHI-JKL-MNO-PQR-STU-VWX-YZ1"_s, {u"ABC-DEF-GHI-JKL-MNO-"_s, u"PQR-STU-VWX-YZ1"_s}},
          Code{u"XY-"_s.repeated(3000) + u" 1"_s, {}}}) {
        QStringList ids;
        for (const Token &t : tokenize(c.line, 0)) {
            if (t.kind == TokenKind::id)
                ids.append(t.text);
        }
        EXPECT_EQ(ids, c.ids) << c.line.left(40).toStdString();
    }
}

TEST(ReceiptEvidenceZones, ReceiptBlocks)
{
    const QList<Line> lines =
        build({u"ACME STORE"_s, u"123 Main St"_s, u"Widget 2 x 3.50"_s, u"Gadget 10.00"_s,
               u"Subtotal 17.00"_s, u"Tax 1.36"_s, u"Total 18.36"_s, u"VISA 18.36"_s, u"Thank you"_s});
    const QList<Zone> expected{Zone::header, Zone::header, Zone::items,  Zone::items, Zone::totals,
                               Zone::totals, Zone::totals, Zone::totals, Zone::footer};
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].zone, expected[i]) << i;
        EXPECT_EQ(lines[i].index, i);
    }
    EXPECT_EQ(totalsLineIndices(lines), (QSet<qint64>{4, 5, 6, 7}));
}

TEST(ReceiptEvidenceZones, EdgeLayouts)
{
    auto zones = [](const QStringList &text) {
        QList<Zone> out;
        for (const Line &l : build(text))
            out.append(l.zone);
        return out;
    };
    // Without an anchor: header until the first item line, then items.
    EXPECT_EQ(zones({u"Shop"_s, u"Widget 1.00"_s, u"Notes"_s}),
              (QList<Zone>{Zone::header, Zone::items, Zone::items}));
    // No item before the anchor: everything before it is header.
    EXPECT_EQ(zones({u"Shop"_s, u"Total 5.00"_s, u"Bye"_s}),
              (QList<Zone>{Zone::header, Zone::totals, Zone::footer}));
    // A line between two anchors is totals even when it looks like an item.
    EXPECT_EQ(zones({u"Subtotal 17.00"_s, u"Gadget 10.00"_s, u"Total 18.36"_s}),
              (QList<Zone>{Zone::totals, Zone::totals, Zone::totals}));
    // Naming a total without an amount is no anchor; substrings are literal.
    EXPECT_EQ(zones({u"Total due"_s}), (QList<Zone>{Zone::header}));
    EXPECT_EQ(zones({u"Shop"_s, u"Multipack 3.99"_s, u"Stax 2.00"_s}),
              (QList<Zone>{Zone::header, Zone::totals, Zone::totals}));
    // Three letters are not enough for an item line.
    EXPECT_EQ(zones({u"Abc 1.00"_s, u"Total 1.00"_s}), (QList<Zone>{Zone::header, Zone::totals}));
    EXPECT_TRUE(build({}).isEmpty());
    EXPECT_TRUE(totalsLineIndices({}).isEmpty());
}

TEST(ReceiptEvidenceZones, ZonesAloneAgreeWithTheFullEvidence)
{
    // The zones read without the tokens' text and values: where an earlier
    // pass claims what would be money (a rate, a date, a quantity times a
    // price), the line holds no money token in either reading.
    const QList<QStringList> receipts = {
        {u"ACME STORE"_s, u"Widget 2 x 3.50"_s, u"Gadget 10.00"_s, u"Total 13.50"_s, u"Thank you"_s},
        {u"Shop"_s, u"Tax 7.25%"_s, u"Total 4.00"_s, u"Tax 7.25% 0.29"_s, u"Total 4.29"_s},
        {u"Shop"_s, u"Date 03/07/2024"_s, u"Soap 3.99"_s, u"Total 12.05.2024"_s, u"Total 3.99"_s},
        {u"Shop"_s, u"Item 2 @ 1.50"_s, u"Total 3.00"_s, u"1234567 AB-12345"_s, u"Summe 3,00"_s},
        {u"Café Été"_s, u"Crème brûlée 6.50"_s, u"Total €6.50"_s, u"合計 ¥650"_s, u""_s},
        {u"Total"_s, u"1.00"_s, u"Subtotal 1.00 Total 1.00"_s},
    };
    for (const QStringList &lines : receipts) {
        QList<Zone> full;
        for (const Line &line : build(lines))
            full.append(line.zone);
        EXPECT_EQ(lineZones(lines), full) << qPrintable(lines.join(u" | "_s));
    }
    EXPECT_TRUE(lineZones({}).isEmpty());
}

TEST(ReceiptEvidenceKinds, RawTextsRoundTrip)
{
    for (TokenKind k : {TokenKind::money, TokenKind::qtyXPrice, TokenKind::date, TokenKind::percent,
                        TokenKind::sku, TokenKind::id, TokenKind::word})
        EXPECT_EQ(tokenKindFromRaw(rawValue(k)), k);
    EXPECT_EQ(rawValue(TokenKind::qtyXPrice), u"qtyXPrice"_s);
    EXPECT_EQ(rawValue(Zone::footer), u"footer"_s);
    EXPECT_EQ(zoneFromRaw(u"totals"_s), Zone::totals);
    EXPECT_FALSE(zoneFromRaw(u"Totals"_s).has_value());
    EXPECT_FALSE(tokenKindFromRaw(u""_s).has_value());
}
