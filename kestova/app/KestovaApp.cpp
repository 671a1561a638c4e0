#include "kestova/app/KestovaApp.h"

#include "kestova/app/InspectorWindows.h"
#include "kestova/app/RootView.h"
#include "kestova/app/UpdateManager.h"
#include "kestova/recognition/VisionOCRService.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/FprintdAuthenticator.h"
#include "kestova/services/LibsecretSecretStore.h"
#include "kestova/services/LocalAuthService.h"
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
#include <QStyleFactory>

namespace kestova {

namespace {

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
    resize(1280, 860);
    m_root = new RootView(store, this);
    setCentralWidget(m_root);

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
    QAction *quit = appMenu->addAction(QStringLiteral("Quit Kestova"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The desktop gives no reliable background phase: save what was typed in
    // the last second before the window goes.
    KestovaApp::flushAndWait(m_store);
    QMainWindow::closeEvent(event);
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

    m_state = QGuiApplication::applicationState();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &KestovaApp::applicationStateChanged);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { flushAndWait(*m_store); });
}

KestovaApp::~KestovaApp()
{
    m_window.reset();
    m_inspectors.reset();
    if (m_store)
        flushAndWait(*m_store);
    Theme::setCurrent(nullptr);
}

std::unique_ptr<DataStore> KestovaApp::makeDataStore()
{
    auto secrets = std::make_shared<LibsecretSecretStore>();
    auto persistence =
        std::make_shared<FileLedgerPersistence>(std::make_shared<EncryptedFilePersistence>(secrets));
    auto auth = makeAuthService(secrets);
    auto ocr = std::make_shared<VisionOCRService>();
    return std::make_unique<DataStore>(std::move(persistence), std::move(auth), std::move(ocr));
}

void KestovaApp::applyLookAndFeel()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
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
            // before it reads.
            QPointer<DataStore> store(m_store.get());
            QMetaObject::invokeMethod(
                m_store.get(),
                [store] {
                    if (store && !store->loadResolved())
                        store->retryLoadIfUnresolved();
                },
                Qt::QueuedConnection);
        }
    } else if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
        m_store->flushPendingCommit();
    }
}

void KestovaApp::flushAndWait(DataStore &store)
{
    store.flushPendingCommit();
    if (auto *files = dynamic_cast<LedgerFileAccess *>(&store.persistence()))
        files->waitForQueuedSaves();
}

} // namespace kestova
