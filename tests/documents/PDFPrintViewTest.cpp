/*
 * Checks how PDFPrintView splits a tall DocumentLayout into printed sheets. The layout is scaled
 * so its width fits the printable area, and it breaks only on row edges. The exceptions are rows
 * taller than a sheet, which are cut, and rows marked keepWithNext, which move down with the row
 * after them. printOn builds a view for a PDF QPrinter and prints it, then reads the file back
 * through ReadBackPdf. sheetShowing finds which sheet holds a row's texts. With these, the tests
 * compare the predicted page count with the pages actually written and check that rows run in
 * order across sheets.
 */
#include "documents/DocumentTestSupport.h"

#include "kestova/documents/PDFPrintView.h"
#include "kestova/documents/ReportDocument.h"
#include "kestova/model/AppData.h"

#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

// Prints `layout` through a PDF printer on `paper` and reads the sheets back.
std::unique_ptr<ReadBackPdf> printOn(const DocumentLayout &layout, QPageSize::PageSizeId paper,
                                     const QString &path, int *predicted = nullptr)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(paper));
    // The paper size is set before forDevice because the view's sheets come from the printer's
    // printable area; the same printer is then handed to print.
    const std::optional<PDFPrintView> view = PDFPrintView::forDevice(layout, printer);
    if (!view)
        return nullptr;
    // The count is taken from the view before printing, so a caller can compare the plan with the
    // pages the file really has.
    if (predicted)
        *predicted = view->pageCount();
    if (!view->print(printer))
        return nullptr;
    return std::make_unique<ReadBackPdf>(path);
}

// The sheet (0-based) whose text, blanks removed, holds `texts` one right
// after the other; -1 when none does, -2 when two do.
int sheetShowing(const ReadBackPdf &pdf, const QStringList &texts)
{
    // Joining the texts before squeezing means a page only matches when they sit together in
    // order, so a row split over two sheets matches none and gives -1.
    const QString wanted = ReadBackPdf::squeezed(texts.join(QString()));
    int found = -1;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        // Once two pages have matched, found stays -2, since -2 is not -1 and the ternary keeps
        // giving -2.
        if (pdf.squeezedText(page).contains(wanted))
            found = found == -1 ? page : -2;
    }
    return found;
}

} // namespace

TEST(PDFPrintViewTest, PageCountsFollowThePaper)
{
    // 720 × 2000 points in twenty rows of 100.
    const DocumentLayout tall = labelledRows(20, 100);
    // Each case needs ceil(20 / rows a sheet) sheets: Letter 20 / 9 gives 3, A4 20 / 10 gives 2,
    // A5 11 then 9 gives 2.
    const struct {
        const char *name;
        QSizeF printable;
        int pages;
        qreal scale;
    } cases[] = {
        {"Letter", {504, 684}, 3, 0.7},     // 70 per row: 9 rows a sheet
        {"A4", {487, 734}, 2, 487.0 / 720}, // 67.6 per row: 10 rows a sheet
        {"A5", {312, 487}, 2, 312.0 / 720}, // 43.3 per row: 11 rows a sheet
        {"exact fit", {720, 2000}, 1, 1},
    };
    for (const auto &c : cases) {
        const std::optional<PDFPrintView> view = PDFPrintView::make(tall, c.printable);
        ASSERT_TRUE(view) << c.name;
        EXPECT_NEAR(view->contentScale(), c.scale, 1e-9) << c.name;
        EXPECT_EQ(view->pageCount(), c.pages) << c.name;
        // Sheets tile the page without gaps, and break on row edges.
        qreal top = 0;
        // Sheet top and bottom are in layout points, not scaled ones, which is why every break is
        // checked against a 100-point row edge and the last bottom is 2000.
        for (const PDFPrintView::Sheet &sheet : view->sheets()) {
            EXPECT_EQ(sheet.top, top) << c.name;
            EXPECT_EQ(std::fmod(sheet.bottom, 100.0), 0) << c.name;
            top = sheet.bottom;
        }
        EXPECT_EQ(top, 2000) << c.name;
    }
    // A tiny document is one sheet; no printable room or no width, no view.
    EXPECT_EQ(PDFPrintView::make(labelledRows(1, 5), {504, 684})->pageCount(), 1);
    EXPECT_EQ(PDFPrintView::make(DocumentLayout{720, 0, Qt::white, {}}, {504, 684})->pageCount(), 1);
    EXPECT_FALSE(PDFPrintView::make(tall, {504, 0}));
    EXPECT_FALSE(PDFPrintView::make(DocumentLayout{}, {504, 684}));
}

TEST(PDFPrintViewTest, TitlesStayWithTheirRowAndTallRowsAreCut)
{
    // Rows of 100 on sheets holding 2.5 rows: row 1 is a title kept with row 2.
    DocumentLayout layout = labelledRows(5, 100);
    layout.rows[1].keepWithNext = true;
    // Width 720 gives scale 1 and a 250-point sheet holds 2.5 rows. Rows 1 and 2 together would
    // end at 300, past 250, so the first sheet stops at 100 and the second takes 100 to 300.
    const auto view = PDFPrintView::make(layout, {720, 250});
    ASSERT_TRUE(view);
    ASSERT_EQ(view->pageCount(), 3);
    EXPECT_EQ(view->sheets()[0].bottom, 100); // not after the title
    EXPECT_EQ(view->sheets()[1].bottom, 300);

    // A row taller than a sheet is the one thing cut mid-row.
    DocumentLayout tall = labelledRows(3, 100);
    // Row 1 now spans 100 to 700. It cannot start on the first sheet, so that sheet ends at 100.
    // The row is then cut a full sheet below its top, at 100 + 250 = 350, and the last sheet ends
    // with the document at 800.
    tall.rows[1].height = 600;
    const auto cut = PDFPrintView::make(tall, {720, 250});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->sheets()[0].bottom, 100);
    EXPECT_EQ(cut->sheets()[1].bottom, 350);
    EXPECT_EQ(cut->sheets().last().bottom, 800);
}

TEST(PDFPrintViewTest, PrintedSheetsNeverSplitARow)
{
    QTemporaryDir dir;
    const DocumentLayout tall = labelledRows(20, 100);
    const struct {
        QPageSize::PageSizeId paper;
        const char *name;
        int pages;
    } cases[] = {{QPageSize::Letter, "letter", 3}, {QPageSize::A4, "a4", 2}, {QPageSize::A5, "a5", 2}};
    for (const auto &c : cases) {
        int predicted = 0;
        const auto pdf =
            printOn(tall, c.paper, dir.filePath(QString::fromLatin1(c.name) + ".pdf"), &predicted);
        ASSERT_TRUE(pdf && pdf->ok) << c.name;
        EXPECT_EQ(predicted, c.pages) << c.name;
        EXPECT_EQ(pdf->pageCount(), c.pages) << c.name;
        // The written page has the paper's full size in points, not just the printable area the
        // view was built from.
        EXPECT_EQ(pdf->pageSize(0).toSize(), QPageSize(c.paper).size(QPageSize::Point)) << c.name;
        // Each row's label and value together, on exactly one sheet, in order.
        int previous = 0;
        for (int i = 0; i < 20; ++i) {
            const int sheet =
                sheetShowing(*pdf, {QStringLiteral("Row %1").arg(i), QStringLiteral("Value %1").arg(i)});
            // previous starts at 0, so a row found on no sheet (-1) or on two (-2) fails this
            // check, just as a row that goes back to an earlier sheet does.
            EXPECT_GE(sheet, previous) << c.name << " row " << i;
            previous = std::max(previous, sheet);
        }
        // The largest sheet any row reached must be the last one, so every printed sheet carries
        // at least one row.
        EXPECT_EQ(previous, c.pages - 1) << c.name;
    }
}

TEST(PDFPrintViewTest, ReportRowsStayWholeOnEveryPaper)
{
    AppData data;
    // Twelve expenses of -100 to -1200; i % 9 + 1 keeps each day a single digit, e.g. i = 9 gives
    // 2025-08-01.
    for (int i = 0; i < 12; ++i) {
        Transaction t;
        t.id = QString::number(i);
        t.date = QStringLiteral("2025-08-0%1").arg(i % 9 + 1);
        t.category = QStringLiteral("Category %1").arg(i);
        t.amount = -100.0 * (i + 1);
        data.txns.append(t);
    }
    Invoice inv;
    inv.issueDate = QStringLiteral("2025-08-02");
    inv.status = Invoice::Status::Paid;
    inv.items = {{QStringLiteral("l"), QStringLiteral("Work"), 1, 750}};
    data.invoices.append(inv);
    // A month report as of 14 August 2025 built from these figures gives a real, many-section
    // layout to paginate.
    const DocumentLayout page = ReportDocument::layout(
        ReportFigures::compute(data, ReportPeriod::month, QDate(2025, 8, 14)), ReportBrand());

    QTemporaryDir dir;
    for (const QPageSize::PageSizeId paper : {QPageSize::Letter, QPageSize::A4, QPageSize::A5}) {
        int predicted = 0;
        const auto pdf =
            printOn(page, paper, dir.filePath(QStringLiteral("report%1.pdf").arg(int(paper))), &predicted);
        ASSERT_TRUE(pdf && pdf->ok);
        EXPECT_EQ(pdf->pageCount(), predicted);
        for (const char *label : {"Category 11", "Category 4", "Revenue collected", "Outstanding balance",
                                  "Transactions tagged", "Tax-deductible expenses"}) {
            // Finds the report row whose first text is the label and returns all of its cells, so
            // sheetShowing checks that the label and its figures print together on a single sheet.
            const QStringList texts = [&] {
                for (const DocumentRow &row : page.rows)
                    if (row.texts.value(0) == QString::fromLatin1(label))
                        return row.texts;
                return QStringList();
            }();
            ASSERT_FALSE(texts.isEmpty()) << label;
            EXPECT_GE(sheetShowing(*pdf, texts), 0) << label;
        }
    }
}

TEST(PDFPrintViewTest, PaperNoLargerThanItsMarginsGivesNoView)
{
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath(QStringLiteral("tiny.pdf")));
    // ExactMatch keeps the custom point size as given instead of letting it snap to a nearby
    // standard size; one page is too narrow and the other too short to leave any printable room.
    writer.setPageSize(QPageSize(QSizeF(100, 400), QPageSize::Point, QString(), QPageSize::ExactMatch));
    EXPECT_FALSE(PDFPrintView::forDevice(labelledRows(3, 50), writer));
    writer.setPageSize(QPageSize(QSizeF(400, 108), QPageSize::Point, QString(), QPageSize::ExactMatch));
    EXPECT_FALSE(PDFPrintView::forDevice(labelledRows(3, 50), writer));
}
