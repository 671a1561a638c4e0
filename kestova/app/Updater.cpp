/*
 * Runs update checks as coroutines. runCheck marks the updater busy and awaits fetchAndVerify,
 * which fetches the feed through fetch, verifies it with UpdateFeed and records the check date.
 * For a newer version, downloadPackage streams the package into a QSaveFile while hashing it, and
 * commits it only if its length and SHA-256 match the signed item. Settings are read from
 * QSettings on each call; refresh re-evaluates whether a check can start and reschedules the
 * timer. Each coroutine holds a QPointer to the updater and returns early if it was destroyed
 * during an await.
 */
#include "kestova/app/Updater.h"

#include "kestova/services/HttpExchange.h"
#include "kestova/services/Preferences.h"
#include "kestova/services/ProxySettings.h"

#include "nelka/PrivateFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace kestova {

namespace {

// Kept out of the coroutine bodies (GCC 12 mishandles some literals there).
QString unreachableMessage(const QString &detail)
{
    return QStringLiteral("The update server could not be reached (%1).").arg(detail);
}
QString feedTooLargeMessage()
{
    return QStringLiteral("The update feed is too large.");
}
QString insecureRedirectMessage()
{
    return QStringLiteral("The update server redirected to an insecure address.");
}
QString upToDateMessage(const QString &version)
{
    return QStringLiteral("Kestova %1 is the newest version.").arg(version);
}
QString readyMessage(const QString &version)
{
    return QStringLiteral("Kestova %1 has been downloaded and verified.").arg(version);
}
QString checksumMessage()
{
    return QStringLiteral("The downloaded update does not match its signed checksum and was discarded.");
}
QString storeFailedMessage()
{
    return QStringLiteral("The update could not be saved.");
}
QString feedTimedOutMessage()
{
    return QStringLiteral("The update server took too long to send the update feed.");
}
QString packageTimedOutMessage()
{
    return QStringLiteral("The update took too long to download and was discarded.");
}

// Detail texts fill the parentheses of unreachableMessage, e.g. status 404 gives "The update
// server could not be reached (the server answered 404)."
QString serverAnsweredDetail(int status)
{
    return QStringLiteral("the server answered %1").arg(status);
}
QString tooManyRedirectsDetail()
{
    return QStringLiteral("too many redirects");
}
QString redirectWithoutLocationDetail()
{
    return QStringLiteral("a redirect without an address");
}
bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool isRedirect(int status)
{
    // Only these five are followed; a 300 or 304 falls through to the status failure in fetch.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Enough for any real chain of redirects.
constexpr int maxRedirects = 10;

// A file name of our choosing: only plain characters, never hidden.
QString packageFileName(const UpdateItem &item)
{
    // The leading alphanumeric keeps out hidden names like ".profile" and leading dashes, no slash
    // can appear, and the name is at most 128 characters.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$"));
    const QString name = item.packageUrl.fileName();
    if (plain.match(name).hasMatch())
        return name;
    // Only the parsed version numbers: the version text itself may hold more.
    return QStringLiteral("kestova-%1.update").arg(item.versionNumber().toString());
}

// Writes a package as it arrives and hashes it on the way.
struct PackageSink {
    explicit PackageSink(QSaveFile *out) : out(out) {}

    void take(QByteArrayView chunk)
    {
        // received and the hash count every byte offered, even when the write falls short, so the
        // length and checksum checks cover what the server sent; a short write only sets failed,
        // which downloadPackage checks first.
        received += chunk.size();
        hash.addData(chunk);
        if (out->write(chunk.data(), chunk.size()) != chunk.size())
            failed = true;
    }

    QSaveFile *out;
    qint64 received = 0;
    bool failed = false;
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

} // namespace

// m_clock is a reference, so a clock passed in must outlive the updater. Registering CheckResult
// lets it travel through queued connections, and m_lastCanCheck is seeded so refresh signals only
// real changes.
Updater::Updater(QObject *parent, Clock *clock) : QObject(parent), m_clock(clock ? *clock : Clock::shared())
{
    qRegisterMetaType<kestova::Updater::CheckResult>();
    m_lastCanCheck = canCheckForUpdates();
}

Updater::~Updater()
{
    m_nextCheck.cancel();
}

void Updater::start()
{
    // Until this runs, refresh and setAutomaticallyChecksForUpdates leave the schedule alone.
    m_started = true;
    scheduleNextCheck();
}

bool Updater::canCheckForUpdates() const
{
    // True while a check runs, which both blocks a second check and, through setChecking's
    // refresh, tells listeners the command is unavailable.
    if (m_checking)
        return false;
    return UpdateFeed::isAcceptableUrl(feedUrl(), m_allowLoopbackHttp) &&
           UpdateFeed::decodePublicKey(publicKeySetting()).has_value();
}

void Updater::refresh()
{
    const bool now = canCheckForUpdates();
    if (now != m_lastCanCheck) {
        m_lastCanCheck = now;
        emit canCheckForUpdatesChanged();
    }
    // Any refresh after start restarts the timer, so a new feed URL or key is picked up by the
    // schedule at once.
    if (m_started)
        scheduleNextCheck();
}

void Updater::setChecking(bool checking)
{
    m_checking = checking;
    refresh();
}

bool Updater::automaticallyChecksForUpdates() const
{
    // Automatic checks are on until the user turns them off.
    return QSettings().value(automaticChecksKey, true).toBool();
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    Preferences::set(automaticChecksKey, on);
    if (m_started)
        scheduleNextCheck();
}

std::optional<QDateTime> Updater::lastUpdateCheckDate() const
{
    const QVariant stored = QSettings().value(lastCheckKey);
    if (!stored.isValid())
        return std::nullopt;
    // fetchAndVerify stores the date as ISO text with milliseconds; unparsable text counts as
    // never checked.
    QDateTime date = QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QUrl Updater::feedUrl() const
{
    // StrictMode yields an invalid URL for malformed text instead of a repaired one.
    return QUrl(QSettings().value(feedUrlKey).toString(), QUrl::StrictMode);
}

void Updater::setFeedUrl(const QUrl &url)
{
    Preferences::set(feedUrlKey, url.toString());
    refresh();
}

QString Updater::publicKeySetting() const
{
    return QSettings().value(publicKeyKey).toString();
}

void Updater::setPublicKeySetting(const QString &base64Key)
{
    Preferences::set(publicKeyKey, base64Key);
    refresh();
}

QString Updater::currentVersion() const
{
    return m_currentVersion ? *m_currentVersion : QCoreApplication::applicationVersion();
}

QString Updater::downloadFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Kestova/Updates");
}

void Updater::setAllowLoopbackHttpForTesting(bool allow)
{
    m_allowLoopbackHttp = allow;
    refresh();
}

void Updater::checkForUpdates()
{
    // Returns silently while a check runs or when the feed URL or key is unusable.
    if (!canCheckForUpdates())
        return;
    runCheck(true);
}

void Updater::checkForUpdatesInBackground()
{
    if (!canCheckForUpdates())
        return;
    runCheck(false);
}

void Updater::scheduleNextCheck()
{
    // Cancelled first so at most one scheduled check is pending, whichever path called this.
    m_nextCheck.cancel();
    if (!automaticallyChecksForUpdates() || m_checking)
        return;
    // Example: last check 23 h ago leaves 24 h − 23 h = 1 h to wait; 30 h ago gives −6 h, raised
    // to the one-minute floor; a last date in the future clamps the elapsed time to 0 and waits 24
    // h.
    Clock::Duration wait = firstCheckDelay;
    std::optional<QDateTime> last = lastUpdateCheckDate();
    // A failed attempt also waits a full interval before the next try.
    if (m_lastAttempt && (!last || *last < *m_lastAttempt))
        last = m_lastAttempt;
    if (last) {
        const qint64 sinceMs = last->msecsTo(m_clock.now());
        const Clock::Duration left = checkInterval - Clock::Duration(qMax<qint64>(0, sinceMs));
        wait = qMax(left, firstCheckDelay);
    }
    m_nextCheck = m_clock.after(wait, this, [this] { runScheduledCheck(); });
}

void Updater::runScheduledCheck()
{
    // Settings are re-tested when the timer fires; if a check cannot start, scheduleNextCheck
    // decides again, and sets no timer when automatic checks are off.
    if (automaticallyChecksForUpdates() && canCheckForUpdates())
        checkForUpdatesInBackground();
    else
        scheduleNextCheck();
}

QCoro::Task<> Updater::runCheck(bool userInitiated)
{
    QPointer<Updater> self(this);
    // A manual check drops the pending scheduled one; setChecking(false) later reschedules from
    // m_lastAttempt or the stored date, so the next automatic check comes about a full interval
    // after this attempt.
    m_nextCheck.cancel();
    m_lastAttempt = m_clock.now();
    setChecking(true);
    CheckResult result = co_await fetchAndVerify();
    // If the updater was destroyed during the await, no member is touched.
    if (!self)
        co_return;
    result.userInitiated = userInitiated;
    // Checking is cleared before the emit, so a handler of checkFinished can start another check.
    setChecking(false);
    emit checkFinished(result);
}

struct Updater::Transfer {
    enum class Kind { done, failed, timedOut, tooLarge, insecureRedirect };
    // Defaults to failed, so every early break not naming another kind reports as unreachable with
    // detail.
    Kind kind = Kind::failed;
    int status = 0;
    QString detail; // why it failed
};

QCoro::Task<Updater::Transfer> Updater::fetch(QUrl url, qint64 maxBytes, Clock::Duration deadline,
                                              std::function<void(QByteArrayView)> sink)
{
    QPointer<Updater> self(this);
    Transfer transfer;
    // Copied once, so a change during the transfer does not alter which hops this transfer
    // accepts.
    const bool allowHttp = m_allowLoopbackHttp;
    // One deadline for the whole transfer and its redirects, however steadily
    // the server trickles bytes; and a server that goes silent is given up
    // sooner. Both on our clock.
    auto timedOut = std::make_shared<bool>(false);
    auto current = std::make_shared<QPointer<HttpExchange>>();
    Clock *clock = &m_clock;
    // stop sets the flag and aborts the running exchange; fetch learns of the time-out after run
    // returns.
    const auto stop = [timedOut, current] {
        *timedOut = true;
        if (*current)
            (*current)->abort();
    };
    Clock::Handle whole = clock->after(deadline, this, stop);
    auto lastHeard = std::make_shared<QDateTime>(clock->now());
    auto silence = std::make_shared<Clock::Handle>();
    auto watchSilence = std::make_shared<std::function<void()>>();
    *watchSilence = [clock, lastHeard, silence, stop, this, weak = std::weak_ptr(watchSilence)] {
        const qint64 quietMs = lastHeard->msecsTo(clock->now());
        const qint64 limitMs = std::chrono::duration_cast<std::chrono::milliseconds>(transferTimeout).count();
        if (quietMs >= limitMs) {
            stop();
            return;
        }
        *silence = clock->after(std::chrono::milliseconds(limitMs - quietMs), this, [weak] {
            if (auto again = weak.lock())
                (*again)();
        });
    };
    (*watchSilence)();

    // Hop 0 is the first request, so up to maxRedirects redirects are followed; an eleventh
    // redirect ends the loop with kind failed and no detail.
    for (int hop = 0; hop <= maxRedirects; ++hop) {
        // Checked at every hop, so the first address and each redirect target must pass.
        if (!UpdateFeed::isAcceptableUrl(url, allowHttp)) {
            transfer.kind = Transfer::Kind::insecureRedirect;
            break;
        }
        // Through the user's proxy, as every download of the desktop goes;
        // asked at each hop, since a redirect may lead past it (no_proxy). A
        // proxy set up but not usable stops the check: going direct would
        // pass the proxy the user chose.
        const ProxySettings::Choice proxy = ProxySettings::forUrl(url);
        if (!proxy.problem.isEmpty()) {
            transfer.detail = proxy.problem;
            break;
        }
        // The exchange lives for one hop; current lets stop abort it and is reset after run so a
        // late timer cannot reach it.
        HttpExchange exchange;
        exchange.setProxy(proxy.proxy);
        *current = &exchange;
        connect(&exchange, &HttpExchange::progressed, this,
                [clock, lastHeard] { *lastHeard = clock->now(); });
        // A redirect's own body is not the download. Named, not a temporary
        // in the awaited call: GCC 12 destroys such temporaries twice.
        const HttpExchange::Sink pass = [&exchange, &sink](QByteArrayView piece) {
            if (!isRedirect(exchange.status()))
                sink(piece);
        };
        // Sizes are counted on the bytes kept; nothing may unpack past them.
        const QList<HttpExchange::Header> headers{{QByteArray("Accept-Encoding"), QByteArray("identity")}};
        const QByteArray method("GET");
        // maxBytes is handed to the exchange, which reports going past it as Error::tooLarge.
        const HttpExchange::Response response =
            co_await exchange.run(method, url, headers, QByteArray(), maxBytes, pass);
        *current = nullptr;
        if (!self)
            co_return transfer;
        transfer.status = response.status;
        // Checked before the error, because the abort done by stop also surfaces as an error and
        // would otherwise be reported as unreachable.
        if (*timedOut) {
            transfer.kind = Transfer::Kind::timedOut;
            break;
        }
        if (response.error == HttpExchange::Error::tooLarge) {
            transfer.kind = Transfer::Kind::tooLarge;
            break;
        }
        if (response.error != HttpExchange::Error::none) {
            transfer.detail = response.errorString;
            break;
        }
        if (isRedirect(response.status)) {
            // A redirect that names no address (or none we can read) is a
            // broken answer, not a redirect to the same address.
            const QUrl location = QUrl::fromEncoded(response.header("location"), QUrl::StrictMode);
            if (location.isEmpty() || !location.isValid()) {
                transfer.detail = redirectWithoutLocationDetail();
                break;
            }
            const QUrl next = url.resolved(location);
            // Never from a secure address to a less secure one.
            if (isHttps(url) && !isHttps(next)) {
                transfer.kind = Transfer::Kind::insecureRedirect;
                break;
            }
            url = next;
            continue;
        }
        // Other 3xx statuses and all 4xx and 5xx fail with the status; anything below 300 counts
        // as done.
        if (response.status >= 300) {
            transfer.detail = serverAnsweredDetail(response.status);
            break;
        }
        transfer.kind = Transfer::Kind::done;
        break;
    }
    // The loop running out of hops leaves kind failed with no detail; this names it.
    if (transfer.kind == Transfer::Kind::failed && transfer.detail.isEmpty())
        transfer.detail = tooManyRedirectsDetail();
    // Both timers are cancelled so neither stop nor the watchdog fires after this transfer.
    whole.cancel();
    silence->cancel();
    *watchSilence = nullptr;
    co_return transfer;
}

QCoro::Task<Updater::CheckResult> Updater::fetchAndVerify()
{
    QPointer<Updater> self(this);
    CheckResult result;
    // Feed address, key and loopback flag are read once, so the check works on one snapshot of the
    // settings.
    const QUrl url = feedUrl();
    const std::optional<QByteArray> key = UpdateFeed::decodePublicKey(publicKeySetting());
    const bool allowHttp = m_allowLoopbackHttp;

    // Reading stops at the feed's size limit, with or without a length
    // announced.
    auto body = std::make_shared<QByteArray>();
    const std::function<void(QByteArrayView)> keep = [body](QByteArrayView piece) { body->append(piece); };
    const Transfer transfer = co_await fetch(url, UpdateFeed::maxFeedBytes, feedDeadline, keep);
    if (!self)
        co_return result;
    switch (transfer.kind) {
    case Transfer::Kind::done:
        break;
    case Transfer::Kind::timedOut:
        result.message = feedTimedOutMessage();
        co_return result;
    case Transfer::Kind::tooLarge:
        result.message = feedTooLargeMessage();
        co_return result;
    case Transfer::Kind::insecureRedirect:
        result.outcome = Outcome::refused;
        result.message = insecureRedirectMessage();
        co_return result;
    case Transfer::Kind::failed:
        result.message = unreachableMessage(transfer.detail);
        co_return result;
    }
    // An undecodable key is passed as empty bytes and the decision left to verify.
    const UpdateFeed::Result verified = UpdateFeed::verify(*body, key.value_or(QByteArray()), allowHttp);
    if (!verified.ok()) {
        result.outcome = Outcome::refused;
        result.message = verified.error;
        co_return result;
    }
    // The server answered with a genuine feed: that counts as a check.
    Preferences::set(lastCheckKey, m_clock.now().toUTC().toString(Qt::ISODateWithMs));

    const UpdateItem item = *verified.item;
    const QVersionNumber current = QVersionNumber::fromString(currentVersion());
    // A running version that does not parse skips the comparison and any signed item is
    // downloaded. Example: running 0.2.0, feed 0.2.0 compares as 0 and is up to date; feed 0.2.1
    // is downloaded.
    if (!current.isNull() && QVersionNumber::compare(item.versionNumber(), current) <= 0) {
        result.outcome = Outcome::upToDate;
        result.item = item;
        result.message = upToDateMessage(currentVersion());
        co_return result;
    }
    CheckResult downloaded = co_await downloadPackage(item);
    co_return downloaded;
}

QCoro::Task<Updater::CheckResult> Updater::downloadPackage(UpdateItem item)
{
    QPointer<Updater> self(this);
    CheckResult result;
    result.item = item;
    // A non-empty return from makeFolder is treated as failure.
    if (!nelka::PrivateFiles::makeFolder(downloadFolder()).isEmpty()) {
        result.message = storeFailedMessage();
        co_return result;
    }
    const QString path = downloadFolder() + QLatin1Char('/') + packageFileName(item);
    // QSaveFile writes to a temporary and replaces path only on commit, so a cancelled or refused
    // download never leaves a partial package at path.
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        result.message = storeFailedMessage();
        co_return result;
    }
    nelka::PrivateFiles::restrict(*file);

    // Nothing past the signed length is read: a longer package is refused the
    // moment its extra bytes arrive.
    auto sink = std::make_shared<PackageSink>(file.get());
    const std::function<void(QByteArrayView)> write = [sink](QByteArrayView piece) { sink->take(piece); };
    // The signed length is the byte limit, so one byte beyond it ends the transfer as tooLarge.
    const Transfer transfer = co_await fetch(item.packageUrl, item.length, packageDeadline, write);
    if (!self) {
        // The file belongs to this frame; the partial write is discarded before it goes.
        file->cancelWriting();
        co_return result;
    }
    switch (transfer.kind) {
    case Transfer::Kind::done:
    // A package longer than signed is reported as a checksum mismatch and refused, not as a size
    // error.
    case Transfer::Kind::tooLarge:
        break;
    case Transfer::Kind::timedOut:
        file->cancelWriting();
        result.message = packageTimedOutMessage();
        co_return result;
    case Transfer::Kind::insecureRedirect:
        file->cancelWriting();
        result.outcome = Outcome::refused;
        result.message = insecureRedirectMessage();
        co_return result;
    case Transfer::Kind::failed:
        file->cancelWriting();
        result.message = unreachableMessage(transfer.detail);
        co_return result;
    }
    // A failed write is reported as a storage problem before the checksum comparison would blame
    // the package.
    if (sink->failed) {
        file->cancelWriting();
        result.message = storeFailedMessage();
        co_return result;
    }
    if (transfer.kind == Transfer::Kind::tooLarge || sink->received != item.length ||
        sink->hash.result() != item.sha256) {
        file->cancelWriting();
        result.outcome = Outcome::refused;
        result.message = checksumMessage();
        co_return result;
    }
    // Only a successful commit places the package at path; a failed commit keeps outcome failed.
    if (!file->commit()) {
        result.message = storeFailedMessage();
        co_return result;
    }
    // packagePath is set only here, so only updateReady results name a file.
    result.outcome = Outcome::updateReady;
    result.packagePath = path;
    result.message = readyMessage(item.version);
    co_return result;
}

} // namespace kestova
