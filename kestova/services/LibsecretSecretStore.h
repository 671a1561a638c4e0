#pragma once

#include "kestova/services/SecretStore.h"

#include <QMutex>
#include <QString>

namespace kestova {

// The system keyring through the freedesktop Secret Service (libsecret's
// blocking calls, so it can run on a worker thread). Items carry the
// attributes service, account and synchronizable ("true"/"false"); the value
// is the raw secret bytes. There is no file fallback: when the keyring cannot
// be reached or is locked, reads report Unavailable and writes fail. A call
// waiting on an unlock prompt is cancelled when the application quits and
// runs again without prompts (PromptCancellation).
class LibsecretSecretStore final : public SecretStore {
public:
    // `serviceName` is the service attribute of every item; tests pass their
    // own so they never touch the application's items.
    explicit LibsecretSecretStore(QString serviceName = SecretStore::service);

    ReadResult read(const QString &account) override;
    bool write(const QString &account, const QByteArray &data) override;
    bool removeNonSynchronizable(const QString &account) override;
    bool remove(const QString &account) override;
    Problem problem() override;

    // Stores an item kept only on this machine, as older builds did; lets
    // tests set up the move to a synchronizable item.
    bool writeNonSynchronizable(const QString &account, const QByteArray &data);

    const QString &serviceName() const { return m_service; }

private:
    ReadResult readLocked(const QString &account);
    bool writeLocked(const QString &account, const QByteArray &data);

    QString m_service;
    // libsecret's blocking calls share one connection; one call at a time.
    QMutex m_mutex;
};

} // namespace kestova
