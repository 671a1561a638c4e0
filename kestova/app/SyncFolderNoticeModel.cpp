#include "kestova/app/SyncFolderNoticeModel.h"

#include "kestova/store/DataStore.h"

#include <QDir>
#include <QFileInfo>

namespace kestova {

SyncFolderNoticeModel::SyncFolderNoticeModel(DataStore &store, QObject *parent)
    : QObject(parent), m_store(store)
{
    connect(&m_store, &DataStore::syncFolderNoticeChanged, this, &SyncFolderNoticeModel::changed);
    connect(&m_store, &DataStore::syncEnabledChanged, this, &SyncFolderNoticeModel::changed);
    connect(&m_store, &DataStore::syncFolderChanged, this, &SyncFolderNoticeModel::changed);
}

QString SyncFolderNoticeModel::momentText(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("d MMM yyyy, HH:mm"));
}

SyncFolderNoticeModel::Kind SyncFolderNoticeModel::kind() const
{
    if (m_store.syncFolderAway())
        return Kind::away;
    if (m_store.syncConflict())
        return Kind::conflict;
    return Kind::none;
}

bool SyncFolderNoticeModel::folderThere() const
{
    const QFileInfo folder(DataStore::syncFolder());
    return !DataStore::syncFolder().isEmpty() && folder.isDir() && folder.isWritable();
}

QString SyncFolderNoticeModel::copyInUse() const
{
    const QString path = QDir::toNativeSeparators(m_store.localCopyPath());
    const std::optional<QDateTime> saved = m_store.localCopySavedAt();
    if (!saved)
        return QStringLiteral("This computer has no copy of its own yet (it would be %1), so nothing can be "
                              "shown until the sync folder is back.")
            .arg(path);
    return QStringLiteral("You are working on the copy kept on this computer, %1, last saved %2; edits are "
                          "saved there.")
        .arg(path, momentText(*saved));
}

QString SyncFolderNoticeModel::title() const
{
    switch (kind()) {
    case Kind::none:
        return {};
    case Kind::away:
        if (!folderThere())
            return awayTitle;
        return m_store.syncReturnProblem() ? stalledTitle : settlingTitle;
    case Kind::conflict:
        return conflictTitle;
    }
    return {};
}

QString SyncFolderNoticeModel::detail() const
{
    switch (kind()) {
    case Kind::none:
        return {};
    case Kind::away: {
        if (folderThere())
            return copyInUse();
        const QString folder = DataStore::syncFolder();
        const QString reach =
            folder.isEmpty()
                ? QStringLiteral("Sync is on, but no sync folder is chosen.")
                : QStringLiteral(
                      "Kestova cannot reach the sync folder %1: its drive may not be connected, or "
                      "the folder was renamed or removed.")
                      .arg(QDir::toNativeSeparators(folder));
        return reach + QLatin1Char(' ') + copyInUse() +
               QStringLiteral(" When the sync folder is back, the copy with the newer edits is kept; where "
                              "both changed, you are told and neither is lost.");
    }
    case Kind::conflict: {
        const DataStore::SyncConflict &conflict = *m_store.syncConflict();
        const QString written =
            conflict.asideWritten ? QStringLiteral(" (last saved %1)").arg(momentText(*conflict.asideWritten))
                                  : QString();
        return QStringLiteral(
                   "Kestova kept this computer's copy, with the edits made on it meanwhile, and "
                   "saved it to the sync folder again. The sync folder's own copy%1 is kept "
                   "unchanged as %2. To use it instead, quit Kestova and put that file in place of "
                   "%3.")
            .arg(written, QDir::toNativeSeparators(conflict.keptAside),
                 QDir::toNativeSeparators(conflict.syncedLedger));
    }
    }
    return {};
}

std::optional<QString> SyncFolderNoticeModel::problem() const
{
    return kind() == Kind::away ? m_store.syncReturnProblem() : std::nullopt;
}

QString SyncFolderNoticeModel::actionLabel() const
{
    return kind() == Kind::conflict ? dismissLabel : lookAgainLabel;
}

void SyncFolderNoticeModel::act()
{
    switch (kind()) {
    case Kind::none:
        return;
    case Kind::away:
        m_store.lookForSyncFolder();
        break;
    case Kind::conflict:
        m_store.dismissSyncConflict();
        break;
    }
    emit changed();
}

} // namespace kestova
