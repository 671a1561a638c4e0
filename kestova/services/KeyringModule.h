#pragma once

#include "kestova/services/SecretStore.h"

#include <memory>

namespace kestova {

// The keyring module's (kestova-keyring.so) one entry point: a
// LibsecretSecretStore of `serviceName`, whose prompt cancellation acts on
// `promptCancellationState` (PromptCancellation::sharedState() of the
// program). The caller owns the result.
using OpenKeyring = SecretStore *(*)(void *promptCancellationState, const QString *serviceName);
inline constexpr const char *keyringModuleName = "keyring";
inline constexpr const char *openKeyringSymbol = "kestova_open_keyring";

// The system keyring as the application uses it: LibsecretSecretStore from
// the keyring module, loaded by the first call (on whichever thread makes
// it, so never before the first frame). When the module cannot be loaded
// the keyring is unavailable: reads answer Unavailable, writes fail, and
// problem() is NoService; unavailableReason() says why in words.
class ModuleSecretStore final : public SecretStore {
public:
    explicit ModuleSecretStore(QString serviceName = SecretStore::service);
    ~ModuleSecretStore() override;

    ReadResult read(const QString &account) override;
    bool write(const QString &account, const QByteArray &data) override;
    bool removeNonSynchronizable(const QString &account) override;
    bool remove(const QString &account) override;
    Problem problem() override;

    // Empty while the module loads (or has not been asked for yet).
    QString unavailableReason();

private:
    // The module's store, loaded on first use; null when it could not be.
    SecretStore *store();

    QString m_service;
    QMutex m_mutex;
    bool m_loaded = false;
    std::unique_ptr<SecretStore> m_store;
    QString m_unavailable;
};

} // namespace kestova
