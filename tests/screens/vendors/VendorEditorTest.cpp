/*
 * Tests the contact editor, both its model and its widget, against a started store. The cases
 * cover a new contact's defaults, trimming on save, when a save records a vendor correction, a
 * save whose contact has gone, and editing and removing by keyboard. Each test plants data, builds
 * a VendorEditorModel or VendorEditor over a vendor, edits it and saves. It then checks the
 * store's vendors, corrections, toast and sheet slot. readCard supplies the card with a read-field
 * snapshot and a source transaction id, and the correction test varies those case by case.
 */
#include "VendorsTestSupport.h"

#include "common/ReviewScreenshot.h"

#include "kestova/components/EditorChrome.h"
#include "kestova/components/MenuField.h"
#include "kestova/model/Ids.h"
#include "kestova/screens/vendors/VendorEditor.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace kestova::test {
namespace {

class VendorEditorTest : public VendorsTest {
protected:
    // A card read from a receipt: what was read, and the transaction.
    static Vendor readCard(const QString &id, const QString &name)
    {
        Vendor v = vendor(id, name);
        v.details->internalId = QStringLiteral("V-20000");
        v.details->email = QStringLiteral("shop@old.example");
        v.details->address = QStringLiteral("1 Main St");
        v.details->phone = QStringLiteral("555 0100");
        // The snapshot copies the card's fields as set just above, so a save with no edit and no
        // tweak from a case finds nothing that differs from what was read.
        v.details->originalParsedFields =
            VendorFieldSnapshot{name, v.details->email, v.details->phone, v.details->address, QString()};
        v.details->sourceTxId = QStringLiteral("t-1");
        return v;
    }
    // Counts every correction in the store; the correction table expects 0 or 1 because each case
    // clears the list first.
    qsizetype corrections() const { return store->data().vendorCorrections.size(); }

    // Clicks the button whose text matches exactly. A failed ASSERT or FAIL here only returns from
    // this helper, so the calling test goes on running.
    static void answer(QMessageBox *box, const QString &button)
    {
        ASSERT_TRUE(box);
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }
};

TEST_F(VendorEditorTest, AddingUntouchedMakesAnUnknownVendorWithFreshIds)
{
    // Opens the new-contact sheet so the test can check that a successful add clears it.
    store->setSheet(AppSheet::vendorNew());
    VendorEditorModel model(*store, std::nullopt);
    EXPECT_EQ(model.title(), "New Contact");
    EXPECT_EQ(model.saveLabel(), "Add");
    EXPECT_FALSE(model.deleteLabel());
    // The first digit is 1 to 9 and four more follow, so the reference runs from V-10000 to
    // V-99999.
    EXPECT_TRUE(QRegularExpression("^V-[1-9][0-9]{4}$").match(model.internalId()).hasMatch());
    ASSERT_TRUE(model.save());
    ASSERT_EQ(store->data().vendors.size(), 1);
    const Vendor &v = store->data().vendors.first();
    EXPECT_EQ(v.name, "Unknown");
    EXPECT_EQ(v.type, Type::Vendor);
    EXPECT_EQ(v.details->internalId, model.internalId());
    // Streaming the id puts the actual value into the failure message.
    EXPECT_TRUE(QRegularExpression("^v-[0-9A-F]{8}$").match(v.id).hasMatch()) << v.id.toStdString();
    EXPECT_TRUE(v.details->email.isEmpty() && v.details->phone.isEmpty() && v.details->address.isEmpty() &&
                v.details->website.isEmpty() && v.details->notes.isEmpty());
    EXPECT_EQ(store->toast(), "Contact added");
    EXPECT_FALSE(store->sheet());
}

TEST_F(VendorEditorTest, TrimsBlanksButNotLineBreaksAndKeepsAnEmptyVendorId)
{
    plant([](AppData &d) { d.vendors = {vendor("v-1", "Old")}; });
    VendorEditorModel model(*store, store->data().vendors.first());
    EXPECT_EQ(model.title(), "Edit Contact");
    EXPECT_EQ(model.deleteLabel(), "Remove");
    // An empty reference gets a new one on opening.
    EXPECT_TRUE(model.internalId().startsWith("V-"));
    // The name is whitespace only, so trimming empties it and the save falls back to "Unknown", as
    // an untouched add does.
    model.setName(" \t ");
    // A blank reference saves as an empty string; a fresh one is only given on opening, not on
    // saving.
    model.setInternalId("  ");
    model.setEmail("  a@b.example\t");
    // The leading tab is trimmed but the trailing newline survives, as the saved notes show.
    model.setNotes("\tline one\n");
    model.setType(Type::Client);
    ASSERT_TRUE(model.save());
    const Vendor &v = store->data().vendors.first();
    EXPECT_EQ(v.id, "v-1");
    EXPECT_EQ(v.name, "Unknown");
    EXPECT_EQ(v.details->internalId, "");
    EXPECT_EQ(v.details->email, "a@b.example");
    EXPECT_EQ(v.details->notes, "line one\n");
    EXPECT_EQ(v.type, Type::Client);
    EXPECT_EQ(store->toast(), "Contact updated");
}

TEST_F(VendorEditorTest, TeachesOnlyWhenAReadFieldDiffersFromWhatWasRead)
{
    const struct {
        const char *what;
        std::function<void(Vendor &)> card;
        std::function<void(VendorEditorModel &)> edit;
        bool teaches;
    } cases[] = {
        {"email corrected", [](Vendor &) {}, [](VendorEditorModel &m) { m.setEmail("shop@new.example"); },
         true},
        {"type, id and notes only", [](Vendor &) {},
         [](VendorEditorModel &m) {
             m.setType(Type::Other);
             m.setInternalId("V-1");
             m.setNotes("x");
         },
         false},
        {"no receipt fields", [](Vendor &v) { v.details->originalParsedFields.reset(); },
         [](VendorEditorModel &m) { m.setEmail("shop@new.example"); }, false},
        {"no source transaction", [](Vendor &v) { v.details->sourceTxId.reset(); },
         [](VendorEditorModel &m) { m.setEmail("shop@new.example"); }, false},
        // Compared with what was read, not with the card before this edit.
        {"already differing", [](Vendor &v) { v.details->website = QStringLiteral("https://shop.example"); },
         [](VendorEditorModel &) {}, true},
    };
    // For each case the card is tweaked, planted alone with the corrections cleared, edited and
    // saved. A correction is expected only when a read field differs from the snapshot and both
    // the snapshot and the source transaction id are present. Type, reference and notes never
    // count.
    for (const auto &c : cases) {
        Vendor card = readCard("v-1", "Shop");
        c.card(card);
        plant([&](AppData &d) {
            d.vendors = {card};
            d.vendorCorrections.clear();
        });
        VendorEditorModel model(*store, card);
        c.edit(model);
        ASSERT_TRUE(model.save()) << c.what;
        EXPECT_EQ(corrections(), c.teaches ? 1 : 0) << c.what;
        EXPECT_EQ(store->toast(), "Contact updated") << c.what;
    }
}

TEST_F(VendorEditorTest, ASaveWhoseContactWasMergedAwayKeepsTheSheetAndSaysSo)
{
    // Learning folds cards sharing an address and phone into the first.
    Vendor first = vendor("v-0", "Shop Downtown");
    first.details->address = QStringLiteral("1 Main St");
    first.details->phone = QStringLiteral("555 0100");
    const Vendor card = readCard("v-1", "Shop");
    plant([&](AppData &d) { d.vendors = {first, card}; });
    store->setSheet(AppSheet::vendorEdit(card));
    VendorEditorModel model(*store, card);
    model.setEmail("shop@new.example");
    // The edited email makes the save learn, and learning folds v-1 into v-0, so the card being
    // saved is gone and save returns false.
    EXPECT_FALSE(model.save());
    EXPECT_EQ(store->toast(), VendorEditorModel::goneMessage);
    ASSERT_TRUE(store->sheet());
    // Only v-0 remains, so the fold took effect even though the save reported failure.
    EXPECT_EQ(store->data().vendors.size(), 1);

    // Removed before saving: nothing is learned either.
    const Vendor other = readCard("v-2", "Elsewhere");
    // v-2 was never planted, so the save fails before anything is learned and the correction count
    // stays put.
    VendorEditorModel gone(*store, other);
    gone.setEmail("x@y.example");
    const qsizetype before = corrections();
    EXPECT_FALSE(gone.save());
    EXPECT_EQ(corrections(), before);
    EXPECT_EQ(store->toast(), VendorEditorModel::goneMessage);
}

TEST_F(VendorEditorTest, KeyboardEditsAndRemovingAsksFirst)
{
    plant([](AppData &d) { d.vendors = {readCard("v-1", "Shop")}; });
    store->setSheet(AppSheet::vendorEdit(store->data().vendors.first()));
    VendorEditor editor(*store, store->data().vendors.first());
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // The screenshot is taken before typing, so it shows the card as read.
    writeReviewScreenshot(&editor, QStringLiteral("contact-editor"));
    EXPECT_TRUE(editor.nameInput()->hasFocus());
    // Selecting all makes the typed text replace "Shop" instead of appending to it.
    editor.nameInput()->selectAll();
    QTest::keyClicks(editor.nameInput(), "Shop & Co");
    // Return saves and closes the sheet without a separate click on Add.
    QTest::keyClick(editor.nameInput(), Qt::Key_Return);
    EXPECT_EQ(store->data().vendors.first().name, "Shop & Co");
    EXPECT_FALSE(store->sheet());

    // The first save cleared the sheet slot, so it is reopened with the renamed card for the
    // removal flow.
    store->setSheet(AppSheet::vendorEdit(store->data().vendors.first()));
    VendorEditor again(*store, store->data().vendors.first());
    again.show();
    again.chrome()->deleteButton()->click();
    // Cancel leaves the card in place; only the second answer, Delete, removes it.
    answer(again.chrome()->deleteConfirmation(), "Cancel");
    EXPECT_EQ(store->data().vendors.size(), 1);
    again.chrome()->deleteButton()->click();
    answer(again.chrome()->deleteConfirmation(), "Delete");
    EXPECT_TRUE(store->data().vendors.isEmpty());
    EXPECT_EQ(store->toast(), "Contact removed");
    EXPECT_FALSE(store->sheet());
}

} // namespace
} // namespace kestova::test
