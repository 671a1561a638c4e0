// The "Backup" block of the settings screen: password-protected export and
// import of the ledger, and the scan-accuracy line under it.
#include "kestova/model/LedgerDate.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/screens/settings/SettingsModel.h"
#include "kestova/services/BoundedFile.h"
#include "kestova/services/Clock.h"
#include "kestova/services/DurableFile.h"
#include "kestova/store/DataStore.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace kestova {

namespace {

// Overwrites each character with zero and then empties the string, so this string does not keep
// the typed text.
void forget(QString &secret)
{
    secret.fill(QChar(u'\0'));
    secret.clear();
}

} // namespace

QString SettingsModel::defaultBackupName(const QDateTime &now)
{
    return QStringLiteral("kestova-ledger-") + dayKey(now) + QStringLiteral(".qlx");
}

QString SettingsModel::accuracyText(double accuracy)
{
    // std::round sends halves away from zero.
    const long long percent = std::llround(std::round(accuracy * 100));
    return QStringLiteral("Scan accuracy: ") + QString::number(percent) +
           QStringLiteral("% and improving with every correction");
}

std::optional<QString> SettingsModel::accuracyLine() const
{
    // Without a recent accuracy figure no line is shown.
    const std::optional<double> accuracy = m_store.recentParserAccuracy();
    if (!accuracy)
        return std::nullopt;
    return accuracyText(*accuracy);
}

// ---------------------------------------------------------------------------
// Export

void SettingsModel::requestExport()
{
    // No export sheet opens while an export or import is running.
    if (m_backupWork != BackupWork::none)
        return;
    m_exportSheetShown = true;
    m_exportError.reset();
    emit changed();
}

void SettingsModel::setExportPassword(const QString &text)
{
    // Typing clears any earlier mismatch message.
    m_exportPassword = text;
    m_exportError.reset();
    emit changed();
}

void SettingsModel::setExportConfirm(const QString &text)
{
    m_exportConfirm = text;
    m_exportError.reset();
    emit changed();
}

void SettingsModel::cancelExport()
{
    forget(m_exportPassword);
    forget(m_exportConfirm);
    m_exportError.reset();
    m_exportSheetShown = false;
    emit changed();
}

QCoro::Task<> SettingsModel::confirmExport()
{
    // Does nothing unless the sheet is open, a password was typed and no backup work is running.
    if (!m_exportSheetShown || m_exportPassword.isEmpty() || m_backupWork != BackupWork::none)
        co_return;
    // The backup opens only with this password: a typo would lock the user out.
    if (m_exportPassword != m_exportConfirm) {
        m_exportError = passwordsDiffer;
        emit changed();
        co_return;
    }
    // A local copy is kept for the sealing call, while the fields bound to the sheet are wiped at
    // once.
    const QString password = m_exportPassword;
    forget(m_exportPassword);
    forget(m_exportConfirm);
    m_exportSheetShown = false;
    // The busy state blocks a second export or an import while sealing runs.
    m_backupWork = BackupWork::exporting;
    emit changed();

    QPointer<SettingsModel> self(this);
    QCoro::Task<std::optional<QByteArray>> sealing = m_store.exportBackupInBackground(password);
    std::optional<QByteArray> sealed = co_await sealing;
    // If the model was destroyed during the wait, no member is touched.
    if (!self)
        co_return;
    // The busy state is cleared before the save panel opens so that writeBackup's idle check
    // passes.
    m_backupWork = BackupWork::none;
    emit changed();
    if (!sealed) {
        m_store.showToast(exportFailed, DataStore::ToastKind::failure);
        co_return;
    }
    // The sealed bytes stay here for writeBackup once a path is chosen.
    m_exportDocument = std::move(sealed);

    ScreenContext::FileRequest request;
    request.title = QStringLiteral("Export Backup");
    request.filters = {QStringLiteral("Kestova backups (*.qlx)"), QStringLiteral("All files (*)")};
    request.suggestedPath = defaultBackupName(m_context.clock().now());
    // The callback holds only a guarded pointer, so a panel that closes after the model is gone
    // does nothing.
    m_context.chooseSaveFile(nullptr, request, [self](const std::optional<QString> &path) {
        // A cancelled panel shows nothing.
        if (self && path)
            self->writeBackup(*path);
    });
}

QCoro::Task<> SettingsModel::writeBackup(QString path)
{
    // Without sealed bytes, or while other backup work runs, nothing is written.
    if (!m_exportDocument || m_backupWork != BackupWork::none)
        co_return;
    m_backupWork = BackupWork::exporting;
    emit changed();
    QPointer<SettingsModel> self(this);
    // Written whole or not at all (an older backup at the path survives a
    // failed write), the user's alone, and never through a link.
    QFuture<std::optional<QString>> writing =
        QtConcurrent::run([path, bytes = *m_exportDocument] { return DurableFile::replace(path, {bytes}); });
    const std::optional<QString> failure = co_await writing;
    if (!self)
        co_return;
    m_backupWork = BackupWork::none;
    emit changed();
    // For example, a failure text of "disk full" gives exportWriteFailed followed by "disk full.".
    m_store.showToast(failure ? exportWriteFailed + *failure + u'.' : exportDone,
                      failure ? DataStore::ToastKind::failure : DataStore::ToastKind::confirmation);
}

// ---------------------------------------------------------------------------
// Import

void SettingsModel::requestImport()
{
    if (m_backupWork != BackupWork::none)
        return;
    ScreenContext::FileRequest request;
    request.title = QStringLiteral("Import Backup");
    request.filters = {QStringLiteral("Kestova backups (*.qlx)"), QStringLiteral("All files (*)")};
    QPointer<SettingsModel> self(this);
    m_context.chooseFile(nullptr, request, [self](const std::optional<QString> &path) {
        if (self && path)
            self->readBackupFile(*path);
    });
}

QCoro::Task<> SettingsModel::readBackupFile(QString path)
{
    // A file picked while other backup work runs is ignored.
    if (m_backupWork != BackupWork::none)
        co_return;
    m_backupWork = BackupWork::importing;
    emit changed();
    QPointer<SettingsModel> self(this);
    // A pipe, a device or a huge file picked by mistake is refused without
    // waiting on it.
    QFuture<BoundedFile::Result> reading =
        QtConcurrent::run([path] { return BoundedFile::read(path, BoundedFile::Kind::Backup); });
    BoundedFile::Result file = co_await reading;
    if (!self)
        co_return;
    m_backupWork = BackupWork::none;
    // On failure any earlier pending data is dropped, and the reader's message, if any, is added
    // after fileUnreadable.
    if (!file.ok()) {
        m_pendingImportData.reset();
        emit changed();
        m_store.showToast(file.message.isEmpty() ? fileUnreadable : fileUnreadable + u' ' + file.message,
                          DataStore::ToastKind::failure);
        co_return;
    }
    // The bytes wait here for confirmImport, and the password field starts empty for this file.
    m_pendingImportData = std::move(file.bytes);
    forget(m_importPassword);
    m_importSheetShown = true;
    emit changed();
}

void SettingsModel::setImportPassword(const QString &text)
{
    m_importPassword = text;
    emit changed();
}

void SettingsModel::cancelImport()
{
    forget(m_importPassword);
    m_pendingImportData.reset();
    m_importSheetShown = false;
    emit changed();
}

QCoro::Task<> SettingsModel::confirmImport()
{
    if (!m_importSheetShown || m_importPassword.isEmpty() || m_backupWork != BackupWork::none)
        co_return;
    const QString password = m_importPassword;
    // The data is moved out and the member reset, so a later confirm cannot reuse the same bytes.
    std::optional<QByteArray> bytes = std::move(m_pendingImportData);
    forget(m_importPassword);
    m_pendingImportData.reset();
    m_importSheetShown = false;
    // With no pending data the sheet just closes.
    if (!bytes) {
        emit changed();
        co_return;
    }
    m_backupWork = BackupWork::importing;
    emit changed();
    QPointer<SettingsModel> self(this);
    // The store shows its own message on failure; a restored ledger shows
    // through its published data.
    QCoro::Task<bool> restoring = m_store.importBackupInBackground(std::move(*bytes), password);
    // The boolean result is not needed here.
    co_await restoring;
    if (!self)
        co_return;
    m_backupWork = BackupWork::none;
    emit changed();
}

} // namespace kestova
