/*
 * Drives the settings screen through its widgets and checks that each edit, button, sheet and
 * alert reaches the settings model and the data store behind it. Each test first starts the store
 * from the shared settings fixture (some also create an account), then calls showView, which
 * builds a SettingsView inside a scroll area with its own model hooks: clipboard capture and a
 * fixed language-model identity. Sheets and alerts open asynchronously, so tests poll with
 * spinUntil and long timeouts before touching them. The last tests check layout: the page keeps to
 * its frame's width and only scrolls down, in a small window and in the full application shell.
 */
#include "SettingsTestSupport.h"

#include "kestova/app/AppShell.h"
#include "kestova/app/UpdateManager.h"
#include "kestova/app/Updater.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/components/CameraCaptureSheet.h"
#include "kestova/components/ElidedLabel.h"
#include "kestova/components/LinkButton.h"
#include "kestova/components/MenuButton.h"
#include "kestova/components/PillToggle.h"
#include "kestova/components/SheetCloseButton.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/receipts/NelkaGraduationView.h"
#include "kestova/screens/settings/AboutSheet.h"
#include "kestova/screens/settings/AvatarCropSheet.h"
#include "kestova/screens/settings/BackupPasswordSheet.h"
#include "kestova/screens/settings/FontPickerSheet.h"
#include "kestova/screens/settings/LogoDropZone.h"
#include "kestova/screens/settings/ProfilePhoto.h"
#include "kestova/screens/settings/SettingsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

using namespace kestova;
using namespace kestova::test;

namespace {

// Adds the scroll area the view lives in. startStore must run before showView, because showView
// dereferences store and auth.
class SettingsViewTest : public SettingsFixture {
protected:
    // The screen in a scrolling frame, as the shell shows it.
    SettingsView &showView()
    {
        // A new frame is made on each call; replacing an earlier one deletes the view that frame
        // owned.
        frame = std::make_unique<QScrollArea>();
        // Resizable, so the view takes the viewport's width instead of its own size hint; the
        // width checks further down depend on this.
        frame->setWidgetResizable(true);
        SettingsModel::Checks checks;
        // The model hands over a QMimeData; the fixture's unique_ptr takes it and deletes any
        // earlier one, so clipboard always holds the latest copy.
        checks.putOnClipboard = [this](QMimeData *data) { clipboard.reset(data); };
        // A fixed identity, so the About sheet's model line reads "Nelka Seed: seed42, Real: 91%".
        checks.modelIdentity = [] {
            NelkaModelIdentity identity;
            identity.stamp = QStringLiteral("seed42");
            identity.realPct = 91;
            return identity;
        };
        // The frame takes ownership of the view through setWidget below, and the view owns its
        // model.
        auto *view =
            new SettingsView(std::make_unique<SettingsModel>(*store, *auth, desktop, std::move(checks)));
        view->setContentsMargins(20, 20, 20, 20);
        frame->setWidget(view);
        // reviewLarge is the size the screenshots and most layout checks assume.
        frame->resize(reviewLarge);
        frame->show();
        // ToldBiometrics reports "Fingerprint", so seeing that label shows the model's
        // asynchronous start has heard from the authenticator. EXPECT lets the test go on if the
        // wait times out.
        EXPECT_TRUE(
            spinUntil([view] { return view->model().biometricLabel() == QStringLiteral("Fingerprint"); }));
        return *view;
    }
    void TearDown() override
    {
        // The frame goes first, so the view and its model, which hold references to store and
        // auth, are destroyed before the fixture resets them.
        frame.reset();
        SettingsFixture::TearDown();
    }
    static void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    std::unique_ptr<QScrollArea> frame;
};

// Returns nullptr when no button has this text. Tests use that both to press a button and to check
// that an option is absent.
QPushButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == text)
            return qobject_cast<QPushButton *>(b);
    }
    return nullptr;
}

// Left half red, right half blue.
QImage twoColourPhoto()
{
    // 800 × 400 pixels, split at x = 400, so a crop taken from the middle has red on its left and
    // blue on its right.
    QImage photo(800, 400, QImage::Format_RGB32);
    QPainter painter(&photo);
    painter.fillRect(0, 0, 400, 400, Qt::red);
    painter.fillRect(400, 0, 400, 400, Qt::blue);
    return photo;
}

} // namespace

TEST_F(SettingsViewTest, FieldsButtonsAndAlertsReachTheModel)
{
    startStore();
    createAccount();
    SettingsView &view = showView();
    writeReviewScreenshots(frame.get(), QStringLiteral("settings"));

    // createAccount named the account "Ada Lovelace".
    EXPECT_EQ(view.nameField()->text(), QStringLiteral("Ada Lovelace"));
    view.nameField()->selectAll();
    // selectAll makes the typed text replace the old name; each keystroke reaches the store, with
    // no separate save.
    QTest::keyClicks(view.nameField(), QStringLiteral("Grace Hopper"));
    EXPECT_EQ(store->data().settings.name, QStringLiteral("Grace Hopper"));
    view.startBalanceField()->setFocus();
    view.startBalanceField()->selectAll();
    // "12." is partial input that already parses to 12. The field must keep the dot rather than
    // rewrite it to "12".
    QTest::keyClicks(view.startBalanceField(), QStringLiteral("12."));
    EXPECT_EQ(view.startBalanceField()->text(), QStringLiteral("12.")) << "typing is never rewritten";
    EXPECT_EQ(store->data().settings.startBalance, 12);

    // The key: hidden, revealed with a copy button, copied.
    EXPECT_FALSE(view.copyButton()->isVisibleTo(&view));
    // Revealing puts the account's recovery key, kept by createAccount, into the label.
    click(view.revealButton());
    EXPECT_EQ(view.recoveryKeyLabel()->text(), recoveryKey);
    ASSERT_TRUE(view.copyButton()->isVisibleTo(&view));
    click(view.copyButton());
    EXPECT_EQ(clipboard->text(), recoveryKey);

    // The password form: a mismatch shows its message and changes nothing.
    QTest::keyClicks(view.oldPasswordField(), QStringLiteral("password1"));
    QTest::keyClicks(view.newPasswordField(), QStringLiteral("newpassword"));
    QTest::keyClicks(view.confirmPasswordField(), QStringLiteral("newpasswrod"));
    ASSERT_TRUE(view.updatePasswordButton()->isEnabled());
    click(view.updatePasswordButton());
    EXPECT_EQ(view.passwordMessage()->text(), SettingsModel::passwordsDiffer);
    // Signing in with the old password still works, which shows the refused change never reached
    // the auth service.
    EXPECT_FALSE(errorOf(auth->signIn(QStringLiteral("ada"), QStringLiteral("password1"))));

    // Auto-lock: "Custom" shows the minutes and seconds.
    EXPECT_FALSE(view.customLockRow()->isVisibleTo(&view));
    // The menu's last action is "Custom". The store then holds the default custom time, 2 minutes
    // and 0 seconds, as "custom:2:0".
    view.autoLockMenu()->menu()->actions().last()->trigger();
    // Lets queued updates run before the row's visibility is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(store->data().settings.autoLock, QStringLiteral("custom:2:0"));
    EXPECT_TRUE(view.customLockRow()->isVisibleTo(&view));
    EXPECT_EQ(view.customMinutesMenu()->text(), QStringLiteral("2 min"));

    // The fingerprint switch.
    click(view.biometricSwitch());
    EXPECT_TRUE(store->data().settings.biometric);
    EXPECT_TRUE(view.biometricSwitch()->isOn());

    // Reset: "Cancel" changes nothing.
    click(view.resetDataButton());
    // The reset button asks first; openAlert gives the message box it raised.
    QMessageBox *alert = view.openAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), SettingsModel::resetMessage);
    click(buttonNamed(alert, QStringLiteral("Cancel")));
    QCoreApplication::processEvents();
    // The name from the earlier edit survives and the session stays signed in, so Cancel reset
    // nothing.
    EXPECT_EQ(store->data().settings.name, QStringLiteral("Grace Hopper"));
    EXPECT_TRUE(store->loggedIn());
}

TEST_F(SettingsViewTest, CropSheetFramesAPaintedPhotoIntoARoundAvatar)
{
    startStore();
    SettingsView &view = showView();
    // The fake desktop answers the next file picker with this path.
    desktop.pickedFile = testHome() + QStringLiteral("/photo.png");
    ASSERT_TRUE(twoColourPhoto().save(*desktop.pickedFile));
    click(view.avatarButton());
    QMessageBox *options = view.openAlert();
    ASSERT_TRUE(options);
    // No photo has been set yet, so the options offer no "remove".
    EXPECT_FALSE(buttonNamed(options, SettingsModel::removePhoto));
    click(buttonNamed(options, SettingsModel::browseFiles));
    // The image is loaded asynchronously before the crop sheet opens, hence the long timeout.
    ASSERT_TRUE(spinUntil([&] { return view.cropSheet() != nullptr; }, 30000));
    AvatarCropSheet *sheet = view.cropSheet();
    writeReviewScreenshot(sheet, QStringLiteral("settings-crop"));
    CropCanvas *canvas = sheet->canvas();

    // At rest the window shows the photo's middle: red left, blue right.
    QImage round = canvas->cropped();
    EXPECT_EQ(round.size(), QSize(76, 76));
    EXPECT_EQ(round.pixelColor(20, 38), QColor(Qt::red));
    EXPECT_EQ(round.pixelColor(56, 38), QColor(Qt::blue));
    EXPECT_EQ(round.pixelColor(0, 0).alpha(), 0);

    // A slip under 10 points moves nothing; a drag does, and so do the keys.
    const QPoint centre = canvas->rect().center();
    QTest::mousePress(canvas, Qt::LeftButton, {}, centre);
    QTest::mouseMove(canvas, centre + QPoint(6, 0));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, centre + QPoint(6, 0));
    EXPECT_EQ(canvas->offset(), QPointF(0, 0));
    QTest::mousePress(canvas, Qt::LeftButton, {}, centre);
    QTest::mouseMove(canvas, centre + QPoint(100, 0));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, centre + QPoint(100, 0));
    // A 100-point drag moves the offset by exactly 100.
    EXPECT_EQ(canvas->offset(), QPointF(100, 0));
    // With the photo shifted 100 to the right, red now lies under x 56 too.
    EXPECT_EQ(canvas->cropped().pixelColor(56, 38), QColor(Qt::red)) << "the red half moved under the window";
    // Each arrow key nudges the offset by 10: 100 becomes 90.
    QTest::keyClick(canvas, Qt::Key_Left);
    EXPECT_EQ(canvas->offset(), QPointF(90, 0));
    // 200 presses are more than enough to reach the clamp at maxScale; the minus presses then
    // reach minScale.
    for (int i = 0; i < 200; ++i)
        QTest::keyClick(canvas, Qt::Key_Plus);
    EXPECT_EQ(canvas->scale(), ProfilePhoto::maxScale);
    for (int i = 0; i < 200; ++i)
        QTest::keyClick(canvas, Qt::Key_Minus);
    EXPECT_EQ(canvas->scale(), ProfilePhoto::minScale);
    // One wheel notch (angle delta 120) raises the scale by 0.1 from the minimum.
    QWheelEvent wheel(QPointF(centre), canvas->mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
    EXPECT_NEAR(canvas->scale(), ProfilePhoto::minScale + 0.1, 1e-9);

    // "Use" stores the crop as PNG bytes in the settings, at the same 76 × 76 size, and the sheet
    // then closes.
    click(sheet->useButton());
    ASSERT_TRUE(store->data().settings.avatarData);
    const QImage stored = QImage::fromData(*store->data().settings.avatarData, "PNG");
    EXPECT_EQ(stored.size(), QSize(76, 76));
    ASSERT_TRUE(spinUntil([&] { return view.cropSheet() == nullptr; }, 30000));
}

TEST_F(SettingsViewTest, TakePhotoGoesThroughTheCameraSheetToTheCropSheet)
{
    startStore();
    SettingsView &view = showView();
    // Both rounds open the camera from the photo options. An ASSERT failing in here returns from
    // the lambda only.
    auto takePhoto = [&] {
        click(view.avatarButton());
        QMessageBox *options = view.openAlert();
        ASSERT_TRUE(options);
        click(buttonNamed(options, SettingsModel::takePhoto));
        ASSERT_TRUE(spinUntil([&] { return view.cameraSheet() != nullptr; }, 30000));
        // The fake desktop records each camera request; true means the front camera.
        EXPECT_EQ(desktop.cameraRequests.last(), true) << "the front camera is asked for first";
    };

    // Closed without a photo: nothing to crop.
    takePhoto();
    // Closing before a capture must not open the crop sheet.
    view.cameraSheet()->close();
    ASSERT_TRUE(spinUntil([&] { return view.cameraSheet() == nullptr; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.cropSheet(), nullptr);

    // A photo: the camera sheet goes, then the crop sheet frames the photo.
    takePhoto();
    CameraCaptureSheet *camera = view.cameraSheet();
    EXPECT_EQ(camera->windowTitle(), SettingsModel::cameraTitle);
    ASSERT_TRUE(desktop.lastCamera);
    // The fake camera must report ready before the capture button can take a picture.
    desktop.lastCamera->becomeReady();
    click(camera->captureButton());
    // Delivering the same two-colour photo lets the crop be checked with the same pixels as the
    // file path.
    desktop.lastCamera->deliver(twoColourPhoto());
    ASSERT_TRUE(spinUntil([&] { return view.cropSheet() != nullptr; }, 30000));
    EXPECT_EQ(view.cameraSheet(), nullptr);
    const QImage round = view.cropSheet()->canvas()->cropped();
    EXPECT_EQ(round.pixelColor(20, 38), QColor(Qt::red));
    EXPECT_EQ(round.pixelColor(56, 38), QColor(Qt::blue));
}

TEST_F(SettingsViewTest, FingerprintHelpTellsHowToEnrol)
{
    startStore();
    SettingsView &view = showView();
    click(view.biometricHelpButton());
    QWidget *help = view.biometricHelp();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    bool titled = false;
    bool stepsLead = false;
    // The help is found by its label texts: a title naming the reader, and steps that mention
    // fprintd-enroll.
    for (QLabel *label : help->findChildren<QLabel *>()) {
        titled = titled || label->text() == QStringLiteral("How to enable Fingerprint");
        stepsLead = stepsLead || label->text().contains(QStringLiteral("fprintd-enroll"));
    }
    EXPECT_TRUE(titled);
    EXPECT_TRUE(stepsLead);
    writeReviewScreenshot(help, QStringLiteral("settings-fingerprint-help"));
    help->close();
    // Closing the help widget must clear the model's flag, or the help would come back.
    ASSERT_TRUE(spinUntil([&] { return !view.model().showBiometricHelp(); }));
}

TEST_F(SettingsViewTest, BackupSheetsSyncCardAndLanguageModelCardFollowTheModel)
{
    startStore();
    createAccount();
    // One sample with 8 fields shown and 1 corrected gives 7 of 8 right, the 0.875 the accuracy
    // line must show.
    DataStoreTestAccess::mutate(*store, [](AppData &data) {
        ParserAccuracySample sample;
        sample.fieldsPresented = 8;
        sample.fieldsCorrected = 1;
        data.parserAccuracy.append(sample);
    });
    SettingsView &view = showView();
    EXPECT_TRUE(view.accuracyLine()->isVisibleTo(&view));
    EXPECT_EQ(view.accuracyText()->text(), SettingsModel::accuracyText(0.875));

    // Export asks twice; Return in a field never exports; a mismatch shows
    // under the fields.
    click(view.exportDataButton());
    BackupPasswordSheet *sheet = view.exportSheet();
    ASSERT_TRUE(sheet);
    // The confirm button stays disabled until a password is typed.
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    QTest::keyClicks(sheet->passwordField(), QStringLiteral("abc"));
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    // Return in the first field neither confirms nor closes; the sheet is still shown.
    QTest::keyClick(sheet->passwordField(), Qt::Key_Return);
    EXPECT_TRUE(view.model().exportSheetShown());
    QTest::keyClicks(sheet->confirmField(), QStringLiteral("abd"));
    // Return in the confirm field also does nothing: no error shows and no save request reaches
    // the fake desktop.
    QTest::keyClick(sheet->confirmField(), Qt::Key_Return);
    EXPECT_FALSE(sheet->errorLabel()->isVisibleTo(sheet));
    EXPECT_TRUE(desktop.requests.isEmpty());
    // The button, focused from the keyboard, presses on Return.
    sheet->confirmButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet->confirmButton(), Qt::Key_Return);
    EXPECT_TRUE(sheet->errorLabel()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->errorLabel()->text(), SettingsModel::passwordsDiffer);
    EXPECT_TRUE(desktop.requests.isEmpty());
    writeReviewScreenshot(sheet, QStringLiteral("settings-backup"));
    // Cancel hides the sheet in the model at once; the widget goes away later.
    click(sheet->cancelButton());
    EXPECT_FALSE(view.model().exportSheetShown());
    ASSERT_TRUE(spinUntil([&] { return view.exportSheet() == nullptr; }, 30000));

    // The sync card: a folder, then the switch.
    EXPECT_EQ(view.syncStatusText()->text(), QStringLiteral("No sync folder chosen"));
    EXPECT_FALSE(view.syncNowButton()->isVisibleTo(&view));
    const QString folder = testHome() + QStringLiteral("/view-sync");
    QDir().mkpath(folder);
    desktop.pickedFolder = folder;
    click(view.chooseFolderButton());
    // The label shows the chosen folder as an absolute path with the platform's separators.
    EXPECT_EQ(view.syncFolderLabel()->text(), QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
    // Turning sync on shows "Sync Now" and locks the folder choice.
    click(view.syncSwitch());
    EXPECT_TRUE(view.syncSwitch()->isOn());
    EXPECT_EQ(view.syncStatusText()->text(), QStringLiteral("Connected"));
    EXPECT_TRUE(view.syncNowButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.chooseFolderButton()->isEnabled());
    // The last sync is set 300 seconds before the desktop's fake clock, so the text reads 5
    // minutes.
    store->setLastSyncDate(desktop.manualClock.now().addSecs(-300));
    EXPECT_EQ(view.lastSyncText()->text(), QStringLiteral("Synced 5 min ago"));
    // "Sync Now" turns its ring for its busy time.
    EXPECT_FALSE(view.syncNowButton()->busy());
    // While busy the button is disabled and says "Syncing…".
    click(view.syncNowButton());
    EXPECT_TRUE(view.syncNowButton()->busy());
    EXPECT_EQ(view.syncNowButton()->text(), QStringLiteral("Syncing\u2026"));
    EXPECT_FALSE(view.syncNowButton()->isEnabled());
    // Advancing the fake clock by syncBusyTime ends the busy state without any real waiting.
    desktop.manualClock.advance(SettingsModel::syncBusyTime);
    EXPECT_FALSE(view.syncNowButton()->busy());
    EXPECT_EQ(view.syncNowButton()->text(), QStringLiteral("Sync Now"));

    // The language model card refuses an address off this computer.
    view.languageModelEndpointField()->setText(QStringLiteral("http://10.0.0.1:8080"));
    emit view.languageModelEndpointField()->editingFinished();
    EXPECT_TRUE(view.languageModelRefusalText()->isVisibleTo(&view));
    // The switch's slide and the new line's layout settle before the picture.
    QTest::qWait(300);
    writeReviewScreenshots(frame.get(), QStringLiteral("settings-sync"));
}

TEST_F(SettingsViewTest, LogoCardFontPickerAndAboutSheet)
{
    startStore();
    SettingsView &view = showView();
    // With no logo, the appearance settings and the remove button stay hidden.
    EXPECT_FALSE(view.appearanceBlock()->isVisibleTo(&view));
    EXPECT_FALSE(view.removeLogoButton()->isVisibleTo(&view));

    const QString picture = testHome() + QStringLiteral("/brand.png");
    // White ground with marks: a circle spanning x 40..140, y 30..130 and a bar spanning x
    // 160..320, y 60..100.
    QImage brand(360, 160, QImage::Format_ARGB32);
    brand.fill(Qt::white);
    {
        QPainter painter(&brand);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(QStringLiteral("#3f6ea3")));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(40, 30, 100, 100));
        painter.setBrush(QColor(QStringLiteral("#e8b93f")));
        painter.drawRect(QRectF(160, 60, 160, 40));
    }
    ASSERT_TRUE(brand.save(picture));
    desktop.pickedFile = picture;
    click(view.chooseLogoButton());
    ASSERT_TRUE(spinUntil([&] { return view.model().logoPresent(); }, 30000));
    EXPECT_FALSE(view.logoZone()->logo().isNull());
    // Trimmed to the marks (x 40..320, y 30..130) and 2 pixels.
    EXPECT_NEAR(view.logoZone()->logo().width(), 284, 3);
    EXPECT_NEAR(view.logoZone()->logo().height(), 104, 3);
    EXPECT_TRUE(view.appearanceBlock()->isVisibleTo(&view));
    QTest::keyClicks(view.logoNameField(), QStringLiteral("Acme Studio"));
    EXPECT_EQ(store->data().settings.logoName, QStringLiteral("Acme Studio"));
    // Name and height edits reach the store directly.
    view.logoHeightSlider()->setValue(64);
    EXPECT_EQ(store->data().settings.logoDisplayHeight, 64);
    writeReviewScreenshots(frame.get(), QStringLiteral("settings-logo"));
    // With a logo its card holds two buttons more; in a small window the page
    // still fits its width and scrolls only down.
    frame->resize(reviewSmall);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(view.removeLogoButton()->isVisibleTo(&view));
    frame->resize(reviewLarge);
    QCoreApplication::processEvents();

    // "Login" is edited; the picker writes into it alone.
    view.fontTargetMenu()->menu()->actions()[1]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.fontTargetMenu()->text(), QStringLiteral("Login"));
    click(view.fontButton());
    FontPickerSheet *picker = view.fontPicker();
    ASSERT_TRUE(picker);
    // Row 0 is "System", ahead of the installed families.
    EXPECT_EQ(picker->list()->model()->index(0, 0).data().toString(), QStringLiteral("System"));
    {
        // A brand name of 20 characters is set whole in every face that is
        // not far wider than most.
        const QString sample = FontPickerSheet::sampleText(QStringLiteral("Lindqvist Design Co. and more"));
        ASSERT_EQ(sample, QStringLiteral("Lindqvist Design Co."));
        const int rowWidth = picker->list()->viewport()->width();
        for (int row = 0; row < picker->list()->model()->rowCount(); ++row) {
            const QModelIndex index = picker->list()->model()->index(row, 0);
            const QFontMetrics metrics(index.data(Qt::FontRole).value<QFont>());
            // Faces whose sample is wider than 300 are skipped. Every other face must fit the
            // sample, unelided, in the room sampleRoom leaves beside the family name.
            if (metrics.horizontalAdvance(sample) <= 300) {
                const int room = FontPickerSheet::sampleRoom(index.data().toString(), sample, rowWidth);
                EXPECT_EQ(metrics.elidedText(sample, Qt::ElideRight, room), sample)
                    << index.data().toString().toStdString();
            }
        }
    }
    writeReviewScreenshot(picker, QStringLiteral("settings-fonts"));
    // A query matching no family leaves the list empty.
    QTest::keyClicks(picker->searchField(), QStringLiteral("zzzz-no-such-font"));
    EXPECT_EQ(picker->list()->model()->rowCount(), 0);
    picker->searchField()->clear();
    ASSERT_GE(picker->list()->model()->rowCount(), 2);
    const QString family = picker->list()->model()->index(1, 0).data().toString();
    // Row 1 is the first real family. Choosing it sets the Login font, leaves the name font at
    // "System" and closes the picker.
    picker->choose(picker->list()->model()->index(1, 0));
    EXPECT_EQ(store->data().settings.logoLoginFont, family);
    EXPECT_EQ(store->data().settings.logoNameFont, QStringLiteral("System"));
    EXPECT_EQ(view.fontNameLabel()->text(), family);
    ASSERT_TRUE(spinUntil([&] { return view.fontPicker() == nullptr; }, 30000));
    // The slider counts half points: 25 becomes 12.5, which the label shows as whole points, "12
    // pt".
    view.fontSizeSlider()->setValue(25);
    EXPECT_EQ(store->data().settings.logoLoginFontSize, 12.5);
    EXPECT_EQ(view.fontSizeLabel()->text(), QStringLiteral("12 pt"));

    // About: the link carries its info symbol; the model line fills in once
    // the identity is loaded.
    auto *aboutLink = qobject_cast<LinkButton *>(view.aboutLink());
    ASSERT_TRUE(aboutLink);
    EXPECT_EQ(aboutLink->symbol(), QStringLiteral("info.circle"));
    writeReviewScreenshot(aboutLink, QStringLiteral("settings-about-link"));
    click(view.aboutLink());
    AboutSheet *about = view.aboutSheet();
    ASSERT_TRUE(about);
    // The identity from showView's check arrives asynchronously, so the test waits for the line to
    // fill in.
    ASSERT_TRUE(spinUntil(
        [&] {
            return about->modelLineButton()->text().startsWith(
                QStringLiteral("Nelka Seed: seed42, Real: 91%"));
        },
        30000));
    writeReviewScreenshot(about, QStringLiteral("settings-about"));
    // The model line opens the field-graduation screen over the sheet.
    click(about->modelLineButton());
    ASSERT_TRUE(view.graduationSheet());
    EXPECT_TRUE(view.graduationSheet()->isVisible());
    {
        // The close button lies over the corner, clear of Refresh and Reset,
        // also in a sheet made wider.
        QDialog *sheet = view.graduationSheet();
        auto *close = sheet->findChild<SheetCloseButton *>();
        auto *graduation = sheet->findChild<NelkaGraduationView *>();
        ASSERT_TRUE(close && graduation);
        const auto inSheet = [sheet](QWidget *w) { return QRect(w->mapTo(sheet, QPoint(0, 0)), w->size()); };
        // Checked at the sheet's own width and 180 wider. The close button's top-right corner must
        // stay 12 pixels in from the sheet's corner, and Refresh and Reset must neither overlap it
        // nor leave the sheet.
        for (const int width : {sheet->width(), sheet->width() + 180}) {
            sheet->resize(width, sheet->height());
            QCoreApplication::processEvents();
            EXPECT_EQ(inSheet(close).topRight(), QPoint(sheet->width() - 1 - 12, 12));
            for (QPushButton *button : {graduation->refreshButton(), graduation->resetButton()}) {
                EXPECT_FALSE(inSheet(button).intersects(inSheet(close))) << button->text().toStdString();
                EXPECT_TRUE(sheet->rect().contains(inSheet(button))) << button->text().toStdString();
            }
        }
        writeReviewScreenshot(sheet, QStringLiteral("settings-graduation"));
    }
    // Rejecting the graduation sheet leaves the About sheet showing; its x button then closes it.
    view.graduationSheet()->reject();
    ASSERT_TRUE(spinUntil([&] { return view.graduationSheet() == nullptr; }, 30000));
    EXPECT_TRUE(about->isVisible());
    click(about->xButton());
    ASSERT_TRUE(spinUntil([&] { return view.aboutSheet() == nullptr; }, 30000));

    // Removing the logo clears the stored data and hides the appearance settings again.
    click(view.removeLogoButton());
    EXPECT_FALSE(store->data().settings.logoData);
    EXPECT_FALSE(view.appearanceBlock()->isVisibleTo(&view));
}

// In the shell of a 1024 × 700 window the page takes the width it is given
// and scrolls only down, on every visit: what it shows later (the language
// model's status, the sync card) never makes it wider than the window.
TEST_F(SettingsViewTest, ThePageFitsASmallWindowOnEveryVisit)
{
    startStore();
    createAccount();
    // The shell's sections are registered before the shell is built, so navigation can create the
    // settings screen.
    registerViews();
    // The application's updates card is part of the page.
    UpdateManager updates(std::make_unique<Updater>(nullptr, &clock));
    AppShell shell(*store);
    shell.resize(reviewSmall);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    QScrollArea *area = shell.detailArea();
    // Three rounds of leaving for the overview and returning. Each visit is checked, since later
    // content must not widen the page.
    for (int visit = 1; visit <= 3; ++visit) {
        store->navigate(Section::overview);
        QCoreApplication::processEvents();
        store->navigate(Section::settings);
        auto *view = qobject_cast<SettingsView *>(shell.currentScreen());
        ASSERT_NE(view, nullptr);
        // Whatever the screen learns after it shows has arrived.
        spinUntil([] { return false; }, 300);
        EXPECT_GT(area->verticalScrollBar()->maximum(), 0) << "visit " << visit << ": the page scrolls down";
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "visit " << visit;
        EXPECT_LE(area->widget()->width(), area->viewport()->width()) << "visit " << visit;
        // The view's right edge, mapped into the viewport, must not pass the viewport's last
        // column.
        const QRect inViewport(view->mapTo(area->viewport(), QPoint(0, 0)), view->size());
        EXPECT_LE(inViewport.right(), area->viewport()->width() - 1) << "visit " << visit;
    }
    auto *view = qobject_cast<SettingsView *>(shell.currentScreen());
    writeReviewScreenshot(&shell, QStringLiteral("settings-shell-1024x700"));
    // The two reset buttons stand one above the other in the narrow column,
    // each the column's width; in the usual window they share one row.
    const auto top = [view](QWidget *w) { return w->mapTo(view, QPoint(0, 0)).y(); };
    // In the narrow column Delete sits below Reset, and both are the same width.
    EXPECT_GT(top(view->deleteButton()), top(view->resetDataButton()));
    EXPECT_EQ(view->deleteButton()->width(), view->resetDataButton()->width());
    area->ensureWidgetVisible(view->deleteButton());
    writeReviewScreenshot(&shell, QStringLiteral("settings-shell-reset-1024x700"));
    // At the large size the two buttons share a row, still the same width, and the page again
    // needs no horizontal scroll.
    shell.resize(reviewLarge);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(top(view->deleteButton()), top(view->resetDataButton()));
    EXPECT_EQ(view->deleteButton()->width(), view->resetDataButton()->width());
    area->verticalScrollBar()->setValue(0);
    writeReviewScreenshot(&shell, QStringLiteral("settings-shell-1280x860"));
    area->ensureWidgetVisible(view->deleteButton());
    writeReviewScreenshot(&shell, QStringLiteral("settings-shell-reset-1280x860"));
}
