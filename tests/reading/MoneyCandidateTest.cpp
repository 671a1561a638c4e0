#include "kestova/reading/MoneyCandidate.h"

#include <gtest/gtest.h>

using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

TEST(MoneyMatches, ReadsAmountsAndTheirLabels)
{
    struct Case {
        QString line;
        QList<MoneyMatch> expected;
    };
    const Case cases[] = {
        {u"Total $1,234.56"_s, {{1234.56, u"Total"_s}}},
        {u"Total 12.5"_s, {}},
        {u"Total 12.345"_s, {}},
        {u"10.00 5.00"_s, {{10.0, u""_s}, {5.0, u"10.00"_s}}},
        {u"Discount -5.00"_s, {{5.0, u"Discount -"_s}}},
        {u"Summe 1.234,56 €"_s, {{1234.56, u"Summe"_s}}},
        {u"Net\t€ 8,20"_s, {{8.2, u"Net"_s}}},
        {u""_s, {}},
    };
    for (const Case &c : cases) {
        const QList<MoneyMatch> got = moneyMatches(c.line);
        ASSERT_EQ(got.size(), c.expected.size()) << c.line.toStdString();
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].value, c.expected[i].value) << c.line.toStdString();
            EXPECT_EQ(got[i].label, c.expected[i].label) << c.line.toStdString();
        }
    }
}

TEST(MoneyCandidates, LabelLineBorrowsTheBareAmountBelow)
{
    const QList<MoneyCandidate> got = moneyCandidates({u"TOTAL"_s, u"  $12.50 T"_s});
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], (MoneyCandidate{0, 12.5, u"TOTAL"_s, false}));
    EXPECT_EQ(got[1], (MoneyCandidate{1, 12.5, u"  $12.50 T"_s, true}));
}

TEST(MoneyCandidates, LookAheadLimits)
{
    // The fourth line below is too far (lines without letters never look below themselves).
    EXPECT_EQ(moneyCandidates({u"Total"_s, u"--"_s, u"--"_s, u"--"_s, u"9.99"_s}).size(), 1);
    // The third line below is still looked at; lines failing the tests are passed over.
    const QList<MoneyCandidate> third = moneyCandidates({u"Total"_s, u"--"_s, u"Card 1.00 ok"_s, u"9.99"_s});
    ASSERT_EQ(third.size(), 3);
    EXPECT_EQ(third[0], (MoneyCandidate{0, 9.99, u"Total"_s, false}));
    // A label line of 45 characters or more, or without a letter, never looks below.
    EXPECT_EQ(moneyCandidates({QString(45, u'a'), u"9.99"_s}).size(), 1);
    EXPECT_EQ(moneyCandidates({QString(44, u'a'), u"9.99"_s}).size(), 2);
    EXPECT_EQ(moneyCandidates({u"---"_s, u"9.99"_s}).size(), 1);
    // The last line has nothing below it.
    EXPECT_EQ(moneyCandidates({u"9.99"_s, u"Total"_s}).size(), 1);
    EXPECT_TRUE(moneyCandidates({}).isEmpty());
}

TEST(MoneyCandidates, OrderedByLineThenPosition)
{
    const QList<MoneyCandidate> got = moneyCandidates({u"A 1.00 B 2.00"_s, u"C 3.00"_s});
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].labelText, u"A"_s);
    EXPECT_EQ(got[1].labelText, u"A 1.00 B"_s);
    EXPECT_EQ(got[2].lineIndex, 1);
}

TEST(MoneyCandidates, SpansReadLikeTheRecords)
{
    const QStringList lines{u"  Total  $1,234.56 then 2.00  "_s, u"   5.00"_s, u"TOTAL"_s, u"\t$12.50 T"_s};
    const QList<MoneyCandidate> records = moneyCandidates(lines);
    const QList<MoneyCandidateSpan> spans = moneyCandidateSpans(lines);
    ASSERT_EQ(records.size(), spans.size());
    for (qsizetype i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(spans[i].toCandidate(lines), records[i]);
        EXPECT_EQ(spans[i].labelText(lines), records[i].labelText);
    }
    EXPECT_EQ(records[0].labelText, u"Total"_s);
    EXPECT_EQ(records[1].labelText, u"Total  $1,234.56 then"_s);
    EXPECT_EQ(records[2].labelText, u"   5.00"_s);
}

TEST(MoneyCandidates, WholeMoneyByTheReceiptsNumberStyle)
{
    // Money without cents, grouped by points (rupiah) or commas (yen, won):
    // an amount beside its mark or ending a labelled line, never a date, a
    // time, a phone number, a rate, a count or a size.
    const NumberStyle points{true, true};
    const NumberStyle commas{false, true};
    struct Case {
        const char *line;
        NumberStyle style;
        QList<double> values;
        const char *firstLabel = "";
    };
    const Case cases[] = {
        {"TOTAL   Rp 30.000", points, {30000}, "TOTAL"},
        {"ES TEH   2   5.000   10.000", points, {5000, 10000}, "ES TEH   2"},
        {"TGL 12.05.2024 JAM 14.30", points, {}},
        {"TELP 021-5551234", points, {}},
        {"PPN 11%", points, {}},
        {"\u5408\u8a08   \u00a51,080", commas, {1080}, "\u5408\u8a08"},
        {"\u304b\u3089\u3042\u3052 2\u500b \u00d7\u00a5120   \u00a5240", commas, {120, 240}},
        {"\u7dd1\u8336 500ml   \u00a5130", commas, {130}},
        {"\uac70\uc2a4\ub984\ub3c8   50", commas, {50}},
    };
    for (const Case &c : cases) {
        const QString line = QString::fromUtf8(c.line);
        const QList<MoneyMatchSpan> got = moneyMatchSpans(line, c.style);
        QList<double> values;
        for (const MoneyMatchSpan &span : got)
            values.append(span.value);
        EXPECT_EQ(values, c.values) << c.line;
        if (!got.isEmpty() && *c.firstLabel) {
            EXPECT_EQ(line.mid(got.first().labelStart, got.first().labelLength),
                      QString::fromUtf8(c.firstLabel))
                << c.line;
        }
    }
    // Money with cents is read as it always was.
    EXPECT_EQ(moneyMatchSpans(u"Total 12.50"_s, NumberStyle{}).size(), 1);
}

TEST(MoneyCandidates, NumbersThatAreNoMoneyByTheirShape)
{
    // A part of a date, a time of day, a range of opening hours, a measure
    // or a count with its unit, a house number or a postcode: never money.
    // The amounts beside them still are.
    const NumberStyle cents{};
    const NumberStyle commaCents{true, false};
    const NumberStyle rupiah{true, true};
    struct Case {
        const char *line;
        NumberStyle style;
        QList<double> values;
    };
    const Case cases[] = {
        {"Datum 03.07.21 18:42", commaCents, {}},
        {"Datum 03.07.21 18.42", commaCents, {}},
        {"Mo-Sa 8.00 - 21.00 Uhr", commaCents, {}},
        {"Open Mon-Sat 8.00am - 6.00pm", cents, {}},
        {"Öppet alla dagar 7.00-22.00", commaCents, {}},
        {"Orario 8.30 - 13.00", commaCents, {}},
        {"Horario: L-V 9.00 a 21.00", commaCents, {}},
        {"8.00 - 21.00", cents, {}},
        {"Date 14.05.24 Time 10.32", cents, {}},
        {"Datum: 12.03. Tijd: 09.14", commaCents, {}},
        {"2024.07.03", cents, {}},
        {"Mineralwasser 0,75 l   0,59", commaCents, {0.59}},
        {"COCA COLA 0,33L   1,49 A", commaCents, {1.49}},
        {"Bananen 1,25 kg x 1,99   2,49", commaCents, {1.99, 2.49}},
        {"Eier 10,00 Stk   3,29", commaCents, {3.29}},
        {"Litres: 42,37", commaCents, {}},
        {"Beratung 2,50 h   150,00", commaCents, {150.00}},
        // A tax code after an amount is no unit, and an amount after a
        // rate's range is money.
        {"Chleb 4,50 G", commaCents, {4.50}},
        {"Rabatt 10,00 - 2,00", commaCents, {10.00, 2.00}},
        {"TOTAL 12.50 CASH 20.00", cents, {12.50, 20.00}},
        {"Jl. Merdeka No. 45", rupiah, {}},
        {"Jakarta 10110", rupiah, {}},
        {"Jl. Merdeka 45   Rp 12.000", rupiah, {12000}},
        // The unit of the number before is no label of the amount after it;
        // a tax code after a price shaped like a time leaves it a price; a
        // figure's label keeps its number on a line shaped like a town and
        // its postcode.
        {"GULA PASIR 1KG   2.85", cents, {2.85}},
        {"BERAS 5 kg   25,00", commaCents, {25.00}},
        {"MILO 400G   12.50 SR", cents, {12.50}},
        {"TOTAL   21500", NumberStyle{false, true}, {21500}},
        {"TUNAI   50000", NumberStyle{false, true}, {50000}},
        {"Jakarta 12190", NumberStyle{false, true}, {}},
    };
    for (const Case &c : cases) {
        QList<double> values;
        for (const MoneyMatchSpan &span : moneyMatchSpans(QString::fromUtf8(c.line), c.style))
            values.append(span.value);
        EXPECT_EQ(values, c.values) << c.line;
    }
}

TEST(MoneyCandidates, ALineWhoseEveryAmountIsNoMoney)
{
    EXPECT_TRUE(amountsShapedAsNoMoney(u"Open ma-za 7.30 - 18.00"_s));
    EXPECT_TRUE(amountsShapedAsNoMoney(u"Datum 03.07.21 18.42"_s));
    EXPECT_FALSE(amountsShapedAsNoMoney(u"Blumenerde 40,00 l   6,99"_s));
    EXPECT_FALSE(amountsShapedAsNoMoney(u"Kaffee   2,60"_s));
    // No amount at all says nothing.
    EXPECT_FALSE(amountsShapedAsNoMoney(u"Kerkstraat 8"_s));
}
