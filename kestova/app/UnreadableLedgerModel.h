#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace kestova {

class DataStore;

// What the shell shows in place of the screens while the ledger file is there
// but cannot be opened: that it could not be opened, that the file is kept
// as it is, where it is, whether the retries are still going, and what the
// user can do (try again now, or restore a backup in Settings). An empty
// dashboard would say the workspace is empty, which it is not.
class UnreadableLedgerModel : public QObject {
    Q_OBJECT
public:
    explicit UnreadableLedgerModel(DataStore &store, QObject *parent = nullptr);

    static inline const QString title = QStringLiteral("Your ledger could not be opened");
    static inline const QString explanation =
        QStringLiteral("Kestova found your ledger but could not read it, so none of your records can be "
                       "shown. The file is kept exactly as it is: nothing is saved over it while it "
                       "cannot be read, and changes are refused until it opens.");
    static inline const QString advice =
        QStringLiteral("If it is on a drive or in a folder that is not available yet, make it available "
                       "and choose Try Again. If the file is damaged, restore a backup in Settings \u203A "
                       "Data & Security \u203A Import data; the file here is first kept beside it as "
                       "ledger.enc.bak.");
    static inline const QString tryAgainLabel = QStringLiteral("Try Again");
    static inline const QString restoreLabel = QStringLiteral("Restore a Backup\u2026");

    // The ledger file's place, as the system writes paths.
    QString location() const;
    // Whether Kestova still tries by itself.
    QString retryStatus() const;
    bool tryAgainEnabled() const { return !m_trying; }

    // Reads the file once more; a failure is said by the store.
    QCoro::Task<> tryAgain();
    // Opens Settings, where a backup is imported.
    void restoreBackup();

signals:
    void changed();

private:
    DataStore &m_store;
    bool m_trying = false;
};

} // namespace kestova
