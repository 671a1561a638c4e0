// glib's headers use the name "signals", which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "kestova/services/LibsecretSecretStore.h"

#include "kestova/services/PromptCancellation.h"

#include <QMutexLocker>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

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

// The keyring call running on this thread: its cancellable, and whether it
// may show an unlock prompt.
thread_local GCancellable *t_cancellable = nullptr;
thread_local bool t_mayPrompt = true;

// One keyring call. While prompts are allowed it may wait on an unlock
// prompt, and quitting cancels it (which dismisses the prompt); once the
// application is quitting calls run without prompts.
class Call {
public:
    Call() : m_mayPrompt(PromptCancellation::promptsAllowed()), m_cancellable(g_cancellable_new())
    {
        if (m_mayPrompt)
            m_scope.emplace([c = m_cancellable] { g_cancellable_cancel(c); });
        m_outerCancellable = std::exchange(t_cancellable, m_cancellable);
        m_outerMayPrompt = std::exchange(t_mayPrompt, m_mayPrompt);
    }
    ~Call()
    {
        t_cancellable = m_outerCancellable;
        t_mayPrompt = m_outerMayPrompt;
        // Unregister before the cancellable goes: a cancel may be running.
        m_scope.reset();
        g_object_unref(m_cancellable);
    }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    // Cancelled by quitting: the call is to run again, without prompts.
    bool interrupted() const { return g_cancellable_is_cancelled(m_cancellable); }

private:
    bool m_mayPrompt;
    GCancellable *m_cancellable;
    std::optional<PromptCancellation::Scope> m_scope;
    GCancellable *m_outerCancellable = nullptr;
    bool m_outerMayPrompt = true;
};

// Runs `fn` as one keyring call; once more, without prompts, when quitting
// interrupted it.
template <class Fn> auto runCall(Fn fn)
{
    for (;;) {
        const Call call;
        auto result = fn();
        if (!call.interrupted())
            return result;
    }
}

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

struct Found {
    QByteArray data;
    bool synchronizable = false;
    guint64 modified = 0;
};

// Every item of the account (both kinds, unlocked on the way where the
// keyring allows it), with its secret. None when the keyring cannot be asked.
// `lockedLeft` counts items whose secret stayed out of reach.
struct Items {
    std::vector<Found> found;
    int lockedLeft = 0;
};

struct ServiceHolder {
    SecretService *service = nullptr;
    ~ServiceHolder()
    {
        if (service)
            g_object_unref(service);
    }
};

struct ItemList {
    GList *items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

bool isSynchronizable(SecretItem *item)
{
    GHashTable *attrs = secret_item_get_attributes(item);
    const auto *value = static_cast<const char *>(g_hash_table_lookup(attrs, "synchronizable"));
    const bool sync = value && std::strcmp(value, "true") == 0;
    g_hash_table_unref(attrs);
    return sync;
}

// Runs `fn` over the items matching the attributes, secrets loaded. False
// when the keyring could not be reached.
template <class Fn> bool forEachItem(const QString &service, const QString &account, Sync sync, Fn fn)
{
    ErrorHolder err;
    ServiceHolder holder;
    holder.service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, t_cancellable, err.out());
    if (err || !holder.service)
        return false;
    const Attributes attrs = attributes(service, account, sync);
    ItemList list;
    list.items = secret_service_search_sync(
        holder.service, schema(), attrs.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS |
                                       (t_mayPrompt ? SECRET_SEARCH_UNLOCK : SECRET_SEARCH_NONE)),
        t_cancellable, err.out());
    if (err)
        return false;
    for (GList *l = list.items; l; l = l->next)
        fn(SECRET_ITEM(l->data));
    return true;
}

std::optional<Items> items(const QString &service, const QString &account)
{
    Items out;
    const bool reached = forEachItem(service, account, Sync::Any, [&](SecretItem *item) {
        SecretValue *value = secret_item_get_secret(item);
        if (!value) {
            ++out.lockedLeft;
            return;
        }
        gsize length = 0;
        const gchar *bytes = secret_value_get(value, &length);
        out.found.push_back({QByteArray(bytes, static_cast<qsizetype>(length)), isSynchronizable(item),
                             secret_item_get_modified(item)});
        secret_value_unref(value);
    });
    if (!reached)
        return std::nullopt;
    return out;
}

// Deletes the items of the account and kind whose secret is not `keep`.
bool removeOthers(const QString &service, const QString &account, Sync sync, const QByteArray &keep)
{
    bool ok = true;
    const bool reached = forEachItem(service, account, sync, [&](SecretItem *item) {
        SecretValue *value = secret_item_get_secret(item);
        bool same = false;
        if (value) {
            gsize length = 0;
            const gchar *bytes = secret_value_get(value, &length);
            same = QByteArray::fromRawData(bytes, static_cast<qsizetype>(length)) == keep;
            secret_value_unref(value);
        }
        if (same)
            return;
        ErrorHolder err;
        if (!secret_item_delete_sync(item, t_cancellable, err.out()) || err)
            ok = false;
    });
    return reached && ok;
}

bool clear(const QString &service, const QString &account, Sync sync)
{
    const Attributes attrs = attributes(service, account, sync);
    ErrorHolder err;
    // False without an error only means nothing matched.
    secret_password_clearv_sync(schema(), attrs.get(), t_cancellable, err.out());
    return !err;
}

// What keeps the default keyring from taking items, or none when it is
// open. Shows no prompt.
std::optional<SecretStore::Problem> keyringState()
{
    ErrorHolder err;
    ServiceHolder holder;
    holder.service = secret_service_get_sync(SECRET_SERVICE_NONE, t_cancellable, err.out());
    if (err || !holder.service)
        return SecretStore::Problem::NoService;
    SecretCollection *collection = secret_collection_for_alias_sync(
        holder.service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, t_cancellable, err.out());
    if (err)
        return SecretStore::Problem::NoService;
    if (!collection)
        return SecretStore::Problem::NoKeyring;
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    if (locked)
        return SecretStore::Problem::Locked;
    return std::nullopt;
}

bool store(const QString &service, const QString &account, Sync sync, const QByteArray &data)
{
    // Storing into a locked keyring would ask to unlock it.
    if (!t_mayPrompt && keyringState())
        return false;
    const Attributes attrs = attributes(service, account, sync);
    SecretValue *value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
    const QByteArray label = (service + QLatin1Char(' ') + account).toUtf8();
    ErrorHolder err;
    const gboolean stored = secret_password_storev_binary_sync(
        schema(), attrs.get(), SECRET_COLLECTION_DEFAULT, label.constData(), value, t_cancellable, err.out());
    secret_value_unref(value);
    return stored && !err;
}

} // namespace

LibsecretSecretStore::LibsecretSecretStore(QString serviceName) : m_service(std::move(serviceName)) {}

SecretStore::ReadResult LibsecretSecretStore::read(const QString &account)
{
    QMutexLocker lock(&m_mutex);
    return runCall([&] { return readLocked(account); });
}

SecretStore::ReadResult LibsecretSecretStore::readLocked(const QString &account)
{
    const auto all = items(m_service, account);
    if (!all)
        return {Status::Unavailable, {}, true};
    // A synchronizable item wins over one kept on this machine; among
    // several of one kind (left by an interrupted write) the newest.
    const Found *best = nullptr;
    for (const Found &f : all->found) {
        if (!best || (f.synchronizable && !best->synchronizable) ||
            (f.synchronizable == best->synchronizable && f.modified > best->modified))
            best = &f;
    }
    if (best)
        return {Status::Ok, best->data, best->synchronizable};
    // Items exist but their secrets stayed locked: that is no missing item.
    if (all->lockedLeft > 0)
        return {Status::Unavailable, {}, true};
    return {Status::NotFound, {}, true};
}

bool LibsecretSecretStore::write(const QString &account, const QByteArray &data)
{
    QMutexLocker lock(&m_mutex);
    return runCall([&] { return writeLocked(account, data); });
}

bool LibsecretSecretStore::writeLocked(const QString &account, const QByteArray &data)
{
    if (!store(m_service, account, Sync::True, data))
        return false;
    // The keyring may keep an earlier item of the same attributes beside the
    // new one instead of replacing it; only the new value may remain.
    if (!removeOthers(m_service, account, Sync::True, data))
        return false;
    const ReadResult back = readLocked(account);
    return back.ok() && back.synchronizable && back.data == data;
}

bool LibsecretSecretStore::writeNonSynchronizable(const QString &account, const QByteArray &data)
{
    QMutexLocker lock(&m_mutex);
    return runCall([&] { return store(m_service, account, Sync::False, data); });
}
bool LibsecretSecretStore::removeNonSynchronizable(const QString &account)
{
    QMutexLocker lock(&m_mutex);
    return runCall([&] { return clear(m_service, account, Sync::False); });
}

bool LibsecretSecretStore::remove(const QString &account)
{
    QMutexLocker lock(&m_mutex);
    return runCall([&] { return clear(m_service, account, Sync::Any); });
}

SecretStore::Problem LibsecretSecretStore::problem()
{
    QMutexLocker lock(&m_mutex);
    return runCall([] { return keyringState().value_or(Problem::Refused); });
}

} // namespace kestova
