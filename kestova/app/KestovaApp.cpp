#include "kestova/app/KestovaApp.h"

#include "kestova/app/AppStyle.h"
#include "kestova/app/IdleLock.h"
#include "kestova/app/InspectorWindows.h"
#include "kestova/app/RootView.h"
#include "kestova/app/TerminationSignals.h"
#include "kestova/app/UpdateManager.h"
#include "kestova/app/WindowPlacement.h"
#include "kestova/learning/NelkaGraduation.h"
#include "kestova/ocr/VisionOCRService.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/FirstFrameGate.h"
#include "kestova/services/FprintdAuthenticator.h"
#include "kestova/services/KeyringModule.h"
#include "kestova/services/LocalAuthService.h"
#include "kestova/services/PromptCancellation.h"
#include "kestova/store/DataStore.h"
#include "kestova/store/FileLedgerPersistence.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace kestova {

namespace {

// How long the work that waits for the window's first frame waits at most.
constexpr int firstFrameGateLimitMs = 2000;

// The authentication service keeps a reference to its secret store; this
// keeps both alive together.
struct AuthWithSecrets {
    explicit AuthWithSecrets(std::shared_ptr<SecretStore> store)
        : secrets(std::move(store)), auth(*secrets, std::make_unique<FprintdAuthenticator>())
    {
    }
    std::shared_ptr<SecretStore> secrets;
    LocalAuthService auth;
};

std::shared_ptr<AuthService> makeAuthService(std::shared_ptr<SecretStore> secrets)
{
    auto holder = std::make_shared<AuthWithSecrets>(std::move(secrets));
    return std::shared_ptr<AuthService>(holder, &holder->auth);
}

} // namespace

MainWindow::MainWindow(DataStore &store, UpdateManager &updater, QWidget *parent)
    : QMainWindow(parent), m_store(store)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Kestova"));
    // Every paint of the application passes here until one of this window
    // has: the first frame is then on its way to the screen.
    qApp->installEventFilter(this);
    // A window the desktop never lets paint (one that starts hidden, say)
    // must not keep the keyring and the ledger waiting for good.
    if (FirstFrameGate::held())
        QTimer::singleShot(firstFrameGateLimitMs, this, [] { FirstFrameGate::open(); });
    m_root = new RootView(store, this);
    setCentralWidget(m_root);
    WindowPlacement::restore(this, geometryKey, preferredSize, minimumContentSize);

    QMenu *appMenu = menuBar()->addMenu(QStringLiteral("Kestova"));
    QAction *about = appMenu->addAction(QStringLiteral("About Kestova"));
    connect(about, &QAction::triggered, this, [this] {
        auto *box =
            new QMessageBox(QMessageBox::Information, QStringLiteral("About Kestova"),
                            QStringLiteral("Kestova — bookkeeping for freelancers and small businesses."),
                            QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    m_updateCheck = appMenu->addAction(QStringLiteral("Check for Updates\u2026"));
    m_updateCheck->setObjectName(QStringLiteral("checkForUpdates"));
    m_updateCheck->setEnabled(updater.canCheck());
    connect(&updater, &UpdateManager::canCheckChanged, m_updateCheck,
            [this, &updater] { m_updateCheck->setEnabled(updater.canCheck()); });
    connect(m_updateCheck, &QAction::triggered, &updater, &UpdateManager::checkForUpdates);
    appMenu->addSeparator();
    m_quit = appMenu->addAction(QStringLiteral("Quit Kestova"));
    m_quit->setObjectName(QStringLiteral("quit"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Ctrl+Q works from a sheet or an inspector window too.
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_quit, &QAction::triggered, this, &MainWindow::close);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_firstFramePending && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        m_firstFramePending = false;
        qApp->removeEventFilter(this);
        // Queued: the frame this paint belongs to is finished and flushed
        // in the same turn of the event loop, before this runs.
        QMetaObject::invokeMethod(this, &MainWindow::finishAfterFirstFrame, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::finishAfterFirstFrame()
{
    // The icon is drawn from its SVG, which loads the SVG icon engine and
    // its library: the desktop's taskbar can wait a frame for it.
    setWindowIcon(QIcon(QStringLiteral(":/kestova/kestova.svg")));
    m_firstFrameShown = true;
    emit firstFramePainted();
    FirstFrameGate::open();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    WindowPlacement::save(this, geometryKey);
    // The desktop gives no reliable background phase: save what was typed in
    // the last second before the window goes. Changes that cannot be saved
    // keep the window open while the user is asked what to do.
    if (m_mayClose) {
        if (!m_mayClose()) {
            event->ignore();
            return;
        }
    } else {
        KestovaApp::flushAndWait(m_store);
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closing();
}

KestovaApp::KestovaApp() : KestovaApp(makeDataStore()) {}

KestovaApp::KestovaApp(std::unique_ptr<DataStore> store) : KestovaApp(std::move(store), nullptr) {}

KestovaApp::KestovaApp(std::unique_ptr<DataStore> store, std::unique_ptr<Theme> theme, QObject *parent)
    : QObject(parent), m_store(store ? std::move(store) : makeDataStore()),
      m_theme(theme ? std::move(theme) : std::make_unique<Theme>())
{
    Theme::setCurrent(m_theme.get());
    m_updater = std::make_unique<UpdateManager>();
    m_inspectors = std::make_unique<InspectorWindows>(*m_store);
    m_window = std::make_unique<MainWindow>(*m_store, *m_updater);
    m_idleLock = std::make_unique<IdleLock>(*m_store);

    m_state = QGuiApplication::applicationState();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &KestovaApp::applicationStateChanged);
    m_window->setCloseGuard([this] { return mayQuit(); });
    connect(m_window.get(), &MainWindow::closing, this, &KestovaApp::quit);
    // However the event loop ends (the session manager's "die" included),
    // nothing waits for a person and the pending save reaches the disk.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        PromptCancellation::cancelAll();
        m_store->auth().cancelBiometricUnlock();
        flushAndWait(*m_store);
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
        sessionEnding();
    });
    connect(m_store.get(), &DataStore::loggedInChanged, this, &KestovaApp::importPending);
}

KestovaApp::~KestovaApp()
{
    m_idleLock.reset();
    m_window.reset();
    m_inspectors.reset();
    if (m_store)
        flushAndWait(*m_store);
    Theme::setCurrent(nullptr);
}

std::unique_ptr<DataStore> KestovaApp::makeDataStore()
{
    // The keyring module loads with the first keyring call, on a worker thread.
    auto secrets = std::make_shared<ModuleSecretStore>();
    auto persistence =
        std::make_shared<FileLedgerPersistence>(std::make_shared<EncryptedFilePersistence>(secrets));
    auto auth = makeAuthService(secrets);
    auto ocr = std::make_shared<VisionOCRService>();
    return std::make_unique<DataStore>(std::move(persistence), std::move(auth), std::move(ocr));
}

void KestovaApp::applyLookAndFeel()
{
    QApplication::setStyle(new AppStyle);
    QPalette light;
    light.setColor(QPalette::Window, Palette::canvas());
    light.setColor(QPalette::WindowText, Palette::ink());
    light.setColor(QPalette::Base, Palette::surface());
    light.setColor(QPalette::AlternateBase, Palette::canvas());
    light.setColor(QPalette::Text, Palette::ink());
    light.setColor(QPalette::Button, Palette::surface());
    light.setColor(QPalette::ButtonText, Palette::inkBody());
    light.setColor(QPalette::ToolTipBase, Palette::ink());
    light.setColor(QPalette::ToolTipText, Qt::white);
    light.setColor(QPalette::PlaceholderText, Palette::inkMuted());
    light.setColor(QPalette::Mid, Palette::lineStrong());
    light.setColor(QPalette::Midlight, Palette::line());
    light.setColor(QPalette::Light, Palette::surface());
    light.setColor(QPalette::Dark, Palette::inkMuted());
    light.setColor(QPalette::HighlightedText, Qt::white);
    QApplication::setPalette(light);
    Fonts::install();
}

void KestovaApp::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (state == Qt::ApplicationActive) {
        m_store->pullFromCloudIfEnabled();
        if (!m_store->loadResolved()) {
            // Queued so the activation finishes first; the store checks again
            // before it reads. Never before the window's first frame: the
            // start-up load waits for it, and a retry must not read ahead of
            // it (that load notes the sync folder before anything is read).
            QPointer<DataStore> store(m_store.get());
            QMetaObject::invokeMethod(
                m_store.get(),
                [store] {
                    FirstFrameGate::afterFirstFrame(store, [store] {
                        if (store && !store->loadResolved())
                            store->retryLoadIfUnresolved();
                    });
                },
                Qt::QueuedConnection);
        }
    } else if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
        m_store->flushPendingCommit();
    }
}

void KestovaApp::quit()
{
    if (m_finished || !mayQuit())
        return;
    m_finished = true;
    TerminationSignals::tell(TerminationSignals::Note::goesOn);
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

bool KestovaApp::mayQuit()
{
    if (m_quitting)
        return true;
    if (m_quitQuestion != QuitQuestion::none) {
        // Another way out (a signal, say) while the question is open: that
        // quit waits for the same answer.
        TerminationSignals::tell(TerminationSignals::Note::awaitsUser);
        return false;
    }
    // A prompt may hold a worker (or, for the keyring, the GUI thread) that
    // the save below needs.
    PromptCancellation::cancelAll();
    m_store->auth().cancelBiometricUnlock();
    flushAndWait(*m_store);
    if (!m_store->unsavedChanges()) {
        m_quitting = true;
        return true;
    }
    askAboutUnsavedChanges();
    return false;
}

void KestovaApp::askAboutUnsavedChanges()
{
    m_quitQuestion = QuitQuestion::asking;
    TerminationSignals::tell(TerminationSignals::Note::awaitsUser);
    // Kestova may stay open: the keyring may prompt again (a retry may need it).
    PromptCancellation::reset();
    MainWindow &window = *m_window;
    if (window.isMinimized())
        window.showNormal();
    window.raise();
    const QString reason =
        m_store->saveError().value_or(QStringLiteral("the last save did not reach the disk"));
    const bool afterRetry = std::exchange(m_retryFailed, false);
    QPointer<KestovaApp> self(this);
    // Taken on a later turn of the event loop: the way out that asked (a
    // window's close event, say) has returned by then.
    UnsavedChangesPrompt::Answered answered = [self](UnsavedChangesPrompt::Answer answer) {
        QMetaObject::invokeMethod(
            self,
            [self, answer] {
                if (self)
                    self->answerUnsavedChanges(answer);
            },
            Qt::QueuedConnection);
    };
    if (m_askUnsaved)
        m_askUnsaved(&window, reason, afterRetry, std::move(answered));
    else
        UnsavedChangesPrompt::show(&window, reason, afterRetry, std::move(answered));
}

void KestovaApp::answerUnsavedChanges(UnsavedChangesPrompt::Answer answer)
{
    if (m_quitQuestion != QuitQuestion::asking)
        return;
    switch (answer) {
    case UnsavedChangesPrompt::Answer::wait:
        m_quitQuestion = QuitQuestion::none;
        TerminationSignals::tell(TerminationSignals::Note::calledOff);
        return;
    case UnsavedChangesPrompt::Answer::quitAnyway:
        m_quitQuestion = QuitQuestion::none;
        m_quitting = true;
        quit();
        return;
    case UnsavedChangesPrompt::Answer::retrySaving:
        m_quitQuestion = QuitQuestion::retrying;
        retryThenQuit();
        return;
    }
}

QCoro::Task<> KestovaApp::retryThenQuit()
{
    QPointer<KestovaApp> self(this);
    const bool saved = co_await m_store->retrySave();
    if (!self)
        co_return;
    m_quitQuestion = QuitQuestion::none;
    m_retryFailed = !saved;
    // On disk now: the quit goes on. Still not: the question comes again.
    quit();
}

void KestovaApp::sessionEnding()
{
    // The logout may still be cancelled: the keyring stays usable.
    m_store->auth().cancelBiometricUnlock();
    flushAndWait(*m_store);
}

void KestovaApp::activate(const QStringList &files)
{
    MainWindow &window = *m_window;
    if (window.isMinimized())
        window.showNormal();
    else
        window.show();
    window.raise();
    window.activateWindow();
    m_pendingImports += files;
    importPending();
}

void KestovaApp::importPending()
{
    // Files wait for the sign-in: the ledger is closed until then.
    if (m_pendingImports.isEmpty() || !m_store->loggedIn())
        return;
    QList<QUrl> urls;
    for (const QString &file : std::as_const(m_pendingImports))
        urls.append(QUrl::fromLocalFile(file));
    m_pendingImports.clear();
    if (m_importer)
        m_importer(urls);
    else
        m_store->importFiles(urls);
}

void KestovaApp::flushAndWait(DataStore &store)
{
    store.finishSaves();
    NelkaGraduation::flush();
}

} // namespace kestova
