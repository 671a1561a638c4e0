#include "kestova/import/ModelAnswer.h"
#include "kestova/learning/NelkaLearning.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace kestova;
using namespace Qt::StringLiterals;
namespace MA = kestova::ModelAnswer;

namespace {

class LearnedRecallTest : public ::testing::Test {
protected:
    void SetUp() override { forget(); }
    void TearDown() override { forget(); }

    static void forget()
    {
        QDir(NelkaLearning::folderPath()).removeRecursively();
        NelkaLearning::resetForTesting();
    }

    // What the import writes for a receipt the rules read as `merchant` and
    // `total`, after the learned parser's reading fills it.
    static Transaction imported(const QString &text, const QString &merchant, double total)
    {
        Transaction t;
        t.id = u"t"_s;
        t.merchant = merchant;
        t.amount = -total;
        t.date = u"2018-03-12"_s;
        t.rawOCRText = text;
        MA::fillFromNelka(t, NelkaLearning::extract(text), u"MY"_s);
        return t;
    }
};

const QString harborHeading = u"TAX INVOICE\nHARBOR STATIONERS SDN BHD\nLOT 3 JALAN PELABUR 23/1\n"
                              u"40300 SHAH ALAM SELANGOR\nTEL 03-5510 2233\n"_s;
const QString bakeryHeading = u"TAX INVOICE\nSUNRISE BAKERY SDN BHD\nNO 18 JALAN MERANTI 5\n"
                              u"47100 PUCHONG SELANGOR\nTEL 03-8070 1122\n"_s;

QString body(const char *items, double subtotal, double tax, double cash)
{
    const double total = subtotal + tax;
    return QString::asprintf(
        "DATE 12/03/2018\n%s\nSUBTOTAL %.2f\nTAX %.2f\nTOTAL %.2f\nCASH %.2f\nCHANGE %.2f\n"
        "THANK YOU",
        items, subtotal, tax, total, cash, cash - total);
}

// The user corrects a shop's receipt once. That shop's next receipt takes
// the corrected fields from the learned parser's recall, over what the rules
// misread, and keeps them; an unrelated shop's receipt, laid out the same
// way, keeps what the rules read.
TEST_F(LearnedRecallTest, AShopsCorrectionFillsThatShopsReceiptsAndNoOthers)
{
    const QString taught = harborHeading + body("PEN BLUE 2 X 1.50\nPAPER A4", 7.74, 0.46, 10);
    NelkaLearning::teach(u"merchant"_s, u"HARBOR STATIONERS SDN BHD"_s, std::nullopt, taught);
    NelkaLearning::teach(u"total"_s, u"8.20"_s, 8.20, taught);

    const Transaction sameShop =
        imported(harborHeading + body("FILE CLEAR\nSTAPLER", 14.53, 0.87, 20), u"TAX INVOICE"_s, 20.00);
    EXPECT_EQ(sameShop.merchant, u"HARBOR STATIONERS SDN BHD"_s);
    EXPECT_EQ(sameShop.amount, -15.40);
    EXPECT_TRUE(sameShop.pinnedFields.contains(u"merchant"_s));
    EXPECT_TRUE(sameShop.pinnedFields.contains(u"amount"_s));

    const Transaction otherShop =
        imported(bakeryHeading + body("WHITE BREAD 2 X 2.50\nBUTTER BUN", 14.53, 0.87, 20),
                 u"SUNRISE BAKERY SDN BHD"_s, 15.40);
    EXPECT_EQ(otherShop.merchant, u"SUNRISE BAKERY SDN BHD"_s);
    EXPECT_EQ(otherShop.amount, -15.40);
    EXPECT_TRUE(otherShop.pinnedFields.isEmpty());
}

} // namespace
