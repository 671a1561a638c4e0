/*
 * Checks that dropping a receipt file on the command bar's receipts badge imports it through
 * scripted OCR and switches to the receipts section. Dropping the same file a second time leaves a
 * pending duplicate and shows the duplicates badge.
 */
#include "ImportSupport.h"

#include "kestova/app/AccountMenu.h"
#include "kestova/app/BarBadge.h"
#include "kestova/app/CommandBar.h"

#include <QDropEvent>
#include <QMimeData>

using namespace kestova;
using namespace Qt::StringLiterals;
using namespace kestova::test;

namespace {

class DropImportTest : public ImportTest {};

TEST_F(DropImportTest, ReceiptDroppedOnTheBadgeIsImportedAndTwiceShowsDuplicates)
{
    auto ocr = std::make_shared<ScriptedOCR>();
    // The scripted OCR returns this text for lunch.png, so the import reads a known total of 11.40
    // without real OCR.
    ocr->texts = {{u"lunch.png"_s, u"NOODLE BAR\nDate: 2026-01-12\nTOTAL   11.40\n"_s}};
    openStore(ocr);
    QWidget window;
    window.resize(1296, 800);
    auto *bar = new CommandBar(*store, 36, &window, &window);
    bar->setGeometry(0, 0, 1296, CommandBar::barHeight);
    window.show();

    const QString path = writeFile(u"lunch.png"_s, receiptBytes("png"));
    const auto drop = [&] {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        BarBadge *badge = bar->receiptsBadge();
        // A drag-enter is sent to the badge before the drop, in the order a real drag would send
        // them.
        QDragEnterEvent enter(badge->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(badge, &enter);
        QDropEvent event(QPointF(badge->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(badge, &event);
        EXPECT_TRUE(event.isAccepted());
    };

    drop();
    // Parsing runs after the drop, so the test spins the event loop until no receipt is still
    // parsing.
    ASSERT_TRUE(spinUntil([&] { return noneParsing(); }));
    ASSERT_EQ(store->data().txns.size(), 1);
    EXPECT_EQ(store->data().txns[0].amount, -11.4);
    EXPECT_EQ(store->section(), Section::receipts);
    EXPECT_FALSE(bar->duplicatesBadge()->isVisible());

    drop();
    ASSERT_TRUE(spinUntil([&] { return noneParsing(); }));
    // The second copy goes to pendingDuplicates rather than being booked again, so txns keeps one
    // entry.
    EXPECT_EQ(store->data().pendingDuplicates.size(), 1);
    EXPECT_TRUE(bar->duplicatesBadge()->isVisible());
}

} // namespace
