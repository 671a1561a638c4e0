#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

namespace kestova {

// Generic-password secrets of the application's one service, kept by the
// system keyring. Implementations must tell "no such item" from "keyring
// unavailable or locked", and never fall back to storing a secret in a
// plain file. Callable from any thread.
class SecretStore {
public:
    static inline const QString service = QStringLiteral("com.orvanta.smbfs");

    enum class Status { Ok, NotFound, Unavailable };
    // Why the keyring could not be used just now, for a message a person
    // can act on.
    enum class Problem { NoService, NoKeyring, Locked, Refused };

    struct ReadResult {
        Status status = Status::NotFound;
        QByteArray data;
        // False when the item found is one kept only on this machine (an
        // older item); a writer moves it to a synchronizable item.
        bool synchronizable = true;
        bool ok() const { return status == Status::Ok; }
    };

    virtual ~SecretStore() = default;

    // The item of `account`, preferring a synchronizable one, else any.
    virtual ReadResult read(const QString &account) = 0;
    // Stores `data` as the synchronizable item of `account`, replacing an
    // earlier synchronizable item. True only when it is stored and reads back
    // equal. Other copies (non-synchronizable) are left to removeNonSynchronizable().
    virtual bool write(const QString &account, const QByteArray &data) = 0;
    // Deletes the non-synchronizable copies of `account` (after a write has
    // stored the synchronizable one).
    virtual bool removeNonSynchronizable(const QString &account) = 0;
    // Deletes every item of `account`, of either kind. False only when the
    // keyring could not be reached; a missing item is not a failure.
    virtual bool remove(const QString &account) = 0;
    // Asked after a read came back Unavailable or a write failed; shows no
    // prompt.
    virtual Problem problem() { return Problem::Refused; }
};

// In-memory stand-in for tests; can be told to be unavailable or to refuse writes.
class InMemorySecretStore final : public SecretStore {
public:
    ReadResult read(const QString &account) override
    {
        QMutexLocker l(&m_mutex);
        if (m_unavailable)
            return {Status::Unavailable, {}, true};
        if (m_sync.contains(account))
            return {Status::Ok, m_sync.value(account), true};
        if (m_local.contains(account))
            return {Status::Ok, m_local.value(account), false};
        return {Status::NotFound, {}, true};
    }
    bool write(const QString &account, const QByteArray &data) override
    {
        QMutexLocker l(&m_mutex);
        if (m_unavailable || m_refuseWrites)
            return false;
        m_sync.insert(account, data);
        return true;
    }
    bool removeNonSynchronizable(const QString &account) override
    {
        QMutexLocker l(&m_mutex);
        if (m_unavailable)
            return false;
        m_local.remove(account);
        return true;
    }
    bool remove(const QString &account) override
    {
        QMutexLocker l(&m_mutex);
        if (m_unavailable)
            return false;
        m_sync.remove(account);
        m_local.remove(account);
        return true;
    }
    Problem problem() override
    {
        QMutexLocker l(&m_mutex);
        return m_unavailable ? Problem::Locked : Problem::Refused;
    }

    // Test controls.
    void putLocalOnly(const QString &account, const QByteArray &data)
    {
        QMutexLocker l(&m_mutex);
        m_local.insert(account, data);
    }
    void setUnavailable(bool v)
    {
        QMutexLocker l(&m_mutex);
        m_unavailable = v;
    }
    void setRefuseWrites(bool v)
    {
        QMutexLocker l(&m_mutex);
        m_refuseWrites = v;
    }
    bool hasLocalOnly(const QString &account) const
    {
        QMutexLocker l(&m_mutex);
        return m_local.contains(account);
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_sync;
    QHash<QString, QByteArray> m_local;
    bool m_unavailable = false;
    bool m_refuseWrites = false;
};

} // namespace kestova
