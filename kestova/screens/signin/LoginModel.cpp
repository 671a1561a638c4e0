#include "kestova/screens/signin/LoginModel.h"

#include "kestova/model/AppData.h"
#include "kestova/screens/signin/SignInStyle.h"
#include "kestova/services/AuthError.h"
#include "kestova/services/AuthService.h"
#include "kestova/services/BiometricAuthenticator.h"
#include "kestova/services/BoundedFile.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/FirstFrameGate.h"
#include "kestova/services/LocalAuthService.h"
#include "kestova/services/PersistenceService.h"
#include "kestova/store/DataStore.h"
#include "kestova/store/FileLedgerPersistence.h"

#include <QDir>
#include <QPointer>

namespace kestova {

namespace {

const QString createTitle = QStringLiteral("Create your workspace");
const QString welcomeTitle = QStringLiteral("Welcome back");
const QString createSubtitle = QStringLiteral("Set up your encrypted Kestova workspace.");
const QString signInSubtitle = QStringLiteral("Sign in to your Kestova workspace.");
const QString createButtonText = QStringLiteral("Create workspace");
const QString unlockButtonText = QStringLiteral("Unlock workspace");

// The message of a failed account request: an AuthError's own text, else the
// error's general description.
QString describeCurrentError()
{
    try {
        throw;
    } catch (const AuthError &error) {
        return error.localizedDescription();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

} // namespace

LoginModel::LoginModel(DataStore &store, AuthService &auth, Checks checks, QObject *parent)
    : QObject(parent), m_store(store), m_auth(auth), m_checks(std::move(checks)),
      m_biometricLabel(BiometricAuthenticator::defaultLabel)
{
    if (!m_checks.keyringReachable) {
        m_checks.keyringReachable = [&auth] {
            auto *local = dynamic_cast<LocalAuthService *>(&auth);
            return local == nullptr || local->keyringReachable();
        };
    }
    if (!m_checks.keepLedgerCopy) {
        m_checks.keepLedgerCopy = [&store] {
            auto *access = dynamic_cast<FileLedgerPersistence *>(&store.persistence());
            return access == nullptr || access->files().keepLedgerCopy();
        };
    }
    // A ledger that turns out unreadable (or readable after all) changes
    // what the screen offers; the keyring's answer stands.
    connect(&m_store, &DataStore::loadFailedChanged, this, [this] {
        if (m_accountKnown)
            applyPresence(m_presence);
    });
    // The greeting and the brand header follow the ledger's settings.
    connect(&m_store, &DataStore::dataChanged, this, [this] {
        emit settingsChanged();
        emit changed();
    });
    // The fingerprint reader is asked asynchronously; its answer may come
    // after the screen appeared.
    if (auto *local = dynamic_cast<LocalAuthService *>(&m_auth); local && local->biometrics()) {
        connect(local->biometrics(), &BiometricAuthenticator::availabilityChanged, this, [this] {
            readBiometrics();
            emit changed();
        });
    }
}

LoginModel::~LoginModel() = default;

// ---------------------------------------------------------------------------
// What the card shows.

std::optional<QString> LoginModel::firstName() const
{
    const QStringList words = m_store.data().settings.name.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    return words.first();
}

QString LoginModel::title() const
{
    if (m_keyringUnavailable)
        return keyringUnavailableTitle;
    if (m_ledgerUnopenable)
        return ledgerUnopenableTitle;
    if (m_isRegistering)
        return createTitle;
    if (const std::optional<QString> first = firstName())
        return welcomeTitle + QStringLiteral(", ") + *first;
    return welcomeTitle;
}

QString LoginModel::subtitle() const
{
    return m_isRegistering ? createSubtitle : signInSubtitle;
}

QString LoginModel::badgeText() const
{
    return m_isRegistering ? QStringLiteral("Create account") : QStringLiteral("Secure sign-in");
}

QString LoginModel::primaryButtonText() const
{
    return m_isRegistering ? createButtonText : unlockButtonText;
}

bool LoginModel::biometricSectionShown() const
{
    return m_accountKnown && !m_keyringUnavailable && !m_isRegistering && m_biometricAvailable &&
           m_store.data().settings.biometric;
}

QString LoginModel::biometricSymbol() const
{
    // The authenticator names a fingerprint reader "Fingerprint" and anything
    // else by the general label, which gets the plain unlock symbol.
    if (m_biometricLabel == QStringLiteral("Fingerprint"))
        return QStringLiteral("touchid");
    return QStringLiteral("lock.open");
}

QString LoginModel::biometricButtonText() const
{
    return QStringLiteral("Unlock with ") + m_biometricLabel;
}

bool LoginModel::restoreOffered() const
{
    return m_accountKnown && m_isRegistering && !m_keyringUnavailable;
}

QString LoginModel::ledgerLocation() const
{
    const QString path = m_store.ledgerLocation();
    return path.isEmpty() ? QString() : QStringLiteral("Ledger file: ") + QDir::toNativeSeparators(path);
}

LoginModel::BrandHeader LoginModel::brandHeader() const
{
    const AppSettings &settings = m_store.data().settings;
    BrandHeader header;
    if (settings.logoData)
        header.logo = QImage::fromData(*settings.logoData);
    header.logoName = settings.logoName;
    if (settings.logoLoginFont != QStringLiteral("System"))
        header.fontFamily = settings.logoLoginFont;
    header.fontSize = settings.logoLoginFontSize;
    return header;
}

// ---------------------------------------------------------------------------
// Mode and appearance.

void LoginModel::appear()
{
    readBiometrics();
    // Until the keyring answers the card says it is looking, so the look can
    // wait for the window's first frame: the keyring's library loads and its
    // thread runs after it.
    FirstFrameGate::afterFirstFrame(this, [this] { lookForAccount(); });
    emit changed();
}

void LoginModel::readBiometrics()
{
    m_biometricAvailable = m_auth.biometricAvailable();
    m_biometricLabel = m_auth.biometricLabel();
}

void LoginModel::refreshMode()
{
    ++m_lookTicket;
    if (m_auth.hasAccount())
        applyPresence(AccountPresence::found);
    else
        applyPresence(m_checks.keyringReachable() ? AccountPresence::missing
                                                  : AccountPresence::keyringUnreachable);
}

QCoro::Task<> LoginModel::lookForAccount()
{
    QPointer<LoginModel> self(this);
    const quint64 ticket = ++m_lookTicket;
    AuthService &auth = m_auth;
    AccountPresence presence = AccountPresence::missing;
    ++m_looksUnderWay;
    try {
        presence = co_await auth.lookUpAccount();
    } catch (...) {
        // Nothing could be asked: no answer to go on, so no form either.
        presence = AccountPresence::keyringUnreachable;
    }
    if (!self)
        co_return;
    --m_looksUnderWay;
    if (ticket == m_lookTicket)
        applyPresence(presence);
}

void LoginModel::applyPresence(AccountPresence presence)
{
    m_accountKnown = true;
    m_presence = presence;
    const bool account = presence == AccountPresence::found;
    m_isRegistering = !account;
    // "No record" from a keyring that cannot be asked is not "no account":
    // offering the create form then could replace a workspace behind the lock.
    m_keyringUnavailable = presence == AccountPresence::keyringUnreachable;
    // A ledger is here that did not open, and no account: the keyring that
    // held its key is not this one (or was emptied). A new account would
    // come with a new key that cannot open it either.
    m_ledgerUnopenable = !account && !m_keyringUnavailable && m_store.loadFailed();
    if (!m_ledgerUnopenable)
        m_unopenableStatus.reset();
    emit changed();
}

QCoro::Task<> LoginModel::tryOpeningAgain()
{
    if (m_tryingAgain)
        co_return;
    QPointer<LoginModel> self(this);
    m_tryingAgain = true;
    m_unopenableStatus.reset();
    emit changed();
    co_await m_store.tryLoadAgain();
    if (!self)
        co_return;
    m_tryingAgain = false;
    refreshMode();
    if (m_ledgerUnopenable) {
        m_unopenableStatus = stillUnopenable;
        emit changed();
    }
}

void LoginModel::toggleShowPass()
{
    m_showPass = !m_showPass;
    emit changed();
}

void LoginModel::setAuthError(std::optional<QString> message)
{
    m_authError = std::move(message);
    emit changed();
}

void LoginModel::setLoading(bool loading)
{
    m_loading = loading;
    emit changed();
}

// ---------------------------------------------------------------------------
// Creating and signing in.

void LoginModel::submit()
{
    if (!m_accountKnown || m_keyringUnavailable || m_ledgerUnopenable)
        return;
    if (m_isRegistering)
        createWorkspace();
    else
        signIn();
}

void LoginModel::createWorkspace()
{
    if (!m_accountKnown)
        return;
    setAuthError(std::nullopt);
    const QString name = signin::trimmedSpacesAndTabs(m_name);
    const QString username = signin::trimmedSpacesAndTabs(m_username);
    if (name.isEmpty()) {
        setAuthError(nameMissing);
        return;
    }
    if (username.isEmpty()) {
        setAuthError(usernameMissing);
        return;
    }
    if (signin::characterCount(m_password) < 8) {
        setAuthError(passwordTooShort);
        return;
    }
    if (!signin::sameText(m_password, m_confirmPass)) {
        setAuthError(passwordsDiffer);
        return;
    }
    // Creating replaces any stored account: look again right before, in case
    // the keyring became unreachable or an account appeared meanwhile.
    if (m_auth.hasAccount() || !m_checks.keyringReachable()) {
        refreshMode();
        return;
    }
    // Nor is an account made before the ledger here has opened: one that
    // cannot be opened must not get a new account (and key) over it.
    if (!m_store.loadResolved()) {
        refreshMode();
        if (!m_ledgerUnopenable)
            setAuthError(ledgerStillOpening);
        return;
    }
    setLoading(true);
    runCreate(name, signin::trimmedSpacesAndTabs(m_company), username, m_password);
}

QCoro::Task<> LoginModel::runCreate(QString name, QString company, QString username, QString password)
{
    QPointer<LoginModel> self(this);
    AuthService &auth = m_auth;
    std::optional<AccountCreation> created;
    std::optional<QString> failure;
    try {
        AccountCreation result = co_await auth.createAccount(name, company, username, password);
        created = std::move(result);
    } catch (...) {
        failure = describeCurrentError();
    }
    if (!self)
        co_return;
    if (created) {
        m_pendingSettings = created->settings;
        m_recoveryKeyToShow = created->recoveryKey;
        m_recoveryKeyMessage.reset();
        emit recoveryKeyRevealRequested();
    } else {
        m_authError = failure;
    }
    setLoading(false);
}

void LoginModel::signIn()
{
    m_authError.reset();
    m_importSuccess = false;
    setLoading(true);
    runSignIn(m_username, m_password);
}

QCoro::Task<> LoginModel::runSignIn(QString username, QString password)
{
    QPointer<LoginModel> self(this);
    AuthService &auth = m_auth;
    std::optional<QString> failure;
    try {
        co_await auth.signIn(username, password);
    } catch (...) {
        failure = describeCurrentError();
    }
    if (self)
        settleSignIn(failure);
}

void LoginModel::unlockWithBiometrics()
{
    setAuthError(std::nullopt);
    setLoading(true);
    runBiometricUnlock();
}

QCoro::Task<> LoginModel::runBiometricUnlock()
{
    QPointer<LoginModel> self(this);
    AuthService &auth = m_auth;
    std::optional<QString> failure;
    try {
        co_await auth.unlockWithBiometrics();
    } catch (...) {
        failure = describeCurrentError();
    }
    if (self)
        settleSignIn(failure);
}

void LoginModel::settleSignIn(const std::optional<QString> &failure)
{
    if (!failure)
        finishSignIn();
    else
        m_authError = failure;
    setLoading(false);
}

void LoginModel::finishSignIn()
{
    QPointer<DataStore> store(&m_store);
    QMetaObject::invokeMethod(
        &m_store,
        [store] {
            if (store)
                store->setLoggedIn(true);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// The recovery key and the new workspace.

void LoginModel::enterNewWorkspace(const AppSettings &settings)
{
    // A ledger that holds the user's records is copied aside before the new
    // workspace replaces it on disk; without the copy nothing is replaced.
    if (m_store.loadResolved() && m_store.data().hasUserData() && !m_checks.keepLedgerCopy()) {
        m_recoveryKeyMessage = ledgerCopyFailed;
        emit changed();
        return;
    }
    // Refused while the stored ledger is not open. The store says why in a
    // toast, which the sign-in screen does not draw: the sheet shows it and
    // stays, so the key stays in sight and Continue can be tried again.
    if (!m_store.startNewWorkspace(settings)) {
        m_recoveryKeyMessage = m_store.toast().value_or(newWorkspaceNotKept);
        emit changed();
        return;
    }
    m_recoveryKeyMessage.reset();
    emit recoveryKeyRevealClosed();
    finishSignIn();
}

// ---------------------------------------------------------------------------
// Forgotten password.

void LoginModel::requestForgotPassword()
{
    emit forgotPasswordRequested();
}

// ---------------------------------------------------------------------------
// Restoring a backup file.

void LoginModel::requestRestore()
{
    if (restoreOffered())
        emit restoreOptionsRequested();
}

void LoginModel::browseBackupFiles()
{
    emit backupFileRequested();
}

void LoginModel::handlePickedBackup(const std::optional<QString> &path)
{
    if (!path)
        return;
    m_importURL = *path;
    m_importPassword.clear();
    emit backupPasswordRequested();
}

void LoginModel::cancelRestore()
{
    m_importURL.reset();
    m_importPassword.clear();
}

QString LoginModel::restoredBanner() const
{
    return QStringLiteral("Backup restored %1 \u2014 sign in to continue.").arg(m_store.ledgerPlace());
}

void LoginModel::restoreBackup()
{
    if (!m_importURL)
        return;
    const QString password = m_importPassword;
    const QString path = *m_importURL;
    m_importURL.reset();
    m_importPassword.clear();

    // A pipe, a device or a huge file picked by mistake is refused at once,
    // with the reason.
    BoundedFile::Result file = BoundedFile::read(path, BoundedFile::Kind::Backup);
    if (!file.ok()) {
        m_authError = file.refusal == BoundedFile::Refusal::Missing ? backupUnreadable
                                                                    : backupUnreadable + u' ' + file.message;
        m_importSuccess = false;
        emit changed();
        return;
    }
    const QByteArray bytes = std::move(file.bytes);
    // A restore replaces the ledger on disk. One that holds records, or one the
    // start-up load could not read, is copied aside first; without the copy
    // nothing is replaced.
    const bool replacesALedger = !m_store.loadResolved() || m_store.data().hasUserData();
    if (replacesALedger && !m_checks.keepLedgerCopy()) {
        m_authError = ledgerCopyFailed;
        m_importSuccess = false;
        emit changed();
        return;
    }
    if (m_store.importBackup(bytes, password)) {
        refreshMode();
        m_importSuccess = true;
        m_authError.reset();
        m_password.clear();
        m_confirmPass.clear();
        m_name.clear();
        m_company.clear();
    } else {
        m_importSuccess = false;
        m_authError = restoreFailed;
    }
    emit changed();
}

} // namespace kestova
