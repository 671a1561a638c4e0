// The item reader's trace as the measuring tool prints it.
#include "kestova/reading/ReceiptVocabulary.h"
#include "kestova/reading/items/ItemBlock.h"

#include <gtest/gtest.h>

using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

namespace {

// The trace of the item reader prints each line as it stands, whatever it
// holds.
TEST(ItemTraceText, LinesPrintAsTheyStand)
{
    ItemTrace trace;
    trace.lines = {{u"50%1 OFF %2"_s, ItemTrace::Role::item, u"rule %1"_s},
                   {u"PLAIN"_s, ItemTrace::Role::figure, u"a total, by \"TOTAL\""_s}};
    const QStringList printed = trace.describe();
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[0].contains(u"50%1 OFF %2"_s)) << printed[0].toStdString();
    EXPECT_TRUE(printed[0].endsWith(u"| rule %1"_s)) << printed[0].toStdString();
    EXPECT_TRUE(printed[1].startsWith(u"  2 figure   PLAIN"_s)) << printed[1].toStdString();
}

// A figure's line in the trace names the word that made it one.
TEST(ItemTraceText, FigureLinesNameTheirWord)
{
    const struct {
        const char *label;
        const char *word;
    } cases[] = {
        {"SUMME EUR 12,30", "SUMME"}, {"SUB TOTAL 9.00", "SUB TOTAL"}, {"MwSt 19% 1,90", "MwSt"},
        {"合計 ¥150", "合計"},        {"Rückgeld 0,70", "Rückgeld"},   {"Brot 2,40", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(figureWordOf(QString::fromUtf8(c.label)), QString::fromUtf8(c.word)) << c.label;

    ItemTrace trace;
    readItemBlock({u"Brot 2,40"_s, u"Kaese 4,10"_s, u"SUMME 6,50"_s, u"BAR 10,00"_s}, ItemSums{}, &trace);
    ASSERT_EQ(trace.lines.size(), 4);
    EXPECT_TRUE(trace.lines[2].rule.contains(u"by \"SUMME\""_s)) << trace.lines[2].rule.toStdString();
}

} // namespace
