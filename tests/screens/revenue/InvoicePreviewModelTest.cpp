/*
 * Drives InvoicePreviewModel against a temporary export folder, a fake screen context and a mail
 * hook that records paths, then reads the produced PDFs back to check their content. Each test
 * builds a model through makeModel, which wires the folder and mail checks and spies on
 * saveFileRequested; renders then triggers an intent and waits for the rendered signal, whose
 * first argument tells success. A render must finish before print, the save panel, email or
 * opening the file do anything, and save and prepareExport try again after a failed render.
 * Results show up as store toasts, files on disk, spy counts and the context's recorded URLs.
 */
#include "RevenueTestSupport.h"

#include "common/FakeScreenContext.h"
#include "common/WriteFailures.h"
#include "documents/DocumentTestSupport.h"

#include "kestova/screens/revenue/InvoicePreviewModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestova::test {
namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as having no
// content instead of failing here.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class InvoicePreviewModelTest : public RevenueTest {
protected:
    void SetUp() override
    {
        RevenueTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        exports = dir.filePath(QStringLiteral("exports"));
        ASSERT_TRUE(QDir().mkpath(exports));
        sample = invoice("inv-1", "A-X3K9P2M7Q", "2026-01-10", Invoice::Status::Sent,
                         {item("Design", 3, 1234.5), item("Hosting", 2, 10)}, 8.25);
    }

    // Builds a model whose export folder is `folder` or, when absent, the created exports folder.
    // The mail hook records every path it is handed and returns mailWorks as it stands at call
    // time, so a test can flip that flag between calls. Each call replaces `requests`, so the spy
    // always follows the most recently built model.
    std::unique_ptr<InvoicePreviewModel> makeModel(const Invoice &inv, std::optional<QString> folder = {})
    {
        InvoicePreviewModel::Checks checks;
        const QString target = folder.value_or(exports);
        checks.exportFolder = [target] { return std::optional<QString>(target); };
        checks.startMail = [this](const QString &path) {
            mailed.append(path);
            return mailWorks;
        };
        auto model = std::make_unique<InvoicePreviewModel>(*store, context, inv,
                                                           InvoicePreviewModel::defaultBrand, checks);
        requests = std::make_unique<QSignalSpy>(model.get(), &InvoicePreviewModel::saveFileRequested);
        return model;
    }

    // Runs `intent` and waits for the render it starts.
    static bool renders(InvoicePreviewModel &model, const std::function<void()> &intent)
    {
        QSignalSpy rendered(&model, &InvoicePreviewModel::rendered);
        intent();
        // The count is checked before waiting because the render can finish inside `intent`, and a
        // wait started afterwards would miss that emission; the first argument of the first
        // emission is the render's success flag.
        return (rendered.count() > 0 || rendered.wait(30000)) && rendered.first().first().toBool();
    }

    QTemporaryDir dir;
    QString exports;
    Invoice sample;
    FakeScreenContext context;
    QStringList mailed;
    bool mailWorks = true;
    // Spies on saveFileRequested of the latest model; each entry carries a
    // ScreenContext::FileRequest.
    std::unique_ptr<QSignalSpy> requests;
};

TEST_F(InvoicePreviewModelTest, RendersOnceOnAppearIntoTheExportFolder)
{
    auto model = makeModel(sample);
    // Print stays unavailable until a render has produced the file.
    EXPECT_FALSE(model->printAvailable());
    ASSERT_TRUE(renders(*model, [&] { model->appear(); }));
    ASSERT_TRUE(model->exportPath());
    // The file name is built from the invoice number.
    EXPECT_EQ(*model->exportPath(), QDir(exports).filePath(QStringLiteral("Invoice-A-X3K9P2M7Q.pdf")));
    EXPECT_TRUE(model->printAvailable());
    const ReadBackPdf pdf(*model->exportPath());
    ASSERT_TRUE(pdf.ok);
    EXPECT_EQ(pdf.pageCount(), 1);
    EXPECT_NEAR(pdf.pageSize(0).width(), 512, 0.5);
    // Design 3 × 1234.50 = 3703.50 plus Hosting 2 × 10 = 20 gives 3723.50; 8.25% tax adds
    // 307.18875, shown as 307.19, for a total of 4030.69.
    EXPECT_TRUE(pdf.flatText(0).contains(QStringLiteral("$4,030.69")));
    EXPECT_FALSE(store->toast());

    // A number with path separators stays in the folder.
    Invoice slashed = sample;
    slashed.number = QStringLiteral("../2026/01");
    auto other = makeModel(slashed);
    ASSERT_TRUE(renders(*other, [&] { other->appear(); }));
    EXPECT_EQ(QFileInfo(*other->exportPath()).absolutePath(), QFileInfo(exports).absoluteFilePath());
    // The expected name has each '/' turned into '-' and no longer starts with a '..' component,
    // so the file cannot climb out of the export folder.
    EXPECT_EQ(QFileInfo(*other->exportPath()).fileName(), QStringLiteral("Invoice--.-2026-01.pdf"));
}

TEST_F(InvoicePreviewModelTest, SaveReplacesTheChosenFileOrKeepsItOnFailure)
{
    auto model = makeModel(sample);
    // Saving before the first render waits for it, then asks where to.
    model->save();
    ASSERT_TRUE(requests->wait(30000));
    // The request is the signal's only argument and carries the panel title, the filters and the
    // suggested name, which is the export file's own name.
    const auto request = requests->takeFirst().first().value<ScreenContext::FileRequest>();
    EXPECT_EQ(request.title, InvoicePreviewModel::savePanelMessage);
    EXPECT_EQ(request.filters, QStringList{QStringLiteral("PDF (*.pdf)")});
    EXPECT_EQ(request.suggestedPath, QStringLiteral("Invoice-A-X3K9P2M7Q.pdf"));

    const QString destination = dir.filePath(QStringLiteral("mine.pdf"));
    writeFile(destination, "old");
    // saveTo receives the panel's answer; here an existing file is replaced by the rendered bytes.
    model->saveTo(destination);
    EXPECT_EQ(toast(), InvoicePreviewModel::savedMessage);
    EXPECT_EQ(fileBytes(destination), fileBytes(*model->exportPath()));

    // A cancelled panel writes and says nothing.
    store->setToast(std::nullopt);
    model->saveTo(std::nullopt);
    EXPECT_FALSE(store->toast());

    // A destination that cannot take the file keeps the old one.
    writeFile(destination, "old");
    {
        // The write limit lasts only for this scope and is lifted before the later saves.
        const FileSizeLimit fullDisk(64);
        model->saveTo(destination);
    }
    EXPECT_EQ(toast(), InvoicePreviewModel::saveFailedMessage);
    // The failed save leaves the destination's earlier content in place.
    EXPECT_EQ(fileBytes(destination), QByteArray("old"));
    store->setToast(std::nullopt);
    // A destination whose parent folder does not exist fails with the same toast.
    model->saveTo(dir.filePath(QStringLiteral("gone/mine.pdf")));
    EXPECT_EQ(toast(), InvoicePreviewModel::saveFailedMessage);
}

TEST_F(InvoicePreviewModelTest, FailedRenderSaysSoAndHidesPrint)
{
    // Pointing the export folder at a path that does not exist makes every render attempt fail.
    auto model = makeModel(sample, dir.filePath(QStringLiteral("no/such/folder")));
    EXPECT_FALSE(renders(*model, [&] { model->appear(); }));
    EXPECT_EQ(toast(), InvoicePreviewModel::renderFailedMessage);
    EXPECT_FALSE(model->printAvailable());
    QSignalSpy printing(model.get(), &InvoicePreviewModel::printRequested);
    model->print();
    // print emits nothing while no rendered file exists.
    EXPECT_EQ(printing.count(), 0);

    // Save renders again and shows no panel when that fails too.
    store->setToast(std::nullopt);
    QSignalSpy rendered(model.get(), &InvoicePreviewModel::rendered);
    model->save();
    ASSERT_TRUE(rendered.count() > 0 || rendered.wait(30000));
    EXPECT_EQ(toast(), InvoicePreviewModel::renderFailedMessage);
    // No file request is emitted after the repeated render fails.
    EXPECT_EQ(requests->count(), 0);
    // Export tries again as well; sharing needs a file.
    store->setToast(std::nullopt);
    EXPECT_FALSE(renders(*model, [&] { model->prepareExport(); }));
    // With no rendered file, neither sharing call reaches the mail hook or the context.
    model->emailPdf();
    model->openPdf();
    EXPECT_TRUE(mailed.isEmpty());
    EXPECT_TRUE(context.openedUrls.isEmpty());
}

TEST_F(InvoicePreviewModelTest, SharesThroughTheMailAppOrTheViewer)
{
    auto model = makeModel(sample);
    ASSERT_TRUE(renders(*model, [&] { model->appear(); }));
    model->emailPdf();
    // emailPdf hands the export path to startMail; a true result shows no toast, a false one shows
    // mailFailedMessage.
    EXPECT_EQ(mailed, QStringList{*model->exportPath()});
    EXPECT_FALSE(store->toast());
    mailWorks = false;
    model->emailPdf();
    EXPECT_EQ(toast(), InvoicePreviewModel::mailFailedMessage);

    store->setToast(std::nullopt);
    // openPdf asks the screen context to open the export file as a local URL; setting urlsOpen to
    // false makes that request fail.
    model->openPdf();
    ASSERT_EQ(context.openedUrls.size(), 1);
    EXPECT_EQ(context.openedUrls.first(), QUrl::fromLocalFile(*model->exportPath()));
    EXPECT_FALSE(store->toast());
    context.urlsOpen = false;
    model->openPdf();
    EXPECT_EQ(toast(), InvoicePreviewModel::viewerFailedMessage);
}

TEST_F(InvoicePreviewModelTest, PrintsTheRenderedPageOverSeveralSheets)
{
    Invoice tall = sample;
    // Sixty more one-line items make the rendered page taller than one Letter sheet, so printing
    // has to split it.
    for (int i = 0; i < 60; ++i)
        tall.items.append(item(QStringLiteral("Item %1").arg(i), 1, 1));
    auto model = makeModel(tall);
    ASSERT_TRUE(renders(*model, [&] { model->appear(); }));
    QSignalSpy printing(model.get(), &InvoicePreviewModel::printRequested);
    model->print();
    // print only emits printRequested; the drawing happens in printOn with the printer the panel
    // returns.
    EXPECT_EQ(printing.count(), 1);

    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    // Printing to a PDF file lets the test count the sheets and read their text back.
    model->printOn(&printer);
    EXPECT_FALSE(store->toast());
    const ReadBackPdf pdf(printed);
    ASSERT_TRUE(pdf.ok);
    EXPECT_GE(pdf.pageCount(), 2);
    QString all;
    for (int page = 0; page < pdf.pageCount(); ++page)
        all += pdf.squeezedText(page);
    EXPECT_TRUE(all.contains(QStringLiteral("Item59")));
    EXPECT_TRUE(all.contains(ReadBackPdf::squeezed(QStringLiteral("Total"))));

    // A cancelled panel prints nothing.
    model->printOn(nullptr);
    EXPECT_FALSE(store->toast());
}

TEST_F(InvoicePreviewModelTest, CloseEmptiesOnlyItsOwnSheet)
{
    auto model = makeModel(sample);
    store->setSheet(AppSheet::invoicePreview(sample));
    // close empties the sheet slot only while it holds this invoice's preview; another sheet, such
    // as a new-invoice editor, stays open.
    model->close();
    EXPECT_FALSE(store->sheet());
    store->setSheet(AppSheet::invoiceNew());
    model->close();
    EXPECT_TRUE(store->sheet());
}

} // namespace
} // namespace kestova::test
