// glib's headers use the name "signals", which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "kestova/services/LibsecretSecretStore.h"

#include <QMutexLocker>

#include <memory>

namespace kestova {

namespace {

const SecretSchema *schema()
{
    // The schema name is not matched, so items of the same attributes written
    // by an earlier build are still found.
    static const SecretSchema s = {"com.orvanta.smbfs.GenericPassword",
                                   SECRET_SCHEMA_DONT_MATCH_NAME,
                                   {
                                       {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"synchronizable", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   },
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

enum class Sync { True, False, Any };

struct HashDeleter {
    void operator()(GHashTable *h) const { g_hash_table_unref(h); }
};
using Attributes = std::unique_ptr<GHashTable, HashDeleter>;

Attributes attributes(const QString &service, const QString &account, Sync sync)
{
    Attributes a(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(a.get(), g_strdup("service"), g_strdup(service.toUtf8().constData()));
    g_hash_table_insert(a.get(), g_strdup("account"), g_strdup(account.toUtf8().constData()));
    if (sync != Sync::Any)
        g_hash_table_insert(a.get(), g_strdup("synchronizable"),
                            g_strdup(sync == Sync::True ? "true" : "false"));
    return a;
}

struct ErrorHolder {
    GError *error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
    GError **out() { return &error; }
    explicit operator bool() const { return error != nullptr; }
};

enum class Lookup { Found, NotFound, Failed };

Lookup lookup(const QString &service, const QString &account, Sync sync, QByteArray *out)
{
    const Attributes attrs = attributes(service, account, sync);
    ErrorHolder err;
    SecretValue *value = secret_password_lookupv_binary_sync(schema(), attrs.get(), nullptr, err.out());
    if (err)
        return Lookup::Failed;
    if (!value)
        return Lookup::NotFound;
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    *out = QByteArray(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return Lookup::Found;
}

// True when some item matches, unlocked or not (nothing is unlocked or
// prompted for). Tells a locked keyring from a missing item.
Lookup anyItem(const QString &service, const QString &account)
{
    const Attributes attrs = attributes(service, account, Sync::Any);
    ErrorHolder err;
    GList *items = secret_password_searchv_sync(schema(), attrs.get(), SECRET_SEARCH_ALL, nullptr, err.out());
    if (err)
        return Lookup::Failed;
    const bool found = items != nullptr;
    g_list_free_full(items, g_object_unref);
    return found ? Lookup::Found : Lookup::NotFound;
}

bool clear(const QString &service, const QString &account, Sync sync)
{
    const Attributes attrs = attributes(service, account, sync);
    ErrorHolder err;
    // False without an error only means nothing matched.
    secret_password_clearv_sync(schema(), attrs.get(), nullptr, err.out());
    return !err;
}

bool store(const QString &service, const QString &account, Sync sync, const QByteArray &data)
{
    const Attributes attrs = attributes(service, account, sync);
    SecretValue *value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
    const QByteArray label = (service + QLatin1Char(' ') + account).toUtf8();
    ErrorHolder err;
    // An item with the same attributes is replaced, not duplicated.
    const gboolean stored = secret_password_storev_binary_sync(
        schema(), attrs.get(), SECRET_COLLECTION_DEFAULT, label.constData(), value, nullptr, err.out());
    secret_value_unref(value);
    return stored && !err;
}

} // namespace

LibsecretSecretStore::LibsecretSecretStore(QString serviceName) : m_service(std::move(serviceName)) {}

SecretStore::ReadResult LibsecretSecretStore::read(const QString &account)
{
    QMutexLocker lock(&m_mutex);
    QByteArray data;
    switch (lookup(m_service, account, Sync::True, &data)) {
    case Lookup::Found:
        return {Status::Ok, data, true};
    case Lookup::Failed:
        return {Status::Unavailable, {}, true};
    case Lookup::NotFound:
        break;
    }
    switch (lookup(m_service, account, Sync::Any, &data)) {
    case Lookup::Found:
        return {Status::Ok, data, false};
    case Lookup::Failed:
        return {Status::Unavailable, {}, true};
    case Lookup::NotFound:
        break;
    }
    // Nothing readable: a locked item still exists, so the keyring is not
    // telling us the item is absent.
    switch (anyItem(m_service, account)) {
    case Lookup::NotFound:
        return {Status::NotFound, {}, true};
    case Lookup::Found:
    case Lookup::Failed:
        break;
    }
    return {Status::Unavailable, {}, true};
}

bool LibsecretSecretStore::write(const QString &account, const QByteArray &data)
{
    QMutexLocker lock(&m_mutex);
    if (!store(m_service, account, Sync::True, data))
        return false;
    QByteArray back;
    return lookup(m_service, account, Sync::True, &back) == Lookup::Found && back == data;
}

bool LibsecretSecretStore::writeNonSynchronizable(const QString &account, const QByteArray &data)
{
    QMutexLocker lock(&m_mutex);
    return store(m_service, account, Sync::False, data);
}
bool LibsecretSecretStore::removeNonSynchronizable(const QString &account)
{
    QMutexLocker lock(&m_mutex);
    return clear(m_service, account, Sync::False);
}

bool LibsecretSecretStore::remove(const QString &account)
{
    QMutexLocker lock(&m_mutex);
    return clear(m_service, account, Sync::Any);
}

} // namespace kestova
