// The sync folder card and the language model card of the settings screen.
#include "kestova/language_model/LanguageModelBackend.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/screens/settings/SettingsModel.h"
#include "kestova/store/DataStore.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace kestova {

QString SettingsModel::relativeSyncText(const QDateTime &lastSync, const QDateTime &now)
{
    const qint64 elapsed = lastSync.secsTo(now);
    if (elapsed < 60)
        return QStringLiteral("Just synced");
    if (elapsed < 3600)
        return QStringLiteral("Synced %1 min ago").arg(elapsed / 60);
    return QStringLiteral("Synced %1h ago").arg(elapsed / 3600);
}

bool SettingsModel::syncFolderPresent() const
{
    const QString folder = DataStore::syncFolder();
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

bool SettingsModel::syncAvailable() const
{
    return syncFolderPresent() && m_store.networkAvailable();
}

bool SettingsModel::syncShownOn() const
{
    // The switch the ledger's files follow, not a setting recorded in the
    // ledger, which another computer or an older save may have written.
    return syncFolderPresent() && DataStore::syncEnabled();
}

bool SettingsModel::syncConnected() const
{
    return syncShownOn() && m_store.networkAvailable();
}

QString SettingsModel::syncExplanation() const
{
    // Sync is on, but its folder has gone: said as such, never as a folder
    // that was never chosen.
    if (m_store.syncFolderAway() && !syncFolderPresent())
        return QStringLiteral("Reconnect the sync folder's drive or bring the folder back, or choose another "
                              "folder");
    if (!syncFolderPresent())
        return QStringLiteral("Choose a writable sync folder to enable");
    if (!m_store.networkAvailable())
        return QStringLiteral("No network connection \u2014 reconnect to enable sync");
    return QStringLiteral("Back up and sync your encrypted ledger across your computers");
}

SettingsModel::SyncStatus SettingsModel::syncStatus() const
{
    // This computer's copy is in use in place of the folder's: never
    // "Connected", never "No sync folder chosen".
    if (m_store.syncFolderAway()) {
        QColor red(QStringLiteral("#ff3b30"));
        red.setAlphaF(0.75f);
        return {red, syncFolderPresent() ? syncPausedStatus : syncFolderAwayStatus};
    }
    if (!syncFolderPresent()) {
        QColor red(QStringLiteral("#ff3b30"));
        red.setAlphaF(0.75f);
        return {red, QStringLiteral("No sync folder chosen")};
    }
    const QColor amber(QStringLiteral("#f59e0b"));
    if (!DataStore::syncEnabled())
        return {amber, QStringLiteral("Available \u2014 sync is off")};
    if (!m_store.networkAvailable())
        return {amber, QStringLiteral("No network connection")};
    return {QColor(QStringLiteral("#22c55e")), QStringLiteral("Connected")};
}

std::optional<QString> SettingsModel::lastSyncLine() const
{
    if (!syncConnected() || !m_store.lastSyncDate())
        return std::nullopt;
    return relativeSyncText(*m_store.lastSyncDate(), m_context.clock().now());
}

QString SettingsModel::syncFolderText() const
{
    const QString folder = DataStore::syncFolder();
    return folder.isEmpty() ? noFolderText : QDir::toNativeSeparators(folder);
}

bool SettingsModel::chooseFolderEnabled() const
{
    // A folder that is gone syncs nothing: another one can be chosen.
    return !DataStore::syncEnabled() || !syncFolderPresent();
}

void SettingsModel::chooseSyncFolder()
{
    if (!chooseFolderEnabled())
        return;
    ScreenContext::FileRequest request;
    request.title = QStringLiteral("Choose Sync Folder");
    request.suggestedPath = DataStore::syncFolder().isEmpty() ? QDir::homePath() : DataStore::syncFolder();
    QPointer<SettingsModel> self(this);
    m_context.chooseFolder(nullptr, request, [self](const std::optional<QString> &path) {
        if (self && path)
            self->useSyncFolder(*path);
    });
}

void SettingsModel::useSyncFolder(const QString &path)
{
    if (const std::optional<QString> refusal = m_store.setSyncFolder(path))
        m_store.showToast(*refusal, DataStore::ToastKind::failure);
    emit changed();
}

void SettingsModel::toggleCloudSync()
{
    if (!syncAvailable())
        return;
    // The store decides and says why; the switch shows what it stored.
    m_store.setCloudSync(!DataStore::syncEnabled());
    emit changed();
}

bool SettingsModel::syncNowEnabled() const
{
    return !m_isSyncing && m_store.networkAvailable();
}

void SettingsModel::syncNow()
{
    if (!syncShownOn() || !syncNowEnabled())
        return;
    m_isSyncing = true;
    m_store.pullFromCloudIfEnabled();
    m_store.showToast(syncingToast);
    emit changed();
    // The busy look lasts its time whatever the pull does; a finished pull
    // shows through the store's ledger and last-sync time.
    QPointer<SettingsModel> self(this);
    m_context.clock().after(syncBusyTime, this, [self] {
        if (!self)
            return;
        self->m_isSyncing = false;
        emit self->changed();
    });
}

// ---------------------------------------------------------------------------
// Language model

QString SettingsModel::languageModelEndpoint() const
{
    return m_languageModel->endpoint();
}

QString SettingsModel::languageModelName() const
{
    return m_languageModel->model();
}

void SettingsModel::setLanguageModelEndpoint(const QString &url)
{
    if (url.trimmed() == m_languageModel->endpoint()) {
        m_languageModelRefusal.reset();
        emit changed();
        return;
    }
    const QString problem = m_languageModel->setEndpoint(url);
    if (problem.isEmpty())
        m_languageModelRefusal.reset();
    else
        m_languageModelRefusal = problem;
    emit changed();
}

void SettingsModel::setLanguageModelName(const QString &name)
{
    if (name.trimmed() != m_languageModel->model())
        m_languageModel->setModel(name);
    emit changed();
}

QString SettingsModel::languageModelStatus()
{
    return QStringLiteral("Language model: ") + m_languageModel->availabilityText();
}

bool SettingsModel::languageModelAvailable() const
{
    return m_languageModel->availability() == LanguageModelBackend::Availability::available;
}

} // namespace kestova
