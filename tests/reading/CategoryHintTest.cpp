/*
 * Tests categoryHint, which picks a spending category from a merchant name and receipt lines, and
 * checks the keyword table it uses. One test walks worked cases through the public function, and
 * the other pins the table's size so that any added or removed keyword shows up as a failure.
 */
#include "kestova/reading/CategoryHint.h"

#include <gtest/gtest.h>

using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

TEST(CategoryHint, Examples)
{
    // Twenty-five filler lines put "Pizza night" at index 25, the 26th line, just past the 25
    // lines that are read, so the expected answer is Other.
    QStringList late;
    for (int i = 0; i < 25; ++i)
        late.append(u"line %1"_s.arg(i));
    late.append(u"Pizza night"_s);

    struct Case {
        const char *what;
        QString merchant;
        QStringList lines;
        QString category;
    };
    // In the first case the merchant's row wins over the lines' "attorney". In the third case
    // "hotel" and "attorney" score one each, and Travel wins the tie. "Grillhouse" and "AT&T" show
    // that keywords match inside words and may hold symbols.
    const Case cases[] = {
        {"merchant decides in table order",
         u"Zipcar Pizza"_s,
         {u"attorney attorney"_s},
         u"Rides & Transport"_s},
        {"text counts distinct keywords",
         u"Unknown Merchant"_s,
         {u"Restaurant"_s, u"PIZZA"_s, u"hotel"_s},
         u"Meals"_s},
        {"tie goes to the earlier row", u"Unknown Merchant"_s, {u"hotel"_s, u"attorney"_s}, u"Travel"_s},
        {"only the first 25 lines", u"Unknown Merchant"_s, late, u"Other"_s},
        {"keywords inside words", u"Grillhouse Kitchen"_s, {}, u"Meals"_s},
        {"repeats count once",
         u"Unknown Merchant"_s,
         {u"hotel hotel hotel hotel hotel"_s, u"attorney lawyer"_s},
         u"Professional Svcs"_s},
        {"nothing", u"Unknown Merchant"_s, {}, u"Other"_s},
        {"symbols in keywords", u"AT&T Store"_s, {}, u"Utilities"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(categoryHint(c.merchant, c.lines), c.category) << c.what;
}

TEST(CategoryHint, TableShape)
{
    qsizetype keywords = 0;
    // Each keyword must already be lower case, so a capitalised entry fails here.
    for (const CategoryKeywords &row : categoryKeywords()) {
        keywords += row.keywords.size();
        for (const QString &k : row.keywords)
            EXPECT_EQ(k, k.toLower()) << k.toStdString();
    }
    // The expected counts are 10 rows and 127 keywords in all.
    EXPECT_EQ(categoryKeywords().size(), 10);
    EXPECT_EQ(keywords, 127);
}
