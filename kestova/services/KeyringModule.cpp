/*
 * Passes every SecretStore call to a store opened from the separately loaded keyring module.
 * store() loads it once, under the mutex: it resolves the module's entry point through
 * ModuleLoader and hands it the program's prompt-cancellation state and the service name. When
 * loading fails it keeps a reason instead, and each call then gives the unavailable answer.
 */
#include "kestova/services/KeyringModule.h"

#include "kestova/services/ModuleLoader.h"
#include "kestova/services/PromptCancellation.h"

#include <QMutexLocker>

namespace kestova {

ModuleSecretStore::ModuleSecretStore(QString serviceName) : m_service(std::move(serviceName)) {}

ModuleSecretStore::~ModuleSecretStore() = default;

SecretStore *ModuleSecretStore::store()
{
    QMutexLocker lock(&m_mutex);
    if (!m_loaded) {
        // Set before the module is resolved, so a failed load is never tried again; later calls
        // get null and the saved reason.
        m_loaded = true;
        const auto open =
            ModuleLoader::resolveAs<OpenKeyring>(QLatin1String(keyringModuleName), openKeyringSymbol);
        if (open) {
            m_store.reset(open.function(PromptCancellation::sharedState(), &m_service));
        } else {
            m_unavailable = QStringLiteral("The keyring is unavailable: %1.").arg(open.error);
            qWarning("%s", qPrintable(m_unavailable));
        }
    }
    return m_store.get();
}

QString ModuleSecretStore::unavailableReason()
{
    // Called before the lock is taken because store() locks the same non-recursive mutex itself;
    // this makes sure the reason has been decided before it is read.
    store();
    QMutexLocker lock(&m_mutex);
    return m_unavailable;
}

SecretStore::ReadResult ModuleSecretStore::read(const QString &account)
{
    SecretStore *s = store();
    return s ? s->read(account) : ReadResult{Status::Unavailable, {}, true};
}

bool ModuleSecretStore::write(const QString &account, const QByteArray &data)
{
    SecretStore *s = store();
    return s && s->write(account, data);
}

bool ModuleSecretStore::removeNonSynchronizable(const QString &account)
{
    SecretStore *s = store();
    return s && s->removeNonSynchronizable(account);
}

bool ModuleSecretStore::remove(const QString &account)
{
    SecretStore *s = store();
    return s && s->remove(account);
}

SecretStore::Problem ModuleSecretStore::problem()
{
    SecretStore *s = store();
    return s ? s->problem() : Problem::NoService;
}

} // namespace kestova
