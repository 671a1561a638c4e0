#include "ReceiptsTestSupport.h"

#include "common/FakeScreenContext.h"
#include "common/ReviewScreenshot.h"

#include "kestova/components/CameraCaptureSheet.h"
#include "kestova/components/CardSurface.h"
#include "kestova/components/ReceiptPreviewSheet.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/screens/receipts/ImportRowDelegate.h"
#include "kestova/screens/receipts/ReceiptDropReader.h"
#include "kestova/screens/receipts/ReceiptsView.h"
#include "kestova/ui/theme/Theme.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

class ReceiptsViewTest : public ReceiptsTest {
protected:
    void TearDown() override
    {
        column.reset();
        ReceiptsTest::TearDown();
    }

    ReceiptsView *makeView(QSize size = reviewLarge)
    {
        ReceiptsModel::Checks checks;
        checks.importFiles = [this](DataStore &, const QList<QUrl> &urls) { imports.append(urls); };
        checks.importCameraImage = [this](DataStore &, const QImage &photo) { photos.append(photo); };
        checks.prewarm = [this] { ++prewarms; };
        auto *view = new ReceiptsView(std::make_unique<ReceiptsModel>(*store, checks), context);
        column = std::make_unique<ShellColumn>(view);
        column->show(size);
        return view;
    }

    // Imports a file that is still empty (a sync folder's placeholder, say)
    // and waits until its reading has failed.
    void importPlaceholder(const QString &path)
    {
        writeBytes(path, QByteArray());
        store->importFiles({QUrl::fromLocalFile(path)});
        ASSERT_TRUE(spinUntil([&] { return store->refineTotal() == 0 && !store->isAutoRetrying(); }));
    }
    // The queue's one row: the placeholder "lunch.png", failed with its own reason.
    static QModelIndex placeholderRow(ReceiptsView *view)
    {
        const QAbstractItemModel *rows = view->queueList()->model();
        EXPECT_EQ(rows->rowCount(), 1);
        const QModelIndex row = rows->index(0, 0);
        EXPECT_EQ(row.data(ImportQueueModel::StatusRole).toString(), QStringLiteral("Scan Failed"));
        EXPECT_EQ(row.data(ImportQueueModel::ReasonRole).toString(),
                  QStringLiteral("\u201Clunch.png\u201D is empty."));
        return row;
    }

    QList<QList<QUrl>> imports;
    QList<QImage> photos;
    int prewarms = 0;
    FakeScreenContext context;
    std::unique_ptr<ShellColumn> column;
};

} // namespace

TEST_F(ReceiptsViewTest, DropBrowseAndCameraEachMakeOneImport)
{
    ReceiptsView *view = makeView();
    EXPECT_EQ(prewarms, 1) << "the language model warms up when the screen shows";
    EXPECT_FALSE(view->queueCard()->isVisible()) << "no pending receipt: header and drop zone only";
    writeReviewScreenshots(view, QStringLiteral("receipts-import"));

    // Two files and a folder, dropped together: one import, the folder expanded.
    QTemporaryDir tmp;
    const QString root = tmp.path();
    writeBytes(root + "/one.pdf", pdfBytes());
    writeBytes(root + "/two.png", pngBytes());
    writeBytes(root + "/box/three.pdf", pdfBytes());
    writeBytes(root + "/box/inner/four.png", pngBytes());
    writeBytes(root + "/box/notes.txt", "words");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(root + "/one.pdf"), QUrl::fromLocalFile(root + "/box"),
                  QUrl::fromLocalFile(root + "/two.png")});
    ReceiptDropZone *zone = view->dropZone();
    const QPoint at = zone->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(zone->isTargeted());
    EXPECT_EQ(zone->fillColor(), Theme::current().accentTint());
    EXPECT_EQ(zone->borderColor(), Theme::current().accentTextColor());
    writeReviewScreenshot(view->window(), QStringLiteral("receipts-import-drag"));
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(zone->isTargeted());
    EXPECT_EQ(zone->fillColor(), QColor(Qt::white));
    ASSERT_EQ(imports.size(), 1);
    QStringList names;
    for (const QUrl &url : imports[0])
        names << url.toLocalFile().mid(root.size() + 1);
    EXPECT_EQ(names, (QStringList{"one.pdf", "box/three.pdf", "box/inner/four.png", "two.png"}));

    // Plain text without files does not light the zone up.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent textEnter(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
    EXPECT_FALSE(zone->isTargeted());

    // A drop of remote links only: nothing imported, and the user is told.
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.com/r.pdf"))});
    QDragEnterEvent remoteEnter(at, Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &remoteEnter);
    QDropEvent remoteDrop(QPointF(at), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &remoteDrop);
    EXPECT_EQ(imports.size(), 1);
    EXPECT_EQ(store->toast(), ReceiptDropReader::nothingToImportText);

    // Browse: the panel's choice in one import; cancelling imports nothing.
    context.pickedFiles = {root + "/one.pdf", root + "/two.png"};
    zone->browseButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(zone->browseButton(), Qt::Key_Space);
    ASSERT_EQ(imports.size(), 2);
    EXPECT_EQ(imports[1],
              (QList<QUrl>{QUrl::fromLocalFile(root + "/one.pdf"), QUrl::fromLocalFile(root + "/two.png")}));
    ASSERT_FALSE(context.requests.isEmpty());
    EXPECT_TRUE(context.requests.last().filters.join(' ').contains(QStringLiteral("*.heic")));
    context.pickedFiles.clear();
    zone->browseButton()->click();
    EXPECT_EQ(imports.size(), 2);

    // Camera: the sheet "Scan Receipt" with the back camera; one capture, one import.
    zone->cameraButton()->click();
    ASSERT_TRUE(view->cameraSheet());
    EXPECT_EQ(context.cameraRequests, QList<bool>{false});
    EXPECT_EQ(view->cameraSheet()->windowTitle(), QStringLiteral("Scan Receipt"));
    ASSERT_TRUE(context.lastCamera);
    context.lastCamera->becomeReady();
    view->cameraSheet()->captureButton()->click();
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    context.lastCamera->deliver(photo);
    EXPECT_EQ(photos.size(), 1);
    EXPECT_FALSE(view->cameraSheet());
}

// A file refused unread (here an empty placeholder of a sync folder) says
// why on its row, and nothing more: no second reason that contradicts it.
// Its source is kept, so its row keeps the rescan button, which reads it once
// it holds the receipt.
TEST_F(ReceiptsViewTest, ARefusedFileShowsItsOwnReasonAloneAndKeepsItsRescan)
{
    QTemporaryDir tmp;
    const QString placeholder = tmp.filePath(QStringLiteral("lunch.png"));
    importPlaceholder(placeholder);
    ReceiptsView *view = makeView();
    QListView *list = view->queueList();
    const QModelIndex refused = placeholderRow(view);
    ASSERT_TRUE(refused.isValid());
    EXPECT_TRUE(refused.data(ImportQueueModel::RescanRole).toBool());
    EXPECT_FALSE(ImportRowDelegate::geometry(list->visualRect(refused), refused).rescan.isEmpty());
    EXPECT_TRUE(refused.data(ImportQueueModel::CanRetryRole).toBool()) << "its source is kept";
    writeReviewScreenshots(view, QStringLiteral("receipts-import-refused"));

    // The file fills in; Ctrl+R on the row reads it from a copy.
    const QString id = refused.data(ImportQueueModel::IdRole).toString();
    const qint64 tries = store->data().imports.first().retryCount;
    writeBytes(placeholder, pngBytes());
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(refused);
    QTest::keyClick(list, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil(
        [&] { return store->data().imports.first().retryCount == tries + 1 && !store->ownsImport(id); }));
    EXPECT_TRUE(store->data().imports.first().storedPath.has_value());
    EXPECT_FALSE(store->pendingSources().contains(id));
    EXPECT_EQ(store->importFailures().value(id), QStringLiteral("no text found"));
}

// A restart keeps a failed row's own reason: the next session shows why it
// failed, not the general line of its status.
TEST_F(ReceiptsViewTest, AFailedRowKeepsItsOwnReasonAfterARestart)
{
    QTemporaryDir tmp;
    importPlaceholder(tmp.filePath(QStringLiteral("lunch.png")));
    store->flushPendingCommit();
    ASSERT_FALSE(persistence->saved.isEmpty());
    // The ledger as the next start reads it from its stored form.
    persistence->answerLedger(AppData::decode(persistence->saved.last().encode()));
    column.reset();
    store.reset();
    startStore();

    placeholderRow(makeView());
}

// A row waiting its turn shows no progress bar; only the row being read does.
TEST_F(ReceiptsViewTest, OnlyTheRowBeingReadShowsAProgressBar)
{
    plant([&](AppData &data) {
        ImportRecord reading = row("r-reading", "Parsing\u2026", 0.65);
        ImportRecord copied = row("r-copied", "Parsing\u2026", 0.2);
        ImportRecord queued = row("r-queued", "Parsing\u2026", 0.0);
        data.imports = {queued, copied, reading};
    });
    ReceiptsView *view = makeView();
    QListView *list = view->queueList();
    ASSERT_EQ(list->model()->rowCount(), 3);
    // The bar, its track and its fill, is drawn in the accent, which nothing
    // else of a row's text column uses.
    const QColor accent = Theme::current().accentColor();
    const QColor track = QColor::fromRgbF(0.15f * accent.redF() + 0.85f, 0.15f * accent.greenF() + 0.85f,
                                          0.15f * accent.blueF() + 0.85f);
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <=
               6;
    };
    const QImage picture = list->viewport()->grab().toImage();
    const auto barPixels = [&](int row) {
        const QModelIndex index = list->model()->index(row, 0);
        const QRect text = ImportRowDelegate::geometry(list->visualRect(index), index).text;
        const qreal dpr = picture.devicePixelRatio();
        int count = 0;
        for (int y = int(text.top() * dpr); y <= int(text.bottom() * dpr); ++y) {
            for (int x = int(text.left() * dpr); x <= int(text.right() * dpr); ++x) {
                const QColor c = picture.pixelColor(x, y);
                count += near(c, accent) || near(c, track);
            }
        }
        return count;
    };
    ASSERT_EQ(list->model()->index(0, 0).data(ImportQueueModel::IdRole).toString(),
              QStringLiteral("r-reading"));
    EXPECT_GT(barPixels(0), 100);
    EXPECT_EQ(barPixels(1), 0) << "copied, waiting to be read";
    EXPECT_EQ(barPixels(2), 0) << "queued";
    writeReviewScreenshots(view, QStringLiteral("receipts-import-waiting"));
}

// Browse files offers receipts only: in the desktop's own panel no offer
// takes a text file, so it cannot be chosen there. Dropped, the same file
// gets its "Scan Failed" row with its own reason, its source kept for a
// rescan, and a toast that says it failed.
TEST_F(ReceiptsViewTest, BrowseFilesOffersReceiptsOnlyWhileADroppedFileOfAnyKindGetsItsRow)
{
    QTemporaryDir tmp;
    const QString notes = tmp.filePath(QStringLiteral("notes.txt"));
    writeBytes(notes, "lunch with the team, about 40 dollars");
    auto *view = new ReceiptsView(std::make_unique<ReceiptsModel>(*store, ReceiptsModel::Checks()),
                                  ScreenContext::system());
    column = std::make_unique<ShellColumn>(view);
    column->show(reviewLarge);
    view->dropZone()->browseButton()->click();
    QPointer<QFileDialog> panel = view->findChild<QFileDialog *>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->isVisible());
    const QStringList offered = panel->nameFilters();
    const auto takes = [](const QString &filter, const QString &name) {
        const qsizetype open = filter.lastIndexOf(u'(');
        return open >= 0 &&
               QDir::match(filter.mid(open + 1).chopped(1).split(u' ', Qt::SkipEmptyParts), name);
    };
    for (const QString &filter : offered)
        EXPECT_FALSE(takes(filter, QStringLiteral("notes.txt"))) << filter.toStdString();
    ASSERT_FALSE(offered.isEmpty());
    for (const char *receipt : {"scan.pdf", "photo.png", "photo.JPG", "photo.jpeg", "photo.heic"})
        EXPECT_TRUE(takes(offered.first(), QString::fromLatin1(receipt))) << receipt;
    panel->reject();

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(notes)});
    ReceiptDropZone *zone = view->dropZone();
    const QPoint at = zone->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &drop);
    ASSERT_TRUE(spinUntil([&] {
        return !store->data().imports.isEmpty() && store->refineTotal() == 0 && !store->isAutoRetrying();
    }));
    QListView *list = view->queueList();
    ASSERT_EQ(list->model()->rowCount(), 1);
    const QModelIndex refused = list->model()->index(0, 0);
    EXPECT_EQ(refused.data(ImportQueueModel::StatusRole).toString(), QStringLiteral("Scan Failed"));
    const QString reason = refused.data(ImportQueueModel::ReasonRole).toString();
    EXPECT_TRUE(reason.contains(QStringLiteral("notes.txt"))) << reason.toStdString();
    EXPECT_TRUE(refused.data(ImportQueueModel::RescanRole).toBool());
    EXPECT_TRUE(refused.data(ImportQueueModel::CanRetryRole).toBool()) << "its source is kept";
    ASSERT_TRUE(store->toast());
    EXPECT_EQ(store->toastKind(), DataStore::ToastKind::failure) << store->toast()->toStdString();
    writeReviewScreenshots(view, QStringLiteral("receipts-import-refused-kind"));
}

TEST_F(ReceiptsViewTest, QueueRowsShowProgressAndReasonsAndAnswerTheKeyboard)
{
    const QString stored = storedReceipt(QStringLiteral("r-unread.png"));
    plant([&](AppData &data) {
        ImportRecord reading = row("r-read", "Parsing\u2026", 0.4);
        reading.name = QStringLiteral("lunch-receipt.pdf");
        ImportRecord busy = row("r-busy", "Parsing\u2026");
        busy.name = QStringLiteral("camera_4821.jpg");
        ImportRecord unreadable = row("r-unread", "Unreadable", {}, stored);
        unreadable.name = QStringLiteral("r-unread.png");
        unreadable.merchant = QStringLiteral("Unknown Merchant");
        unreadable.amount = QStringLiteral("Review");
        unreadable.time = QStringLiteral("2m ago");
        ImportRecord failed = row("r-fail", "Scan Failed");
        failed.name = QStringLiteral("scan-0042.heic");
        failed.time = QStringLiteral("5m ago");
        data.imports = {busy, reading, unreadable, failed, row("r-done", "Parsed")};
    });
    ReceiptsView *view = makeView();
    ASSERT_TRUE(view->queueCard()->isVisible());
    EXPECT_EQ(view->pendingCountLabel()->text(), QStringLiteral("4 pending"));
    QListView *list = view->queueList();
    ASSERT_EQ(list->model()->rowCount(), 4);
    const auto idAt = [&](int row) {
        return list->model()->index(row, 0).data(ImportQueueModel::IdRole).toString();
    };
    EXPECT_EQ(idAt(0), QStringLiteral("r-read"));
    EXPECT_EQ(list->model()->index(2, 0).data(ImportQueueModel::ReasonRole).toString(),
              QStringLiteral("No receipt fields found in the text."));
    EXPECT_EQ(list->model()->index(3, 0).data(ImportQueueModel::ReasonRole).toString(),
              QStringLiteral("No text could be read, or reading stopped."));
    // Keyboard focus shows the first row's trash.
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    writeReviewScreenshots(view, QStringLiteral("receipts-import-queue"));

    // Return previews the current row's stored copy.
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(view->previewSheet());
    EXPECT_EQ(view->previewSheet()->path(), stored);
    view->previewSheet()->reject();
    QCoreApplication::processEvents();

    // Ctrl+R rescans a failed row; without its file the store says so.
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(3, 0));
    QTest::keyClick(list, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(store->toast(), QStringLiteral("Original file not available \u2014 re-import to rescan"));

    // Delete removes the current row at once.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(store->toast(), QStringLiteral("Import removed"));
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(view->pendingCountLabel()->text(), QStringLiteral("3 pending"));

    // The pointer over the thumbnail of a row without a stored copy: toast, no sheet.
    const QModelIndex busyRow = list->model()->index(1, 0);
    ASSERT_EQ(idAt(1), QStringLiteral("r-busy"));
    const QRect thumbnail = ImportRowDelegate::geometry(list->visualRect(busyRow), busyRow).thumbnail;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, thumbnail.center());
    EXPECT_EQ(store->toast(), ReceiptsModel::noPathToast);
    EXPECT_FALSE(view->previewSheet());

    column->show(reviewSmall);
    writeReviewScreenshot(&column->area, QStringLiteral("receipts-import-queue-small-scrolled"));
}
