/*
 * Checks fingerprints through the fprintd daemon on the system bus. findReader asks the manager
 * for the default device and lists the current user's enrolled fingers, turning the replies into
 * an Availability that both refreshAvailability and authenticate use. authenticate allows one run
 * at a time through m_running, then runPrompt claims the device, follows its VerifyStatus signals,
 * starts a timeout and loops over scans. Signals, the timer, cancel() and the daemon leaving the
 * bus all feed Events into m_events through push; the prompt coroutine takes them through
 * nextEvent, suspending in m_waiter while the queue is empty. Once the loop ends, the timer and
 * the signal subscription are dropped, and the device is stopped and released unless the daemon
 * has gone.
 */
#include "kestova/services/FprintdAuthenticator.h"

#include "kestova/services/AuthError.h"
#include "kestova/services/FirstFrameGate.h"

#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QMetaObject>

#include <utility>

#include <qcoro/qcorodbuspendingcall.h>

namespace kestova {

namespace {

// Method names (kept out of co_await expressions, where GCC 12 cannot
// handle QStringLiteral).
const QString mClaim = QStringLiteral("Claim");
const QString mGetDefaultDevice = QStringLiteral("GetDefaultDevice");
const QString mListEnrolledFingers = QStringLiteral("ListEnrolledFingers");
const QString mRelease = QStringLiteral("Release");
const QString mVerifyStart = QStringLiteral("VerifyStart");
const QString mVerifyStatus = QStringLiteral("VerifyStatus");
const QString mVerifyStop = QStringLiteral("VerifyStop");
const QString anyFinger = QStringLiteral("any");

// Anything but a method reply counts as failure, so error replies of every kind take the failure
// branches.
bool isError(const QDBusMessage &reply)
{
    return reply.type() != QDBusMessage::ReplyMessage;
}

const QString noEnrolledPrints = QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints");
const QString alreadyInUse = QStringLiteral("net.reactivated.Fprint.Error.AlreadyInUse");
const QString permissionDenied = QStringLiteral("net.reactivated.Fprint.Error.PermissionDenied");
const QString accessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

bool isFprintError(const QDBusMessage &reply, const QString &name)
{
    return isError(reply) && reply.errorName() == name;
}

// Refused by polkit (fprintd's own error) or by the bus policy: a matter of
// rights, not of a missing reader.
bool isDenied(const QDBusMessage &reply)
{
    return isFprintError(reply, permissionDenied) || isFprintError(reply, accessDenied);
}

// Statuses after which the reader simply waits for another try.
bool isRetryStatus(const QString &result)
{
    return result == QLatin1String("verify-retry-scan") ||
           result == QLatin1String("verify-swipe-too-short") ||
           result == QLatin1String("verify-finger-not-centered") ||
           result == QLatin1String("verify-remove-and-retry");
}

// VerifyStart's single argument; "any" lets any enrolled finger match.
QVariantList anyFingerArgs()
{
    return QVariantList{QVariant(anyFinger)};
}

QVariantList currentUser()
{
    return QVariantList{QVariant(QString())};
}

// An empty path is what findReader reads as "no reader".
QString devicePathOf(const QDBusMessage &reply)
{
    if (isError(reply) || reply.arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
}

// Availability from the reply to ListEnrolledFingers.
BiometricAuthenticator::Availability availabilityOf(const QDBusMessage &reply)
{
    using A = BiometricAuthenticator::Availability;
    // NoEnrolledPrints comes as an error reply, so it must be tested before the general error
    // check, which would turn it into NotAvailable. A successful reply with an empty finger list
    // is NotEnrolled as well.
    if (isFprintError(reply, noEnrolledPrints))
        return A::NotEnrolled;
    if (isDenied(reply))
        return A::NotPermitted;
    if (isError(reply) || reply.arguments().isEmpty())
        return A::NotAvailable;
    return reply.arguments().constFirst().toStringList().isEmpty() ? A::NotEnrolled : A::Available;
}

} // namespace

FprintdAuthenticator::FprintdAuthenticator(Clock *clock, Options options, QObject *parent)
    : BiometricAuthenticator(parent), m_clock(clock ? clock : &Clock::shared()), m_options(options)
{
    // Learn whether a reader is there once the caller has finished setting up
    // and the window's first frame is painted: connecting to the bus starts
    // a thread and talks to the bus daemon, neither of which that frame needs.
    QMetaObject::invokeMethod(
        this, [this] { FirstFrameGate::afterFirstFrame(this, [this] { refreshAvailability(); }); },
        Qt::QueuedConnection);
}

FprintdAuthenticator::FprintdAuthenticator(QDBusConnection bus, Clock *clock, Options options,
                                           QObject *parent)
    : FprintdAuthenticator(clock, options, parent)
{
    // With m_bus already set, bus() keeps this connection instead of the system bus and sets up
    // the unregistration watch on it right away.
    m_bus = std::move(bus);
    this->bus();
}

QDBusConnection &FprintdAuthenticator::bus()
{
    // Only reached when no connection was given, so the system bus is opened on first use.
    if (!m_bus)
        m_bus = QDBusConnection::systemBus();
    // std::exchange returns the old flag, so the watcher is made only once; it is parented to this
    // and goes with it.
    if (!std::exchange(m_watching, true)) {
        auto *watcher =
            new QDBusServiceWatcher(serviceName, *m_bus, QDBusServiceWatcher::WatchForUnregistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
                &FprintdAuthenticator::onServiceUnregistered);
    }
    return *m_bus;
}

FprintdAuthenticator::~FprintdAuthenticator() = default;

QCoro::Task<QDBusMessage> FprintdAuthenticator::call(QString path, QString interface, QString method,
                                                     QVariantList args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, path, interface, method);
    message.setArguments(args);
    // Each call is bounded by callTimeoutMs; the awaited result is the reply or an error message,
    // never an exception.
    const QDBusPendingCall pending = bus().asyncCall(message, m_options.callTimeoutMs);
    co_return co_await pending;
}

void FprintdAuthenticator::setAvailability(Availability availability)
{
    // Unchanged values emit nothing, so repeated refreshes stay quiet.
    if (availability == m_availability)
        return;
    m_availability = availability;
    emit availabilityChanged();
}

QCoro::Task<FprintdAuthenticator::Reader> FprintdAuthenticator::findReader()
{
    Reader reader;
    // Without a bus the default NotAvailable is returned.
    if (!bus().isConnected())
        co_return reader;
    const QDBusMessage device =
        co_await call(managerPath, managerInterface, mGetDefaultDevice, QVariantList());
    reader.path = devicePathOf(device);
    // A refused GetDefaultDevice also leaves the path empty, so NotPermitted is returned at once;
    // other failures keep NotAvailable.
    if (isDenied(device))
        reader.availability = Availability::NotPermitted;
    if (reader.path.isEmpty())
        co_return reader;
    // The empty user name means the user this process runs as.
    const QDBusMessage fingers =
        co_await call(reader.path, deviceInterface, mListEnrolledFingers, currentUser());
    reader.availability = availabilityOf(fingers);
    co_return reader;
}

QCoro::Task<BiometricAuthenticator::Availability> FprintdAuthenticator::refreshAvailability()
{
    const auto found = co_await findReader();
    setAvailability(found.availability);
    co_return found.availability;
}

void FprintdAuthenticator::push(Event event)
{
    // m_waiter is set only while the prompt is suspended in nextEvent with an empty queue.
    // Clearing it here means a second push before the resume schedules nothing more, and its event
    // simply waits in the queue.
    m_events.push_back(std::move(event));
    if (m_waiter) {
        // Resume from the event loop, never from inside a D-Bus or timer
        // callback that may still be on the stack.
        auto waiter = std::exchange(m_waiter, {});
        QMetaObject::invokeMethod(
            this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

void FprintdAuthenticator::onVerifyStatus(const QString &result, bool done)
{
    // Statuses arriving with no prompt running are dropped, so none leak into a later prompt.
    if (m_running)
        push({Event::Kind::Status, result, done});
}

void FprintdAuthenticator::onServiceUnregistered()
{
    // The daemon left the bus; a running prompt learns of it through Vanished and skips handing
    // the reader back.
    setAvailability(Availability::NotAvailable);
    if (m_running)
        push({Event::Kind::Vanished, {}, true});
}

void FprintdAuthenticator::followStatus(const QString &devicePath, bool follow)
{
    // The same service, path, interface, signal and slot must be given to disconnect, or the
    // subscription stays.
    if (follow)
        bus().connect(serviceName, devicePath, deviceInterface, mVerifyStatus, this,
                      SLOT(onVerifyStatus(QString, bool)));
    else
        bus().disconnect(serviceName, devicePath, deviceInterface, mVerifyStatus, this,
                         SLOT(onVerifyStatus(QString, bool)));
}

Clock::Handle FprintdAuthenticator::startTimeout()
{
    // The check covers a timer that fires after the prompt has ended.
    return m_clock->after(m_options.timeout, this, [this] {
        if (m_running)
            push({Event::Kind::TimedOut, {}, true});
    });
}

void FprintdAuthenticator::cancel()
{
    if (!m_running)
        return;
    // The flag reaches code that is not waiting for events: it is checked after findReader and
    // stops runPrompt from starting a scan. The queued event then ends the loop.
    m_cancelRequested = true;
    push({Event::Kind::Cancelled, {}, true});
}

QCoro::Task<void> FprintdAuthenticator::authenticate(QString reason)
{
    // fprintd shows no prompt of its own; the sign-in screen says why.
    Q_UNUSED(reason);
    // Thrown before any state is touched, so the run already in progress goes on undisturbed.
    if (m_running)
        throw AuthError::biometricFailed(inProgressText);
    m_running = true;
    m_cancelRequested = false;
    m_events.clear();

    // Every outcome, including exceptions from findReader or runPrompt, goes through the reset
    // below before being rethrown.
    std::exception_ptr failure;
    try {
        const auto found = co_await findReader();
        setAvailability(found.availability);
        if (found.availability == Availability::NotEnrolled)
            throw AuthError::biometricNotEnrolled();
        if (found.availability == Availability::NotAvailable)
            throw AuthError::biometricNotAvailable();
        if (found.availability == Availability::NotPermitted)
            throw AuthError::biometricNotPermitted();
        if (m_cancelRequested)
            throw AuthError::biometricFailed(cancelledText);
        co_await runPrompt(found.path);
    } catch (...) {
        failure = std::current_exception();
    }
    m_running = false;
    m_events.clear();
    // Dropping the handle keeps a late push from resuming a coroutine that has finished.
    m_waiter = {};
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> FprintdAuthenticator::runPrompt(QString devicePath)
{
    const QDBusMessage claim = co_await call(devicePath, deviceInterface, mClaim, currentUser());
    // Specific errors are tested before the generic one, which would hide them.
    if (isFprintError(claim, alreadyInUse))
        throw AuthError::biometricFailed(busyText);
    if (isDenied(claim))
        throw AuthError::biometricNotPermitted();
    if (isError(claim))
        throw AuthError::biometricFailed(failedText);

    followStatus(devicePath, true);
    // One timer for the whole prompt, across all retries, not for each scan.
    Clock::Handle timer = startTimeout();

    std::optional<AuthError> outcome;
    bool verifying = false;
    bool vanished = false;
    int attempts = 0;
    for (;;) {
        // A scan starts only when none is active. Once cancellation is requested, no new scan
        // starts and the queued Cancelled event ends the loop.
        if (!verifying && !m_cancelRequested) {
            const QDBusMessage start =
                co_await call(devicePath, deviceInterface, mVerifyStart, anyFingerArgs());
            if (isFprintError(start, noEnrolledPrints)) {
                outcome = AuthError::biometricNotEnrolled();
                break;
            }
            if (isDenied(start)) {
                outcome = AuthError::biometricNotPermitted();
                break;
            }
            if (isError(start)) {
                outcome = AuthError::biometricFailed(failedText);
                break;
            }
            verifying = true;
        }
        const Event event = co_await nextEvent();
        // A timeout ends the prompt with the same text as a cancellation.
        if (event.kind == Event::Kind::Cancelled || event.kind == Event::Kind::TimedOut) {
            outcome = AuthError::biometricFailed(cancelledText);
            break;
        }
        if (event.kind == Event::Kind::Vanished) {
            vanished = true;
            outcome = AuthError::biometricFailed(disconnectedText);
            break;
        }
        if (event.result == QLatin1String("verify-match"))
            break;
        if (event.result == QLatin1String("verify-no-match")) {
            // With maxAttempts 3, the third "verify-no-match" ends the prompt with the lock-out
            // text; retry statuses never count.
            if (++attempts >= m_options.maxAttempts) {
                outcome = AuthError::biometricFailed(lockoutText);
                break;
            }
        } else if (event.result == QLatin1String("verify-disconnected")) {
            outcome = AuthError::biometricFailed(disconnectedText);
            break;
        } else if (!isRetryStatus(event.result)) {
            outcome = AuthError::biometricFailed(failedText);
            break;
        }
        // After a finished non-matching scan, stopping it lets the next pass call VerifyStart
        // again.
        if (event.done) {
            // The reader finished this scan; stop it before asking for another.
            co_await call(devicePath, deviceInterface, mVerifyStop, QVariantList());
            verifying = false;
        }
    }

    timer.cancel();
    followStatus(devicePath, false);
    // The replies to these calls are not checked.
    if (!vanished) {
        // Hand the reader back whatever happened; failures here change nothing
        // for the user.
        if (verifying)
            co_await call(devicePath, deviceInterface, mVerifyStop, QVariantList());
        co_await call(devicePath, deviceInterface, mRelease, QVariantList());
    }
    // An empty outcome means "verify-match", and the prompt returns normally.
    if (outcome)
        throw *outcome;
}

} // namespace kestova
