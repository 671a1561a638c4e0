#include "kestova/learning/NelkaGraduation.h"
#include "kestova/services/Clock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace kestova;
using nelka::NelkaFieldType;
using nelka::NelkaGradState;

namespace {

class NelkaGraduationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setShared(&clock);
        QFile::remove(NelkaGraduation::filePath());
    }
    void TearDown() override { Clock::setShared(nullptr); }

    ManualClock clock;
};

NelkaGraduation::Observation obs(const QString &key, std::optional<QString> nl, std::optional<QString> fm,
                                 NelkaFieldType kind = NelkaFieldType::money)
{
    return {key, kind, std::move(nl), std::move(fm)};
}

} // namespace

TEST(NelkaGraduationAgrees, RulesPerKind)
{
    struct Case {
        const char *a, *b;
        NelkaFieldType kind;
        bool agree;
    };
    const Case cases[] = {
        {"$1,234.50", "1234.5", NelkaFieldType::money, true},
        {"12.50", "12.51", NelkaFieldType::money, false},
        {"12.504", "12.50", NelkaFieldType::money, true},
        {"12,50", "12.50", NelkaFieldType::money, false},
        {"ABC", "abc", NelkaFieldType::money, true}, // no digits: text rule
        {"-", "-", NelkaFieldType::money, true},     // a minus alone is no number: text rule
        {"  Corner  Cafe ", "corner cafe", NelkaFieldType::text, true},
        {"Corner Cafe Ltd", "corner cafe", NelkaFieldType::text, false},
        {"2024-01-05", "2024/01/05", NelkaFieldType::date, true},
        {"Jan 5 2024", "2024-01-05", NelkaFieldType::date, false},
        {"Info@Shop.COM/", "info@shop.com", NelkaFieldType::email, true},
        {"https://Shop.com/", "https://shop.com", NelkaFieldType::url, true},
        {"(555) 123-4567", "555.123.4567", NelkaFieldType::phone, true},
        {"n/a", "none", NelkaFieldType::phone, true}, // both without digits
        {"", "12.00", NelkaFieldType::money, false},
        {"abc", "  \n", NelkaFieldType::text, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NelkaGraduation::agrees(c.a, c.b, c.kind), c.agree) << c.a << " vs " << c.b;
    EXPECT_EQ(digitsOnly(QStringLiteral("a1²½٣")), QStringLiteral("1²½٣"));
}

TEST_F(NelkaGraduationTest, ObservationsGraduateOnThirtiethAndSkipBlankPairs)
{
    auto r = NelkaGraduation::observe({});
    EXPECT_TRUE(r.transitions.isEmpty());
    EXPECT_FALSE(QFile::exists(NelkaGraduation::filePath()));

    r = NelkaGraduation::observe({obs("tip", std::nullopt, QStringLiteral("  "))});
    EXPECT_TRUE(QFile::exists(NelkaGraduation::filePath())); // saved even when all were skipped
    for (const auto &rep : NelkaGraduation::reports())
        EXPECT_EQ(rep.applicable, 0);

    for (int i = 1; i <= 29; ++i)
        EXPECT_TRUE(NelkaGraduation::observe({obs("total", "12.00", "12")}).transitions.isEmpty());
    r = NelkaGraduation::observe({obs("total", "12.00", "12"), obs("merchant", "Cafe", std::nullopt)});
    ASSERT_EQ(r.transitions.size(), 1);
    EXPECT_EQ(r.transitions[0].key, "total");
    EXPECT_EQ(r.transitions[0].to, NelkaGradState::graduated);
    EXPECT_EQ(r.graduated, QSet<QString>{"total"});
    EXPECT_EQ(NelkaGraduation::graduatedKeys(), QSet<QString>{"total"});

    // Only the model's value: a disagreement.
    NelkaGraduation::observe({obs("subtotal", std::nullopt, "3.00")});
    for (const auto &rep : NelkaGraduation::reports()) {
        if (rep.descriptor.key == "subtotal") {
            EXPECT_EQ(rep.agreement, 0.0);
        }
        if (rep.descriptor.key == "merchant") {
            EXPECT_EQ(rep.agreement, 1.0);
        }
    }
}

TEST_F(NelkaGraduationTest, UserFeedbackPromotesOnSixthConfirmationAndCorrectionDemotes)
{
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(NelkaGraduation::recordUserFeedback("vendor.email", true));
    const auto up = NelkaGraduation::recordUserFeedback("vendor.email", true);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->to, NelkaGradState::graduated);
    const auto down = NelkaGraduation::recordUserFeedback("vendor.email", false);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->from, NelkaGradState::graduated);
    EXPECT_EQ(down->to, NelkaGradState::learning);
}

TEST_F(NelkaGraduationTest, ReportsWithoutFileAreSortedAndCreateNothing)
{
    const auto reps = NelkaGraduation::reports();
    EXPECT_FALSE(QFile::exists(NelkaGraduation::filePath()));
    ASSERT_EQ(reps.size(), NelkaGraduation::allDescriptors().size());
    bool seenVendor = false;
    QString lastLabel;
    for (const auto &r : reps) {
        EXPECT_EQ(r.state, NelkaGradState::learning);
        EXPECT_EQ(r.promotion, 0.0);
        EXPECT_FALSE(r.graduatedAt);
        const bool vendor = r.descriptor.scope == NelkaGraduation::Scope::vendor;
        if (vendor && !seenVendor) {
            seenVendor = true;
            lastLabel.clear();
        }
        EXPECT_FALSE(!vendor && seenVendor) << "receipt fields come first";
        EXPECT_LE(lastLabel, r.descriptor.label);
        lastLabel = r.descriptor.label;
    }
    EXPECT_TRUE(seenVendor);
    const auto all = NelkaGraduation::allDescriptors();
    EXPECT_EQ(all.first().key, "total");
    EXPECT_EQ(all.first().label, "Amount");
    EXPECT_EQ(all.last().label, QString::fromUtf8("Vendor · Website"));
    EXPECT_EQ(all.last().kind, NelkaFieldType::url);
}

TEST_F(NelkaGraduationTest, UndecodableFileReadsEmptyAndIsReplacedAndResetEmpties)
{
    QFile f(NelkaGraduation::filePath());
    QDir().mkpath(NelkaGraduation::folderPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"fields":{"total":{"state":"retired"}}})");
    f.close();
    EXPECT_TRUE(NelkaGraduation::graduatedKeys().isEmpty());
    NelkaGraduation::observe({obs("tax", "1.00", "1.00")});
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject fields = QJsonDocument::fromJson(f.readAll()).object().value("fields").toObject();
    f.close();
    EXPECT_EQ(fields.keys(), QStringList{"tax"});
    QFile aside(NelkaGraduation::filePath() + ".corrupt");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "the undecodable file is kept aside";
    EXPECT_EQ(aside.readAll(), QByteArray(R"({"fields":{"total":{"state":"retired"}}})"));

    NelkaGraduation::reset();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(R"({"fields":{}})"));
    EXPECT_TRUE(NelkaGraduation::graduatedKeys().isEmpty());
}
