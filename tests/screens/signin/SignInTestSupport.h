#pragma once

#include "common/FakeScreenContext.h"
#include "common/ReviewScreenshot.h"
#include "common/TestSupport.h"
#include "kestova/ocr/OCRService.h"
#include "kestova/screens/signin/LoginView.h"
#include "kestova/services/BiometricAuthenticator.h"
#include "kestova/services/Clock.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/LibsecretSecretStore.h"
#include "kestova/services/LocalAuthService.h"
#include "kestova/services/SecretStore.h"
#include "kestova/store/DataStore.h"
#include "kestova/store/FileLedgerPersistence.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QWaitCondition>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <memory>

namespace kestova::test {

class NoOCR final : public OCRService {
public:
    QCoro::Task<QString> recognizeText(QUrl, QString) override { co_return QString(); }
};

// Holds a running request until the test opens it.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// A fingerprint check that answers as told, without a reader.
class ScriptedBiometrics final : public BiometricAuthenticator {
public:
    Availability availability() const override { return available; }
    QString label() const override { return labelText; }
    QCoro::Task<Availability> refreshAvailability() override { co_return available; }
    QCoro::Task<void> authenticate(QString) override
    {
        ++prompts;
        if (holding)
            co_await qCoro(&gate, &Gate::opened);
        if (failure)
            throw *failure;
        co_return;
    }
    void cancel() override {}

    Availability available = Availability::Available;
    QString labelText = defaultLabel;
    std::optional<AuthError> failure;
    int prompts = 0;
    bool holding = false;
    Gate gate;
};

// The keyring as it is slow to answer: account reads made off the GUI thread
// wait until the test lets them go (a read on the GUI thread passes at once).
// A read still held after a minute goes on, so a fault never hangs the suite.
class HeldAccountReads final : public SecretStore {
public:
    explicit HeldAccountReads(std::shared_ptr<InMemorySecretStore> inner) : m_inner(std::move(inner)) {}

    ReadResult read(const QString &account) override
    {
        if (account == LocalAuthService::credentialsAccount &&
            QThread::currentThread() != QCoreApplication::instance()->thread()) {
            QMutexLocker lock(&m_mutex);
            ++m_held;
            QDeadlineTimer deadline(60000);
            while (!m_open && !deadline.hasExpired())
                m_released.wait(&m_mutex, deadline);
            --m_held;
        }
        return m_inner->read(account);
    }
    bool write(const QString &account, const QByteArray &data) override
    {
        return m_inner->write(account, data);
    }
    bool removeNonSynchronizable(const QString &account) override
    {
        return m_inner->removeNonSynchronizable(account);
    }
    bool remove(const QString &account) override { return m_inner->remove(account); }
    Problem problem() override { return m_inner->problem(); }

    void hold()
    {
        QMutexLocker lock(&m_mutex);
        m_open = false;
    }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        m_open = true;
        m_released.wakeAll();
    }
    // Reads waiting now.
    int held() const
    {
        QMutexLocker lock(&m_mutex);
        return m_held;
    }

private:
    std::shared_ptr<InMemorySecretStore> m_inner;
    mutable QMutex m_mutex;
    QWaitCondition m_released;
    bool m_open = true;
    int m_held = 0;
};

// The sign-in screen over the real services: the encrypted ledger file in
// this process's private data folder, the account and the ledger key in the
// real keyring (or an in-memory one) under a service name of this test.
class SignInFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
             QStringLiteral("/Kestova"))
            .removeRecursively();
        if (useKeyring()) {
            keyringTurn = std::make_unique<SecretServiceLock>();
            static int counter = 0;
            auto keyring =
                std::make_shared<LibsecretSecretStore>(QStringLiteral("com.orvanta.smbfs.test.signin.%1.%2")
                                                           .arg(QCoreApplication::applicationPid())
                                                           .arg(++counter));
            ASSERT_NE(keyring->read(LocalAuthService::credentialsAccount).status,
                      SecretStore::Status::Unavailable)
                << "needs an unlocked Secret Service (run through scripts/test)";
            secrets = keyring;
        } else {
            memory = std::make_shared<InMemorySecretStore>();
            secrets = memory;
        }
    }
    void TearDown() override
    {
        view.reset();
        store.reset();
        auth.reset();
        access.reset();
        files.reset();
        if (secrets && useKeyring()) {
            secrets->remove(LocalAuthService::credentialsAccount);
            secrets->remove(LocalAuthService::recoveryKeyAccount);
            secrets->remove(EncryptedFilePersistence::ledgerKeyAccount);
        }
        QSettings().clear();
    }

    virtual bool useKeyring() const { return true; }

    // The store with its real services; waits for the start-up load.
    DataStore &startStore(bool waitForLoad = true)
    {
        files = std::make_shared<EncryptedFilePersistence>(secrets, &clock);
        access = std::make_shared<FileLedgerPersistence>(files);
        auto scripted = std::make_unique<ScriptedBiometrics>();
        biometrics = scripted.get();
        auth = std::make_shared<LocalAuthService>(*secrets, std::move(scripted));
        store = std::make_unique<DataStore>(access, auth, std::make_shared<NoOCR>(), nullptr, &clock);
        if (waitForLoad) {
            EXPECT_TRUE(spinUntil([this] { return store->loadResolved(); }));
        }
        return *store;
    }

    // The screen on display once the keyring has said whether an account
    // exists (showWaiting(): as it stands before).
    LoginView &showView()
    {
        showWaiting();
        EXPECT_TRUE(spinUntil([this] { return view->model().accountKnown(); }));
        return *view;
    }
    LoginView &showWaiting()
    {
        view.reset();
        LoginModel::Checks checks;
        if (keepCopy)
            checks.keepLedgerCopy = keepCopy;
        view = std::make_unique<LoginView>(std::make_unique<LoginModel>(*store, *auth, std::move(checks)),
                                           desktop);
        view->resize(1280, 860);
        view->show();
        return *view;
    }

    static void type(QLineEdit *input, const QString &text)
    {
        input->setFocus();
        input->clear();
        const bool keyable = std::all_of(text.begin(), text.end(),
                                         [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
        // Key events exist for plain ASCII only; other text arrives as typed input would.
        if (keyable)
            QTest::keyClicks(input, text);
        else
            input->insert(text);
    }
    // The review pictures: a screen at both window sizes, a sheet at its own.
    static void snapshot(QWidget *widget, const QString &name) { writeReviewScreenshots(widget, name); }
    static void snapshotSheet(QWidget *sheet, const QString &name) { writeReviewScreenshot(sheet, name); }
    static void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    ManualClock clock;
    std::shared_ptr<SecretStore> secrets;
    std::shared_ptr<InMemorySecretStore> memory;
    std::unique_ptr<SecretServiceLock> keyringTurn;
    std::shared_ptr<EncryptedFilePersistence> files;
    std::shared_ptr<FileLedgerPersistence> access;
    std::shared_ptr<LocalAuthService> auth;
    ScriptedBiometrics *biometrics = nullptr;
    std::unique_ptr<DataStore> store;
    std::unique_ptr<LoginView> view;
    // The desktop: file panels answer with desktop.pickedFile.
    FakeScreenContext desktop;
    std::function<bool()> keepCopy;
};

} // namespace kestova::test
