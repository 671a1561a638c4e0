/*
 * Checks that ReportDocument turns ReportFigures and a ReportBrand into the rows of a financial
 * report, along with its helpers for category bars, shares and cash flow bars. It also checks how
 * logos and company details become header and footer lines, and how OnePagePdf writes the layout
 * as a single PDF page and makes its export folder. The helpers rowOf, rowTexts and hasRow find
 * rows by their first text. figures() builds zeroed figures over six months, and ledger() builds a
 * small set of transactions and one invoice. The longer tests follow that data from AppData
 * through ReportFigures::compute and the layout into a PDF, then read the text back.
 */
#include "common/ReviewScreenshot.h"
#include "common/TestSupport.h"
#include "documents/DocumentTestSupport.h"

#include "kestova/documents/OnePagePdf.h"
#include "kestova/documents/ReportDocument.h"
#include "kestova/model/AppData.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QStandardPaths>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

// Every row's texts, in order.
QList<QStringList> rowTexts(const DocumentLayout &layout)
{
    QList<QStringList> texts;
    for (const DocumentRow &row : layout.rows)
        texts.append(row.texts);
    return texts;
}

// The texts of the row whose first text is `label`; empty when there is none.
QStringList rowOf(const DocumentLayout &layout, const QString &label)
{
    // The first matching row wins; rows with no texts are skipped so first() is never called on an
    // empty list.
    for (const DocumentRow &row : layout.rows) {
        if (!row.texts.isEmpty() && row.texts.first() == label)
            return row.texts;
    }
    return {};
}

bool hasRow(const DocumentLayout &layout, const QString &label)
{
    return !rowOf(layout, label).isEmpty();
}

ReportFigures figures(double revenue, double expenses)
{
    // today is fixed so the footer always reads Generated Mar 5, 2026, and the six months of zero
    // cash flow give the chart its rows without any bars.
    ReportFigures f;
    f.today = QStringLiteral("2026-03-05");
    f.revenue = revenue;
    f.expenses = expenses;
    for (const char *month : {"Oct", "Nov", "Dec", "Jan", "Feb", "Mar"})
        f.cashFlowRows.append({QString::fromLatin1(month), 0, 0});
    return f;
}

// A small constructed ledger on 14 August 2025.
AppData ledger()
{
    AppData data;
    // Ids come from the count added so far, giving t0, t1 and so on in the order of the calls
    // below.
    const auto add = [&](const char *date, double amount, const char *category, bool deductible = false) {
        Transaction t;
        t.id = QStringLiteral("t%1").arg(data.txns.size());
        t.date = QString::fromLatin1(date);
        t.merchant = QStringLiteral("Shop");
        t.category = QString::fromLatin1(category);
        t.amount = amount;
        t.deductible = deductible;
        data.txns.append(t);
    };
    // As of 14 August the quarter takes all five: revenue 4200 + 1800 = 6000 and expenses 900 +
    // 310 + 29 = 1239, so the net is 4761. Deductible expenses are 900 + 29 = 929 and a quarter of
    // the net is 1190.25, shown as $1,190.
    add("2025-07-03", 4200, "Revenue");
    add("2025-08-01", 1800, "Revenue");
    add("2025-07-10", -900, "Contractors", true);
    add("2025-08-12", -310, "Office");
    add("2025-08-13", -29, "Travel", true);
    Invoice inv;
    inv.issueDate = QStringLiteral("2025-07-20");
    inv.status = Invoice::Status::Overdue;
    inv.taxRate = 10;
    // Two items at 500 plus 10% tax make the overdue invoice 1100, the outstanding balance read
    // back from the PDF.
    inv.items = {{QStringLiteral("l"), QStringLiteral("Design"), 2, 500}};
    data.invoices.append(inv);
    data.settings.company = QStringLiteral("Hollis Studio");
    data.settings.address = QStringLiteral("12 Quay Street");
    return data;
}

} // namespace

TEST(ReportDocumentTest, ProfitAndLossRowsAndNetProfitBox)
{
    const struct {
        double revenue;
        double expenses;
        const char *revenueText;
        const char *expensesText;
        const char *net;
    } cases[] = {
        {0, 0, "+$0", "\u2212$0", "+$0.00"},
        {1000, 1500.4, "+$1,000", "\u2212$1,500", "\u2212$500.40"},
        {10000, 4000, "+$10,000", "\u2212$4,000", "+$6,000.00"},
    };
    for (const auto &c : cases) {
        const DocumentLayout page = ReportDocument::layout(figures(c.revenue, c.expenses), ReportBrand());
        EXPECT_EQ(rowOf(page, QStringLiteral("Revenue")).value(1), QString::fromUtf8(c.revenueText));
        EXPECT_EQ(rowOf(page, QStringLiteral("Expenses")).value(1), QString::fromUtf8(c.expensesText));
        EXPECT_EQ(rowOf(page, QStringLiteral("Net Profit")).value(1), QString::fromUtf8(c.net));
    }
    const DocumentLayout profit = ReportDocument::layout(figures(10000, 4000), ReportBrand());
    // A quarter of the 6000 net profit is 1500.
    EXPECT_EQ(rowOf(profit, QStringLiteral("Est. quarterly set-aside (25%)")).value(1),
              QStringLiteral("$1,500"));
}

TEST(ReportDocumentTest, SectionsComeAndGoWithTheirFigures)
{
    ReportFigures f = figures(0, 0);
    // With no category totals and nothing issued, both sections are left out and the tax rows run
    // straight into the footer.
    const DocumentLayout bare = ReportDocument::layout(f, ReportBrand());
    EXPECT_FALSE(hasRow(bare, QStringLiteral("EXPENSES BY CATEGORY")));
    EXPECT_FALSE(hasRow(bare, QStringLiteral("INVOICES")));
    EXPECT_EQ(rowOf(bare, QStringLiteral("Transactions tagged")).value(1), QStringLiteral("0"));
    // The footer follows the last tax row directly.
    EXPECT_EQ(rowTexts(bare).at(bare.rows.size() - 2).value(0), QStringLiteral("Transactions tagged"));
    // The footer has just the date because no company is set; compare footerCompany in
    // HeaderBrandLines.
    EXPECT_EQ(rowTexts(bare).last(), QStringList{QStringLiteral("Generated Mar 5, 2026")});

    f.expenses = 1000;
    // Shares are of the 1000 in expenses: 900 gives 90% and 100 gives 10%.
    f.categoryTotals = {{QStringLiteral("Contractors"), 900}, {QStringLiteral("Office"), 100}};
    f.issued = 2;
    const DocumentLayout full = ReportDocument::layout(f, ReportBrand());
    // The section heading is kept with its next row, so paging never leaves it alone at the bottom
    // of a sheet.
    EXPECT_TRUE(
        full.rows[rowTexts(full).indexOf(QStringList{QStringLiteral("EXPENSES BY CATEGORY")})].keepWithNext);
    EXPECT_EQ(rowOf(full, QStringLiteral("Contractors")), (QStringList{"Contractors", "$900", "90%"}));
    EXPECT_EQ(rowOf(full, QStringLiteral("Office")), (QStringList{"Office", "$100", "10%"}));
    EXPECT_EQ(rowOf(full, QStringLiteral("Issued this period")).value(1), QStringLiteral("2"));
    EXPECT_EQ(rowOf(full, QStringLiteral("Revenue collected")).value(1), QStringLiteral("$0"));
}

TEST(ReportDocumentTest, CategoryBarsAndShares)
{
    const qreal cell = ReportDocument::categoryCellWidth(648);
    EXPECT_EQ(cell, 384);
    EXPECT_EQ(ReportDocument::categoryBarWidth(900, 900, cell), 384);
    // Bars are in proportion to the largest total: 225 / 900 × 384 = 96.
    EXPECT_EQ(ReportDocument::categoryBarWidth(225, 900, cell), 96);
    // A share of 1 / 900 would be about 0.43 wide but is drawn 4 wide, so it stays visible.
    EXPECT_EQ(ReportDocument::categoryBarWidth(1, 900, cell), 4);

    ReportFigures f = figures(0, 100);
    EXPECT_EQ(ReportDocument::shareText(29, f), QStringLiteral("29%"));
    // 0.6% shows as 0%, not 1%, just as 900 of 1239 (72.6%) shows as 72% in the ledger PDF.
    EXPECT_EQ(ReportDocument::shareText(0.6, f), QStringLiteral("0%"));
}

TEST(ReportDocumentTest, CashFlowBarsScaleToThePeak)
{
    QList<ReportFigures::CashFlowRow> rows(6, {QStringLiteral("M"), 0, 0});
    EXPECT_TRUE(ReportDocument::cashFlowBars(rows, 648).isEmpty()); // all zero: nothing drawn

    rows[0].rev = 2000;
    rows[1].exp = 500;
    // The peak of 2000 sets full height at 96, so the 500 expense is 24 tall and starts at y 72,
    // growing up from a baseline at 96. Each of the six columns is 648 / 6 = 108 wide: 7 inset, a
    // 45.5 revenue bar, a 3 gap, then the expense bar at 55.5.
    const auto bars = ReportDocument::cashFlowBars(rows, 648);
    ASSERT_EQ(bars.size(), 6);
    EXPECT_EQ(bars[0].revenue, QRectF(7, 0, 45.5, 96));
    EXPECT_EQ(bars[1].expense, QRectF(108 + 55.5, 72, 45.5, 24));
    EXPECT_EQ(bars[1].revenue.height(), 0);
}

TEST(ReportDocumentTest, HeaderBrandLines)
{
    const QByteArray logo = pngLogo({120, 60}, Qt::darkCyan, QImage::Format_ARGB32);
    // With no company the brand line falls back to Kestova. A logo with no company and no logo
    // name leaves an empty brand text beside the picture. A logo name, when given, comes before
    // the company.
    const struct {
        const char *name;
        const char *company;
        const char *logoName;
        bool withLogo;
        QStringList headerTexts; // brand line, detail lines, title, period
        bool footerCompany;
    } cases[] = {
        {"nothing", "", "", false, {"Kestova", "Financial Report", "This Month"}, false},
        {"company", "Hollis", "", false, {"Hollis", "1 Quay", "Financial Report", "This Month"}, true},
        {"logo and name",
         "Hollis",
         "HS",
         true,
         {"HS", "Hollis", "1 Quay", "Financial Report", "This Month"},
         true},
        {"logo, company", "Hollis", "", true, {"Hollis", "1 Quay", "Financial Report", "This Month"}, true},
        {"logo alone", "", "", true, {"", "Financial Report", "This Month"}, false},
    };
    for (const auto &c : cases) {
        AppSettings settings;
        settings.company = QString::fromLatin1(c.company);
        settings.logoName = QString::fromLatin1(c.logoName);
        if (c.withLogo)
            settings.logoData = logo;
        // The address is only set alongside a company, which is why it appears only in those
        // cases' detail lines.
        if (settings.company == QStringLiteral("Hollis"))
            settings.address = QStringLiteral("1 Quay");
        const ReportBrand brand = ReportBrand::fromSettings(settings, QColor(0x2a, 0x4d, 0x74));
        EXPECT_EQ(brand.logo.isNull(), !c.withLogo) << c.name;
        const DocumentLayout page = ReportDocument::layout(figures(0, 0), brand);
        EXPECT_EQ(page.rows.first().texts, c.headerTexts) << c.name;
        EXPECT_EQ(page.rows.last().texts.size(), c.footerCompany ? 2 : 1) << c.name;
    }

    // A logo that does not decode counts as none.
    AppSettings broken;
    // The bytes start like a PNG but are not one, so decoding fails and the brand has no logo.
    broken.logoData = QByteArray("\x89PNG not really", 15);
    broken.company = QStringLiteral("Hollis");
    EXPECT_TRUE(ReportBrand::fromSettings(broken, Qt::black).logo.isNull());
    // A huge logo is read at a bounded size.
    EXPECT_LE(ReportBrand::decodeLogo(pngLogo({4000, 500}, Qt::darkCyan, QImage::Format_ARGB32)).width(),
              1024);
}

TEST(ReportDocumentTest, LogoNameSizeIsBoundedLikeTheInvoices)
{
    // A size no settings control offers, as a restored ledger may carry:
    // the name is set no larger than 96 points, and a size that is not a
    // positive number gives 18.
    AppSettings settings;
    settings.logoData = pngLogo({120, 60}, Qt::darkCyan, QImage::Format_ARGB32);
    settings.logoName = QStringLiteral("Hollis Studio");
    // Sets the family and size, then returns the header row's height, so a clamped size shows up
    // as the same height as its bound.
    const auto headerHeight = [&](const char *family, double size) {
        settings.logoReportFont = QString::fromLatin1(family);
        settings.logoReportFontSize = size;
        return ReportDocument::layout(figures(0, 0), ReportBrand::fromSettings(settings, Qt::black))
            .rows.first()
            .height;
    };
    for (const char *family : {"System", "DejaVu Sans"}) {
        // An oversized name is clamped to 96 and a negative size falls back to 18, for the system
        // font and for a named family alike.
        EXPECT_EQ(headerHeight(family, 1e12), headerHeight(family, 96)) << family;
        EXPECT_EQ(headerHeight(family, -4), headerHeight(family, 18)) << family;
        EXPECT_LT(headerHeight(family, 96), 400) << family;
    }
}

TEST(ReportDocumentTest, PdfOfALedgerReadsBack)
{
    const AppData data = ledger();
    const ReportFigures f = ReportFigures::compute(data, ReportPeriod::quarter, QDate(2025, 8, 14));
    const DocumentLayout page =
        ReportDocument::layout(f, ReportBrand::fromSettings(data.settings, QColor(0x2a, 0x4d, 0x74)));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    // OnePagePdf puts the whole layout on one page 720 points wide whose height follows the
    // layout, within a point.
    ASSERT_TRUE(OnePagePdf::write(page, path));
    ReadBackPdf pdf(path);
    ASSERT_TRUE(pdf.ok);
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_EQ(pdf.pageSize(0).width(), 720);
    EXPECT_NEAR(pdf.pageSize(0).height(), page.height(), 1);

    const QString text = pdf.flatText(0);
    // Worked figures: Contractors 900 / 1239 is 72%, Office 310 / 1239 is 25%, Travel 29 / 1239 is
    // 2%. The footer joins the app name and the company with a middle dot.
    for (const char *expected : {"This Quarter",
                                 "Hollis Studio",
                                 "12 Quay Street",
                                 "+$6,000",
                                 "\u2212$1,239",
                                 "+$4,761.00",
                                 "Contractors",
                                 "$900",
                                 "72%",
                                 "Office",
                                 "$310",
                                 "25%",
                                 "Travel",
                                 "$29",
                                 "2%",
                                 "Tax-deductible expenses",
                                 "$929",
                                 "$1,190",
                                 "Transactions tagged",
                                 "Issued this period",
                                 "Outstanding balance",
                                 "$1,100",
                                 "Generated Aug 14, 2025",
                                 "Kestova · Hollis Studio"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    // The review picture of the PDF.
    const QImage picture = pdf.document.render(0, (pdf.pageSize(0) * 1.5).toSize());
    // The picture is only saved when the folder can be made; not saving it does not fail the test.
    if (QDir().mkpath(reviewScreenshotDir()))
        picture.save(QDir(reviewScreenshotDir()).filePath(QStringLiteral("report-pdf.png")));
}

TEST(ReportDocumentTest, PdfTextIsTheTextThePageShows)
{
    // Signs, hyphens, brackets and names beyond ASCII: searching or copying
    // the file gives each as the page shows it.
    AppData data = ledger();
    // Hyphens, brackets and letters outside ASCII in the company, address and a category must all
    // come back from pdftotext exactly as written.
    data.settings.company = QStringLiteral("Hollis-Ørsted (Studio) Łódź");
    data.settings.address = QStringLiteral("Straße 12-B, København");
    for (Transaction &t : data.txns) {
        if (t.category == QStringLiteral("Office"))
            t.category = QStringLiteral("Café & Büro (Q-3)");
    }
    const ReportFigures f = ReportFigures::compute(data, ReportPeriod::quarter, QDate(2025, 8, 14));
    const DocumentLayout page =
        ReportDocument::layout(f, ReportBrand::fromSettings(data.settings, QColor(0x2a, 0x4d, 0x74)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(OnePagePdf::write(page, path));

    const std::optional<QString> text = pdfToText(path);
    // pdfToText gives no value when the tool cannot run, and then the test is skipped rather than
    // failed.
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // Every text in the layout must appear in the extracted text; the list of missing texts is
    // expected to be empty.
    EXPECT_EQ(textsMissingFromPdf(page, *text), QStringList()) << text->toStdString();
    for (const char *shown :
         {"\u2212$1,239", "Tax-deductible", "Café & Büro (Q-3)", "Hollis-Ørsted (Studio) Łódź"})
        EXPECT_TRUE(text->contains(QString::fromUtf8(shown))) << shown;
}

TEST(ReportDocumentTest, FailedWriteLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // A default layout has no size, so write fails before touching the existing file.
    DocumentLayout empty; // no size: nothing to write
    EXPECT_FALSE(OnePagePdf::write(empty, path));
    // An unwritable place.
    EXPECT_FALSE(OnePagePdf::write(labelledRows(2, 50), dir.filePath(QStringLiteral("missing/report.pdf"))));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // Only the original file remains, so neither failed write leaves a partial or temporary file
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.pdf")});
}

// The export folder and every folder made on the way to it are the user's
// alone, whatever the umask.
TEST(ReportDocumentTest, ExportFolderIsPrivate)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Emptying the cache first makes exportFolder create every folder between the cache and its
    // own.
    ASSERT_TRUE(QDir(cache).removeRecursively());
    std::optional<QString> folder;
    {
        // With umask 0, any 0700 mode must come from exportFolder itself. The guard puts the old
        // umask back when the block ends.
        const mode_t umask = ::umask(0);
        const auto restoreUmask = qScopeGuard([umask] { ::umask(umask); });
        folder = OnePagePdf::exportFolder();
    }
    ASSERT_TRUE(folder.has_value());
    // Ours, in the user's cache, not the shared temporary folder.
    EXPECT_TRUE(folder->startsWith(cache + QStringLiteral("/Kestova/")));
    // Walks up from the export folder to the cache folder itself, and each level must be mode
    // 0700.
    for (QString made = *folder; made.startsWith(cache); made = QFileInfo(made).path())
        EXPECT_EQ(fileMode(made), 0700) << made.toStdString();
    // After the folder is opened up to everyone, a second call must return the same path and take
    // away every group and other bit again.
    QFile::setPermissions(*folder, QFileDevice::Permissions(0x7777));
    ASSERT_EQ(OnePagePdf::exportFolder(), folder);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(*folder).permissions() & others, QFileDevice::Permissions());
}
