/*
 * Builds receipt files on disk and checks what ReceiptPreviewSheet shows for each. paintedReceipt,
 * writePdf and writeHeic make a drawn image, a one-page PDF and a HEIC copy of that image. The
 * tests open a sheet and take its QLEngineView. For each path given to setPath, they check the
 * chosen kind, the page count, the note label's text and visibility, and whether dark pixels
 * appear. The last test covers the header: the icon picked per extension, middle elision of a long
 * name, and closing by Escape or the close button.
 */
#include "kestova/components/ReceiptPreviewSheet.h"
#include "common/ReviewScreenshot.h"
#include "common/TestSupport.h"
#include "kestova/components/ElidedLabel.h"
#include "kestova/components/QLEngineView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace kestova::test {
namespace {

QImage paintedReceipt()
{
    // The two black bars give showsInk something dark to find, and 240 by 320 is the size the
    // image cases expect after decoding.
    QImage image(240, 320, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(20, 20, 200, 24, Qt::black);
    p.fillRect(20, 80, 120, 12, Qt::black);
    return image;
}

bool writePdf(const QString &path)
{
    QPdfWriter writer(path);
    // The page is set as 200 by 300 points, but a QPainter on a QPdfWriter draws in device units
    // at the writer's resolution, 1200 dpi by default, so the coordinates below are far larger
    // than the point size.
    writer.setPageSize(QPageSize(QSizeF(200, 300), QPageSize::Point));
    QPainter p(&writer);
    if (!p.isActive())
        return false;
    p.drawText(QPointF(400, 400), QStringLiteral("TOTAL 12.00"));
    // A dark band the preview must show.
    p.fillRect(QRectF(0, 1200, writer.width(), 600), Qt::black);
    // end() returns false when finishing the file fails, and both callers assert on that result.
    return p.end();
}

bool writeHeic(const QString &path)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("source.png"));
    if (!paintedReceipt().save(png))
        return false;
    QProcess encoder;
    // Runs the external heif-enc tool; if it cannot start, waitForFinished returns false and the
    // HEIC case is not added.
    encoder.start(QStringLiteral("heif-enc"),
                  {QStringLiteral("-q"), QStringLiteral("90"), png, QStringLiteral("-o"), path});
    // A crash, a nonzero exit code or not finishing within 60 seconds all count as failure.
    return encoder.waitForFinished(60000) && encoder.exitStatus() == QProcess::NormalExit &&
           encoder.exitCode() == 0;
}

// Some pixel of the shown picture is dark: the pane is not blank.
bool showsInk(QWidget &widget)
{
    const QImage shot = widget.grab().toImage();
    // Samples every second row and column, a quarter of the pixels, which is enough to hit solid
    // bars; any grey level below 60 counts as ink.
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            if (qGray(shot.pixel(x, y)) < 60)
                return true;
        }
    }
    return false;
}

TEST(ReceiptPreviewSheetTest, PreviewsPdfImageAndHeicAndSaysWhatItCannotShow)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    const QString png = dir.filePath(QStringLiteral("receipt.png"));
    const QString heic = dir.filePath(QStringLiteral("receipt.heic"));
    const QString corrupt = dir.filePath(QStringLiteral("corrupt.png"));
    const QString disguised = dir.filePath(QStringLiteral("notes.pdf"));
    ASSERT_TRUE(writePdf(pdf));
    ASSERT_TRUE(paintedReceipt().save(png));
    const bool haveHeic = writeHeic(heic);
    {
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A PNG header followed by 200 filler bytes: the file looks like a PNG but holds no
        // decodable image, so it must end in the cannot-preview note.
        f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, 'z'));
        QFile t(disguised);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("just some text, not a PDF");
    }

    ReceiptPreviewSheet sheet(pdf);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // The same view is reused for every path set below, so no new sheet is opened per case.
    QLEngineView &view = *sheet.preview();
    EXPECT_EQ(view.kind(), QLEngineView::Kind::pdf);
    EXPECT_EQ(view.pageCount(), 1);
    // Pages are drawn when the view gets to them.
    EXPECT_TRUE(spinUntil([&] { return showsInk(view); }, 30000)) << "the PDF page shows blank";
    writeReviewScreenshot(&sheet, QStringLiteral("receipt-preview-pdf"));

    struct Case {
        QString path;
        QLEngineView::Kind kind;
        QString note; // shown instead of a preview
    };
    // An empty note means the label must be hidden. Corrupt data, a text file named .pdf and a
    // directory all give cannotPreview, while a missing path gets its own message.
    QList<Case> cases = {
        {png, QLEngineView::Kind::image, {}},
        {corrupt, QLEngineView::Kind::none, QLEngineView::cannotPreview},
        {disguised, QLEngineView::Kind::none, QLEngineView::cannotPreview},
        {dir.path(), QLEngineView::Kind::none, QLEngineView::cannotPreview},
        {dir.filePath(QStringLiteral("gone.png")), QLEngineView::Kind::none, "The receipt file is missing."},
    };
    // HEIC is checked only when the fixture was made; otherwise the test records a failure but
    // still runs the other cases.
    if (haveHeic)
        cases.append({heic, QLEngineView::Kind::image, {}});
    else
        ADD_FAILURE() << "heif-enc could not make the HEIC fixture";
    for (const Case &c : cases) {
        view.setPath(c.path);
        EXPECT_EQ(view.kind(), c.kind) << c.path.toStdString();
        // findChild returns the first QLabel under the view, and the checks treat that label as
        // the note.
        auto *note = view.findChild<QLabel *>();
        ASSERT_TRUE(note);
        EXPECT_EQ(note->isVisibleTo(&view), !c.note.isEmpty()) << c.path.toStdString();
        EXPECT_EQ(note->text(), c.note) << c.path.toStdString();
        if (c.kind == QLEngineView::Kind::image) {
            // Both the PNG and the HEIC come from paintedReceipt, so decoding must give back its
            // 240 by 320 size.
            EXPECT_EQ(view.image().size(), QSize(240, 320)) << c.path.toStdString();
            EXPECT_TRUE(showsInk(view)) << c.path.toStdString();
        }
    }
}

// Without the PDF module a PDF says why it is not shown, and images still
// show.
TEST(ReceiptPreviewSheetTest, WithoutThePdfModuleAPdfSaysWhy)
{
    QTemporaryDir dir;
    QTemporaryDir noModules;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    const QString png = dir.filePath(QStringLiteral("receipt.png"));
    ASSERT_TRUE(writePdf(pdf));
    ASSERT_TRUE(paintedReceipt().save(png));
    // Points the module directory at an empty temporary folder, so no PDF module can be found
    // there.
    ScopedEnvironment nowhere("KESTOVA_MODULE_DIR", noModules.path().toUtf8());

    ReceiptPreviewSheet sheet(pdf);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QLEngineView &view = *sheet.preview();
    EXPECT_EQ(view.kind(), QLEngineView::Kind::none);
    EXPECT_EQ(view.pageCount(), 0);
    auto *note = view.findChild<QLabel *>();
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisibleTo(&view));
    // The note names the missing module file, and the PDF then counts as kind none with zero
    // pages.
    EXPECT_EQ(note->text(), QStringLiteral("This PDF can't be previewed: kestova-pdf.so is not installed."));
    writeReviewScreenshot(&sheet, QStringLiteral("receipt-preview-without-pdf-module"));

    // Switching the same view to a PNG must hide the label it showed for the PDF.
    view.setPath(png);
    EXPECT_EQ(view.kind(), QLEngineView::Kind::image);
    EXPECT_FALSE(note->isVisibleTo(&view));
}

TEST(ReceiptPreviewSheetTest, HeaderNamesTheFileAndClosesOnEscapeOrButton)
{
    // Extensions match regardless of case (PDF, JPG). Image types, HEIF, TIFF and WebP included,
    // get the photo symbol, and anything else, even a name with no extension, gets the plain
    // document symbol.
    const std::pair<const char *, const char *> icons[] = {
        {"a.PDF", "doc.richtext.fill"}, {"a.JPG", "photo.fill"},  {"a.heif", "photo.fill"},
        {"a.tif", "photo.fill"},        {"a.webp", "photo.fill"}, {"a.txt", "doc.fill"},
        {"noextension", "doc.fill"},
    };
    for (const auto &[name, symbol] : icons)
        EXPECT_EQ(ReceiptPreviewSheet::iconName(QString::fromLatin1(name)), symbol) << name;

    QTemporaryDir dir;
    const QString path =
        dir.filePath(QStringLiteral("a-very-long-receipt-name-from-the-scanner-2025-03-05-blue-bottle.png"));
    ASSERT_TRUE(paintedReceipt().save(path));
    ReceiptPreviewSheet sheet(path);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // At 200 pixels the long name cannot fit, so the label must elide in the middle: it keeps the
    // start and the .png extension and puts the ellipsis U+2026 between them.
    sheet.nameLabel()->resize(200, sheet.nameLabel()->height());
    const QString shown = sheet.nameLabel()->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("a-very")) && shown.endsWith(QStringLiteral(".png")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));

    QSignalSpy finished(&sheet, &QDialog::finished);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
    // Escape finished the dialog; open() shows it again so the close button has a running dialog
    // to finish, which brings the count to two.
    sheet.open();
    sheet.closeButton()->click();
    EXPECT_EQ(finished.count(), 2);
}

} // namespace
} // namespace kestova::test
