/*
 * Tests the settings screen model against the fixture's store, authentication service, secret
 * store and desktop fakes: profile fields, recovery key, password change, auto-lock, biometrics,
 * reset and delete, profile photo, encrypted backups, folder sync, local language model, logo
 * pictures, fonts and the About sheet. Each test first calls startStore (often then createAccount)
 * and only then makeModel, because the model is built over the store that startStore opened.
 * Persistence is checked by calling settleSaves and then startStore again, which reloads what
 * reached the disk. Work that runs off the GUI thread is awaited with spinUntil on a visible
 * result, and coroutines are run to the end with finish. The helpers in the unnamed namespaces
 * write files, plant a ledger, and build SVG and PNG bytes, including a PNG whose header lies
 * about its size.
 */
#include "SettingsTestSupport.h"
#include "common/FileContents.h"
#include "common/TestSupport.h"

#include "kestova/language_model/LanguageModelBackend.h"
#include "kestova/model/AutoLock.h"
#include "kestova/screens/settings/AboutSheet.h"
#include "kestova/screens/settings/FontPickerSheet.h"
#include "kestova/screens/settings/LogoImage.h"
#include "kestova/screens/settings/ProfilePhoto.h"
#include "kestova/screens/signin/LoginModel.h"
#include "kestova/services/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>
#include <QUrl>

#include <cerrno>

#include <sys/stat.h>

#include <atomic>

using namespace kestova;
using namespace kestova::test;
using Availability = BiometricAuthenticator::Availability;

namespace {

// Opens the path write-only, which in Qt also truncates it, so an existing file is replaced, and
// returns the path so calls can be chained; a failed open is recorded as a test failure but the
// function still returns.
QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A ledger with one transaction whose receipt copy lies in the receipts folder.
QString plantLedgerWithReceipt(DataStore &store)
{
    // The receipt copy is a real file in the receipts folder, and the import row below points at
    // it, so a reset or delete must find and remove it through the ledger.
    const QString receipt = writeBytes(*DataStore::receiptsFolder() + QStringLiteral("/r.pdf"), "%PDF-1.4");
    // mutate reports whether the change was accepted, so a rejected change fails the test here
    // rather than later.
    EXPECT_TRUE(DataStoreTestAccess::mutate(store, [&](AppData &data) {
        Transaction txn;
        txn.id = QStringLiteral("t-1");
        txn.merchant = QStringLiteral("Corner Cafe");
        txn.date = QStringLiteral("2026-01-10");
        txn.amount = -4.5;
        data.txns.append(txn);
        ImportRecord row;
        row.id = QStringLiteral("i-1");
        row.storedPath = receipt;
        data.imports.append(row);
    }));
    // saveNow writes to disk at once, so a following reload or delete sees the transaction and the
    // import row.
    store.saveNow();
    return receipt;
}

} // namespace

using SettingsModelTest = SettingsFixture;

TEST_F(SettingsModelTest, InitialsOfTheName)
{
    startStore();
    SettingsModel &m = makeModel();
    struct Case {
        const char *name;
        const char *initials;
    };
    // Runs of spaces are skipped, only the first two words count (three give two letters), an
    // accented letter is upper-cased, an emoji joined with U+200D stays one character, and blank
    // or empty names give no initials.
    for (const Case &c :
         std::initializer_list<Case>{{"   ada  lovelace   byron", "AL"},
                                     {"\u00e9mile", "\u00c9"},
                                     {"\U0001F469\u200D\U0001F4BB dev", "\U0001F469\u200D\U0001F4BBD"},
                                     {"   ", ""},
                                     {"", ""}}) {
        // The same model is reused, so each case also shows that the initials follow every new
        // name.
        m.setName(QString::fromUtf8(c.name));
        EXPECT_EQ(m.initials(), QString::fromUtf8(c.initials)) << c.name;
    }
}

TEST_F(SettingsModelTest, ProfileEditsAreWrittenAsTypedAndSurviveAReload)
{
    startStore();
    createAccount();
    SettingsModel &m = makeModel();
    // Each keystroke is a separate write; only the last value, the full name, must be found after
    // the reload.
    for (const QString &typed : {QStringLiteral("G"), QStringLiteral("Gr"), QStringLiteral("Grace")})
        m.setName(typed);
    m.setCompany(QStringLiteral("  Navy  "));
    m.setEmail(QStringLiteral("not an email"));
    m.setPhone(QStringLiteral("+1 555"));
    m.setAddress(QStringLiteral("1 Main St\nArlington"));
    // The setter parses the text; empty text and "abc" below are ignored, so the last good number,
    // -1234.5, stays in the settings.
    m.setStartBalanceText(QStringLiteral("-1234.5"));
    // Text that is no number never reaches the ledger.
    m.setStartBalanceText(QString());
    m.setStartBalanceText(QStringLiteral("abc"));
    EXPECT_EQ(m.settings().startBalance, -1234.5);
    // settleSaves lets pending writes finish before the reload, otherwise the reloaded store could
    // miss the last edits.
    settleSaves();

    // Restarting the store reads the settings back from disk, which shows the company's spaces, an
    // email that was never checked and the line break in the address all survive unchanged.
    startStore();
    const AppSettings &s = store->data().settings;
    EXPECT_EQ(s.name, QStringLiteral("Grace"));
    EXPECT_EQ(s.company, QStringLiteral("  Navy  "));
    EXPECT_EQ(s.email, QStringLiteral("not an email"));
    EXPECT_EQ(s.phone, QStringLiteral("+1 555"));
    EXPECT_EQ(s.address, QStringLiteral("1 Main St\nArlington"));
    EXPECT_EQ(s.startBalance, -1234.5);
}

TEST_F(SettingsModelTest, RecoveryKeyIsReadOnlyWhenRevealedAndCopiedAsASecret)
{
    startStore();
    createAccount();
    SettingsModel &m = makeModel();
    // The hidden view is a fixed count of U+2022 bullets, independent of the real key's length.
    const QString bullets(SettingsModel::hiddenKeyLength, QChar(0x2022));
    EXPECT_EQ(m.recoveryKeyText(), bullets);
    EXPECT_EQ(m.revealToolTip(), QStringLiteral("Reveal recovery key"));
    EXPECT_FALSE(m.copyOffered());

    m.toggleRecoveryKey();
    EXPECT_EQ(m.recoveryKeyText(), recoveryKey);
    // The revealed key is 23 characters long.
    EXPECT_EQ(m.recoveryKeyText().size(), 23);
    EXPECT_EQ(m.revealToolTip(), QStringLiteral("Hide recovery key"));
    ASSERT_TRUE(m.copyOffered());
    m.copyRecoveryKey();
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(clipboard->text(), recoveryKey);
    // Besides the plain text, the clipboard carries an extra entry in secretHintFormat holding
    // "secret".
    EXPECT_EQ(clipboard->data(SettingsModel::secretHintFormat), QByteArray("secret"));

    m.toggleRecoveryKey();
    EXPECT_EQ(m.recoveryKeyText(), bullets);
    // A key that cannot be read shows as missing, with nothing to copy.
    secrets->setUnavailable(true);
    // Hiding the key does not read the secret store, so the bullets still show while it is
    // unavailable; only revealing shows keyNotAvailable.
    EXPECT_EQ(m.recoveryKeyText(), bullets);
    m.toggleRecoveryKey();
    EXPECT_EQ(m.recoveryKeyText(), SettingsModel::keyNotAvailable);
    EXPECT_FALSE(m.copyOffered());
}

TEST_F(SettingsModelTest, PasswordChangeMessagesAndSigningInWithTheNewPassword)
{
    startStore();
    createAccount();
    SettingsModel &m = makeModel();
    // Eight emoji are sixteen UTF-16 units, so this password meets an eight-character minimum
    // whether characters or units are counted.
    const QString eightEmoji =
        QString::fromUtf8("\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605"
                          "\U0001F606\U0001F607");
    struct Case {
        QString current;
        QString next;
        QString confirm;
        bool enabled;
        QString message; // empty: success
    };
    const QString wrong = QStringLiteral("Incorrect username or password.");
    // The order matters: the success case is last, because a success clears the three fields,
    // which the checks after the loop rely on.
    for (const Case &c : QList<Case>{
             {QStringLiteral("password1"), QStringLiteral("seven77"), QStringLiteral("seven77"), false,
              SettingsModel::passwordTooShort},
             {QString(), QStringLiteral("eightchr"), QStringLiteral("eightchr"), false, wrong},
             {QStringLiteral("nope"), QStringLiteral("eightchr"), QStringLiteral("eightchr"), true, wrong},
             // A typo in the new password calls nothing.
             {QStringLiteral("password1"), QStringLiteral("eightchr"), QStringLiteral("eightchr!"), true,
              SettingsModel::passwordsDiffer},
             {QStringLiteral("password1"), eightEmoji, eightEmoji, true, QString()},
         }) {
        m.setOldPassword(c.current);
        m.setNewPassword(c.next);
        m.setConfirmPassword(c.confirm);
        // The button state and the outcome are separate: a seven-character password or an empty
        // current password disables the button, yet updatePassword is still called and must report
        // its own error.
        EXPECT_EQ(m.updatePasswordEnabled(), c.enabled) << c.next.toStdString();
        // A mismatched confirmation is reported as passwordsDiffer without checking the current
        // password, so even a correct current password gives that message.
        m.updatePassword();
        if (c.message.isEmpty()) {
            EXPECT_FALSE(m.passwordChangeError());
            EXPECT_TRUE(m.passwordChangeSuccess());
            EXPECT_TRUE(m.oldPassword().isEmpty() && m.newPassword().isEmpty() &&
                        m.confirmPassword().isEmpty());
        } else {
            // value_or turns a missing error into an empty string so it compares unequal to the
            // expected message.
            EXPECT_EQ(m.passwordChangeError().value_or(QString()), c.message);
            EXPECT_FALSE(m.passwordChangeSuccess());
            // After a failure the typed new password is kept for the user to correct.
            EXPECT_EQ(m.newPassword(), c.next);
        }
    }
    // The fields were cleared by the successful change, so nothing is left to submit.
    EXPECT_FALSE(m.updatePasswordEnabled());
    // Signing in with the old password must now fail with invalidCredentials, and the eight-emoji
    // password must succeed.
    EXPECT_EQ(errorOf(auth->signIn(QStringLiteral("ada"), QStringLiteral("password1")))->code(),
              AuthError::Code::invalidCredentials);
    EXPECT_FALSE(errorOf(auth->signIn(QStringLiteral("ada"), eightEmoji)));
}

TEST_F(SettingsModelTest, AutoLockChoicesAreStoredAndACustomValueIsReadWhenShown)
{
    startStore();
    SettingsModel &m = makeModel();
    EXPECT_EQ(m.autoLockLabel(), QStringLiteral("5 minutes"));
    EXPECT_FALSE(m.isCustomAutoLock());
    // Nine choices are offered, among them "Custom".
    EXPECT_EQ(SettingsModel::autoLockItems().size(), 9);
    // A first "Custom" stores two minutes and zero seconds, in the form "custom:minutes:seconds".
    m.chooseAutoLock(QStringLiteral("Custom"));
    EXPECT_EQ(m.settings().autoLock, QStringLiteral("custom:2:0"));
    EXPECT_TRUE(m.isCustomAutoLock());
    // Each setter rewrites the stored value straight away; zero minutes and zero seconds is
    // accepted and stored as "custom:0:0".
    m.setCustomLockMinutes(0);
    m.setCustomLockSeconds(0);
    EXPECT_EQ(m.settings().autoLock, QStringLiteral("custom:0:0"));
    // A preset replaces the stored custom value, but the model keeps its minutes and seconds, as
    // the next "Custom" shows.
    m.chooseAutoLock(QStringLiteral("1 hour"));
    EXPECT_EQ(m.autoLockLabel(), QStringLiteral("1 hour"));
    EXPECT_FALSE(m.isCustomAutoLock());
    // The states keep their values for the next "Custom".
    m.chooseAutoLock(QStringLiteral("Custom"));
    EXPECT_EQ(m.settings().autoLock, QStringLiteral("custom:0:0"));

    // A model built after the stored value changes reads minutes and seconds back from
    // "custom:7:30".
    store->writeSettings([](AppSettings &s) { s.autoLock = QStringLiteral("custom:7:30"); });
    SettingsModel &fresh = makeModel();
    EXPECT_EQ(fresh.customLockMinutes(), 7);
    EXPECT_EQ(fresh.customLockSeconds(), 30);
}

TEST_F(SettingsModelTest, FingerprintSwitchFollowsTheReader)
{
    struct Case {
        Availability reader;
        QString label;
        bool switchWorks;
    };
    for (const Case &c : QList<Case>{{Availability::Available, QStringLiteral("Fingerprint"), true},
                                     {Availability::NotEnrolled, QStringLiteral("Fingerprint"), false},
                                     {Availability::NotAvailable, QStringLiteral("Biometrics"), false}}) {
        // Each case starts a new store with a reader in a given state; a missing reader is called
        // "Biometrics", an unenrolled one still "Fingerprint".
        startStore(c.reader);
        SettingsModel &m = makeModel();
        EXPECT_EQ(m.biometricLabel(), c.label);
        EXPECT_EQ(m.biometricAvailable(), c.switchWorks);
        EXPECT_EQ(m.biometricHelpTitle(), QStringLiteral("How to enable ") + c.label);
        EXPECT_TRUE(m.biometricHelpSteps().last().body.contains(QStringLiteral("**") + c.label +
                                                                QStringLiteral("**")));
        // Turning the switch on only sticks when the reader is available; otherwise the stored
        // value stays false.
        m.toggleBiometric();
        EXPECT_EQ(m.settings().biometric, c.switchWorks);
        EXPECT_EQ(m.biometricSwitchOn(), c.switchWorks);
        // A stored "on" shows off while the reader cannot be used.
        store->writeSettings([](AppSettings &s) { s.biometric = true; });
        // The switch shows the stored value only while the reader can be used.
        EXPECT_EQ(m.biometricSwitchOn(), c.switchWorks);
        // Setting the value back to false keeps a stored "on" from leaking into the next case.
        store->writeSettings([](AppSettings &s) { s.biometric = false; });
    }
}

TEST_F(SettingsModelTest, ResetWritesTheEmptiedLedgerBeforeDeletingReceipts)
{
    startStore();
    createAccount();
    const QString receipt = plantLedgerWithReceipt(*store);
    SettingsModel &m = makeModel();

    // The write fails (no key can be read): nothing changes.
    secrets->setUnavailable(true);
    // Starting at true proves that the first confirmReset actually returned false.
    bool reset = true;
    // finish drives the coroutine until it completes, so the checks below see the finished reset.
    finish([&]() -> QCoro::Task<> { reset = co_await m.confirmReset(); }());
    EXPECT_FALSE(reset);
    EXPECT_EQ(store->data().txns.size(), 1);
    EXPECT_TRUE(QFile::exists(receipt));
    // The failure reaches the user as a toast starting with "Reset failed", and the transaction
    // and receipt are untouched.
    EXPECT_TRUE(store->toast().value_or(QString()).startsWith(QStringLiteral("Reset failed")));

    secrets->setUnavailable(false);
    // With the key readable again the same model can reset: the transaction is gone, the receipt
    // file is removed and the user stays signed in.
    finish([&]() -> QCoro::Task<> { reset = co_await m.confirmReset(); }());
    EXPECT_TRUE(reset);
    EXPECT_TRUE(store->data().txns.isEmpty());
    EXPECT_FALSE(QFile::exists(receipt));
    EXPECT_TRUE(store->loggedIn());
    settleSaves();
    // The reload shows the emptied ledger was written to disk, while the profile name from
    // createAccount is kept.
    startStore();
    EXPECT_TRUE(store->data().txns.isEmpty());
    EXPECT_EQ(store->data().settings.name, QStringLiteral("Ada Lovelace"));
}

TEST_F(SettingsModelTest, DeletingWithTheKeyringLockedLosesNothing)
{
    startStore();
    createAccount();
    const QString receipt = plantLedgerWithReceipt(*store);
    settleSaves();
    SettingsModel &m = makeModel();
    // With the secret store locked nothing can be read, so the delete refuses before removing
    // anything.
    secrets->setUnavailable(true);
    // confirmDelete returns false, the user stays signed in and the toast says nothing was
    // deleted; the receipt and the local ledger file both remain.
    EXPECT_FALSE(m.confirmDelete());
    EXPECT_TRUE(store->loggedIn());
    EXPECT_TRUE(store->toast().value_or(QString()).contains(QStringLiteral("Nothing was deleted")));
    EXPECT_TRUE(QFile::exists(receipt));
    EXPECT_TRUE(QFile::exists(files->localLedgerURL()));

    // Once the store is readable again the account and the single transaction are still there
    // after a reload.
    secrets->setUnavailable(false);
    EXPECT_TRUE(auth->hasAccount());
    startStore();
    EXPECT_EQ(store->data().txns.size(), 1);
}

TEST_F(SettingsModelTest, DeletingStopsAtAFileThatWillNotGoAndKeepsTheAccount)
{
    startStore();
    createAccount();
    const QString receipt = plantLedgerWithReceipt(*store);
    settleSaves();
    // A folder where the receipt copy was: it cannot be removed as a file,
    // whoever runs the test.
    ASSERT_TRUE(QFile::remove(receipt));
    // A non-empty folder at the receipt's path makes the file removal fail even when the test runs
    // with full rights.
    ASSERT_TRUE(QDir().mkpath(receipt));
    // The file inside keeps the folder non-empty.
    writeBytes(receipt + QStringLiteral("/inside.txt"), "x");
    SettingsModel &m = makeModel();
    // The delete stops at the first file it cannot remove and reports failure.
    EXPECT_FALSE(m.confirmDelete());
    EXPECT_TRUE(store->loggedIn());
    const QString toast = store->toast().value_or(QString());
    EXPECT_TRUE(toast.startsWith(QStringLiteral("Kestova was not reset"))) << toast.toStdString();
    EXPECT_TRUE(toast.contains(QStringLiteral("could not be removed"))) << toast.toStdString();
    EXPECT_TRUE(auth->hasAccount());
    // The ledger key must still be readable, or the kept ledger could never be opened again.
    EXPECT_EQ(secrets->read(EncryptedFilePersistence::ledgerKeyAccount).status, SecretStore::Status::Ok);
    EXPECT_EQ(store->data().txns.size(), 1);

    // With the obstacle gone, a second try finishes.
    ASSERT_TRUE(QDir(receipt).removeRecursively());
    // The same model can try again, and this time the user ends signed out.
    EXPECT_TRUE(m.confirmDelete());
    EXPECT_FALSE(store->loggedIn());
}

TEST_F(SettingsModelTest, DeletingRemovesEverythingAndTheSignInScreenOffersToCreate)
{
    startStore();
    createAccount();
    const QString receipt = plantLedgerWithReceipt(*store);
    settleSaves();
    // A backup copy next to the ledger with the ".bak" suffix must be removed too.
    const QString copy = writeBytes(files->localLedgerURL() + QStringLiteral(".bak"), "older ledger");
    SettingsModel &m = makeModel();
    EXPECT_TRUE(m.confirmDelete());
    EXPECT_FALSE(store->loggedIn());
    EXPECT_FALSE(store->data().hasUserData());
    // The receipt, the backup copy and the ledger itself must all be gone.
    for (const QString &path : {receipt, copy, files->localLedgerURL()})
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    // All three secret entries the app keeps (ledger key, credentials, recovery key) must be
    // removed, so reading each gives NotFound.
    for (const QString &account :
         {EncryptedFilePersistence::ledgerKeyAccount, LocalAuthService::credentialsAccount,
          LocalAuthService::recoveryKeyAccount})
        EXPECT_EQ(secrets->read(account).status, SecretStore::Status::NotFound) << account.toStdString();

    // A fresh sign-in screen over the same store and auth service must find no account.
    LoginModel login(*store, *auth);
    login.appear();
    // accountKnown becomes true only after appear has checked for an account, so the test waits
    // for it before checking that the screen offers to create one.
    ASSERT_TRUE(spinUntil([&] { return login.accountKnown(); }));
    EXPECT_TRUE(login.isRegistering());
}

TEST_F(SettingsModelTest, PickedPhotosGoToTheCropSheetAndBadFilesGetAToast)
{
    startStore();
    SettingsModel &m = makeModel();
    // Without a photo there are three choices; removePhoto is added once a photo is stored.
    EXPECT_EQ(m.photoOptions(), (QStringList{SettingsModel::takePhoto, SettingsModel::fromPictures,
                                             SettingsModel::browseFiles}));
    // Counts cropRequested so the test can tell a decoded picture from a refused file.
    QSignalSpy crops(&m, &SettingsModel::cropRequested);

    // A wide picture is kept at 2048 pixels at most for cropping.
    QImage wide(4000, 120, QImage::Format_RGB32);
    // 4000 by 120 pixels is wider than the crop limit, so it must be scaled down.
    wide.fill(Qt::darkCyan);
    desktop.pickedFile = testHome() + QStringLiteral("/wide.jpg");
    // PNG bytes are saved under a ".jpg" name.
    ASSERT_TRUE(wide.save(*desktop.pickedFile, "PNG"));
    m.choosePhotoOption(SettingsModel::fromPictures);
    // Loading runs off the GUI thread, hence the wait with a long timeout.
    ASSERT_TRUE(spinUntil([&] { return crops.count() == 1; }, 30000));
    // Choosing "from pictures" opens the file dialog in the user's Pictures folder.
    EXPECT_EQ(desktop.requests.last().suggestedPath,
              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // Scaled to the crop limit on its longer side, the 4000-pixel width becomes exactly
    // maxCropSide.
    EXPECT_EQ(m.photoToCrop().width(), ProfilePhoto::maxCropSide);

    // Text under a ".png" name cannot be decoded, so a toast appears and no crop is requested.
    desktop.pickedFile = writeBytes(testHome() + QStringLiteral("/notes.png"), "just some text");
    m.choosePhotoOption(SettingsModel::browseFiles);
    ASSERT_TRUE(spinUntil([&] { return store->toast().has_value(); }, 30000));
    EXPECT_EQ(crops.count(), 1);

    // usePhoto stores the bytes as given, without decoding them.
    m.usePhoto(QByteArray("png bytes"));
    EXPECT_EQ(m.settings().avatarData, QByteArray("png bytes"));
    EXPECT_EQ(m.photoOptions().last(), SettingsModel::removePhoto);
    m.choosePhotoOption(SettingsModel::removePhoto);
    // Removing the photo clears the stored data.
    EXPECT_FALSE(m.settings().avatarData);
}

TEST_F(SettingsModelTest, BackupNamesCarryTheUtcDayAndAccuracyRoundsHalvesUp)
{
    // The file name uses the day in UTC: 23:30 five hours behind UTC is 04:30 the next day in UTC,
    // and 00:30 two hours ahead is 22:30 the previous day; a time already in UTC keeps its own
    // day.
    struct NameCase {
        QDateTime now;
        const char *name;
    };
    // 23:30 on 7 March five hours behind UTC is already 8 March there.
    for (const NameCase &c : std::initializer_list<NameCase>{
             {QDateTime(QDate(2025, 3, 7), QTime(23, 30), QTimeZone(-5 * 3600)),
              "kestova-ledger-2025-03-08.qlx"},
             {QDateTime(QDate(2025, 3, 8), QTime(0, 30), QTimeZone(2 * 3600)),
              "kestova-ledger-2025-03-07.qlx"},
             {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), QTimeZone::utc()),
              "kestova-ledger-2024-12-31.qlx"},
         })
        EXPECT_EQ(SettingsModel::defaultBackupName(c.now), QString::fromUtf8(c.name));

    struct AccuracyCase {
        double accuracy;
        int percent;
    };
    // Percent is the accuracy times 100, rounded with halves going up: 0.875 gives 87.5 and so 88,
    // 0.125 gives 13, 0.004 gives 0.4 and so 0.
    for (const AccuracyCase &c : std::initializer_list<AccuracyCase>{
             {0.875, 88}, {0.004, 0}, {1.0, 100}, {0.0, 0}, {0.125, 13}, {0.5, 50}})
        EXPECT_EQ(SettingsModel::accuracyText(c.accuracy),
                  QStringLiteral("Scan accuracy: %1% and improving with every correction").arg(c.percent))
            << c.accuracy;

    startStore();
    SettingsModel &m = makeModel();
    // Without any accuracy samples no line is shown.
    EXPECT_FALSE(m.accuracyLine()) << "no samples, no line";
    // One sample with 8 fields shown and 1 corrected gives 7 / 8 = 0.875, which must read as 88%.
    DataStoreTestAccess::mutate(*store, [](AppData &data) {
        ParserAccuracySample sample;
        sample.fieldsPresented = 8;
        sample.fieldsCorrected = 1;
        data.parserAccuracy.append(sample);
    });
    EXPECT_EQ(m.accuracyLine(), SettingsModel::accuracyText(0.875));
}

TEST_F(SettingsModelTest, BackupOfALargeLedgerRoundTripsAndKeepsTheReplacedLedger)
{
    startStore();
    createAccount();
    // A copy of the current data, so the account's settings travel with the added transactions.
    AppData big = store->data();
    for (int i = 0; i < 10000; ++i) {
        Transaction txn;
        txn.id = QStringLiteral("t-%1").arg(i);
        txn.merchant = QStringLiteral("Vendor %1").arg(i % 97);
        // Days run from 1 to 28 with two digits, so every date is valid.
        txn.date = QStringLiteral("2026-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        // Amounts run from -0.25 to -499.25.
        txn.amount = -(i % 500) - 0.25;
        big.txns.append(txn);
    }
    // setData replaces the whole data at once; saveNow writes it so the export seals the large
    // ledger.
    DataStoreTestAccess::setData(*store, big);
    store->saveNow();
    SettingsModel &m = makeModel();
    // none means no export or import is running; used to wait for background work to end.
    const auto idle = [&] { return m.backupWork() == SettingsModel::BackupWork::none; };

    // Export: the password twice; a mismatch keeps the sheet open and exports nothing.
    m.requestExport();
    // The export sheet must open first; the password fields belong to it.
    ASSERT_TRUE(m.exportSheetShown());
    m.setExportPassword(QStringLiteral("correct horse"));
    EXPECT_TRUE(m.exportEnabled());
    m.setExportConfirm(QStringLiteral("correct hosre"));
    // With a typo in the confirmation the export stops before any save dialog opens, and the sheet
    // stays open showing passwordsDiffer.
    finish(m.confirmExport());
    EXPECT_EQ(m.exportError(), SettingsModel::passwordsDiffer);
    EXPECT_TRUE(m.exportSheetShown());
    // No desktop request was made, so no save dialog was shown.
    EXPECT_TRUE(desktop.requests.isEmpty());

    // The save dialog fake returns this path.
    const QString backup = testHome() + QStringLiteral("/ledger.qlx");
    desktop.savePath = backup;
    m.setExportConfirm(QStringLiteral("correct horse"));
    // The returned task is not awaited here; the test watches backupWork and the toast instead.
    m.confirmExport();
    EXPECT_FALSE(m.exportSheetShown());
    EXPECT_TRUE(m.exportPassword().isEmpty() && m.exportConfirm().isEmpty()) << "the password is forgotten";
    // The sheet closes and both fields are cleared before the sealing ends, while the work is
    // still marked as exporting.
    EXPECT_EQ(m.backupWork(), SettingsModel::BackupWork::exporting) << "the sealing runs off the GUI thread";
    ASSERT_TRUE(spinUntil([&] { return store->toast() == SettingsModel::exportDone; }, 30000));
    EXPECT_EQ(store->toastKind(), DataStore::ToastKind::confirmation);
    ASSERT_EQ(desktop.requests.size(), 1);
    // The suggested file name comes from defaultBackupName at the fake clock's time.
    EXPECT_EQ(desktop.requests[0].suggestedPath, SettingsModel::defaultBackupName(desktop.manualClock.now()));
    EXPECT_TRUE(QFile::exists(backup));
    // The backup is created with mode 0600, readable and writable by its owner only.
    EXPECT_EQ(fileMode(backup), 0600) << "the ledger, sealed or not, is the user's alone";

    // The ledger changes; a wrong password changes nothing and drops the file.
    DataStoreTestAccess::mutate(*store, [](AppData &data) { data.txns.resize(1); });
    // The ledger on disk now holds one transaction; its bytes are read below to compare with the
    // kept copy.
    store->saveNow();
    settleSaves();
    QFile current(files->activeLedgerURL());
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    const QByteArray replacedLedger = current.readAll();
    // The open dialog fake returns the backup made above.
    desktop.pickedFile = backup;
    m.requestImport();
    // The import sheet opens only after the file has been read and accepted, which happens in the
    // background.
    ASSERT_TRUE(spinUntil([&] { return m.importSheetShown(); }, 30000));
    // With no password typed, import stays disabled.
    EXPECT_FALSE(m.importEnabled());
    m.setImportPassword(QStringLiteral("wrong"));
    // The sheet closes at once; the wrong password is found while opening the backup in the
    // background.
    m.confirmImport();
    EXPECT_FALSE(m.importSheetShown());
    EXPECT_FALSE(m.importPending());
    ASSERT_TRUE(spinUntil(idle, 30000));
    // The failure is a toast of the failure kind, and the ledger keeps its one transaction.
    EXPECT_EQ(store->toast(), DataStore::importFailedToast);
    EXPECT_EQ(store->toastKind(), DataStore::ToastKind::failure) << "a failed import is no success";
    EXPECT_EQ(store->data().txns.size(), 1);

    // The right one restores the 10,000 transactions; the ledger it replaced
    // is kept beside the file.
    m.requestImport();
    ASSERT_TRUE(spinUntil([&] { return m.importSheetShown(); }, 30000));
    m.setImportPassword(QStringLiteral("correct horse"));
    // With the right password all 10,000 transactions come back.
    m.confirmImport();
    ASSERT_TRUE(spinUntil(idle, 30000));
    EXPECT_EQ(store->data().txns.size(), 10000);
    // The ledger that the import replaced is kept beside the active one under
    // replacedLedgerSuffix, byte for byte.
    QFile kept(files->activeLedgerURL() + EncryptedFilePersistence::replacedLedgerSuffix);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), replacedLedger);
}

TEST_F(SettingsModelTest, BackupFilesThatAreNotRegularOrWritesThatFailChangeNothing)
{
    startStore();
    createAccount();
    SettingsModel &m = makeModel();

    // A folder and a pipe are refused at once, without waiting on the pipe.
    const QString pipe = testHome() + QStringLiteral("/backup-pipe");
    // mkfifo makes a named pipe; opening one for reading would block until a writer appears.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    // The home folder is used as a folder the user might pick.
    for (const QString &path : {testHome(), pipe}) {
        desktop.pickedFile = path;
        m.requestImport();
        // Each refusal must end the background work, so waiting for none also shows the pipe was
        // not waited on.
        ASSERT_TRUE(spinUntil([&] { return m.backupWork() == SettingsModel::BackupWork::none; }, 30000));
        // The toast starts with fileUnreadable, is of the failure kind, and no import sheet or
        // pending import is left.
        EXPECT_TRUE(store->toast()->startsWith(SettingsModel::fileUnreadable)) << path.toStdString();
        EXPECT_EQ(store->toastKind(), DataStore::ToastKind::failure) << path.toStdString();
        EXPECT_FALSE(m.importSheetShown());
        EXPECT_FALSE(m.importPending());
    }

    // A write that cannot finish leaves the older backup at the path whole:
    // the name leaves no room for the temporary file beside it.
    const QString older = testHome() + u'/' + QString(250, u'b');
    // The older backup is written first; its contents must be the same after the failed export.
    writeBytes(older, "older backup");
    desktop.savePath = older;
    m.requestExport();
    m.setExportPassword(QStringLiteral("pw"));
    m.setExportConfirm(QStringLiteral("pw"));
    m.confirmExport();
    // The export failure is reported as a toast starting with exportWriteFailed.
    ASSERT_TRUE(spinUntil(
        [&] { return store->toast() && store->toast()->startsWith(SettingsModel::exportWriteFailed); },
        30000));
    QFile file(older);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole older file is still there, so the write never went into it directly.
    EXPECT_EQ(file.readAll(), QByteArrayLiteral("older backup"));

    // A link at the chosen name is never written through: the file it points
    // to keeps its bytes and its mode. A folder that cannot be flushed to the
    // disk fails the export, in words.
    const QString outside = writeBytes(testHome() + QStringLiteral("/notes.txt"), "the user's notes");
    // A known mode on the target file, to show the export neither writes through the link nor
    // changes the mode.
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0644), 0);
    const QString linked = testHome() + QStringLiteral("/linked.qlx");
    // linked.qlx is a symbolic link to the notes file.
    ASSERT_TRUE(QFile::link(outside, linked));
    // Runs a full export to a path and waits for a failure toast that also contains the given
    // words.
    const auto exportTo = [&](const QString &path, const QString &said) {
        desktop.savePath = path;
        m.requestExport();
        m.setExportPassword(QStringLiteral("pw"));
        m.setExportConfirm(QStringLiteral("pw"));
        m.confirmExport();
        return spinUntil(
            [&] {
                return store->toast() && store->toast()->startsWith(SettingsModel::exportWriteFailed) &&
                       store->toast()->contains(said);
            },
            30000);
    };
    // Writing to a link fails with "is a link" in the message, and the linked file keeps its bytes
    // and 0644 mode.
    EXPECT_TRUE(exportTo(linked, QStringLiteral("is a link")));
    EXPECT_EQ(readFile(outside), QByteArray("the user's notes"));
    EXPECT_EQ(fileMode(outside), 0644);
    // The folder flush is replaced by one that always fails with EIO; the previous hook is kept to
    // put back.
    const DurableFile::FolderFlush system =
        DurableFile::setFolderFlushForTesting([](int) { return int(EIO); });
    // A failed folder flush fails the export with a message mentioning "flushed".
    EXPECT_TRUE(exportTo(testHome() + QStringLiteral("/unflushed.qlx"), QStringLiteral("flushed")));
    // Restores the saved flush, so later tests flush folders as usual.
    DurableFile::setFolderFlushForTesting(system);
}

TEST_F(SettingsModelTest, LastSyncTextCountsWholeMinutesThenHours)
{
    const QDateTime synced(QDate(2026, 5, 1), QTime(12, 0), QTimeZone::utc());
    struct Case {
        qint64 seconds;
        const char *text;
    };
    // Under 60 seconds reads "Just synced"; minutes are whole and cut down (3599 seconds is 59
    // min); from an hour on it counts hours, with no days (two days is 48h); a sync time in the
    // future also reads "Just synced".
    for (const Case &c : std::initializer_list<Case>{{0, "Just synced"},
                                                     {59, "Just synced"},
                                                     {60, "Synced 1 min ago"},
                                                     {3599, "Synced 59 min ago"},
                                                     {3600, "Synced 1h ago"},
                                                     {86400, "Synced 24h ago"},
                                                     {2 * 86400, "Synced 48h ago"},
                                                     {-300, "Just synced"}})
        EXPECT_EQ(SettingsModel::relativeSyncText(synced, synced.addSecs(c.seconds)),
                  QString::fromUtf8(c.text))
            << c.seconds;
}

TEST_F(SettingsModelTest, SyncFolderOnEditOffKeepsTheLedgerAndRefusesAForeignCopy)
{
    startStore();
    createAccount();
    SettingsModel &m = makeModel();
    // Before any folder is chosen, sync is neither present nor available, and the card asks for a
    // writable folder.
    EXPECT_FALSE(m.syncFolderPresent());
    EXPECT_FALSE(m.syncAvailable());
    EXPECT_EQ(m.syncStatus().text, QStringLiteral("No sync folder chosen"));
    EXPECT_EQ(m.syncExplanation(), QStringLiteral("Choose a writable sync folder to enable"));
    EXPECT_EQ(m.syncFolderText(), SettingsModel::noFolderText);

    // A foreign copy: sealed under another computer's key.
    const QString foreign = testHome() + QStringLiteral("/foreign-sync");
    // The synced copy is looked for at Documents/ledger.enc inside the chosen folder.
    QDir().mkpath(foreign + QStringLiteral("/Documents"));
    // 200 bytes that no key here can open stand for a copy sealed on another computer.
    writeBytes(foreign + QStringLiteral("/Documents/ledger.enc"), QByteArray(200, 'x'));
    desktop.pickedFolder = foreign;
    // Choosing a folder only records it; sync stays off.
    m.chooseSyncFolder();
    ASSERT_TRUE(m.syncFolderPresent());
    EXPECT_EQ(m.syncStatus().text, QStringLiteral("Available \u2014 sync is off"));
    // The local ledger is written and settled so its bytes can be compared after the refusal.
    store->saveNow();
    settleSaves();
    QFile local(files->localLedgerURL());
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    const QByteArray localBefore = local.readAll();
    local.close();
    // Turning sync on finds the foreign copy and refuses with foreignCloudCopyToast: sync stays
    // off and a folder can still be chosen.
    m.toggleCloudSync();
    EXPECT_EQ(store->toast(), DataStore::foreignCloudCopyToast);
    EXPECT_FALSE(DataStore::syncEnabled());
    EXPECT_FALSE(m.syncShownOn());
    EXPECT_TRUE(m.chooseFolderEnabled());
    settleSaves();
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    // The refused switch must not touch the local ledger.
    EXPECT_EQ(local.readAll(), localBefore) << "the local ledger is kept";
    local.close();

    // A fresh folder: on, an edit reaches the synced copy, off brings it home.
    const QString folder = testHome() + QStringLiteral("/sync");
    // An empty folder holds no copy, so turning sync on writes the ledger into it.
    QDir().mkpath(folder);
    desktop.pickedFolder = folder;
    // The folder is shown as an absolute path with the platform's separators.
    m.chooseSyncFolder();
    EXPECT_EQ(m.syncFolderText(), QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
    m.toggleCloudSync();
    // The ledger is in the folder at once; the switch says so once it is.
    ASSERT_TRUE(spinUntil([&] { return store->toast() == DataStore::syncEnabledToast; }));
    // The file exists once the enabled toast has appeared.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Documents/ledger.enc")));
    EXPECT_TRUE(m.syncShownOn());
    EXPECT_TRUE(m.syncConnected());
    EXPECT_EQ(m.syncStatus().text, QStringLiteral("Connected"));
    // While sync is on, choosing another folder is disabled.
    EXPECT_FALSE(m.chooseFolderEnabled()) << "the folder stays while sync is on";
    // An edit after sync is on must reach the copy in the sync folder.
    m.setName(QStringLiteral("Grace Hopper"));
    settleSaves();
    // files->load reads the ledger the persistence layer now uses; the edited name must show up
    // there.
    ASSERT_TRUE(spinUntil(
        [&] {
            const std::optional<AppData> copy = files->load();
            return copy && copy->settings.name == QStringLiteral("Grace Hopper");
        },
        30000));

    // Sync Now: busy for its time on the screen's clock, whatever the pull does.
    m.syncNow();
    // Sync Now marks the screen busy and shows syncingToast at once.
    EXPECT_TRUE(m.isSyncing());
    EXPECT_FALSE(m.syncNowEnabled());
    EXPECT_EQ(store->toast(), SettingsModel::syncingToast);
    // The busy state ends when the fake clock moves on by syncBusyTime, whatever the pull itself
    // does.
    desktop.manualClock.advance(SettingsModel::syncBusyTime);
    EXPECT_FALSE(m.isSyncing());
    // Without a network the status says so, and both Sync Now and sync are shown as unavailable.
    store->setNetworkAvailable(false);
    EXPECT_EQ(m.syncStatus().text, QStringLiteral("No network connection"));
    EXPECT_FALSE(m.syncNowEnabled());
    EXPECT_FALSE(m.syncAvailable());
    store->setNetworkAvailable(true);

    // Turning sync off brings the ledger back to this computer and says so in the toast.
    m.toggleCloudSync();
    EXPECT_EQ(store->toast(), QStringLiteral("Folder sync disabled \u2014 ledger stored locally only"));
    EXPECT_FALSE(DataStore::syncEnabled());
    settleSaves();
    // The ledger at home keeps the edit made while synced, with its own sync mark off.
    const std::optional<AppData> home = files->load();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->settings.name, QStringLiteral("Grace Hopper"));
    EXPECT_FALSE(home->settings.iCloudSync);
}

TEST_F(SettingsModelTest, SyncShowsTheSwitchTheLedgerFilesFollowNotTheLedgersOwnMark)
{
    // A ledger whose own mark says sync is off, in the sync folder of a
    // computer where sync is on (as a first upload of an older save leaves
    // it): sync is on, the screen says so, and the folder stays.
    startStore();
    // The ledger is saved with its own sync mark off, then copied into a sync folder by hand.
    createAccount();
    settleSaves();
    const QString folder = testHome() + QStringLiteral("/synced-before");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Documents")));
    // The local ledger is copied to the place the sync folder layout expects.
    ASSERT_TRUE(QFile::copy(files->localLedgerURL(), folder + QStringLiteral("/Documents/ledger.enc")));
    // The copied ledger's own mark says sync is off.
    ASSERT_FALSE(files->load()->settings.iCloudSync);
    // These two stored values point the app at the folder and turn sync on, as if set up earlier
    // on this computer.
    QSettings().setValue(EncryptedFilePersistence::syncFolderKey, folder);
    QSettings().setValue(DataStore::syncEnabledKey, true);

    // A new store reads the stored switch; the screen must follow it, not the ledger's mark.
    startStore();
    SettingsModel &m = makeModel();
    EXPECT_TRUE(m.syncShownOn());
    EXPECT_EQ(m.syncStatus().text, QStringLiteral("Connected"));
    EXPECT_FALSE(m.chooseFolderEnabled()) << "the folder stays while sync is on";
    // Counts change signals, so the card is known to redraw after the switch moves.
    QSignalSpy redraws(&m, &SettingsModel::changed);
    // Turning sync off enables choosing a folder again.
    m.toggleCloudSync();
    EXPECT_FALSE(DataStore::syncEnabled());
    EXPECT_FALSE(m.syncShownOn());
    EXPECT_TRUE(m.chooseFolderEnabled());
    EXPECT_GE(redraws.count(), 1);

    // A folder that went away syncs nothing: another may be chosen, and sync
    // is off until the switch writes the ledger into it.
    m.toggleCloudSync();
    // Sync is turned back on, which writes the ledger into the folder; the folder is then removed
    // from under it.
    ASSERT_TRUE(spinUntil([&] { return store->toast() == DataStore::syncEnabledToast; }));
    // With the folder gone, the switch shows off and choosing another folder is allowed, even
    // before the store looks again.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_FALSE(m.syncShownOn());
    EXPECT_TRUE(m.chooseFolderEnabled());
    // Once the store has looked (a return to the window), the card says the
    // folder is gone and this computer's copy is in use, never that no
    // folder was chosen, nor that it is connected.
    store->pullFromCloudIfEnabled();
    // pullFromCloudIfEnabled is where the store notices the folder is away, after which status and
    // explanation change.
    EXPECT_TRUE(store->syncFolderAway());
    EXPECT_EQ(m.syncStatus().text, SettingsModel::syncFolderAwayStatus);
    EXPECT_TRUE(m.syncExplanation().contains(QStringLiteral("bring the folder back")));
    // A new folder is chosen while sync is stored as enabled but the old folder is gone.
    const QString next = testHome() + QStringLiteral("/synced-next");
    ASSERT_TRUE(QDir().mkpath(next));
    desktop.pickedFolder = next;
    m.chooseSyncFolder();
    // Choosing records the new folder, but sync stays off and the ledger's mark stays off until
    // the switch is used.
    EXPECT_EQ(DataStore::syncFolder(), QFileInfo(next).absoluteFilePath());
    EXPECT_FALSE(DataStore::syncEnabled());
    EXPECT_FALSE(store->data().settings.iCloudSync);
}

TEST_F(SettingsModelTest, LanguageModelEndpointMustBeOnThisComputer)
{
    startStore();
    LanguageModelBackend backend;
    SettingsModel::Checks checks;
    // Checks.languageModel hands the model a pointer to a backend living on this test's stack.
    checks.languageModel = [&backend] { return &backend; };
    // The model is built by hand instead of through makeModel, so these checks can be passed in.
    model = std::make_unique<SettingsModel>(*store, *auth, desktop, std::move(checks));
    SettingsModel &m = *model;
    EXPECT_EQ(m.languageModelEndpoint(), LanguageModelBackend::defaultEndpoint());
    // An address on the local network is refused with a message naming "this computer", and the
    // previous endpoint stays.
    m.setLanguageModelEndpoint(QStringLiteral("http://192.168.1.5:8080"));
    ASSERT_TRUE(m.languageModelRefusal());
    EXPECT_TRUE(m.languageModelRefusal()->contains(QStringLiteral("this computer")));
    EXPECT_EQ(m.languageModelEndpoint(), LanguageModelBackend::defaultEndpoint()) << "the old one stays";
    // A localhost endpoint is accepted and stored.
    m.setLanguageModelEndpoint(QStringLiteral("http://localhost:11434"));
    EXPECT_FALSE(m.languageModelRefusal());
    EXPECT_EQ(m.languageModelEndpoint(), QStringLiteral("http://localhost:11434"));
    m.setLanguageModelName(QStringLiteral("qwen2.5"));
    EXPECT_EQ(m.languageModelName(), QStringLiteral("qwen2.5"));
    EXPECT_TRUE(m.languageModelStatus().startsWith(QStringLiteral("Language model: ")));
    // With no model server running, the model is reported unavailable while the status still
    // starts with "Language model: ".
    EXPECT_FALSE(m.languageModelAvailable());
    // The model is destroyed here, before the backend it points to goes out of scope.
    model.reset();
}

namespace {

// Builds an SVG document with the given width and height; with no body it draws a 20 by 20 red
// square at 10,10.
QByteArray svgOfSize(const char *width, const char *height, const QByteArray &body = {})
{
    // The xlink namespace is declared so bodies using xlink:href parse as SVG.
    return QByteArrayLiteral("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                             "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"") +
           width + "\" height=\"" + height + "\">" +
           (body.isEmpty()
                ? QByteArrayLiteral("<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"red\"/>")
                : body) +
           "</svg>";
}

// Encodes an image with the same PNG encoder the logo code uses; the optional is dereferenced, so
// a failed encode is not handled here.
QByteArray png(const QImage &image)
{
    return *LogoImage::pngData(image);
}

// Bitwise CRC-32 as PNG uses for its chunks, with the reflected polynomial 0xEDB88320.
quint32 crc32Of(const QByteArray &bytes)
{
    // Starts from all ones and inverts at the end, as that CRC requires.
    quint32 crc = 0xFFFFFFFFu;
    // Each byte is folded in low bit first.
    for (const char c : bytes) {
        crc ^= quint8(c);
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in only then.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The final inversion turns the register into the value stored in the file.
    return ~crc;
}

// A small PNG whose header claims `side` × `side` pixels.
QByteArray pngClaiming(quint32 side)
{
    // A real 1 by 1 image, so the PNG is valid apart from its header values.
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    // The PNG's first chunk is IHDR, whose width and height come first in its data, big-endian.
    QByteArray bytes = png(tiny);
    // IHDR's data starts after the signature (8), length (4) and type (4).
    for (int i = 0; i < 2; ++i) {
        // Writes width (i = 0, bytes 16 to 19) and then height (i = 1, bytes 20 to 23), most
        // significant byte first.
        for (int b = 0; b < 4; ++b)
            bytes[16 + 4 * i + b] = char((side >> (24 - 8 * b)) & 0xFF);
    }
    // The CRC covers the chunk type and its 13 data bytes, starting at offset 12.
    const quint32 crc = crc32Of(bytes.mid(12, 4 + 13));
    // The CRC follows the data at 8 + 4 + 4 + 13 = 29; the correct CRC makes the file read as
    // intact, so only its claimed size can be the reason for a refusal.
    for (int b = 0; b < 4; ++b)
        bytes[29 + b] = char((crc >> (24 - 8 * b)) & 0xFF);
    // The bytes still hold only one pixel, so a decoder trusting the header sees a size far larger
    // than the data.
    return bytes;
}

// A picture of one colour in ARGB32, so transparent grounds stay transparent.
QImage filled(QSize size, QColor ground, QRect mark = {}, QColor ink = Qt::black)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(ground);
    // A null rectangle (the default) paints no mark.
    if (!mark.isNull()) {
        QPainter painter(&image);
        painter.fillRect(mark, ink);
    }
    return image;
}

} // namespace

TEST_F(SettingsModelTest, LogoPicturesAreSniffedBoundedTrimmedAndKeptSmall)
{
    // Drawings go to 512 pixels on their longer side, small ones enlarged.
    struct SvgCase {
        const char *width;
        const char *height;
        QSize pixels;
    };
    for (const SvgCase &c : std::initializer_list<SvgCase>{
             {"100", "50", {512, 256}}, {"1024", "2048", {256, 512}}, {"512", "512", {512, 512}}}) {
        // The longer side goes to 512 and the other keeps the ratio: 100 by 50 becomes 512 by 256,
        // 1024 by 2048 becomes 256 by 512.
        const std::optional<QByteArray> drawn = LogoImage::rasterizeSVG(svgOfSize(c.width, c.height), 512);
        ASSERT_TRUE(drawn) << c.width;
        // The result must decode as PNG at exactly that size.
        EXPECT_EQ(QImage::fromData(*drawn, "PNG").size(), c.pixels) << c.width << "x" << c.height;
    }

    // Content decides, not a name; a drawing may not reach outside itself.
    struct SniffCase {
        QByteArray bytes;
        bool usable;
        const char *what;
    };
    // A use element that points at a fragment inside the same document is allowed.
    const QByteArray inside = svgOfSize(
        "40", "40",
        "<defs><rect id=\"r\" width=\"30\" height=\"30\"/></defs><use xlink:href=\"#r\" fill=\"red\"/>");
    // Drawings that point at a local file, a web address or another file from a style sheet are
    // refused; so is text that only contains an svg tag, and a PNG whose header claims 20,000
    // pixels a side.
    for (const SniffCase &c : std::initializer_list<SniffCase>{
             {svgOfSize("40", "40"), true, "plain drawing"},
             {inside, true, "own fragment"},
             {svgOfSize("40", "40", "<image href=\"file:///etc/hostname\" width=\"9\" height=\"9\"/>"), false,
              "local file"},
             {svgOfSize("40", "40",
                        "<image xlink:href=\"https://example.com/a.png\" width=\"9\" height=\"9\"/>"),
              false, "web address"},
             {svgOfSize("40", "40",
                        "<style>rect { fill: url(other.svg#g); }</style><rect width=\"9\" height=\"9\"/>"),
              false, "style sheet reference"},
             {QByteArrayLiteral("hello <svg></svg>"), false, "text that mentions a drawing"},
             {pngClaiming(20000), false, "20,000 x 20,000 pixels"},
             {png(filled({64, 32}, Qt::white, {8, 8, 16, 16})), true, "PNG"},
         }) {
        // Each case is judged only by its bytes; no file name is involved.
        const LogoImage::Result result = LogoImage::fromBytes(c.bytes);
        // Exactly one of a PNG and an error message must be set.
        EXPECT_EQ(result.png.has_value(), c.usable) << c.what << ": " << result.error.toStdString();
        EXPECT_EQ(result.error.isEmpty(), c.usable) << c.what;
    }

    // Qt SVG lives in the drawing module: without it a drawing is refused
    // saying why, and pictures still come in.
    {
        // An empty temporary folder stands for a module folder without the drawing module.
        QTemporaryDir noModules;
        // The environment variable is set only for this block; ScopedEnvironment restores it on
        // leaving.
        ScopedEnvironment nowhere("KESTOVA_MODULE_DIR", noModules.path().toUtf8());
        // The refusal names the missing module in its message.
        EXPECT_EQ(LogoImage::fromBytes(svgOfSize("40", "40")).error,
                  "Drawings can't be used as a logo here: kestova-svg.so is not installed.");
        EXPECT_FALSE(LogoImage::rasterizeSVG(svgOfSize("40", "40"), 512));
        // PNG pictures do not need the drawing module and still load.
        EXPECT_TRUE(LogoImage::fromBytes(png(filled({64, 32}, Qt::white, {8, 8, 16, 16}))).png);
    }

    // Trimming: plain margins go with 2 pixels left around the content.
    struct TrimCase {
        QImage image;
        QSize size;
        const char *what;
    };
    // Margins of the corner colour are cut with 2 pixels kept: a 40 by 40 mark becomes 44 by 44;
    // at the top-left edge only the right and bottom gain 2, giving 42; filling the bottom half,
    // or a picture of one colour or all transparent, keeps the full size.
    for (const TrimCase &c : std::initializer_list<TrimCase>{
             {filled({100, 80}, Qt::white, {20, 10, 40, 40}), {44, 44}, "white border"},
             {filled({100, 80}, Qt::transparent, {20, 10, 40, 40}), {44, 44}, "transparent border"},
             {filled({100, 80}, Qt::white, {0, 0, 40, 40}), {42, 42}, "content at the edge keeps it"},
             {filled({100, 80}, Qt::white, {0, 40, 100, 40}), {100, 80}, "two corners alike: nothing to cut"},
             {filled({100, 80}, Qt::white), {100, 80}, "all one colour"},
             {filled({100, 80}, Qt::transparent), {100, 80}, "all transparent"},
         }) {
        // trimLogoMargins takes and returns PNG bytes.
        const QByteArray trimmed = LogoImage::trimLogoMargins(png(c.image));
        EXPECT_EQ(QImage::fromData(trimmed, "PNG").size(), c.size) << c.what;
    }

    // A photograph is kept at most 1024 pixels on its longer side.
    const LogoImage::Result photo = LogoImage::fromImage(filled({3000, 1500}, Qt::red));
    // The photograph 3000 by 1500 becomes 1024 by 512, keeping its 2 to 1 ratio.
    ASSERT_TRUE(photo.png);
    EXPECT_EQ(QImage::fromData(*photo.png, "PNG").size(), QSize(1024, 512));
}

TEST_F(SettingsModelTest, LogoDropsChoicesAndRemovalAreStoredOnce)
{
    startStore();
    SettingsModel &m = makeModel();
    // A fresh store has no logo.
    EXPECT_FALSE(m.logoPresent());

    // Image data wins over a file offered first.
    const QString file = testHome() + QStringLiteral("/logo-file.png");
    // A blue 40 by 40 file, which has no margin to trim.
    filled({40, 40}, Qt::blue).save(file);
    // The drop carries both a file link and PNG data; the PNG data must win.
    QMimeData both;
    both.setUrls({QUrl::fromLocalFile(file)});
    both.setData(QStringLiteral("image/png"), png(filled({60, 30}, Qt::white, {10, 5, 20, 10}, Qt::red)));
    // handleLogoDrop returns true when it takes the drop; the loading itself finishes later.
    ASSERT_TRUE(m.handleLogoDrop(&both));
    ASSERT_TRUE(spinUntil([&] { return m.logoPresent(); }, 30000));
    // The 20 by 10 red mark with 2 pixels on each side gives 24 by 14.
    EXPECT_EQ(m.logoImage().size(), QSize(24, 14)) << "the red mark and 2 pixels";

    // Of several dropped files the first picture is taken, even after a file
    // of another kind.
    const QString notes = writeBytes(testHome() + QStringLiteral("/notes.txt"), "not a picture\n");
    // The text file comes first; it must be skipped for the picture after it.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(file)});
    ASSERT_TRUE(m.handleLogoDrop(&files));
    ASSERT_TRUE(spinUntil([&] { return !m.logoLoading(); }, 30000));
    // On failure the message prints the toast, if any, to show why the picture was refused.
    EXPECT_EQ(m.logoImage().size(), QSize(40, 40)) << (store->toast() ? store->toast()->toStdString() : "");

    // Of two quick loads the later wins, however long the first one takes.
    std::atomic<bool> release = false;
    // This first load blocks on a worker thread until release is set.
    m.loadLogo([&release] {
        while (!release)
            QThread::msleep(5);
        return LogoImage::fromImage(filled({10, 10}, Qt::green));
    });
    // The second load is quick; its result must show even though the first has not finished.
    m.loadLogo([] { return LogoImage::fromImage(filled({20, 20}, Qt::blue)); });
    // The later load wins first.
    ASSERT_TRUE(spinUntil([&] { return m.logoImage().size() == QSize(20, 20); }, 30000));
    // Letting the first load finish now must not replace the newer logo.
    release = true;
    ASSERT_TRUE(spinUntil([&] { return !m.logoLoading(); }, 30000));
    // After both loads end, the logo is still the 20 by 20 one.
    EXPECT_EQ(m.logoImage().size(), QSize(20, 20));

    // A picture too large to decode is refused with its reason; the logo stays.
    const QString huge = writeBytes(testHome() + QStringLiteral("/huge.png"), pngClaiming(20000));
    // The file claims 20,000 pixels a side; it is refused with a reason and the current logo
    // stays.
    desktop.pickedFile = huge;
    m.chooseLogoFile();
    ASSERT_TRUE(spinUntil([&] { return !m.logoLoading(); }, 30000));
    EXPECT_EQ(store->toast(), QStringLiteral("That picture is too large to use as a logo."));
    EXPECT_EQ(m.logoImage().size(), QSize(20, 20));

    // A chosen file is sniffed, whatever its name says.
    const QString drawing = writeBytes(testHome() + QStringLiteral("/drawing.PNG"), svgOfSize("100", "50"));
    // An SVG drawing under a ".PNG" name is read as a drawing from its contents.
    desktop.pickedFile = drawing;
    m.chooseLogoFile();
    // Waiting for a logo wider than 20 shows the new picture has replaced the old one.
    ASSERT_TRUE(spinUntil([&] { return m.logoImage().width() > 20; }, 30000));
    // The 20-point square drawn at 512 / 100 (about 102 pixels), trimmed to it.
    EXPECT_NEAR(m.logoImage().width(), 107, 2);
    // 100 units drawn at 512 pixels is a scale of 5.12, so the 20-unit square is about 102 pixels,
    // plus 2 pixels each side.
    EXPECT_NEAR(m.logoImage().height(), 107, 2);

    // Name, height, fonts; "Remove" resets them all in one write.
    m.setLogoName(QStringLiteral("Acme"));
    // Each setter below writes to the stored settings at once.
    m.setLogoDisplayHeight(60);
    // Font choices apply to the place named by the font target, here the sign-in screen.
    m.setFontTarget(LogoFontTarget::login);
    // Family and size are stored only in the sign-in fields; the name's font stays "System".
    m.setFontFamily(m.fontTarget(), QStringLiteral("DejaVu Sans"));
    m.setTargetFontSize(24.5);
    const AppSettings &s = store->data().settings;
    EXPECT_EQ(s.logoLoginFont, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(s.logoLoginFontSize, 24.5);
    // Fields of other places keep their defaults.
    EXPECT_EQ(s.logoNameFont, QStringLiteral("System")) << "only the place being edited";
    m.setFontTarget(LogoFontTarget::commandBar);
    // Another target shows its own values: "System" at 17.
    EXPECT_EQ(m.targetFontName(), QStringLiteral("System"));
    EXPECT_EQ(m.targetFontSize(), 17);
    // Removing the logo resets picture, name, height and sign-in font together in one write.
    m.removeLogo();
    const AppSettings &after = store->data().settings;
    EXPECT_FALSE(after.logoData);
    EXPECT_TRUE(after.logoName.isEmpty());
    // The defaults after removal are a 48-point height and "System" at 18 for the sign-in font.
    EXPECT_EQ(after.logoDisplayHeight, 48);
    EXPECT_EQ(after.logoLoginFont, QStringLiteral("System"));
    EXPECT_EQ(after.logoLoginFontSize, 18);
}

TEST_F(SettingsModelTest, FontListsSizesAndTheAboutModelLine)
{
    // The second argument marks "DejaVu Sans" as the selected family, shown through SelectedRole.
    FontFamilyModel families({QStringLiteral("System"), QStringLiteral("DejaVu Sans"),
                              QStringLiteral("Noto Sans Symbols"), QStringLiteral("Liberation Mono")},
                             QStringLiteral("DejaVu Sans"), QStringLiteral("Acme"));
    // The filter works over the model's rows, in their order.
    FontFamilyFilter filter;
    filter.setSourceModel(&families);
    struct FilterCase {
        const char *search;
        QStringList shown;
    };
    // An empty search shows all; matching ignores case ("SANS" finds two); the search is not
    // trimmed, so "mono " with its space finds nothing.
    for (const FilterCase &c : std::initializer_list<FilterCase>{
             {"", {"System", "DejaVu Sans", "Noto Sans Symbols", "Liberation Mono"}},
             {"sys", {"System"}},
             {"SANS", {"DejaVu Sans", "Noto Sans Symbols"}},
             {"mono ", {}},
             {"zzz", {}}}) {
        // Each setSearch replaces the previous one, so cases do not add up.
        filter.setSearch(QString::fromUtf8(c.search));
        QStringList shown;
        for (int row = 0; row < filter.rowCount(); ++row)
            shown.append(filter.index(row, 0).data().toString());
        EXPECT_EQ(shown, c.shown) << c.search;
    }
    // Only the selected family's row reports SelectedRole as true.
    EXPECT_TRUE(families.index(1).data(FontFamilyModel::SelectedRole).toBool());
    EXPECT_FALSE(families.index(0).data(FontFamilyModel::SelectedRole).toBool());
    // An empty sample text shows "Aa".
    EXPECT_EQ(FontPickerSheet::sampleText(QString()), QStringLiteral("Aa"));
    // Longer sample text is cut to its first 20 characters.
    EXPECT_EQ(FontPickerSheet::sampleText(QStringLiteral("Twenty-five characters!!")),
              QStringLiteral("Twenty-five characte"));

    // Halves round to the even whole number: 12.5 gives 12 pt, 13.5 gives 14 pt; whole sizes show
    // as they are.
    for (const auto &[size, text] : std::initializer_list<std::pair<double, const char *>>{
             {12.5, "12 pt"}, {13.5, "14 pt"}, {10, "10 pt"}, {36, "36 pt"}})
        EXPECT_EQ(SettingsModel::fontSizeText(size), QString::fromUtf8(text)) << size;

    // An identity with a stamp and a real percentage, as the About sheet's model line shows them.
    NelkaModelIdentity identity;
    identity.stamp = QStringLiteral("a1b2c3");
    identity.realPct = 87;
    // With no identity the line shows an ellipsis in place of the details.
    EXPECT_EQ(AboutSheet::modelLine(std::nullopt),
              QStringLiteral("Nelka Seed: \u2026  \u00B7  Field Graduation \u25B8"));
    EXPECT_EQ(AboutSheet::modelLine(identity),
              QStringLiteral("Nelka Seed: a1b2c3, Real: 87%  \u00B7  Field Graduation \u25B8"));
    // Without a percentage, "Real" shows an em dash.
    identity.realPct.reset();
    EXPECT_EQ(AboutSheet::modelLine(identity),
              QStringLiteral("Nelka Seed: a1b2c3, Real: \u2014  \u00B7  Field Graduation \u25B8"));

    // The application version is global, so it is saved and put back after the check.
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    // With no version set, version falls back to "1.0".
    EXPECT_EQ(AboutSheet::version(), QStringLiteral("1.0"));
    QCoreApplication::setApplicationVersion(saved);
    // The About text is built from the given version.
    const QString notice = AboutSheet::aboutText(QStringLiteral("1.0"));
    EXPECT_TRUE(notice.contains(QStringLiteral("Version:    1.0, Internal Build ")));
    // Every line of the notice fits in 67 characters.
    for (const QString &line : notice.split(u'\n'))
        EXPECT_LE(line.size(), 67) << line.toStdString();
    // The notice ends with a line break.
    EXPECT_TRUE(notice.endsWith(u'\n'));
}

TEST_F(SettingsModelTest, ModelIdentityLoadsOnEveryOpeningAndLateResultsAreDropped)
{
    startStore();
    // Counts check calls, which may run on another thread, hence atomic.
    std::atomic<int> calls = 0;
    // While release is false the check blocks, standing for a slow identity lookup.
    std::atomic<bool> release = true;
    SettingsModel::Checks checks;
    // Each call returns a stamp numbered by its call, so the test can tell which opening produced
    // the shown identity.
    checks.modelIdentity = [&] {
        while (!release)
            QThread::msleep(5);
        NelkaModelIdentity identity;
        identity.stamp = QStringLiteral("run %1").arg(++calls);
        return identity;
    };
    model = std::make_unique<SettingsModel>(*store, *auth, desktop, std::move(checks));
    // Counts aboutRequested signals, one per opening.
    QSignalSpy opened(model.get(), &SettingsModel::aboutRequested);
    // Opening About starts a lookup; the first one gives "run 1".
    model->requestAbout();
    ASSERT_TRUE(spinUntil([&] { return model->nelkaIdentity().has_value(); }, 30000));
    // A second opening looks the identity up again instead of reusing the first result.
    model->requestAbout();
    ASSERT_TRUE(spinUntil([&] { return model->nelkaIdentity()->stamp == QStringLiteral("run 2"); }, 30000));
    // Each request emits aboutRequested once.
    EXPECT_EQ(opened.size(), 2);

    // From here the next lookup blocks until released.
    release = false;
    // The third opening starts a lookup that is still running when the model is destroyed.
    model->requestAbout();
    // Destroying the model while the lookup waits; its result must arrive with no model to take
    // it.
    model.reset();
    // Unblocking the check lets the third call finish and count.
    release = true;
    // A count of three shows the blocked check did run to the end.
    ASSERT_TRUE(spinUntil([&] { return calls == 3; }, 30000));
    // Waiting on the global thread pool lets background work finish before calls and release,
    // which the check holds by reference, leave scope.
    QThreadPool::globalInstance()->waitForDone(30000);
    // Delivers any queued result after the model is gone, which must be dropped without harm.
    QCoreApplication::processEvents();
}
