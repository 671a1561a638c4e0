// The sign-in flows driven through the view-models alone: no widget is made.
#include "SignInTestSupport.h"
#include "common/DataStoreTestAccess.h"

#include "kestova/model/AppData.h"
#include "kestova/screens/signin/ForgotPasswordModel.h"
#include "kestova/screens/signin/LoginModel.h"
#include "services_auth/AuthTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace kestova::test {
namespace {

// Fixture whose tests build a LoginModel over the fixture's store and auth service, wait for its
// account lookup to finish, and release the model before the base fixture tears down.
class SignInModel : public SignInFixture {
protected:
    bool useKeyring() const override { return false; }

    // Replaces any earlier model, so a test may call it again (the biometric test does, once per
    // label); each new model gets its own appear and wait. An empty Checks is the default; the
    // ledger-copy test passes a callable as its second member.
    LoginModel &makeModel(LoginModel::Checks checks = {})
    {
        // The model is built over *store and *auth, so startStore() must have run first.
        model = std::make_unique<LoginModel>(*store, *auth, std::move(checks));
        appearAndWait();
        return *model;
    }

    // The screen comes on display and the keyring answers.
    void appearAndWait()
    {
        // appear starts the account lookup. EXPECT rather than ASSERT: a lookup that never ends
        // fails the test but lets it run on.
        model->appear();
        EXPECT_TRUE(spinUntil([this] { return !model->lookingForAccount(); }));
        // Once the lookup has ended the account is known whether or not one was found; the
        // held-lookup tests show it unknown while the read is paused.
        EXPECT_TRUE(model->accountKnown());
    }

    // Sets only the four create inputs; a company set earlier is left as it was.
    void fillCreateForm(const QString &name, const QString &username, const QString &password,
                        const QString &confirm)
    {
        model->setName(name);
        model->setUsername(username);
        model->setPassword(password);
        model->setConfirmPass(confirm);
    }

    // Writes `bytes` as a file of the test's own folder; returns its path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        // The file lives in the fixture's temporary folder. QFile closes when `out` goes out of
        // scope, so the bytes are on disk by the time the caller uses the path; a failed open is
        // recorded but the path is still returned.
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    // The model goes first so that it never outlives the store and auth service it was built over,
    // should the base teardown release them.
    void TearDown() override
    {
        model.reset();
        SignInFixture::TearDown();
    }

    std::unique_ptr<LoginModel> model;
    // Holds the files written by writeFile and is removed with the fixture.
    QTemporaryDir dir;
};

// Each row must fail on the rule checked first, synchronously, with no account made and no
// recovery key revealed.
TEST_F(SignInModel, ValidationMessagesInOrder)
{
    startStore();
    makeModel();
    ASSERT_TRUE(model->isRegistering());
    struct Case {
        const char *label;
        QString name, username, password, confirm;
        std::optional<QString> message;
    };
    // Exactly eight characters, the shortest password that passes; the "seven characters" rows are
    // one short.
    const QString eight = QStringLiteral("12345678");
    // Seven user-perceived characters, more UTF-16 units.
    const QString sevenEmoji =
        QString::fromUtf8("\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD"
                          "\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD"
                          "\U0001F44D\U0001F3FD");
    // Row order shows the rule order. Tabs as a name still give nameMissing even with the rest
    // valid, and "short and different" gives passwordTooShort, not passwordsDiffer, so length is
    // tested before the match. Each emoji with its skin-tone modifier is two code points and four
    // UTF-16 units; seven of them make 14 code points and 28 units, both past eight. So the row
    // fails only if length is counted in user-perceived characters.
    const Case cases[] = {
        {"name of spaces", QStringLiteral("   "), QString(), QString(), QString(), LoginModel::nameMissing},
        {"name of tabs, no username", QStringLiteral("\t \t"), QStringLiteral("u"), eight, eight,
         LoginModel::nameMissing},
        {"username of spaces", QStringLiteral("Ada"), QStringLiteral(" \t "), eight, eight,
         LoginModel::usernameMissing},
        {"seven characters", QStringLiteral("Ada"), QStringLiteral("ada"), QStringLiteral("1234567"),
         QStringLiteral("1234567"), LoginModel::passwordTooShort},
        {"short and different", QStringLiteral("Ada"), QStringLiteral("ada"), QStringLiteral("1234567"),
         QStringLiteral("7654321"), LoginModel::passwordTooShort},
        {"seven emoji", QStringLiteral("Ada"), QStringLiteral("ada"), sevenEmoji, sevenEmoji,
         LoginModel::passwordTooShort},
        {"different", QStringLiteral("Ada"), QStringLiteral("ada"), eight, QStringLiteral("12345679"),
         LoginModel::passwordsDiffer},
        {"same text, other case", QStringLiteral("Ada"), QStringLiteral("ada"), QStringLiteral("abcdefgh"),
         QStringLiteral("ABCDEFGH"), LoginModel::passwordsDiffer},
    };
    // Counts key reveals; no failing row may reach one.
    QSignalSpy reveal(model.get(), &LoginModel::recoveryKeyRevealRequested);
    for (const Case &c : cases) {
        // All four inputs are rewritten on every pass, so no row inherits values from the row
        // before it.
        fillCreateForm(c.name, c.username, c.password, c.confirm);
        // In create mode submit validates, and the message is set before it returns, since it is
        // read with no waiting.
        model->submit();
        EXPECT_EQ(model->authError(), c.message) << c.label;
        EXPECT_FALSE(model->loading()) << c.label;
        EXPECT_FALSE(auth->hasAccount()) << c.label;
        // Typing leaves the message in place.
        model->setName(c.name + QStringLiteral("x"));
        EXPECT_EQ(model->authError(), c.message) << c.label;
    }
    EXPECT_EQ(reveal.count(), 0);

    // Canonically equal passwords match; the inputs are trimmed of spaces and
    // tabs only, the password is kept as typed and an empty company is fine.
    const QString composed = QStringLiteral("caf\u00e9 au lait");
    // An e followed by a combining acute accent: different UTF-16 from the precomposed form in
    // `composed`, yet canonically equal, so the two must count as matching.
    const QString decomposed = QStringLiteral("cafe\u0301 au lait");
    // Tabs and spaces around the name and username: the stored name becomes "Ada Lovelace" and the
    // stored username "ada", while the model's own username input keeps "  ada " as typed.
    fillCreateForm(QStringLiteral(" \tAda Lovelace "), QStringLiteral("  ada "), composed, decomposed);
    model->setCompany(QString());
    // Creating finishes later: the test spins until the recovery key is revealed.
    model->createWorkspace();
    ASSERT_TRUE(spinUntil([&] { return reveal.count() == 1; }));
    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(model->authError());
    ASSERT_TRUE(model->pendingSettings());
    EXPECT_EQ(model->pendingSettings()->name, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(model->pendingSettings()->company, QString());
    // The key the screen would show is one the auth service accepts.
    EXPECT_TRUE(auth->verifyRecoveryKey(model->recoveryKeyToShow()));
    EXPECT_EQ(auth->storedUsername(), QStringLiteral("ada"));
    // The account takes the password exactly as typed in the password box (the composed form), not
    // as it was typed in the confirmation box.
    EXPECT_EQ(errorOf(auth->signIn(QStringLiteral("ada"), composed)), std::nullopt);
    // Not signed in, still in create mode, inputs kept, until the user continues.
    QCoreApplication::processEvents();
    EXPECT_FALSE(store->loggedIn());
    EXPECT_TRUE(model->isRegistering());
    EXPECT_EQ(model->username(), QStringLiteral("  ada "));
}

// Leading spaces are dropped and words are split on spaces only. "Ada\tLovelace King" gives
// "Ada\tLovelace" because the tab does not end the word; an empty or all-space name drops the
// comma and the name.
TEST_F(SignInModel, GreetingUsesTheFirstWordOfTheProfileName)
{
    startStore();
    // The account's own name "x" never shows, so the greeting comes from the ledger's settings
    // name.
    auth->createAccount(QStringLiteral("x"), QString(), QStringLiteral("x"), QStringLiteral("12345678"));
    makeModel();
    ASSERT_FALSE(model->isRegistering());
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  Ada Lovelace"), QStringLiteral("Welcome back, Ada")},
        {QString(), QStringLiteral("Welcome back")},
        {QStringLiteral("   "), QStringLiteral("Welcome back")},
        {QStringLiteral("Ada\tLovelace King"), QStringLiteral("Welcome back, Ada\tLovelace")},
    };
    // Each of the four setData calls must emit changed at least once, hence at least 4.
    QSignalSpy changed(model.get(), &LoginModel::changed);
    for (const auto &[name, title] : cases) {
        AppData data = store->data();
        data.settings.name = name;
        // The title is read right after, with no refresh call, so the model has to follow store
        // changes by itself.
        DataStoreTestAccess::setData(*store, data);
        EXPECT_EQ(model->title(), title) << name.toStdString();
    }
    // Every settings change reaches the view.
    EXPECT_GE(changed.count(), 4);
}

// With no account the model offers creation and restore; biometrics stay hidden while no account
// exists.
TEST_F(SignInModel, ModeAndOffersFollowTheAccountAndTheKeyring)
{
    startStore();
    makeModel();
    EXPECT_TRUE(model->isRegistering());
    EXPECT_TRUE(model->restoreOffered());
    EXPECT_EQ(model->primaryButtonText(), QStringLiteral("Create workspace"));
    EXPECT_FALSE(model->biometricSectionShown());

    // A keyring that cannot be asked is not "no account": nothing is offered.
    memory->setUnavailable(true);
    // refreshMode looks at the keyring on the spot, which appear does not, so the checks need no
    // waiting.
    model->refreshMode();
    EXPECT_TRUE(model->keyringUnavailable());
    EXPECT_EQ(model->title(), LoginModel::keyringUnavailableTitle);
    EXPECT_FALSE(model->restoreOffered());
    // With the keyring unreachable, asking for restore emits nothing and a full valid create form
    // starts no work.
    QSignalSpy restore(model.get(), &LoginModel::restoreOptionsRequested);
    model->requestRestore();
    fillCreateForm(QStringLiteral("Ada"), QStringLiteral("ada"), QStringLiteral("12345678"),
                   QStringLiteral("12345678"));
    model->submit();
    EXPECT_EQ(restore.count(), 0);
    EXPECT_FALSE(model->loading());

    // The same model is shown again; a second appear repeats the lookup and now finds the account.
    memory->setUnavailable(false);
    auth->createAccount(QStringLiteral("Ada"), QString(), QStringLiteral("ada"), QStringLiteral("12345678"));
    appearAndWait();
    EXPECT_FALSE(model->isRegistering());
    EXPECT_FALSE(model->keyringUnavailable());
    EXPECT_FALSE(model->restoreOffered());
    EXPECT_EQ(model->primaryButtonText(), QStringLiteral("Unlock workspace"));
}

// A ledger on disk that cannot be opened: creating a workspace then would overwrite it, so the
// model refuses both before and after the failed read.
TEST_F(SignInModel, NoAccountIsMadeBeforeTheLedgerHereHasOpenedNorOverOneThatCannot)
{
    // A ledger sealed under a key this keyring no longer holds.
    startStore();
    AppData ledger = AppData::empty();
    ledger.settings.name = QStringLiteral("Grace Hopper");
    DataStoreTestAccess::setData(*store, ledger);
    store->saveNow();
    // Saves are queued; without the wait the file may not be on disk before the store is dropped.
    files->waitForQueuedSaves();
    const SecretStore::ReadResult keyItem = memory->read(EncryptedFilePersistence::ledgerKeyAccount);
    ASSERT_TRUE(keyItem.ok());
    // The key bytes are kept so the keyring can be given them back near the end.
    const QByteArray key = keyItem.data;
    store.reset();
    memory->remove(EncryptedFilePersistence::ledgerKeyAccount);

    // While the start-up read is still to come, creating waits for it.
    startStore(false);
    // The store was started with false, and the ledger read is still pending after the model's
    // keyring lookup has already ended.
    makeModel();
    ASSERT_FALSE(store->loadResolved());
    EXPECT_TRUE(model->isRegistering());
    fillCreateForm(QStringLiteral("New Owner"), QStringLiteral("new"), QStringLiteral("new password"),
                   QStringLiteral("new password"));
    // Refused at once with ledgerStillOpening, and no account is made.
    model->createWorkspace();
    EXPECT_EQ(model->authError(), LoginModel::ledgerStillOpening);
    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(auth->hasAccount());

    // The read fails: the screen says so by itself and offers the ways on.
    ASSERT_TRUE(spinUntil([&] { return store->loadFailed(); }));
    // No refresh call comes between the failed load and these checks: the model follows the
    // store's failure on its own.
    EXPECT_TRUE(model->ledgerUnopenable());
    EXPECT_EQ(model->title(), LoginModel::ledgerUnopenableTitle);
    EXPECT_EQ(model->ledgerLocation(),
              QStringLiteral("Ledger file: ") + QDir::toNativeSeparators(files->activeLedgerURL()));
    EXPECT_TRUE(model->restoreOffered());
    EXPECT_FALSE(model->biometricSectionShown());
    // Neither form acts over an unopenable ledger; only the restore request below goes through.
    model->submit();
    model->createWorkspace();
    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(auth->hasAccount());
    QSignalSpy restore(model.get(), &LoginModel::restoreOptionsRequested);
    model->requestRestore();
    EXPECT_EQ(restore.count(), 1);

    // The keyring that held the key comes back: Try Again opens the ledger.
    ASSERT_TRUE(memory->write(EncryptedFilePersistence::ledgerKeyAccount, key));
    auth->createAccount(QStringLiteral("Grace"), QString(), QStringLiteral("grace"),
                        QStringLiteral("cobol forever"));
    errorOf(model->tryOpeningAgain());
    EXPECT_TRUE(store->loadResolved());
    EXPECT_FALSE(model->ledgerUnopenable());
    EXPECT_FALSE(model->unopenableStatus());
    EXPECT_FALSE(model->isRegistering());
    EXPECT_EQ(model->title(), QStringLiteral("Welcome back, Grace"));
}

// Refused rows all share one message, whatever is wrong, and the typed password is kept after each
// refusal.
TEST_F(SignInModel, PasswordSignInSendsTheInputsAsTypedAndSignsInOnTheNextTurn)
{
    startStore();
    auth->createAccount(QStringLiteral("Ada"), QString(), QStringLiteral("ada"),
                        QStringLiteral("correct horse"));
    makeModel();
    struct Case {
        QString username, password;
        std::optional<QString> message;
    };
    const QString wrong = QStringLiteral("Incorrect username or password.");
    const Case refused[] = {
        {QString(), QString(), wrong},
        {QStringLiteral("ada"), QStringLiteral("correct horse "), wrong},
        // The sign-in does not trim.
        {QStringLiteral(" ada"), QStringLiteral("correct horse"), wrong},
    };
    for (const Case &c : refused) {
        model->setUsername(c.username);
        model->setPassword(c.password);
        model->signIn();
        // Sign-in works in the background: the test spins until loading ends before it reads the
        // message.
        ASSERT_TRUE(spinUntil([&] { return !model->loading(); }));
        EXPECT_EQ(model->authError(), c.message) << c.username.toStdString();
        EXPECT_EQ(model->password(), c.password);
        EXPECT_FALSE(store->loggedIn());
    }

    // The username is compared without regard to case.
    model->setUsername(QStringLiteral("ADA"));
    model->setPassword(QStringLiteral("correct horse"));
    model->submit();
    EXPECT_FALSE(model->authError());
    ASSERT_TRUE(spinUntil([&] { return store->loggedIn(); }));
}

TEST_F(SignInModel, BiometricUnlockAndItsLabels)
{
    startStore();
    auth->createAccount(QStringLiteral("Ada"), QString(), QStringLiteral("ada"), QStringLiteral("12345678"));
    // The biometric setting is turned on in the ledger first, since without it no section is
    // shown.
    AppData data = store->data();
    data.settings.biometric = true;
    DataStoreTestAccess::setData(*store, data);

    const std::pair<QString, QString> symbols[] = {
        {QStringLiteral("Fingerprint"), QStringLiteral("touchid")},
        {QStringLiteral("Biometrics"), QStringLiteral("lock.open")},
    };
    // labelText is set before each model is made, and the button text and symbol follow it:
    // "Fingerprint" gives "touchid", anything else here gives "lock.open".
    for (const auto &[label, symbol] : symbols) {
        biometrics->labelText = label;
        makeModel();
        EXPECT_TRUE(model->biometricSectionShown());
        EXPECT_EQ(model->biometricButtonText(), QStringLiteral("Unlock with ") + label);
        EXPECT_EQ(model->biometricSymbol(), symbol) << label.toStdString();
    }

    // A cancelled prompt shows its message; a restore banner would stay
    // hidden behind it but is not cleared.
    biometrics->failure = AuthError::biometricFailed(BiometricAuthenticator::cancelledText);
    // A prompt that fails ends the loading and puts its text in authError unchanged.
    model->unlockWithBiometrics();
    ASSERT_TRUE(spinUntil([&] { return !model->loading(); }));
    EXPECT_EQ(model->authError(), BiometricAuthenticator::cancelledText);

    // While the prompt is up the model is loading; a success signs in.
    biometrics->failure.reset();
    // holding keeps the prompt open until the gate's opened signal, so the in-between state can be
    // checked.
    biometrics->holding = true;
    model->unlockWithBiometrics();
    EXPECT_TRUE(model->loading());
    EXPECT_FALSE(model->authError());
    // Emitting opened stands in for the user passing the prompt.
    emit biometrics->gate.opened();
    ASSERT_TRUE(spinUntil([&] { return store->loggedIn(); }));
    EXPECT_FALSE(model->loading());

    // No usable reader, or the setting off: no section.
    biometrics->available = BiometricAuthenticator::Availability::NotEnrolled;
    // A fresh model reads the new availability; NotEnrolled hides the section even with the
    // setting on.
    makeModel();
    EXPECT_FALSE(model->biometricAvailable());
    EXPECT_FALSE(model->biometricSectionShown());
}

// The backup is the only place the account survives; the keyring and the ledger are emptied before
// the model is made.
TEST_F(SignInModel, RestoreStepsForgetTheFileAndEmptyTheInputsOnSuccess)
{
    // A backup that carries an account record.
    startStore();
    auth->createAccount(QStringLiteral("Grace Hopper"), QString(), QStringLiteral("grace"),
                        QStringLiteral("cobol forever"));
    AppData ledger = AppData::empty();
    ledger.settings.name = QStringLiteral("Grace Hopper");
    DataStoreTestAccess::setData(*store, ledger);
    const std::optional<QByteArray> backup = store->exportBackup(QStringLiteral("pw"));
    ASSERT_TRUE(backup);
    const QString backupPath = writeFile(QStringLiteral("backup.qlx"), *backup);
    // Readable, but not a backup, so it gets the restore failure rather than the unreadable one.
    const QString notABackup = writeFile(QStringLiteral("notes.txt"), QByteArray("hello"));
    auth->deleteAllKeychainItems();
    DataStoreTestAccess::setData(*store, AppData::empty());

    makeModel();
    ASSERT_TRUE(model->isRegistering());
    // These inputs must survive each failed restore (checked by name) and be emptied by the
    // successful one.
    fillCreateForm(QStringLiteral("Someone"), QStringLiteral("grace"), QStringLiteral("typed pw"),
                   QStringLiteral("typed pw"));
    model->setCompany(QStringLiteral("Navy"));

    QSignalSpy options(model.get(), &LoginModel::restoreOptionsRequested);
    QSignalSpy panel(model.get(), &LoginModel::backupFileRequested);
    QSignalSpy password(model.get(), &LoginModel::backupPasswordRequested);
    model->requestRestore();
    model->browseBackupFiles();
    EXPECT_EQ(options.count(), 1);
    EXPECT_EQ(panel.count(), 1);

    // A cancelled panel changes nothing; "Restore" without a file does nothing.
    model->handlePickedBackup(std::nullopt);
    EXPECT_EQ(password.count(), 0);
    model->restoreBackup();
    EXPECT_FALSE(model->authError());

    // A picked file, then "Cancel": forgotten, "Restore" needs a new pick.
    model->handlePickedBackup(backupPath);
    EXPECT_EQ(password.count(), 1);
    EXPECT_EQ(model->importURL(), backupPath);
    model->setImportPassword(QStringLiteral("pw"));
    // Cancelling forgets both the file and the password, so Restore right after does nothing.
    model->cancelRestore();
    EXPECT_FALSE(model->importURL());
    EXPECT_TRUE(model->importPassword().isEmpty());
    model->restoreBackup();
    EXPECT_FALSE(model->importSuccess());

    struct Case {
        QString path, password;
        std::optional<QString> message;
    };
    // Each row fails differently: a missing file is unreadable, a non-backup and a backup given an
    // empty password both fail to restore. After each the pick is cleared, so every row picks
    // again.
    const Case failures[] = {
        {dir.filePath(QStringLiteral("missing.qlx")), QStringLiteral("pw"), LoginModel::backupUnreadable},
        {notABackup, QStringLiteral("pw"), LoginModel::restoreFailed},
        // An empty password is passed on like any other.
        {backupPath, QString(), LoginModel::restoreFailed},
    };
    for (const Case &c : failures) {
        model->handlePickedBackup(c.path);
        model->setImportPassword(c.password);
        model->restoreBackup();
        EXPECT_EQ(model->authError(), c.message) << c.path.toStdString();
        EXPECT_FALSE(model->importSuccess());
        EXPECT_FALSE(model->importURL());
        EXPECT_TRUE(model->isRegistering());
        EXPECT_EQ(model->name(), QStringLiteral("Someone"));
    }
    // A pipe picked by mistake is refused at once, with the reason, instead
    // of waiting for a writer.
    const QString pipe = dir.filePath(QStringLiteral("pipe.qlx"));
    // A FIFO with no writer: a plain read would block. The message must begin with
    // backupUnreadable and name the pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    model->handlePickedBackup(pipe);
    model->restoreBackup();
    ASSERT_TRUE(model->authError());
    EXPECT_TRUE(model->authError()->startsWith(LoginModel::backupUnreadable));
    EXPECT_TRUE(model->authError()->contains(QStringLiteral("pipe"))) << model->authError()->toStdString();
    EXPECT_FALSE(auth->hasAccount());

    model->handlePickedBackup(backupPath);
    model->setImportPassword(QStringLiteral("pw"));
    // Restore completes before returning: success, sign-in mode, a greeting from the backup's
    // settings name and its username filled, all without signing in.
    model->restoreBackup();
    EXPECT_TRUE(model->importSuccess());
    EXPECT_FALSE(model->authError());
    EXPECT_FALSE(model->isRegistering());
    EXPECT_EQ(model->title(), QStringLiteral("Welcome back, Grace"));
    EXPECT_EQ(model->username(), QStringLiteral("grace"));
    for (const QString *emptied :
         {&model->name(), &model->company(), &model->password(), &model->confirmPass()})
        EXPECT_TRUE(emptied->isEmpty());
    EXPECT_FALSE(store->loggedIn());

    // The next password sign-in clears the banner.
    model->setPassword(QStringLiteral("cobol forever"));
    // The success banner is cleared by the time signIn returns, before the login lands.
    model->signIn();
    EXPECT_FALSE(model->importSuccess());
    ASSERT_TRUE(spinUntil([&] { return store->loggedIn(); }));
}

// Continuing after the key reveal first copies the old ledger through the Checks callable; only
// when the copy works is the ledger replaced and the user signed in.
TEST_F(SignInModel, ContinuingReplacesTheLedgerUnlessItsCopyFails)
{
    startStore();
    AppData old = AppData::empty();
    old.settings.name = QStringLiteral("Old Owner");
    // A budget makes the replacement checkable by count afterwards.
    old.budgets.append(Budget{QStringLiteral("Coffee"), 40});
    DataStoreTestAccess::setData(*store, old);

    bool copyWorks = false;
    int copies = 0;
    // The second member of Checks counts its calls and returns copyWorks, so the test chooses
    // whether the copy works.
    makeModel({{}, [&] {
                   ++copies;
                   return copyWorks;
               }});
    AppSettings settings;
    settings.name = QStringLiteral("New Owner");
    QSignalSpy closed(model.get(), &LoginModel::recoveryKeyRevealClosed);

    // The copy is tried once and fails: a message is shown, the reveal stays open, and after a
    // turn of the event loop the old ledger is untouched and nobody is signed in.
    model->enterNewWorkspace(settings);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(model->recoveryKeyMessage(), LoginModel::ledgerCopyFailed);
    EXPECT_EQ(closed.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(store->loggedIn());
    EXPECT_EQ(store->data().settings.name, QStringLiteral("Old Owner"));

    copyWorks = true;
    model->enterNewWorkspace(settings);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(store->data().settings.name, QStringLiteral("New Owner"));
    // Budgets are back to those of an empty ledger, so the old "Coffee" budget is gone.
    EXPECT_EQ(store->data().budgets.size(), AppData::empty().budgets.size());
    // Signed in on the next turn of the event loop, never inside the handler.
    EXPECT_FALSE(store->loggedIn());
    ASSERT_TRUE(spinUntil([&] { return store->loggedIn(); }));
    // Loading from disk after the queued saves shows the new ledger was written, not only held in
    // memory.
    files->waitForQueuedSaves();
    EXPECT_EQ(files->load()->settings.name, QStringLiteral("New Owner"));
}

TEST_F(SignInModel, ForgotPasswordWithAKeyButNoAccountRecord)
{
    startStore();
    const QString key = valueOf(auth->createAccount(QStringLiteral("Ana"), QString(), QStringLiteral("ana"),
                                                    QStringLiteral("old password")))
                            .recoveryKey;
    // Built over the auth service alone; no store is involved in recovery.
    ForgotPasswordModel forgot(*auth);
    EXPECT_EQ(forgot.title(), QStringLiteral("Recover account"));

    // Only spaces: the service is not asked.
    forgot.setRecoveryCode(QStringLiteral("   "));
    // Only spaces count as empty, and the message is set without the service being asked.
    forgot.verifyRecoveryCode();
    EXPECT_EQ(forgot.errorText(), ForgotPasswordModel::emptyKeyMessage);

    // The key survives, the account record does not.
    memory->remove(LocalAuthService::credentialsAccount);
    // Spaces around the key are accepted, though the code itself keeps them (last check).
    forgot.setRecoveryCode(QStringLiteral(" ") + key + QStringLiteral(" "));
    forgot.verifyRecoveryCode();
    ASSERT_EQ(forgot.step(), ForgotPasswordModel::Step::setPassword);
    EXPECT_FALSE(forgot.errorText());
    // With no account record there is no username to show.
    EXPECT_TRUE(forgot.recoveredUsername().isEmpty());
    // Eight characters with their spaces pass the length test; the service refuses.
    forgot.setNewPassword(QStringLiteral(" 123456 "));
    // " 123456 " is eight characters with its spaces, so the length test does not trim; the
    // refusal comes from the service and the step stays on setPassword.
    forgot.setConfirmPassword(QStringLiteral(" 123456 "));
    forgot.submitNewPassword();
    EXPECT_EQ(forgot.errorText(), QStringLiteral("No account found. Please create your workspace first."));
    EXPECT_EQ(forgot.step(), ForgotPasswordModel::Step::setPassword);
    EXPECT_EQ(forgot.recoveryCode(), QStringLiteral(" ") + key + QStringLiteral(" "));
}

// The keyring answers while the screen is already on display.
class SignInLookup : public SignInModel {
protected:
    // The held reader wraps memory and takes the fixture's secrets slot, so a test can pause a
    // read with hold() and count paused reads with held().
    void SetUp() override
    {
        SignInModel::SetUp();
        held = std::make_shared<HeldAccountReads>(memory);
        secrets = held;
    }

    // A ledger sealed under a key the keyring then loses.
    void plantLedgerThisKeyringCannotOpen()
    {
        startStore();
        AppData ledger = AppData::empty();
        ledger.settings.name = QStringLiteral("Grace Hopper");
        DataStoreTestAccess::setData(*store, ledger);
        store->saveNow();
        files->waitForQueuedSaves();
        store.reset();
        memory->remove(EncryptedFilePersistence::ledgerKeyAccount);
    }

    std::shared_ptr<HeldAccountReads> held;
};

TEST_F(SignInLookup, NoFormIsOfferedUntilTheKeyringAnswersThenTheOneItsAnswerCallsFor)
{
    // The four things the keyring can answer, each calling for its own form.
    enum class Keyring { account, noAccount, noAccountBesideALedger, unreachable };
    struct Case {
        const char *label;
        Keyring keyring;
        bool registering, unavailable, unopenable, restore;
        QString title;
    };
    const Case cases[] = {
        {"an account", Keyring::account, false, false, false, false, QStringLiteral("Welcome back")},
        {"no account", Keyring::noAccount, true, false, false, true, QStringLiteral("Create your workspace")},
        {"an empty keyring beside a ledger", Keyring::noAccountBesideALedger, true, false, true, true,
         LoginModel::ledgerUnopenableTitle},
        {"a keyring that cannot be asked", Keyring::unreachable, true, true, false, false,
         LoginModel::keyringUnavailableTitle},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each pass starts clean: the model is dropped before the store it was built over, the
        // keyring is reachable, and the account record and local ledger file are removed, so
        // nothing a case planted reaches the next.
        model.reset();
        store.reset();
        memory->setUnavailable(false);
        memory->remove(LocalAuthService::credentialsAccount);
        // A throwaway persistence object, made only to learn the local ledger's path.
        QFile::remove(EncryptedFilePersistence(memory, &clock).localLedgerURL());
        if (c.keyring == Keyring::noAccountBesideALedger) {
            plantLedgerThisKeyringCannotOpen();
            startStore(false);
            ASSERT_TRUE(spinUntil([&] { return store->loadFailed(); }));
        } else {
            startStore();
        }
        if (c.keyring == Keyring::account)
            auth->createAccount(QStringLiteral("x"), QString(), QStringLiteral("ada"),
                                QStringLiteral("12345678"));
        // Made unreachable only after the store has started, so the store itself starts normally.
        if (c.keyring == Keyring::unreachable)
            memory->setUnavailable(true);
        AppData data = store->data();
        // Biometrics are on in every case, so only the account case may show the section.
        data.settings.biometric = true;
        DataStoreTestAccess::setData(*store, data);

        // Held before appear, so the lookup pauses on its first read.
        held->hold();
        model = std::make_unique<LoginModel>(*store, *auth);
        QSignalSpy changed(model.get(), &LoginModel::changed);
        model->appear();
        // The keyring is asked off the GUI thread, which goes on meanwhile.
        ASSERT_TRUE(spinUntil([&] { return held->held() == 1; }));
        EXPECT_FALSE(model->accountKnown());
        EXPECT_TRUE(model->lookingForAccount());
        EXPECT_FALSE(model->restoreOffered());
        EXPECT_FALSE(model->biometricSectionShown());
        EXPECT_FALSE(model->keyringUnavailable());
        EXPECT_FALSE(model->ledgerUnopenable());
        // Nothing typed is taken for either form while it is not known.
        fillCreateForm(QStringLiteral("Ada"), QStringLiteral("ada"), QStringLiteral("12345678"),
                       QStringLiteral("12345678"));
        model->submit();
        model->createWorkspace();
        EXPECT_FALSE(model->loading());
        EXPECT_FALSE(model->authError());
        // Every change must come after the release, once the answer is in.
        const int changesBefore = changed.count();

        held->release();
        ASSERT_TRUE(spinUntil([&] { return model->accountKnown(); }));
        EXPECT_GT(changed.count(), changesBefore);
        EXPECT_EQ(model->isRegistering(), c.registering);
        EXPECT_EQ(model->keyringUnavailable(), c.unavailable);
        EXPECT_EQ(model->ledgerUnopenable(), c.unopenable);
        EXPECT_EQ(model->restoreOffered(), c.restore);
        EXPECT_EQ(model->title(), c.title);
        EXPECT_EQ(model->biometricSectionShown(), c.keyring == Keyring::account);
        // Leaves the keyring reachable for the fixture's teardown.
        memory->setUnavailable(false);
    }
}

// A lookup that started before refreshMode answers after it, and its stale answer must not
// overwrite the newer one.
TEST_F(SignInLookup, AnAnswerOvertakenByANewerLookIsDropped)
{
    startStore();
    held->hold();
    model = std::make_unique<LoginModel>(*store, *auth);
    model->appear();
    // The first lookup is now paused holding its answer.
    ASSERT_TRUE(spinUntil([&] { return held->held() == 1; }));
    // Meanwhile an account comes (a restore, say) and the mode is looked at
    // again on the spot; the held look still holds "no account".
    ASSERT_TRUE(memory->write(LocalAuthService::credentialsAccount,
                              LocalAuthService::StoredCredentials{QStringLiteral("Ada"), QString(),
                                                                  QStringLiteral("ada"), QByteArray("s"),
                                                                  QByteArray("h")}
                                  .toJsonBytes()));
    // The on-the-spot look finds the record and leaves create mode.
    model->refreshMode();
    EXPECT_TRUE(model->accountKnown());
    EXPECT_FALSE(model->isRegistering());
    // With the record gone again, isRegistering can stay false at the end only if the model keeps
    // refreshMode's answer, ignoring the late one and taking no fresh look.
    memory->remove(LocalAuthService::credentialsAccount);
    held->release();
    // The late answer ("none") does not put the create form back.
    ASSERT_TRUE(spinUntil([&] { return !model->lookingForAccount(); }));
    EXPECT_FALSE(model->isRegistering());
}

} // namespace
} // namespace kestova::test
