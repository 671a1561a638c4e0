#pragma once

#include "kestova/app/UpdateFeed.h"
#include "kestova/services/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <QByteArrayView>

#include <chrono>
#include <functional>
#include <optional>

namespace kestova {

// Kestova's own updater: fetches the signed feed named in the settings over
// HTTPS, checks its Ed25519 signature against the public key in the settings,
// downloads a newer package and checks its length and SHA-256 against the
// signed values. A verified package is only stored and announced, never run.
// Without a feed address and a readable key no check can start.
class Updater : public QObject {
    Q_OBJECT
public:
    static inline const QString feedUrlKey = QStringLiteral("updates/feedUrl");
    static inline const QString publicKeyKey = QStringLiteral("updates/publicKey");
    static inline const QString automaticChecksKey = QStringLiteral("updates/automaticallyChecks");
    static inline const QString lastCheckKey = QStringLiteral("updates/lastCheckDate");

    static constexpr Clock::Duration checkInterval = std::chrono::hours(24);
    // An automatic check never competes with the start-up load.
    static constexpr Clock::Duration firstCheckDelay = std::chrono::minutes(1);
    // A server silent this long is given up.
    static constexpr Clock::Duration transferTimeout = std::chrono::seconds(60);
    // Whole-transfer limits, whatever pace the server keeps: the transfer
    // time-out above only catches a server that goes silent.
    static constexpr Clock::Duration feedDeadline = std::chrono::minutes(1);
    static constexpr Clock::Duration packageDeadline = std::chrono::minutes(30);

    enum class Outcome { upToDate, updateReady, failed, refused };

    struct CheckResult {
        Outcome outcome = Outcome::failed;
        bool userInitiated = false;
        std::optional<UpdateItem> item;
        QString packagePath; // the verified package, for updateReady
        QString message;
    };

    explicit Updater(QObject *parent = nullptr, Clock *clock = nullptr);
    ~Updater() override;

    // Starts the automatic-check schedule.
    void start();

    // A check can start: feed and key are set and usable and no check runs.
    bool canCheckForUpdates() const;
    bool isChecking() const { return m_checking; }

    // A check the user asked for, and the quiet one of the schedule.
    void checkForUpdates();
    void checkForUpdatesInBackground();

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    std::optional<QDateTime> lastUpdateCheckDate() const;

    QUrl feedUrl() const;
    void setFeedUrl(const QUrl &url);
    QString publicKeySetting() const;
    void setPublicKeySetting(const QString &base64Key);

    // The running version; the application's version unless set.
    QString currentVersion() const;
    void setCurrentVersion(const QString &version) { m_currentVersion = version; }

    // Where verified packages are kept for the user.
    QString downloadFolder() const;

    // Tests serve their feed from 127.0.0.1 over plain HTTP. Never a setting,
    // so a user's configuration cannot turn transport security off.
    void setAllowLoopbackHttpForTesting(bool allow);

    // Re-reads the settings (another process may have changed them).
    void refresh();

signals:
    void canCheckForUpdatesChanged();
    void checkFinished(const kestova::Updater::CheckResult &result);

private:
    QCoro::Task<> runCheck(bool userInitiated);
    QCoro::Task<CheckResult> fetchAndVerify();
    QCoro::Task<CheckResult> downloadPackage(UpdateItem item);
    // One download, following redirects that keep to acceptable addresses;
    // the body goes to `sink` as it arrives, at most `maxBytes` of it.
    struct Transfer;
    QCoro::Task<Transfer> fetch(QUrl url, qint64 maxBytes, Clock::Duration deadline,
                                std::function<void(QByteArrayView)> sink);
    void setChecking(bool checking);
    void scheduleNextCheck();
    void runScheduledCheck();

    Clock &m_clock;
    bool m_checking = false;
    bool m_lastCanCheck = false;
    bool m_allowLoopbackHttp = false;
    bool m_started = false;
    std::optional<QString> m_currentVersion;
    std::optional<QDateTime> m_lastAttempt;
    Clock::Handle m_nextCheck;
};

} // namespace kestova

Q_DECLARE_METATYPE(kestova::Updater::CheckResult)
