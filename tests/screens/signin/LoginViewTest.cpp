/*
 * Drives the sign-in screen through its widgets and its LoginModel. It covers creating a workspace
 * and revealing its recovery key, signing in and out, resetting a password with the recovery key,
 * biometric unlock, and restoring encrypted backups. Two fixtures share the sign-in test support:
 * SignInKeyring keeps the support's default keyring, while SignInForm overrides useKeyring to
 * return false and its tests toggle the `memory` store's availability and writes. A test calls
 * startStore before showView, then uses type, click and key presses, and waits with spinUntil for
 * keyring and save work that finishes later. Several tests also read files on disk: the active
 * ledger, the copy kept beside it, and backup files in temporary directories.
 */
#include "SignInTestSupport.h"
#include "common/DataStoreTestAccess.h"

#include "kestova/app/AppShell.h"
#include "kestova/app/RootView.h"
#include "kestova/app/ViewRegistration.h"
#include "kestova/components/CheckboxToggleStyleCompat.h"
#include "kestova/model/AppData.h"
#include "kestova/screens/signin/ForgotPasswordSheet.h"
#include "kestova/screens/signin/RecoveryKeyRevealSheet.h"
#include "kestova/ui/theme/Theme.h"
#include "services_auth/AuthTestSupport.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kestova::test {
namespace {

// The categories, in order, that a freshly created workspace gets. The comparisons use QStringList
// equality, so both the order and the count of nine must match.
const QStringList defaultBudgets = {
    QStringLiteral("SaaS & Software"), QStringLiteral("Cloud & Infra"), QStringLiteral("Contractors"),
    QStringLiteral("Payroll"),         QStringLiteral("Office"),        QStringLiteral("Marketing"),
    QStringLiteral("Hardware"),        QStringLiteral("Travel"),        QStringLiteral("Other")};

// Lists the budget categories in their stored order, so a comparison with defaultBudgets also
// checks order. A ledger with no budgets gives an empty list.
QStringList budgetNames(const AppData &data)
{
    QStringList names;
    for (const Budget &budget : data.budgets)
        names << budget.category;
    return names;
}

// Fixture with helpers that make an account either directly through `auth` or through the create
// form. It also keeps the last recovery key and a temporary directory for backup files.
class SignInKeyring : public SignInFixture {
protected:
    void createAccount(const QString &name, const QString &username, const QString &password)
    {
        // Only the recovery key of the result is kept; ResetThePasswordWithTheRecoveryKey later
        // types it, altered, into the forgot-password sheet.
        recoveryKey =
            valueOf(auth->createAccount(name, QStringLiteral("Studio"), username, password)).recoveryKey;
    }

    // Fills the create form and presses "Create workspace"; returns the sheet.
    RecoveryKeyRevealSheet *createThroughForm(const QString &name, const QString &username,
                                              const QString &password)
    {
        // All five create inputs are filled, and the confirmation gets the same password, so the
        // match check passes.
        type(view->nameInput(), name);
        type(view->companyInput(), QStringLiteral("Analytical Engines"));
        type(view->usernameInput(), username);
        type(view->passwordInput(), password);
        type(view->confirmInput(), password);
        // Creation finishes in the background, so the sheet is waited for rather than expected at
        // once.
        click(view->primaryButton());
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void. On timeout the model's auth error, or an empty string, explains the
        // failure. Callers ASSERT on the returned pointer, which is null if no sheet appeared.
        EXPECT_TRUE(spinUntil([this] {
            return view->recoveryKeySheet() && view->recoveryKeySheet()->isVisible();
        })) << view->model().authError().value_or(QString()).toStdString();
        return view->recoveryKeySheet();
    }

    // Creates "New Owner" through the form and continues from the sheet.
    RecoveryKeyRevealSheet *createAndContinue()
    {
        // The form must exist before createThroughForm types into it.
        showView();
        RecoveryKeyRevealSheet *sheet = createThroughForm(QStringLiteral("New Owner"), QStringLiteral("new"),
                                                          QStringLiteral("new password"));
        // With no sheet nothing is clicked, and null goes back to the caller's ASSERT.
        if (sheet) {
            click(sheet->continueButton());
            // Lets the work started by Continue run before the caller inspects the store and the
            // sheet.
            QCoreApplication::processEvents();
        }
        return sheet;
    }

    // Grace Hopper's workspace in the store (her account, her name and a
    // "Compilers" budget) and a backup of it under "backup secret"; the
    // backup file's path.
    QString graceWithBackup()
    {
        // The account goes straight into the keyring, so the restore tests have an account for
        // "grace" whose password is known.
        createAccount(QStringLiteral("Grace Hopper"), QStringLiteral("grace"),
                      QStringLiteral("cobol forever"));
        AppData ledger = AppData::empty();
        ledger.settings.name = QStringLiteral("Grace Hopper");
        ledger.budgets.append(Budget{QStringLiteral("Compilers"), 1200});
        // saveNow writes the ledger set here before the backup is taken, so the backup holds this
        // account's "Compilers" budget.
        DataStoreTestAccess::setData(*store, ledger);
        store->saveNow();
        const std::optional<QByteArray> backup = store->exportBackup(QStringLiteral("backup secret"));
        EXPECT_TRUE(backup);
        // The file lives in the fixture's temporary directory, which lasts as long as the test
        // does.
        const QString path = dir.filePath(QStringLiteral("kestova-backup.qlx"));
        QFile out(path);
        // EXPECT again, since this helper returns a QString. If the open fails, the write below
        // does nothing and the path still comes back.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // A failed export writes no bytes, so a later restore from this path fails instead of
        // reading stale data.
        out.write(backup.value_or(QByteArray()));
        return path;
    }

    // Empty until createAccount runs; createThroughForm does not set it.
    QString recoveryKey;
    // QTemporaryDir removes its directory and the files in it when the fixture is destroyed.
    QTemporaryDir dir;
};

// Follows one user from first run through creation, sign out, refused sign-ins and a final sign
// in.
TEST_F(SignInKeyring, CreateWorkspaceLandsSignedInThenSignOutAndSignIn)
{
    startStore();
    showView();
    // With no account in the keyring, the screen opens in create mode.
    ASSERT_TRUE(view->model().isRegistering());
    snapshot(view.get(), QStringLiteral("signin-create"));
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Create your workspace"));
    EXPECT_TRUE(view->restoreButton()->isVisible());
    EXPECT_FALSE(view->forgotButton()->isVisible());

    // Name and username carry surrounding spaces. The later checks show both are trimmed: the
    // stored username is "ada" and settings.name is "Ada Lovelace".
    RecoveryKeyRevealSheet *sheet = createThroughForm(
        QStringLiteral("  Ada Lovelace "), QStringLiteral("  ada "), QStringLiteral("correct horse"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->focusWidget(), sheet->keyLabel()) << "the key takes the keyboard, to be copied";
    snapshotSheet(sheet, QStringLiteral("signin-recovery-key"));
    // Four dash-separated groups of five uppercase hex digits, 23 characters in all.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{5}(-[0-9A-F]{5}){3}$"))
                    .match(sheet->keyLabel()->text())
                    .hasMatch());
    EXPECT_TRUE(auth->verifyRecoveryKey(sheet->recoveryKey()));
    // The label is rich text; the trimmed username sits between non-breaking-space entities.
    EXPECT_TRUE(sheet->usernameLabel()->text().contains(QStringLiteral("&nbsp;&nbsp;ada&nbsp;")));
    // Not signed in until the user continues; the account already exists.
    EXPECT_FALSE(store->loggedIn());
    EXPECT_EQ(auth->storedUsername(), QStringLiteral("ada"));

    // Copied twice: only the key, marked secret for clipboard managers.
    QGuiApplication::clipboard()->setText(QStringLiteral("something earlier"));
    click(sheet->copyButton());
    click(sheet->copyButton());
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->text(), sheet->recoveryKey());
    // The extra MIME entry with the value "secret" sits beside the plain text.
    EXPECT_EQ(copied->data(RecoveryKeyRevealSheet::passwordManagerHintFormat), QByteArray("secret"));

    // Escape does not close it.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());

    // Continue is what signs in; the account was made before the sheet appeared.
    click(sheet->continueButton());
    ASSERT_TRUE(spinUntil([this] { return store->loggedIn(); }));
    // The new workspace gets exactly the default budgets, no transactions, the trimmed name and
    // company, and biometric unlock off.
    EXPECT_EQ(budgetNames(store->data()), defaultBudgets);
    EXPECT_TRUE(store->data().txns.isEmpty());
    EXPECT_EQ(store->data().settings.name, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(store->data().settings.company, QStringLiteral("Analytical Engines"));
    EXPECT_FALSE(store->data().settings.biometric);
    // Saves are queued, so this waits for them before load reads the file as written.
    files->waitForQueuedSaves();
    const std::optional<AppData> onDisk = files->load();
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->settings.name, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(budgetNames(*onDisk), defaultBudgets);

    // Signed out: the screen comes back in sign-in mode, greeting by first name.
    store->signOut();
    // showView again so the screen reflects the signed-out store.
    showView();
    EXPECT_FALSE(view->model().isRegistering());
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Welcome back, Ada"));
    snapshot(view.get(), QStringLiteral("signin-welcome"));
    EXPECT_TRUE(view->forgotButton()->isVisible());
    EXPECT_FALSE(view->restoreButton()->isVisible());
    EXPECT_FALSE(view->nameInput()->isVisible());
    EXPECT_FALSE(view->confirmInput()->isVisible());
    EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("Unlock workspace"));
    // The reader is there, but the workspace has biometric unlock off.
    EXPECT_TRUE(view->model().biometricAvailable());
    EXPECT_FALSE(view->model().biometricSectionShown());
    EXPECT_FALSE(view->biometricButton()->isVisible());

    // Wrong password: the message, inputs kept, still signed out.
    type(view->usernameInput(), QStringLiteral("ada"));
    type(view->passwordInput(), QStringLiteral("wrong horse!"));
    click(view->primaryButton());
    ASSERT_TRUE(spinUntil([this] { return view->model().authError().has_value(); }));
    EXPECT_EQ(*view->model().authError(), QStringLiteral("Incorrect username or password."));
    EXPECT_EQ(view->messageLabel()->text(), *view->model().authError());
    EXPECT_TRUE(view->messageLabel()->isVisible());
    EXPECT_EQ(view->passwordInput()->text(), QStringLiteral("wrong horse!"));
    EXPECT_FALSE(view->model().loading());
    // Lets any late completion of the refused sign-in run before loggedIn is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(store->loggedIn());

    // The stored username is trimmed: typed with its spaces it is refused.
    type(view->usernameInput(), QStringLiteral("  ada "));
    type(view->passwordInput(), QStringLiteral("correct horse"));
    click(view->primaryButton());
    // Waits on loading and not on authError, because the error from the previous attempt is still
    // set and would end the wait at once.
    ASSERT_TRUE(spinUntil([this] { return !view->model().loading(); }));
    EXPECT_EQ(view->model().authError(), QStringLiteral("Incorrect username or password."));

    // Return in the username input does nothing; in the password input it signs in.
    type(view->usernameInput(), QStringLiteral("ADA"));
    QTest::keyClick(view->usernameInput(), Qt::Key_Return);
    // Return in the username input leaves the earlier error in place, showing that no submit
    // happened.
    EXPECT_EQ(view->model().authError(), QStringLiteral("Incorrect username or password."));
    QTest::keyClick(view->passwordInput(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([this] { return store->loggedIn(); }));
}

// Writes a ledger with no account, restarts the store so the screen finds it, then creates a new
// account over it.
TEST_F(SignInKeyring, ContinueKeepsACopyOfTheLedgerItReplaces)
{
    // A ledger with the user's records on disk, but no account in the keyring.
    startStore();
    AppData old = AppData::empty();
    old.settings.name = QStringLiteral("Old Owner");
    old.budgets.append(Budget{QStringLiteral("Coffee"), 40});
    DataStoreTestAccess::setData(*store, old);
    // saveNow and waitForQueuedSaves make the bytes read below those actually on disk.
    store->saveNow();
    files->waitForQueuedSaves();
    QFile ledger(files->activeLedgerURL());
    ASSERT_TRUE(ledger.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = ledger.readAll();
    ledger.close();
    // A fresh store loads the ledger from disk, so the screen sees records but no account.
    store.reset();
    startStore();
    ASSERT_EQ(store->data().settings.name, QStringLiteral("Old Owner"));

    showView();
    ASSERT_TRUE(view->model().isRegistering());
    RecoveryKeyRevealSheet *sheet =
        createThroughForm(QStringLiteral("New Owner"), QStringLiteral("new"), QStringLiteral("new password"));
    ASSERT_TRUE(sheet);
    click(sheet->continueButton());
    ASSERT_TRUE(spinUntil([this] { return store->loggedIn(); }));
    files->waitForQueuedSaves();

    // Continuing copied the old ledger file byte for byte to the ledger path plus ".bak", then
    // saved the new workspace over the ledger.
    QFile copy(files->activeLedgerURL() + QStringLiteral(".bak"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), oldBytes);
    EXPECT_EQ(files->load()->settings.name, QStringLiteral("New Owner"));
}

TEST_F(SignInKeyring, ALedgerThatCannotBeCopiedAsideIsNotReplaced)
{
    startStore();
    AppData old = AppData::empty();
    old.settings.name = QStringLiteral("Old Owner");
    DataStoreTestAccess::setData(*store, old);
    // keepCopy returning false makes copying the old ledger aside fail.
    keepCopy = [] { return false; };
    RecoveryKeyRevealSheet *sheet = createAndContinue();
    ASSERT_TRUE(sheet);
    // The failure is shown on the recovery key sheet. The sheet stays open, the user stays signed
    // out and the in-memory data is untouched.
    EXPECT_EQ(sheet->message(), LoginModel::ledgerCopyFailed);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(store->loggedIn());
    EXPECT_EQ(store->data().settings.name, QStringLiteral("Old Owner"));
}

// Backs up a workspace, then empties the keyring so that nothing it holds can open the ledger on
// disk.
TEST_F(SignInKeyring, ALedgerThisEmptyKeyringCannotOpenIsSaidAndNoAccountIsMadeOverIt)
{
    // A workspace with its records and a backup of them; then the keyring
    // loses everything (no account, no recovery key, no ledger key).
    startStore();
    const QString backupPath = graceWithBackup();
    const QString ledgerPath = files->activeLedgerURL();
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray ledgerBytes = bytesOf(ledgerPath);
    ASSERT_FALSE(ledgerBytes.isEmpty());
    // The store is released before the keyring items it used are deleted.
    store.reset();
    auth->deleteAllKeychainItems();
    // Removing the ledger key must succeed, or the store could still open the ledger.
    ASSERT_TRUE(secrets->remove(EncryptedFilePersistence::ledgerKeyAccount));

    startStore(false);
    // The restarted store cannot open the ledger, and the screen must say so.
    ASSERT_TRUE(spinUntil([this] { return store->loadFailed(); }));
    showView();
    LoginModel &model = view->model();
    // On failure the title shows which screen was offered instead.
    ASSERT_TRUE(model.ledgerUnopenable()) << "offered: " << view->titleLabel()->text().toStdString();
    snapshot(view.get(), QStringLiteral("signin-ledger-unopenable"));
    EXPECT_EQ(view->titleLabel()->text(), LoginModel::ledgerUnopenableTitle);
    EXPECT_TRUE(view->unopenablePanel()->isVisible());
    EXPECT_TRUE(view->ledgerLocationLabel()->text().contains(QDir::toNativeSeparators(ledgerPath)));
    EXPECT_TRUE(LoginModel::ledgerUnopenableWays.contains(QStringLiteral("recovery key cannot open it")));
    EXPECT_TRUE(view->restoreBackupButton()->isVisible());
    EXPECT_TRUE(view->tryAgainButton()->isVisible());
    // Focus starts on the restore button, the first way out offered.
    EXPECT_EQ(QApplication::focusWidget(), view->restoreBackupButton());
    // No form for a new workspace, and no request makes one.
    for (QWidget *w :
         {static_cast<QWidget *>(view->nameInput()), static_cast<QWidget *>(view->primaryButton()),
          static_cast<QWidget *>(view->forgotButton()), static_cast<QWidget *>(view->restoreButton())})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    // Drives the model directly, past the hidden widgets, to show that neither submit nor
    // createWorkspace makes an account while the ledger cannot be opened.
    model.setName(QStringLiteral("New Owner"));
    model.setUsername(QStringLiteral("new"));
    model.setPassword(QStringLiteral("new password"));
    model.setConfirmPass(QStringLiteral("new password"));
    model.submit();
    model.createWorkspace();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.loading());
    EXPECT_FALSE(view->recoveryKeySheet());
    // No account and no recovery key were stored, so nothing was written over the existing ledger.
    EXPECT_FALSE(auth->hasAccount());
    EXPECT_FALSE(auth->storedRecoveryKey());

    // Try Again with the keyring still empty: said on the screen.
    click(view->tryAgainButton());
    // Try Again finishes when tryingAgain turns false; with the keyring still empty the panel
    // stays and shows stillUnopenable.
    ASSERT_TRUE(spinUntil([&] { return !model.tryingAgain(); }));
    EXPECT_TRUE(model.ledgerUnopenable());
    EXPECT_TRUE(view->unopenableStatusLabel()->isVisible());
    EXPECT_EQ(view->unopenableStatusLabel()->text(), LoginModel::stillUnopenable);
    // Neither the refused creation nor Try Again touched the ledger file.
    EXPECT_EQ(bytesOf(ledgerPath), ledgerBytes) << "the ledger is kept byte for byte";

    // Restore a Backup brings back the ledger and the account; the ledger
    // that was here is kept beside it as it was.
    desktop.pickedFile = backupPath;
    click(view->restoreBackupButton());
    ASSERT_TRUE(view->importOptionsDialog());
    click(view->importOptionsDialog()->findChild<QPushButton *>(QStringLiteral("browseButton")));
    ASSERT_TRUE(
        spinUntil([&] { return view->importPasswordDialog() && view->importPasswordDialog()->isVisible(); }));
    type(view->importPasswordInput(), QStringLiteral("backup secret"));
    // The restore runs synchronously here: the model is checked right after the click, without
    // waiting.
    click(view->importPasswordDialog()->findChild<QPushButton *>(QStringLiteral("restoreButton")));
    EXPECT_FALSE(model.authError());
    EXPECT_TRUE(model.importSuccess());
    EXPECT_FALSE(model.ledgerUnopenable());
    EXPECT_FALSE(model.isRegistering());
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Welcome back, Grace"));
    // The restore left the old ledger's bytes at the ledger path plus ".bak".
    EXPECT_EQ(bytesOf(ledgerPath + QStringLiteral(".bak")), ledgerBytes);
    files->waitForQueuedSaves();
    ASSERT_TRUE(files->load());
    EXPECT_EQ(files->load()->settings.name, QStringLiteral("Grace Hopper"));
    // The restored account signs in with the password it had when the backup was taken.
    type(view->usernameInput(), QStringLiteral("grace"));
    type(view->passwordInput(), QStringLiteral("cobol forever"));
    click(view->primaryButton());
    ASSERT_TRUE(spinUntil([this] { return store->loggedIn(); }));
}

// Restores on an empty machine and checks each refusal of the picker and the password dialog.
TEST_F(SignInKeyring, RestoreABackupMadeByTheStore)
{
    // A workspace with an account and its own records, saved as a backup file.
    startStore();
    const QString backupPath = graceWithBackup();

    // A fresh machine: no account, an empty ledger.
    auth->deleteAllKeychainItems();
    files->deleteAllData();
    store.reset();
    startStore();
    showView();
    ASSERT_TRUE(view->model().isRegistering());
    // Inputs filled before the restore, to check which are cleared and which are filled
    // afterwards.
    type(view->nameInput(), QStringLiteral("Someone"));
    type(view->usernameInput(), QStringLiteral("grace"));
    type(view->passwordInput(), QStringLiteral("typed"));

    // Runs one restore attempt through the dialogs. A nullopt file stands for a cancelled picker,
    // and then no password dialog may open.
    const auto restoreWith = [&](const std::optional<QString> &file, const QString &password) {
        desktop.pickedFile = file;
        click(view->restoreButton());
        ASSERT_TRUE(view->importOptionsDialog());
        EXPECT_EQ(view->importOptionsDialog()->informativeText(),
                  QStringLiteral("Choose a backup file (.qlx) to restore from."));
        auto *browse = view->importOptionsDialog()->findChild<QPushButton *>(QStringLiteral("browseButton"));
        ASSERT_TRUE(browse);
        EXPECT_EQ(browse->text(), QStringLiteral("Browse Files\u2026"));
        // Counts the picker requests so the wait below knows the picker was asked once more.
        const qsizetype panels = desktop.requests.size();
        click(browse);
        ASSERT_TRUE(spinUntil([&] { return desktop.requests.size() == panels + 1; }));
        if (!file) {
            EXPECT_FALSE(view->importPasswordDialog());
            return;
        }
        ASSERT_TRUE(spinUntil(
            [&] { return view->importPasswordDialog() && view->importPasswordDialog()->isVisible(); }));
        // The model holds the picked path until the restore button is pressed.
        EXPECT_EQ(view->model().importURL(), file);
        type(view->importPasswordInput(), password);
        click(view->importPasswordDialog()->findChild<QPushButton *>(QStringLiteral("restoreButton")));
        // The path is forgotten after every press, whether the restore succeeds or fails.
        EXPECT_FALSE(view->model().importURL());
    };

    // A cancelled panel changes nothing.
    restoreWith(std::nullopt, QString());
    EXPECT_FALSE(view->model().authError());
    // A file that cannot be read.
    restoreWith(dir.filePath(QStringLiteral("missing.qlx")), QStringLiteral("backup secret"));
    EXPECT_EQ(view->model().authError(), LoginModel::backupUnreadable);
    // The wrong password.
    restoreWith(backupPath, QStringLiteral("not it"));
    EXPECT_EQ(view->model().authError(), LoginModel::restoreFailed);
    EXPECT_TRUE(view->model().isRegistering());
    EXPECT_TRUE(store->data().settings.name.isEmpty());
    EXPECT_FALSE(auth->hasAccount());

    // Success shows the banner and switches to sign-in mode. The username comes from the restored
    // account, the typed name and password are cleared, and nobody is signed in yet.
    restoreWith(backupPath, QStringLiteral("backup secret"));
    EXPECT_FALSE(view->model().authError());
    EXPECT_TRUE(view->model().importSuccess());
    EXPECT_TRUE(view->bannerRow()->isVisible());
    EXPECT_FALSE(view->model().isRegistering());
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Welcome back, Grace"));
    EXPECT_EQ(view->usernameInput()->text(), QStringLiteral("grace"));
    EXPECT_TRUE(view->passwordInput()->text().isEmpty());
    EXPECT_TRUE(view->nameInput()->text().isEmpty());
    EXPECT_EQ(store->data().settings.name, QStringLiteral("Grace Hopper"));
    EXPECT_TRUE(budgetNames(store->data()).contains(QStringLiteral("Compilers")));
    EXPECT_FALSE(store->loggedIn());
    files->waitForQueuedSaves();
    EXPECT_EQ(files->load()->settings.name, QStringLiteral("Grace Hopper"));

    // Signing in clears the banner and opens the restored workspace.
    type(view->passwordInput(), QStringLiteral("cobol forever"));
    click(view->primaryButton());
    // Pressing the primary button clears importSuccess at once, before the sign in completes.
    EXPECT_FALSE(view->model().importSuccess());
    ASSERT_TRUE(spinUntil([this] { return store->loggedIn(); }));
}

// Covers the forgot-password sheet from a refused sign in to signing in with the new password.
TEST_F(SignInKeyring, ResetThePasswordWithTheRecoveryKey)
{
    startStore();
    createAccount(QStringLiteral("Ana Lopez"), QStringLiteral("ana"), QStringLiteral("old password"));
    showView();
    ASSERT_FALSE(view->model().isRegistering());
    // In sign-in mode the keyboard starts in the username input.
    EXPECT_EQ(view->focusWidget(), view->usernameInput());
    // A password the user no longer knows is refused first.
    type(view->usernameInput(), QStringLiteral("ana"));
    type(view->passwordInput(), QStringLiteral("forgotten one"));
    click(view->primaryButton());
    ASSERT_TRUE(spinUntil([this] { return view->model().authError().has_value(); }));
    // "Cancel", then reopening, starts again with empty inputs.
    click(view->forgotButton());
    ASSERT_TRUE(view->forgotSheet());
    type(view->forgotSheet()->recoveryCodeInput(), QStringLiteral("abc"));
    // An error is produced before Cancel, so the reopened sheet shows that state is discarded.
    click(view->forgotSheet()->continueButton());
    click(view->forgotSheet()->cancelButton());
    // The sheet is deleted later, so the wait is for forgotSheet to return null.
    ASSERT_TRUE(spinUntil([this] { return !view->forgotSheet(); }));
    click(view->forgotButton());
    ForgotPasswordSheet *sheet = view->forgotSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->model().step(), ForgotPasswordModel::Step::enterCode);
    EXPECT_EQ(sheet->focusWidget(), sheet->recoveryCodeInput()) << "the key can be typed at once";
    EXPECT_TRUE(sheet->recoveryCodeInput()->text().isEmpty());
    EXPECT_FALSE(sheet->model().errorText());

    // Input of spaces only counts as empty and gives emptyKeyMessage.
    type(sheet->recoveryCodeInput(), QStringLiteral("   "));
    click(sheet->continueButton());
    EXPECT_EQ(sheet->model().errorText(), ForgotPasswordModel::emptyKeyMessage);
    // A well-formed key that is not the account's gives wrongKeyMessage and stays on the first
    // step.
    type(sheet->recoveryCodeInput(), QStringLiteral("00000-00000-00000-00000"));
    click(sheet->continueButton());
    EXPECT_EQ(sheet->model().errorText(), ForgotPasswordModel::wrongKeyMessage);
    EXPECT_EQ(sheet->model().step(), ForgotPasswordModel::Step::enterCode);

    // Lower case, without dashes, spaces around: accepted. Return in the field
    // submits nothing; Continue, focused from the keyboard, presses on Return.
    QString typed = recoveryKey.toLower();
    typed.remove(u'-');
    type(sheet->recoveryCodeInput(), QStringLiteral("  ") + typed + QStringLiteral(" "));
    QTest::keyClick(sheet->recoveryCodeInput(), Qt::Key_Return);
    EXPECT_EQ(sheet->model().step(), ForgotPasswordModel::Step::enterCode);
    // Focusing with TabFocusReason makes the button the keyboard's default, so Return presses it;
    // Return in the text field above did not submit.
    sheet->continueButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet->continueButton(), Qt::Key_Return);
    ASSERT_EQ(sheet->model().step(), ForgotPasswordModel::Step::setPassword);
    EXPECT_EQ(sheet->focusWidget(), sheet->newPasswordInput()) << "the new password can be typed at once";
    snapshotSheet(sheet, QStringLiteral("signin-forgot-password"));
    EXPECT_FALSE(sheet->model().errorText());
    // The sheet found the account the key belongs to.
    EXPECT_EQ(sheet->model().recoveredUsername(), QStringLiteral("ana"));

    struct Case {
        QString password, confirm;
        std::optional<QString> message;
    };
    // Seven characters is too short even when the confirmation also differs, so the length check
    // comes before the match check.
    const Case refused[] = {
        {QStringLiteral("1234567"), QStringLiteral("1234567"), ForgotPasswordModel::shortPasswordMessage},
        {QStringLiteral("1234567"), QStringLiteral("other"), ForgotPasswordModel::shortPasswordMessage},
        {QStringLiteral("new password"), QStringLiteral("new passwore"),
         ForgotPasswordModel::mismatchMessage},
    };
    for (const Case &c : refused) {
        type(sheet->newPasswordInput(), c.password);
        type(sheet->confirmPasswordInput(), c.confirm);
        click(sheet->resetButton());
        EXPECT_EQ(sheet->model().errorText(), c.message) << c.password.toStdString();
        EXPECT_EQ(sheet->model().step(), ForgotPasswordModel::Step::setPassword);
        // A refusal keeps the confirmation as typed, and the sheet stays on setPassword.
        EXPECT_EQ(sheet->confirmPasswordInput()->text(), c.confirm);
    }
    // "Show" reveals only the new password.
    click(sheet->showButton());
    EXPECT_EQ(sheet->newPasswordInput()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(sheet->confirmPasswordInput()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(sheet->showButton()->text(), QStringLiteral("Hide"));

    type(sheet->newPasswordInput(), QStringLiteral("new password"));
    type(sheet->confirmPasswordInput(), QStringLiteral("new password"));
    click(sheet->resetButton());
    // Matching passwords of twelve characters reset the password and move the sheet to success.
    ASSERT_EQ(sheet->model().step(), ForgotPasswordModel::Step::success);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Password reset"));
    EXPECT_EQ(sheet->focusWidget(), sheet->signInButton());
    click(sheet->signInButton());
    ASSERT_TRUE(spinUntil([this] { return !view->forgotSheet(); }));
    // The form is as the user left it, the refused password included; with
    // no input empty, typing goes to the first.
    EXPECT_EQ(view->passwordInput()->text(), QStringLiteral("forgotten one"));
    EXPECT_EQ(view->model().password(), QStringLiteral("forgotten one"));
    EXPECT_EQ(view->usernameInput()->text(), QStringLiteral("ana"));
    EXPECT_EQ(view->focusWidget(), view->usernameInput());

    // The old password no longer opens the workspace; the new one does.
    EXPECT_EQ(errorOf(auth->signIn(QStringLiteral("ana"), QStringLiteral("old password"))),
              AuthError::invalidCredentials());
    type(view->usernameInput(), QStringLiteral("ana"));
    type(view->passwordInput(), QStringLiteral("new password"));
    click(view->primaryButton());
    ASSERT_TRUE(spinUntil([this] { return store->loggedIn(); }));
}

// Biometric unlock appears only when the reader is usable and the workspace setting is on.
TEST_F(SignInKeyring, BiometricSectionShowsOnlyWhenSwitchedOnAndAvailable)
{
    startStore();
    createAccount(QStringLiteral("Ana Lopez"), QStringLiteral("ana"), QStringLiteral("old password"));
    showView();
    EXPECT_FALSE(view->model().biometricSectionShown());
    EXPECT_FALSE(view->biometricButton()->isVisible());

    // Changing the stored settings updates the shown screen without calling showView again.
    AppData data = store->data();
    data.settings.biometric = true;
    DataStoreTestAccess::setData(*store, data);
    EXPECT_TRUE(view->model().biometricSectionShown());
    EXPECT_TRUE(view->biometricButton()->isVisible());
    snapshot(view.get(), QStringLiteral("signin-biometric"));
    EXPECT_EQ(view->biometricButton()->text(), QStringLiteral("Unlock with Biometrics"));
    EXPECT_EQ(view->model().biometricSymbol(), QStringLiteral("lock.open"));

    // A cancelled prompt: the message, the password way still open.
    biometrics->failure = AuthError::biometricFailed(BiometricAuthenticator::cancelledText);
    click(view->biometricButton());
    ASSERT_TRUE(spinUntil([this] { return view->model().authError().has_value(); }));
    EXPECT_EQ(*view->model().authError(), QStringLiteral("Authentication was cancelled."));
    EXPECT_FALSE(view->model().loading());

    // While the prompt is up: the primary button is disabled, the biometric one is not.
    biometrics->failure.reset();
    biometrics->holding = true;
    click(view->biometricButton());
    EXPECT_TRUE(view->model().loading());
    EXPECT_FALSE(view->model().authError());
    // The disabled primary button still carries an icon while loading.
    EXPECT_FALSE(view->primaryButton()->isEnabled());
    EXPECT_FALSE(view->primaryButton()->icon().isNull());
    EXPECT_TRUE(view->biometricButton()->isEnabled());
    click(view->primaryButton());
    // Two prompts, the cancelled one and the held one, so clicking the disabled primary button
    // started nothing.
    EXPECT_EQ(biometrics->prompts, 2);
    emit biometrics->gate.opened();
    ASSERT_TRUE(spinUntil([this] { return store->loggedIn(); }));
    EXPECT_FALSE(view->model().loading());

    // No usable reader: no section, whatever the setting.
    store->signOut();
    // NotEnrolled makes the reader unusable. The label falls back to "Biometrics", and the section
    // is hidden although the setting is still on.
    biometrics->available = BiometricAuthenticator::Availability::NotEnrolled;
    showView();
    EXPECT_FALSE(view->model().biometricAvailable());
    EXPECT_EQ(view->model().biometricLabel(), QStringLiteral("Biometrics"));
    EXPECT_FALSE(view->model().biometricSectionShown());
}

// ---------------------------------------------------------------------------
// Without the real keyring.

class SignInForm : public SignInFixture {
protected:
    bool useKeyring() const override { return false; }
};

// Checks that inputs reach the model untrimmed and that the message label follows the model.
TEST_F(SignInForm, InputsAndButtonsReachTheModelAndItsMessageShows)
{
    startStore();
    showView();
    type(view->nameInput(), QStringLiteral("  Ada "));
    type(view->companyInput(), QStringLiteral("Engines"));
    type(view->usernameInput(), QStringLiteral("ada"));
    type(view->passwordInput(), QStringLiteral("1234567"));
    type(view->confirmInput(), QStringLiteral("1234567"));
    EXPECT_EQ(view->model().name(), QStringLiteral("  Ada "));
    EXPECT_EQ(view->model().confirmPass(), QStringLiteral("1234567"));
    // Return in the confirmation creates; the message shows under the inputs.
    QTest::keyClick(view->confirmInput(), Qt::Key_Return);
    // Seven characters in the password and the confirmation give passwordTooShort.
    EXPECT_EQ(view->messageLabel()->text(), LoginModel::passwordTooShort);
    EXPECT_TRUE(view->messageLabel()->isVisible());
    // Typing keeps it; the next press replaces it.
    QTest::keyClicks(view->confirmInput(), QStringLiteral("8"));
    EXPECT_TRUE(view->messageLabel()->isVisible());
    type(view->nameInput(), QStringLiteral(" "));
    click(view->primaryButton());
    // The password input still holds seven characters and the confirmation now differs, yet
    // nameMissing is shown: the blank name is checked first.
    EXPECT_EQ(view->messageLabel()->text(), LoginModel::nameMissing);
}

// The Show button toggles the password input's echo mode and its own text; the confirmation stays
// masked.
TEST_F(SignInForm, ShowRevealsThePasswordButNeverTheConfirmation)
{
    startStore();
    showView();
    click(view->showButton());
    EXPECT_TRUE(view->model().showPass());
    EXPECT_EQ(view->passwordInput()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(view->confirmInput()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(view->showButton()->text(), QStringLiteral("Hide"));
    click(view->showButton());
    EXPECT_EQ(view->passwordInput()->echoMode(), QLineEdit::Password);
}

TEST_F(SignInForm, ShowShowsItsOwnFocusRingAndClicksBesideTheInputsKeepTheKeyboard)
{
    startStore();
    showView();
    // The window must be active for focus changes to take effect and for the ring to be drawn.
    QApplication::setActiveWindow(view.get());
    // The ring is drawn in the accent, which neither the texts nor the boxes use.
    const QColor accent = Theme::current().accentColor();
    // Counts pixels whose summed RGB distance from the accent is below 24. The skip rectangle is
    // in logical coordinates, so device pixels are divided by the ratio: at ratio 2, pixel (30,
    // 10) tests point (15, 5).
    const auto ringPixels = [&](QWidget *widget, const QRect &skip = {}) {
        const QImage image = widget->grab().toImage();
        const qreal dpr = image.devicePixelRatio();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += !skip.contains(QPoint(int(x / dpr), int(y / dpr))) &&
                         std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                                 std::abs(c.blue() - accent.blue()) <
                             24;
            }
        }
        return count;
    };
    // The box drawing the ring around the password input is the Show button's parent.
    QWidget *passwordBox = view->showButton()->parentWidget();
    view->passwordInput()->setFocus(Qt::TabFocusReason);
    EXPECT_GT(ringPixels(passwordBox), 40) << "the box rings the input that has the keyboard";
    EXPECT_EQ(ringPixels(view->showButton()), 0);

    // Tab moves the keyboard from the password input to the Show button.
    QTest::keyClick(view->passwordInput(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view->showButton());
    EXPECT_GT(ringPixels(view->showButton()), 20);
    // Skipping the button's geometry, which is in the box's coordinates, leaves only the input's
    // part of the box to search.
    EXPECT_EQ(ringPixels(passwordBox, view->showButton()->geometry()), 0)
        << "only the button shows the focus, not the input beside it";
    snapshot(view.get(), QStringLiteral("signin-create-show-focused"));

    // A click on Show, or anywhere beside the inputs (bringing the window to
    // the front, say), leaves the keyboard in the input that had it.
    view->passwordInput()->setFocus(Qt::MouseFocusReason);
    click(view->showButton());
    EXPECT_EQ(QApplication::focusWidget(), view->passwordInput());
    QTest::mouseClick(view->titleLabel(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), view->passwordInput());
}

// Replaces the secret store before startStore, so the store's account read can be held.
TEST_F(SignInForm, UntilTheKeyringAnswersTheCardHoldsNoFormThenTheFormTakesTheKeyboard)
{
    auto held = std::make_shared<HeldAccountReads>(memory);
    secrets = held;
    startStore();
    held->hold();
    showWaiting();
    // Waits until exactly one account read is held before checking the screen.
    ASSERT_TRUE(spinUntil([&] { return held->held() == 1; }));
    snapshot(view.get(), QStringLiteral("signin-looking"));
    EXPECT_TRUE(view->lookingLabel()->isVisible());
    // While the read is pending only the looking label shows; every form, button and panel listed
    // is hidden.
    for (QWidget *w :
         {static_cast<QWidget *>(view->titleLabel()), static_cast<QWidget *>(view->nameInput()),
          static_cast<QWidget *>(view->usernameInput()), static_cast<QWidget *>(view->primaryButton()),
          static_cast<QWidget *>(view->restoreButton()), static_cast<QWidget *>(view->retryButton()),
          view->unopenablePanel(), static_cast<QWidget *>(view->forgotButton()),
          static_cast<QWidget *>(view->biometricButton())})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();

    held->release();
    // Once the read answers with no account, the create form shows and the name input takes the
    // keyboard.
    ASSERT_TRUE(spinUntil([&] { return view->model().accountKnown(); }));
    EXPECT_FALSE(view->lookingLabel()->isVisible());
    EXPECT_TRUE(view->titleLabel()->isVisible());
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Create your workspace"));
    EXPECT_TRUE(view->nameInput()->isVisible());
    EXPECT_TRUE(view->restoreButton()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), view->nameInput());
}

TEST_F(SignInForm, AnUnreachableKeyringShowsAnErrorInsteadOfTheCreateForm)
{
    // The keyring is unreachable from the start, so the first account read fails.
    memory->setUnavailable(true);
    startStore();
    showView();
    EXPECT_TRUE(view->model().keyringUnavailable());
    snapshot(view.get(), QStringLiteral("signin-keyring-unavailable"));
    EXPECT_EQ(view->titleLabel()->text(), LoginModel::keyringUnavailableTitle);
    EXPECT_FALSE(view->nameInput()->isVisible());
    EXPECT_FALSE(view->primaryButton()->isVisible());
    EXPECT_FALSE(view->restoreButton()->isVisible());
    EXPECT_TRUE(view->retryButton()->isVisible());
    // Submitting through the model while the keyring is unreachable makes no account and shows no
    // sheet.
    view->model().submit();
    EXPECT_FALSE(view->recoveryKeySheet());

    // Once it can be reached, the screen asks again.
    memory->setUnavailable(false);
    // Retry asks the keyring again and, now that it answers, shows the create form.
    click(view->retryButton());
    EXPECT_FALSE(view->model().keyringUnavailable());
    EXPECT_TRUE(view->model().isRegistering());
    EXPECT_TRUE(view->nameInput()->isVisible());
}

TEST_F(SignInForm, ACreateFailureFromTheKeyringIsShown)
{
    startStore();
    showView();
    // Writes are refused after the screen is shown, so the form can be filled and submitted before
    // the create fails.
    memory->setRefuseWrites(true);
    type(view->nameInput(), QStringLiteral("Ada"));
    type(view->usernameInput(), QStringLiteral("ada"));
    type(view->passwordInput(), QStringLiteral("12345678"));
    type(view->confirmInput(), QStringLiteral("12345678"));
    click(view->primaryButton());
    ASSERT_TRUE(spinUntil([this] { return !view->model().loading(); }));
    // The keyring's failure becomes the model's message, and the typed inputs stay.
    EXPECT_EQ(view->model().authError(),
              QStringLiteral("The keyring did not store the account \u2014 try again"));
    EXPECT_FALSE(view->recoveryKeySheet());
    EXPECT_EQ(view->nameInput()->text(), QStringLiteral("Ada"));
}

// Animations step on a clock the test moves: a frame comes only when it
// says, no time passes for real.
class SteppedAnimations final : public QAnimationDriver {
public:
    qint64 elapsed() const override { return m_now; }
    // Moves the clock forward, then advance() lets running animations step to the new time.
    void step(qint64 milliseconds)
    {
        m_now += milliseconds;
        advance();
    }

private:
    // Milliseconds since install; starts at zero.
    qint64 m_now = 0;
};

// Counts paint events on the widget it filters.
class PaintCount final : public QObject {
public:
    int paints = 0;

protected:
    // Returns false so the paint still reaches the widget.
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Checks that the restore icon's pulse stops and the screen then stops repainting.
TEST_F(SignInForm, TheFirstRunScreenComesToRestAfterTheRestoreIconPulses)
{
    SteppedAnimations animations;
    animations.install();
    startStore();
    showView();
    ASSERT_TRUE(view->model().isRegistering());
    ASSERT_TRUE(view->restoreButton()->isVisible());
    PaintCount icon;
    view->restoreButton()->installEventFilter(&icon);
    // Ten 100 ms frames per second of animation time: wait(20) runs 200 frames, which is 20 s.
    const auto wait = [&](int seconds) {
        for (int frame = 0; frame < seconds * 10; ++frame) {
            animations.step(100);
            QCoreApplication::processEvents();
        }
    };
    // Counts only animations that are children of the view and are running.
    const auto moving = [&] {
        const QList<QAbstractAnimation *> all = view->findChildren<QAbstractAnimation *>();
        return std::count_if(all.cbegin(), all.cend(), [](const QAbstractAnimation *a) {
            return a->state() == QAbstractAnimation::Running;
        });
    };

    wait(1);
    // More than five paints in the first second show that the icon is animating.
    EXPECT_GT(icon.paints, 5) << "the icon pulses when it comes on display";
    wait(20);
    EXPECT_EQ(moving(), 0);
    const int atRest = icon.paints;
    wait(60);
    // No paints across 60 s of frames once the pulse has stopped.
    EXPECT_EQ(icon.paints, atRest) << "an idle screen draws nothing";
    // Shown again (after a restore, say), it pulses again and rests again.
    view->restoreButton()->hide();
    view->restoreButton()->show();
    wait(1);
    EXPECT_GT(icon.paints, atRest);
    wait(20);
    EXPECT_EQ(moving(), 0);
    // The view goes first, while the stepped driver, a local of this test, is still alive.
    view.reset();
}

} // namespace
} // namespace kestova::test

namespace kestova::test {
namespace {

// RootView shows the login screen until sign in, then the shell, and a new login screen after sign
// out.
TEST_F(SignInForm, TheRootViewShowsTheSignInScreenUntilSignedIn)
{
    // registerViews runs before RootView is built, which makes the screens it switches between.
    registerViews();
    startStore();
    RootView root(*store);
    root.resize(1280, 860);
    root.show();
    // qobject_cast gives null if the root holds no LoginView, and the ASSERT reports that.
    auto *login = qobject_cast<LoginView *>(root.loginView());
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(spinUntil([&] { return login->model().accountKnown(); }));
    EXPECT_TRUE(login->model().isRegistering());
    // Typing goes to the first input as soon as the form shows.
    EXPECT_EQ(root.focusWidget(), login->nameInput());

    type(login->nameInput(), QStringLiteral("Ada Lovelace"));
    type(login->usernameInput(), QStringLiteral("ada"));
    type(login->passwordInput(), QStringLiteral("12345678"));
    type(login->confirmInput(), QStringLiteral("12345678"));
    click(login->primaryButton());
    ASSERT_TRUE(spinUntil([&] { return login->recoveryKeySheet() != nullptr; }));
    // Continuing replaces the screen by the shell; the screen goes with it.
    QPointer<LoginView> gone(login);
    click(login->recoveryKeySheet()->continueButton());
    ASSERT_TRUE(spinUntil([&] { return root.shell() != nullptr; }));
    EXPECT_TRUE(spinUntil([&] { return gone.isNull(); }));

    // Signing out brings a fresh screen, in sign-in mode, every input empty.
    store->signOut();
    // After sign out the root holds a new screen, so the pointer is fetched again; the old one was
    // deleted.
    login = qobject_cast<LoginView *>(root.loginView());
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(spinUntil([&] { return login->model().accountKnown(); }));
    EXPECT_FALSE(login->model().isRegistering());
    EXPECT_TRUE(login->usernameInput()->text().isEmpty());
    EXPECT_FALSE(login->model().authError());
    // Lets focus settle on the new screen before checking which widget has it.
    QCoreApplication::processEvents();
    EXPECT_EQ(root.focusWidget(), login->usernameInput());
    // The credentials chosen at creation sign in, and the shell comes back.
    type(login->usernameInput(), QStringLiteral("ada"));
    type(login->passwordInput(), QStringLiteral("12345678"));
    click(login->primaryButton());
    ASSERT_TRUE(spinUntil([&] { return root.shell() != nullptr; }));
}

} // namespace
} // namespace kestova::test

namespace kestova::test {
namespace {

// The sheet alone, with a callback that counts Continue.
TEST(RecoveryKeyRevealSheet, ReturnContinuesFromTheKeyAndCopiesFromTheCopyButton)
{
    int continued = 0;
    RecoveryKeyRevealSheet sheet(QStringLiteral("0A1B2-C3D4E-5F607-18293"), QStringLiteral("ada"),
                                 [&] { ++continued; });
    sheet.show();
    // The sheet must be the active window for focus and key presses to reach it.
    QApplication::setActiveWindow(&sheet);
    ASSERT_EQ(QApplication::focusWidget(), sheet.keyLabel());
    QGuiApplication::clipboard()->setText(QStringLiteral("something earlier"));
    // Return on the copy button copies and goes nowhere.
    sheet.copyButton()->setFocus(Qt::TabFocusReason);
    // Return on the focused copy button copies the key and does not continue.
    QTest::keyClick(sheet.copyButton(), Qt::Key_Return);
    EXPECT_EQ(continued, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sheet.recoveryKey());
    // Return anywhere else takes the sheet's one action, as its button does.
    sheet.keyLabel()->setFocus(Qt::TabFocusReason);
    // Return on the key label, and keypad Enter on the sheet, each run the callback once.
    QTest::keyClick(sheet.keyLabel(), Qt::Key_Return);
    EXPECT_EQ(continued, 1);
    QTest::keyClick(&sheet, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(continued, 2);
}

// The tint colours the symbol only when checked; clicks on the label and on the box both flip it.
TEST(CheckboxToggleStyleCompat, ClickOnBoxOrLabelFlipsAndTheOffStateIgnoresTheTint)
{
    const QColor tint(QStringLiteral("#3f6ea3"));
    CheckboxToggleStyleCompat toggle(QStringLiteral("Deductible"), tint);
    toggle.resize(toggle.sizeHint());
    toggle.show();
    EXPECT_EQ(toggle.symbol(), QStringLiteral("square"));
    EXPECT_NE(toggle.symbolColor(), tint);
    // On the label text, far right of the box.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() - 4, toggle.height() / 2));
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(toggle.symbol(), QStringLiteral("checkmark.square.fill"));
    EXPECT_EQ(toggle.symbolColor(), tint);
    // On the box.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(5, toggle.height() / 2));
    EXPECT_FALSE(toggle.isChecked());
}

} // namespace
} // namespace kestova::test

namespace kestova::test {
namespace {

// The header shows the product name unless the settings hold logo bytes that decode as an image.
TEST_F(SignInForm, BrandHeaderShowsTheWorkspaceLogoOrTheProductName)
{
    startStore();
    showView();
    // Looked up anew each time, because the header's labels are replaced when the settings change.
    const auto brandName = [this] { return view->findChild<QLabel *>(QStringLiteral("brandName")); };
    const auto brandLogo = [this] { return view->findChild<QLabel *>(QStringLiteral("brandLogo")); };
    ASSERT_TRUE(brandName());
    EXPECT_EQ(brandName()->text(), QStringLiteral("Kestova"));
    EXPECT_FALSE(brandLogo());

    // Bytes that are no image: the default header.
    AppData data = store->data();
    // Bytes that do not decode leave the default name header and no logo label.
    data.settings.logoData = QByteArray("not an image");
    DataStoreTestAccess::setData(*store, data);
    EXPECT_EQ(brandName()->text(), QStringLiteral("Kestova"));
    EXPECT_FALSE(brandLogo());

    // A 40 by 20 red image saved as PNG into memory and used as the logo.
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(logo.save(&buffer, "PNG"));
    data.settings.logoData = png;
    // With no logo name, the header shows the logo alone and no name label.
    data.settings.logoName.clear();
    DataStoreTestAccess::setData(*store, data);
    ASSERT_TRUE(brandLogo());
    EXPECT_FALSE(brandName());
    // The 20-pixel-tall image is shown 72 logical pixels high.
    EXPECT_EQ(brandLogo()->pixmap().deviceIndependentSize().height(), 72);

    // A name beside the logo, in the named login font, bold.
    data.settings.logoName = QStringLiteral("Lovelace & Co");
    // The family is not installed, yet the label's font still reports the requested name.
    data.settings.logoLoginFont = QStringLiteral("No Such Family");
    data.settings.logoLoginFontSize = 22;
    DataStoreTestAccess::setData(*store, data);
    ASSERT_TRUE(brandName());
    EXPECT_EQ(brandName()->text(), QStringLiteral("Lovelace & Co"));
    EXPECT_EQ(brandName()->font().family(), QStringLiteral("No Such Family"));
    EXPECT_TRUE(brandName()->font().bold());
}

} // namespace
} // namespace kestova::test

namespace kestova::test {
namespace {

// A backup whose workspace has no account restores its data but stays in create mode.
TEST_F(SignInKeyring, ABackupWithoutAnAccountKeepsCreateModeAndALaterFailureHidesTheBanner)
{
    startStore();
    AppData ledger = AppData::empty();
    ledger.settings.name = QStringLiteral("No Account Yet");
    DataStoreTestAccess::setData(*store, ledger);
    const std::optional<QByteArray> backup = store->exportBackup(QStringLiteral("pw"));
    ASSERT_TRUE(backup);
    ASSERT_FALSE(auth->hasAccount());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.qlx"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(*backup);
    }
    // The data is emptied after the export so the restored name proves the restore.
    DataStoreTestAccess::setData(*store, AppData::empty());
    showView();

    // An empty password is passed on like any other; this backup needs "pw".
    view->model().handlePickedBackup(path);
    ASSERT_TRUE(view->importPasswordDialog());
    view->model().restoreBackup();
    EXPECT_EQ(view->model().authError(), LoginModel::restoreFailed);

    view->model().handlePickedBackup(path);
    type(view->importPasswordInput(), QStringLiteral("pw"));
    view->model().restoreBackup();
    EXPECT_TRUE(view->model().importSuccess());
    // Without an account in the backup, create mode stays, with the banner and the restore button
    // shown.
    EXPECT_TRUE(view->model().isRegistering());
    EXPECT_TRUE(view->bannerRow()->isVisible());
    EXPECT_TRUE(view->restoreButton()->isVisible());
    EXPECT_EQ(store->data().settings.name, QStringLiteral("No Account Yet"));

    // Cancelling the password dialog forgets the file: "Restore" needs a new pick.
    view->model().handlePickedBackup(path);
    click(view->importPasswordDialog()->findChild<QPushButton *>(QStringLiteral("cancelButton")));
    EXPECT_FALSE(view->model().importURL());
    view->model().restoreBackup();
    EXPECT_TRUE(view->model().importSuccess());

    // A failed restore after a successful one: the message replaces the banner.
    view->model().handlePickedBackup(path);
    type(view->importPasswordInput(), QStringLiteral("wrong"));
    view->model().restoreBackup();
    EXPECT_FALSE(view->model().importSuccess());
    EXPECT_FALSE(view->bannerRow()->isVisible());
    EXPECT_EQ(view->messageLabel()->text(), LoginModel::restoreFailed);
    EXPECT_EQ(store->data().settings.name, QStringLiteral("No Account Yet"));
}

// A restore first copies the ledger on disk aside and refuses to replace it if the copy fails.
TEST_F(SignInKeyring, ARestoreKeepsACopyOfTheLedgerItReplaces)
{
    // The backup to restore, and a ledger with other records on disk.
    startStore();
    AppData restored = AppData::empty();
    restored.settings.name = QStringLiteral("From Backup");
    DataStoreTestAccess::setData(*store, restored);
    const std::optional<QByteArray> backup = store->exportBackup(QStringLiteral("pw"));
    ASSERT_TRUE(backup);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.qlx"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(*backup);
    }
    AppData old = AppData::empty();
    old.settings.name = QStringLiteral("Old Owner");
    old.budgets.append(Budget{QStringLiteral("Coffee"), 40});
    DataStoreTestAccess::setData(*store, old);
    // Saved and waited for, so oldBytes are the file's contents on disk.
    store->saveNow();
    files->waitForQueuedSaves();
    QFile ledger(files->activeLedgerURL());
    ASSERT_TRUE(ledger.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = ledger.readAll();
    ledger.close();

    // Without the copy the restore replaces nothing.
    keepCopy = [] { return false; };
    showView();
    view->model().handlePickedBackup(path);
    type(view->importPasswordInput(), QStringLiteral("pw"));
    view->model().restoreBackup();
    EXPECT_EQ(view->model().authError(), LoginModel::ledgerCopyFailed);
    EXPECT_FALSE(view->model().importSuccess());
    EXPECT_EQ(store->data().settings.name, QStringLiteral("Old Owner"));

    // A null keepCopy leaves the copy to the code under test.
    keepCopy = nullptr;
    showView();
    view->model().handlePickedBackup(path);
    type(view->importPasswordInput(), QStringLiteral("pw"));
    view->model().restoreBackup();
    EXPECT_TRUE(view->model().importSuccess());
    EXPECT_EQ(store->data().settings.name, QStringLiteral("From Backup"));
    // The copy beside the ledger holds the old ledger byte for byte.
    QFile copy(files->activeLedgerURL() + LoginModel::ledgerCopySuffix);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), oldBytes);
}

} // namespace
} // namespace kestova::test
