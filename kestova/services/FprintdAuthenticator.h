#pragma once

#include "kestova/services/BiometricAuthenticator.h"
#include "kestova/services/Clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <chrono>
#include <coroutine>
#include <deque>
#include <optional>

namespace kestova {

struct FprintdOptions {
    // How long a prompt waits for a finger before it counts as cancelled.
    Clock::Duration timeout = std::chrono::seconds(30);
    // Scans one prompt allows; when all of them fail to match, the
    // prompt ends with the lock-out text.
    int maxAttempts = 3;
    // Guard for each single call to the daemon (transport, not a prompt).
    int callTimeoutMs = 10000;
};

// Fingerprint check through fprintd on the system bus. Available means a
// default reader with prints enrolled for the current user; only a
// "verify-match" unlocks. Must outlive every authenticate() it started.
class FprintdAuthenticator final : public BiometricAuthenticator {
    Q_OBJECT
public:
    using Options = FprintdOptions;

    static inline const QString serviceName = QStringLiteral("net.reactivated.Fprint");
    static inline const QString managerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
    static inline const QString managerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
    static inline const QString deviceInterface = QStringLiteral("net.reactivated.Fprint.Device");

    static inline const QString labelText = QStringLiteral("Fingerprint");
    static inline const QString disconnectedText = QStringLiteral("The fingerprint reader was disconnected.");
    static inline const QString failedText = QStringLiteral("Fingerprint verification failed.");
    static inline const QString busyText =
        QStringLiteral("The fingerprint reader is in use by another application.");
    static inline const QString inProgressText =
        QStringLiteral("A fingerprint check is already in progress.");

    // On the system bus, connected when the reader is first asked for (after
    // the window's first frame), not while the program starts. `clock`
    // defaults to Clock::shared().
    explicit FprintdAuthenticator(Clock *clock = nullptr, Options options = {}, QObject *parent = nullptr);
    // On `bus`, from now on.
    explicit FprintdAuthenticator(QDBusConnection bus, Clock *clock = nullptr, Options options = {},
                                  QObject *parent = nullptr);
    ~FprintdAuthenticator() override;

    Availability availability() const override { return m_availability; }
    // Button labels name the method the reader offers.
    QString label() const override { return labelText; }
    QCoro::Task<Availability> refreshAvailability() override;
    QCoro::Task<void> authenticate(QString reason) override;
    void cancel() override;

private slots:
    void onVerifyStatus(const QString &result, bool done);
    void onServiceUnregistered();

private:
    struct Event {
        enum class Kind { Status, TimedOut, Cancelled, Vanished } kind;
        QString result;
        bool done = false;
    };
    struct NextEvent {
        FprintdAuthenticator *self;
        bool await_ready() const noexcept { return !self->m_events.empty(); }
        void await_suspend(std::coroutine_handle<> h) { self->m_waiter = h; }
        Event await_resume()
        {
            Event e = self->m_events.front();
            self->m_events.pop_front();
            return e;
        }
    };

    QCoro::Task<QDBusMessage> call(QString path, QString interface, QString method, QVariantList args);
    // The default reader's object path, or the availability that rules it out.
    struct Reader {
        QString path;
        Availability availability = Availability::NotAvailable;
    };
    QCoro::Task<Reader> findReader();
    QCoro::Task<void> runPrompt(QString devicePath);
    void push(Event event);
    void followStatus(const QString &devicePath, bool follow);
    Clock::Handle startTimeout();
    void setAvailability(Availability availability);
    NextEvent nextEvent() { return NextEvent{this}; }

    // The bus, connected on first use, with the watch for the daemon's end.
    QDBusConnection &bus();

    std::optional<QDBusConnection> m_bus;
    bool m_watching = false;
    Clock *m_clock;
    Options m_options;
    Availability m_availability = Availability::NotAvailable;
    bool m_running = false;
    bool m_cancelRequested = false;
    std::deque<Event> m_events;
    std::coroutine_handle<> m_waiter;
};

} // namespace kestova
