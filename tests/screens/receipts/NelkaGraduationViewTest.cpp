/*
 * Tests field graduation in three layers. statsTexts turns one report into text lines. rowsOf
 * groups reports into titled sections. NelkaGraduationView reads and resets the graduation file on
 * disk. The fixture deletes that file before and after each test, so a test starts with no file
 * unless it plants one through NelkaGraduation::save. The view reads the file when it is built and
 * again on Refresh. Reset writes an empty store and shows an error label when the write fails.
 */
#include "common/ReviewScreenshot.h"
#include "common/WriteFailures.h"

#include "kestova/learning/NelkaGraduation.h"
#include "kestova/screens/receipts/NelkaGraduationView.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestova;
using nelka::NelkaGradField;
using nelka::NelkaGradState;

namespace {

NelkaGraduation::Report report(const QString &key, NelkaGraduation::Scope scope, NelkaGradState state,
                               double promotion = 0, qint64 streak = 0, double agreement = 0,
                               qint64 applicable = 0, qint64 demotions = 0, qint64 corrections = 0)
{
    // The label is set to the key so rows can be told apart. Every number left at its default is
    // zero.
    NelkaGraduation::Report r;
    r.descriptor.key = key;
    r.descriptor.label = key;
    r.descriptor.scope = scope;
    r.state = state;
    r.promotion = promotion;
    r.streak = streak;
    r.agreement = agreement;
    r.applicable = applicable;
    r.demotions = demotions;
    r.userCorrections = corrections;
    return r;
}

// A store in which the total has graduated and the tax was demoted twice.
void plantGraduationStore()
{
    NelkaGraduation::Store store;
    NelkaGradField total;
    total.state = NelkaGradState::graduated;
    total.applicable = 80;
    total.matches = 78;
    store.fields.insert(QStringLiteral("total"), total);
    NelkaGradField tax;
    tax.demotions = 2;
    tax.applicable = 8;
    tax.matches = 5;
    tax.learnWindow = {true, true, false, true, true};
    store.fields.insert(QStringLiteral("tax"), tax);
    // A failed ASSERT here returns only from this helper, so the calling test keeps running after
    // the failure is reported.
    ASSERT_TRUE(NelkaGraduation::save(store));
}

// Section title rows are skipped. A key that is not found yields an empty list, so the comparison
// fails instead of crashing.
QStringList statsOf(const QList<GraduationRow> &rows, const QString &key)
{
    for (const GraduationRow &row : rows)
        if (!row.section && row.key == key)
            return row.stats;
    return {};
}

} // namespace

TEST(NelkaGraduationModel, TextsOfTheRows)
{
    using Scope = NelkaGraduation::Scope;
    const auto L = NelkaGradState::learning;
    const auto G = NelkaGradState::graduated;
    struct Case {
        NelkaGraduation::Report report;
        QStringList stats;
    };
    // Ratios become rounded percents: 0.634 gives 63%, 0.625 gives 63%, 0.995 gives 100%, 0.005
    // gives 1% and 0.015 gives 2%. A graduated report ignores its promotion and streak and says it
    // owns the field. Nonzero demotions or corrections add one more line each, and zero counts add
    // none.
    const Case cases[] = {
        {report("a", Scope::receipt, L), {"0% to graduate \u00b7 run 0", "agree 0% \u00b7 0 seen"}},
        {report("b", Scope::receipt, L, 0.634, 12, 0.625, 40),
         {"63% to graduate \u00b7 run 12", "agree 63% \u00b7 40 seen"}},
        {report("c", Scope::receipt, G, 0.2, 3, 0.995, 200, 0, 1),
         {"owns this field \u00b7 FM monitoring", "agree 100% \u00b7 200 seen", "you fixed \u00d71"}},
        {report("d", Scope::receipt, L, 1, 0, 0.5, 2, 2, 0),
         {"100% to graduate \u00b7 run 0", "agree 50% \u00b7 2 seen", "demoted \u00d72"}},
        {report("e", Scope::receipt, L, 0.005, 0, 0.015, 1),
         {"1% to graduate \u00b7 run 0", "agree 2% \u00b7 1 seen"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NelkaGraduationModel::statsTexts(c.report), c.stats)
            << c.report.descriptor.key.toStdString();

    // Sections: receipt before vendor, titles upper-cased, an empty one left out.
    const QList<GraduationRow> onlyReceipts = NelkaGraduationModel::rowsOf(
        {report("total", Scope::receipt, G), report("tax", Scope::receipt, L, 2)});
    ASSERT_EQ(onlyReceipts.size(), 3);
    EXPECT_TRUE(onlyReceipts[0].section);
    EXPECT_EQ(onlyReceipts[0].title, QStringLiteral("RECEIPT FIELDS"));
    EXPECT_EQ(onlyReceipts[1].progress, 1.0);
    EXPECT_TRUE(onlyReceipts[1].graduated);
    EXPECT_EQ(onlyReceipts[2].progress, 1.0) << "a learning bar is at most full";
    // Two sections plus two fields make four rows, and the vendor title sits third, after the
    // receipt field.
    const QList<GraduationRow> both = NelkaGraduationModel::rowsOf(
        {report("total", Scope::receipt, L), report("vendor.name", Scope::vendor, L)});
    ASSERT_EQ(both.size(), 4);
    EXPECT_EQ(both[2].title, QStringLiteral("VENDOR FIELDS"));
}

class NelkaGraduationViewTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(NelkaGraduation::filePath()); }
    void TearDown() override { QFile::remove(NelkaGraduation::filePath()); }
};

TEST_F(NelkaGraduationViewTest, FreshStoreRefreshAndResetByKeyboard)
{
    NelkaGraduationView view;
    view.resize(520, 640);
    view.show();
    // Even with no file, reports() lists every known field, each still learning.
    const QList<NelkaGraduation::Report> all = NelkaGraduation::reports();
    ASSERT_FALSE(all.isEmpty());
    // No file: every field learns.
    EXPECT_EQ(view.summaryLabel()->text(),
              QStringLiteral("0 of %1 fields graduated \u00b7 FM is the floor").arg(all.size()));
    EXPECT_EQ(statsOf(view.model().rows().rows(), QStringLiteral("total")),
              (QStringList{"0% to graduate \u00b7 run 0", "agree 0% \u00b7 0 seen"}));

    // Refresh reads what was learned meanwhile.
    plantGraduationStore();
    view.refreshButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.refreshButton(), Qt::Key_Space);
    EXPECT_TRUE(view.summaryLabel()->text().startsWith(QStringLiteral("1 of ")));
    EXPECT_TRUE(statsOf(view.model().rows().rows(), QStringLiteral("tax"))
                    .contains(QStringLiteral("demoted \u00d72")));
    // all.size() + 2 means the full field list spans both the receipt and vendor sections.
    EXPECT_EQ(view.list()->model()->rowCount(), all.size() + 2) << "two section titles";
    kestova::test::writeReviewScreenshot(&view, QStringLiteral("field-graduation-sheet"));
    kestova::test::writeReviewScreenshots(&view, QStringLiteral("field-graduation"));
    view.resize(420, 480);
    kestova::test::writeReviewScreenshot(&view, QStringLiteral("field-graduation-smallest"));

    // Reset acts at once and every field learns afresh.
    QTest::keyClick(view.refreshButton(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view.resetButton());
    QTest::keyClick(view.resetButton(), Qt::Key_Space);
    EXPECT_TRUE(view.summaryLabel()->text().startsWith(QStringLiteral("0 of ")));
    EXPECT_TRUE(view.errorLabel()->isHidden());
    QFile file(NelkaGraduation::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A successful reset leaves the file holding an empty fields object.
    EXPECT_EQ(file.readAll(), QByteArray(R"({"fields":{}})"));
}

TEST_F(NelkaGraduationViewTest, ResetIntoAnUnwritableFolderSaysSo)
{
    plantGraduationStore();
    NelkaGraduationView view;
    view.show();
    ASSERT_TRUE(view.summaryLabel()->text().startsWith(QStringLiteral("1 of ")));
    {
        // Writes fail only inside this scope. Hosts that cannot make the folder read-only skip the
        // test.
        kestova::test::ReadOnlyFolder readOnly(NelkaGraduation::folderPath());
        if (!readOnly.active())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        view.resetButton()->click();
        EXPECT_FALSE(view.errorLabel()->isHidden());
        EXPECT_EQ(view.errorLabel()->text(), QStringLiteral("Couldn't reset field graduation"));
        // A failed reset keeps the previously loaded records on screen.
        EXPECT_TRUE(view.summaryLabel()->text().startsWith(QStringLiteral("1 of ")))
            << "the old records stay";
    }
    kestova::test::writeReviewScreenshot(&view, QStringLiteral("field-graduation-reset-failed"));
    // The next Refresh starts clean; a Reset that works clears the message.
    view.resetButton()->click();
    EXPECT_TRUE(view.errorLabel()->isHidden());
    EXPECT_TRUE(view.summaryLabel()->text().startsWith(QStringLiteral("0 of ")));
}
