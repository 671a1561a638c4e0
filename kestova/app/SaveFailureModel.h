#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace kestova {

class DataStore;

// The shell's bar while saves fail (a full disk, a folder that cannot be
// written): what failed, that the changes are kept in memory meanwhile, and
// Retry. It stays for as long as the failure lasts, unlike a toast, and goes
// when a save succeeds.
class SaveFailureModel : public QObject {
    Q_OBJECT
public:
    explicit SaveFailureModel(DataStore &store, QObject *parent = nullptr);

    static inline const QString title = QStringLiteral("Your changes are not being saved");
    static inline const QString retryLabel = QStringLiteral("Retry");
    static inline const QString retryingLabel = QStringLiteral("Retrying\u2026");

    // A save failed and none has succeeded since.
    bool shown() const;
    // What failed, and what happens to the changes meanwhile.
    QString detail() const;
    bool retrying() const { return m_retrying; }

    // Writes the ledger again now; the store says how it went.
    QCoro::Task<> retry();

signals:
    void changed();

private:
    DataStore &m_store;
    bool m_retrying = false;
};

} // namespace kestova
