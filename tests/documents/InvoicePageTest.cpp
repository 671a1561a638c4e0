/*
 * Checks InvoicePage from the laid-out rows through to the written PDF. sampleInvoice supplies
 * three priced lines at an 8.25% tax rate and an unparseable due date. brandOf wraps settings in
 * an InvoiceBrand with a fixed colour, and allTexts flattens every row's texts so the tests can
 * look for strings. The tests cover money, quantity and rate formatting, the tax and note rows,
 * the header chosen from logo and company settings, file-name sanitising, and a single-page PDF
 * whose extracted text matches the page.
 */
#include "DocumentTestSupport.h"

#include "kestova/documents/InvoicePage.h"
#include "kestova/documents/OnePagePdf.h"
#include "kestova/model/AppSettings.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

Invoice sampleInvoice()
{
    Invoice inv;
    inv.id = QStringLiteral("inv-1");
    inv.number = QStringLiteral("A-X3K9P2M7Q");
    inv.client = QStringLiteral("Northwind Labs");
    inv.email = QStringLiteral("billing@northwind.example");
    inv.issueDate = QStringLiteral("2025-03-05");
    // This value does not parse as a day, and the layout is expected to show it as a dash, "Due
    // —".
    inv.dueDate = QStringLiteral("not a day");
    inv.status = Invoice::Status::Sent;
    inv.taxRate = 8.25;
    inv.note = QStringLiteral("Payment within 30 days, thank you.");
    inv.items = {Invoice::LineItem{QStringLiteral("a"), QStringLiteral("Design sprint"), 3, 1234.5},
                 Invoice::LineItem{QStringLiteral("b"), QStringLiteral("Hosting"), 2, 10},
                 Invoice::LineItem{QStringLiteral("c"), QStringLiteral("Support hours"), 1.5, 80}};
    return inv;
}

InvoiceBrand brandOf(const AppSettings &settings)
{
    // Every test passes the same colour, so only the settings change between cases.
    return InvoiceBrand::fromSettings(settings, QColor(0x2a, 0x4d, 0x74));
}

QStringList allTexts(const DocumentLayout &page)
{
    QStringList texts;
    for (const DocumentRow &row : page.rows)
        texts += row.texts;
    return texts;
}

} // namespace

TEST(InvoicePage, RowsShowEveryLineAndTheCentTotals)
{
    AppSettings settings;
    settings.company = QStringLiteral("Linden Works");
    settings.address = QStringLiteral("1 Harbour Road");
    const DocumentLayout page = InvoicePage::layout(sampleInvoice(), brandOf(settings));
    // 512 is the page width the PDF test also expects, and the text column is 56 narrower.
    EXPECT_EQ(page.width, 512);
    EXPECT_EQ(page.columnWidth(), 456);
    const QStringList texts = allTexts(page);
    // Each line total is quantity times price: 3 × 1234.50 = 3703.50, 2 × 10 = 20 and 1.5 × 80 =
    // 120, giving a subtotal of 3843.50. 8.25% of that is 317.08875, shown as 317.09, and the
    // total of 4160.58875 shows as 4160.59.
    for (const char *expected : {"Linden Works",
                                 "1 Harbour Road",
                                 "Invoice",
                                 "A-X3K9P2M7Q",
                                 "Sent",
                                 "Billed to",
                                 "Northwind Labs",
                                 "billing@northwind.example",
                                 "Issued Mar 5, 2025",
                                 "Due \u2014",
                                 "3",
                                 "$1,234.50",
                                 "$3,703.50",
                                 "2",
                                 "$10.00",
                                 "$20.00",
                                 "1.5",
                                 "$80.00",
                                 "$120.00",
                                 "Subtotal",
                                 "$3,843.50",
                                 "Tax (8.25%)",
                                 "$317.09",
                                 "Total",
                                 "$4,160.59",
                                 "Payment within 30 days, thank you."})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // No logo: the company heads the page and is the first contact line too.
    EXPECT_EQ(texts.count(QStringLiteral("Linden Works")), 2);
}

TEST(InvoicePage, TaxRowAndQuantityAndRateTexts)
{
    Invoice inv = sampleInvoice();
    inv.note.clear();
    // Builds a fresh layout with default settings on each call, so only the invoice changes
    // between queries.
    const auto has = [](const Invoice &i, const QString &text) {
        return allTexts(InvoicePage::layout(i, brandOf(AppSettings()))).contains(text);
    };
    inv.taxRate = 8;
    EXPECT_TRUE(has(inv, QStringLiteral("Tax (8%)")));
    // No tax row at 0 or below; the total still counts the rate.
    for (const double rate : {0.0, -5.0}) {
        inv.taxRate = rate;
        const QStringList untaxed = allTexts(InvoicePage::layout(inv, brandOf(AppSettings())));
        EXPECT_TRUE(untaxed.contains(QStringLiteral("Subtotal"))) << rate;
        EXPECT_TRUE(untaxed.filter(QStringLiteral("Tax (")).isEmpty()) << rate;
        // Compares against moneyText(inv.total()) rather than a fixed figure, so the check holds
        // whatever total() does with a zero or negative rate.
        EXPECT_TRUE(untaxed.contains(InvoicePage::moneyText(inv.total()))) << rate;
    }
    inv.taxRate = 0;
    // An empty note leaves no note row.
    EXPECT_EQ(InvoicePage::layout(inv, brandOf(AppSettings())).rows.size(), 4 + 3 + 1);

    // Quantities print without trailing zeros and keep their sign.
    const std::pair<double, const char *> quantities[] = {
        {3, "3"}, {1.5, "1.5"}, {0.125, "0.125"}, {-2, "-2"}};
    for (const auto &[qty, text] : quantities)
        EXPECT_EQ(InvoicePage::quantityText(qty), QString::fromUtf8(text)) << qty;
    const std::pair<double, const char *> rates[] = {
        {8, "8"}, {8.25, "8.25"}, {-10, "-10"}, {8.1234567, "8.12346"}};
    for (const auto &[rate, text] : rates)
        EXPECT_EQ(InvoicePage::taxRateText(rate), QString::fromUtf8(text)) << rate;
    // Halves away from zero, unlike the formatter's own rounding.
    EXPECT_EQ(InvoicePage::moneyText(0.125), "$0.13");
    // As a double, 2.675 is stored just below 2.675, so plain binary rounding would give 2.67;
    // expecting 2.68 means halves are judged by their decimal value. 0.125 is exact and rounds up
    // to 0.13.
    EXPECT_EQ(InvoicePage::moneyText(2.675), "$2.68");

    // A receipt's invoice is written in the receipt's currency, every figure.
    const QStringList pounds = allTexts(
        InvoicePage::layout(inv, brandOf(AppSettings()), InvoicePage::pdfPageWidth, QStringLiteral("GBP")));
    EXPECT_TRUE(pounds.contains(InvoicePage::moneyText(inv.total(), QStringLiteral("GBP"))))
        << pounds.join(u'|').toStdString();
    EXPECT_TRUE(pounds.filter(QStringLiteral("$")).isEmpty()) << pounds.join(u'|').toStdString();
    EXPECT_EQ(InvoicePage::moneyText(24.825, QStringLiteral("GBP")), QStringLiteral("\u00A324.83"));
}

TEST(InvoicePage, BrandHeaderCases)
{
    Invoice inv = sampleInvoice();
    AppSettings settings;
    // No logo, no company: our emblem and name.
    QStringList texts = allTexts(InvoicePage::layout(inv, brandOf(settings)));
    // With neither a logo nor a company set, the fallback brand name appears.
    EXPECT_TRUE(texts.contains(QStringLiteral("Kestova")));

    settings.company = QStringLiteral("Linden Works");
    // A logo that decodes, together with a logo name: the name takes the company's place, and the
    // company then appears nowhere.
    settings.logoData = pngLogo({120, 60}, Qt::darkBlue, QImage::Format_RGB32);
    settings.logoName = QStringLiteral("Studio");
    texts = allTexts(InvoicePage::layout(inv, brandOf(settings)));
    EXPECT_TRUE(texts.contains(QStringLiteral("Studio")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Linden Works")));

    // A logo without a name: the company is the first contact line.
    settings.logoName.clear();
    texts = allTexts(InvoicePage::layout(inv, brandOf(settings)));
    // Exactly once, because the logo heads the page, so the company is not repeated as a heading.
    EXPECT_EQ(texts.count(QStringLiteral("Linden Works")), 1);

    // A stored logo that does not decode: the company heads the page, and
    // its contact line stays hidden under the logo name.
    settings.logoData = QByteArray("not an image");
    settings.logoName = QStringLiteral("Studio");
    texts = allTexts(InvoicePage::layout(inv, brandOf(settings)));
    EXPECT_EQ(texts.count(QStringLiteral("Linden Works")), 1);
    // The logo name is dropped along with the logo that does not decode.
    EXPECT_FALSE(texts.contains(QStringLiteral("Studio")));
}

TEST(InvoicePage, FileNamesStayInTheirFolder)
{
    // Slashes, whitespace and a leading dot become hyphens, so "../etc" turns into "-.-etc" and
    // cannot leave the folder; an empty number still gives "Invoice-.pdf".
    const std::pair<const char *, const char *> cases[] = {
        {"A-X3K9P2M7Q", "Invoice-A-X3K9P2M7Q.pdf"}, {"2026/01/7", "Invoice-2026-01-7.pdf"},
        {"../etc", "Invoice--.-etc.pdf"},           {".hidden", "Invoice--hidden.pdf"},
        {"a\nb\tc", "Invoice-a-b-c.pdf"},           {"", "Invoice-.pdf"},
    };
    for (const auto &[number, name] : cases)
        EXPECT_EQ(InvoicePage::fileName(QString::fromUtf8(number)), QString::fromUtf8(name)) << number;
}

TEST(InvoicePage, PdfIsOnePage512PointsWideWithEveryLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppSettings settings;
    settings.company = QStringLiteral("Linden Works");
    Invoice inv = sampleInvoice();
    // Thirty one-unit lines push the page past 1000 points tall, and it must still be written as a
    // single page. They add 30 to the subtotal, making it 3873.50; the tax of 319.56375 shows as
    // 319.56, and the total as 4193.06.
    for (int i = 0; i < 30; ++i)
        inv.items.append(Invoice::LineItem{QString::number(i), QStringLiteral("Extra item %1").arg(i), 1, 1});
    const QString path = dir.filePath(InvoicePage::fileName(inv.number));
    const DocumentLayout page = InvoicePage::layout(inv, brandOf(settings));
    ASSERT_TRUE(OnePagePdf::write(page, path));

    const ReadBackPdf pdf(path);
    ASSERT_TRUE(pdf.ok);
    EXPECT_EQ(pdf.pageCount(), 1);
    EXPECT_NEAR(pdf.pageSize(0).width(), 512, 0.5);
    // The page height is the layout height rounded up to whole points.
    EXPECT_NEAR(pdf.pageSize(0).height(), std::ceil(page.height()), 0.5);
    EXPECT_GT(pdf.pageSize(0).height(), 1000);

    // What a reader of the file sees.
    const std::optional<QString> text = pdfToText(path);
    // A missing pdftotext skips the rest of the test, while an empty string from a failed run
    // fails the checks below.
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    for (const char *expected : {"Invoice", "A-X3K9P2M7Q", "Northwind Labs", "Design sprint", "$3,703.50",
                                 "1.5", "$120.00", "Extra item 29", "Subtotal", "$3,873.50", "Tax (8.25%)",
                                 "$319.56", "Total", "$4,193.06", "Payment within 30 days"})
        EXPECT_TRUE(text->contains(QString::fromUtf8(expected))) << expected;
}

TEST(InvoicePage, PdfTextIsTheTextThePageShows)
{
    // Hyphens and brackets beside capitals and figures, symbols, and names
    // beyond ASCII: searching or copying the file must give each as shown.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppSettings settings;
    settings.company = QStringLiteral("Łódź-Kraków Atelier (Zoë & Søren)");
    settings.address = QStringLiteral("Straße 12-B, 10115 Berlin");
    settings.phone = QStringLiteral("+49 (30) 555-0199");
    settings.email = QStringLiteral("büro@atelier.example");
    Invoice inv = sampleInvoice();
    inv.client = QStringLiteral("Ørsted-Åkesson (DK) ApS");
    inv.items.append(
        {QStringLiteral("d"), QStringLiteral("Übersetzung DE-EN (2h) €90 / £77 / ¥14,000"), 2, 90});
    inv.items.append({QStringLiteral("e"), QStringLiteral("Café-Miete -> Q3 (50%)"), 1, 45.5});
    inv.note = QStringLiteral("Ref. INV-2026-07 (net 30) — 2% off within 10 days");
    const DocumentLayout page = InvoicePage::layout(inv, brandOf(settings));
    const QString path = dir.filePath(InvoicePage::fileName(inv.number));
    ASSERT_TRUE(OnePagePdf::write(page, path));

    const std::optional<QString> text = pdfToText(path);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // Every text of every row must appear in the extracted text after whitespace folding, and on
    // failure the printed text shows what was extracted.
    EXPECT_EQ(textsMissingFromPdf(page, *text), QStringList()) << text->toStdString();
    // These are searched for without folding, so their inner spacing and punctuation must survive
    // extraction exactly.
    for (const char *shown : {"A-X3K9P2M7Q", "Tax (8.25%)", "(Zoë & Søren)"})
        EXPECT_TRUE(text->contains(QString::fromUtf8(shown))) << shown;
}
