/*
 * Wraps one Updater for the application's interface. The constructor reads the updater's can-check
 * state into a cached flag and relays later changes through a queued connection. Each finished
 * check is passed on as willChange, then checkFinished, and then shown in a message box. The
 * updater is started only after these connections are made. The first manager constructed becomes
 * the one current() returns, and its destructor clears that pointer only while it is still the
 * registered one.
 */
#include "kestova/app/UpdateManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace kestova {

namespace {
// The manager current() hands out, set by the first constructor that finds it null and cleared by
// that manager's destructor.
UpdateManager *currentManager = nullptr;
} // namespace

UpdateManager *UpdateManager::current()
{
    return currentManager;
}

UpdateManager::UpdateManager(QObject *parent) : UpdateManager(std::make_unique<Updater>(), parent) {}

UpdateManager::UpdateManager(std::unique_ptr<Updater> updater, QObject *parent)
    : QObject(parent), m_updater(std::move(updater))
{
    // Seeded straight from the updater so canCheck is right before any change signal has been
    // delivered.
    m_canCheck = m_updater->canCheckForUpdates();
    // Queued: a change reaches the flag from the event loop, and a manager
    // released meanwhile is simply skipped.
    connect(
        m_updater.get(), &Updater::canCheckForUpdatesChanged, this,
        [this] { setCanCheck(m_updater->canCheckForUpdates()); }, Qt::QueuedConnection);
    connect(m_updater.get(), &Updater::checkFinished, this, [this](const Updater::CheckResult &result) {
        emit willChange();
        emit checkFinished(result);
        present(result);
    });
    // Later managers leave the first one registered.
    if (!currentManager)
        currentManager = this;
    m_updater->start();
}

UpdateManager::~UpdateManager()
{
    if (currentManager == this)
        currentManager = nullptr;
}

// Emits canCheckChanged only on a real change, so repeated relays of the same value stay quiet.
void UpdateManager::setCanCheck(bool value)
{
    if (m_canCheck == value)
        return;
    m_canCheck = value;
    emit canCheckChanged();
}

void UpdateManager::checkForUpdates()
{
    m_updater->checkForUpdates();
}

bool UpdateManager::automaticallyChecksForUpdates() const
{
    return m_updater->automaticallyChecksForUpdates();
}

void UpdateManager::setAutomaticallyChecksForUpdates(bool on)
{
    emit willChange();
    m_updater->setAutomaticallyChecksForUpdates(on);
}

std::optional<QDateTime> UpdateManager::lastUpdateCheckDate() const
{
    return m_updater->lastUpdateCheckDate();
}

void UpdateManager::present(const Updater::CheckResult &result)
{
    // With presenting off, checkFinished has already been emitted and nothing else happens.
    if (!m_presentsResults)
        return;
    // The quiet schedule only speaks up when an update is ready.
    if (!result.userInitiated && result.outcome != Updater::Outcome::updateReady)
        return;
    // The box may have no parent window; it deletes itself when closed, and open() shows it
    // window-modal without blocking, so this returns at once.
    auto *box = new QMessageBox(QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Software Update"));
    switch (result.outcome) {
    case Updater::Outcome::upToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("You\u2019re up to date."));
        box->setInformativeText(result.message);
        box->addButton(QMessageBox::Ok);
        break;
    case Updater::Outcome::updateReady: {
        box->setIcon(QMessageBox::Information);
        // result.item is dereferenced without a check; downloadPackage sets item before anything
        // else, so every updateReady result carries one.
        box->setText(QStringLiteral("Kestova %1 is ready to install.").arg(result.item->version));
        QString info = QStringLiteral("Its signature and checksum were verified. Open its folder and install "
                                      "it when it suits you; Kestova does not run it by itself.");
        if (!result.item->notes.isEmpty())
            info += QStringLiteral("\n\n") + result.item->notes;
        box->setInformativeText(info);
        QPushButton *show = box->addButton(QStringLiteral("Show in Folder"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        // The folder is captured by value, so the button works after result is gone; the
        // connection is tied to box and ends with it.
        const QString folder = QFileInfo(result.packagePath).absolutePath();
        connect(show, &QPushButton::clicked, box,
                [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
        break;
    }
    case Updater::Outcome::failed:
    case Updater::Outcome::refused:
        box->setIcon(QMessageBox::Warning);
        box->setText(QStringLiteral("The update check did not succeed."));
        box->setInformativeText(result.message);
        box->addButton(QMessageBox::Ok);
        break;
    }
    box->open();
}

} // namespace kestova
