#include "kestova/app/Updater.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <qcoro/qcoronetworkreply.h>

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

QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(Updater::transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Sizes are counted on the bytes kept; nothing may unpack past them.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

// Aborts a transfer at its total deadline, however steadily the server
// trickles bytes (the transfer time-out only catches silence).
struct Deadline {
    Deadline(Clock &clock, Clock::Duration limit, QNetworkReply *reply)
    {
        auto passed = expired;
        handle = clock.after(limit, reply, [reply, passed] {
            *passed = true;
            reply->abort();
        });
    }
    ~Deadline() { handle.cancel(); }
    bool passed() const { return *expired; }

    std::shared_ptr<bool> expired = std::make_shared<bool>(false);
    Clock::Handle handle;
};

// A file name of our choosing: only plain characters, never hidden.
QString packageFileName(const UpdateItem &item)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$"));
    const QString name = item.packageUrl.fileName();
    if (plain.match(name).hasMatch())
        return name;
    // Only the parsed version numbers: the version text itself may hold more.
    return QStringLiteral("kestova-%1.update").arg(item.versionNumber().toString());
}

// Releases a reply once the check is done with it; a reply already gone with
// its manager is left alone.
class ReplyGuard {
public:
    explicit ReplyGuard(QNetworkReply *reply) : m_reply(reply) {}
    ~ReplyGuard()
    {
        if (m_reply)
            m_reply->deleteLater();
    }
    ReplyGuard(const ReplyGuard &) = delete;
    ReplyGuard &operator=(const ReplyGuard &) = delete;
    QNetworkReply *get() const { return m_reply; }
    QNetworkReply *operator->() const { return m_reply; }

private:
    QPointer<QNetworkReply> m_reply;
};

// Writes a package as it arrives and hashes it on the way; a package longer
// than signed is cut off at once.
struct PackageSink {
    PackageSink(QSaveFile *out, qint64 expected) : out(out), expected(expected) {}

    void take(QNetworkReply *reply)
    {
        if (overflow)
            return;
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > expected) {
            overflow = true;
            reply->abort();
            return;
        }
        hash.addData(chunk);
        out->write(chunk);
    }

    QSaveFile *out;
    qint64 expected;
    qint64 received = 0;
    bool overflow = false;
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

} // namespace

Updater::Updater(QObject *parent, Clock *clock)
    : QObject(parent), m_clock(clock ? *clock : Clock::shared()), m_network(new QNetworkAccessManager(this))
{
    qRegisterMetaType<kestova::Updater::CheckResult>();
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_lastCanCheck = canCheckForUpdates();
}

Updater::~Updater()
{
    m_nextCheck.cancel();
}

void Updater::start()
{
    m_started = true;
    scheduleNextCheck();
}

bool Updater::canCheckForUpdates() const
{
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
    return QSettings().value(automaticChecksKey, true).toBool();
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    QSettings().setValue(automaticChecksKey, on);
    if (m_started)
        scheduleNextCheck();
}

std::optional<QDateTime> Updater::lastUpdateCheckDate() const
{
    const QVariant stored = QSettings().value(lastCheckKey);
    if (!stored.isValid())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QUrl Updater::feedUrl() const
{
    return QUrl(QSettings().value(feedUrlKey).toString(), QUrl::StrictMode);
}

void Updater::setFeedUrl(const QUrl &url)
{
    QSettings().setValue(feedUrlKey, url.toString());
    refresh();
}

QString Updater::publicKeySetting() const
{
    return QSettings().value(publicKeyKey).toString();
}

void Updater::setPublicKeySetting(const QString &base64Key)
{
    QSettings().setValue(publicKeyKey, base64Key);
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
    m_nextCheck.cancel();
    if (!automaticallyChecksForUpdates() || m_checking)
        return;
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
    if (automaticallyChecksForUpdates() && canCheckForUpdates())
        checkForUpdatesInBackground();
    else
        scheduleNextCheck();
}

QCoro::Task<> Updater::runCheck(bool userInitiated)
{
    QPointer<Updater> self(this);
    m_nextCheck.cancel();
    m_lastAttempt = m_clock.now();
    setChecking(true);
    CheckResult result = co_await fetchAndVerify();
    if (!self)
        co_return;
    result.userInitiated = userInitiated;
    setChecking(false);
    emit checkFinished(result);
}

QCoro::Task<Updater::CheckResult> Updater::fetchAndVerify()
{
    QPointer<Updater> self(this);
    CheckResult result;
    const QUrl url = feedUrl();
    const std::optional<QByteArray> key = UpdateFeed::decodePublicKey(publicKeySetting());
    const bool allowHttp = m_allowLoopbackHttp;

    ReplyGuard reply(m_network->get(makeRequest(url)));
    QNetworkReply *raw = reply.get();
    const Deadline deadline(m_clock, feedDeadline, raw);
    // Stop reading a feed that grows past any sensible size, counting the
    // bytes as they are read, with or without a length announced.
    auto tooLarge = std::make_shared<bool>(false);
    auto body = std::make_shared<QByteArray>();
    const auto take = [raw, tooLarge, body] {
        if (*tooLarge)
            return;
        body->append(raw->read(UpdateFeed::maxFeedBytes + 1 - body->size()));
        if (body->size() > UpdateFeed::maxFeedBytes) {
            *tooLarge = true;
            body->clear();
            raw->abort();
        }
    };
    connect(raw, &QNetworkReply::readyRead, raw, take);
    co_await raw;
    if (!self)
        co_return result;
    take();
    if (deadline.passed()) {
        result.message = feedTimedOutMessage();
        co_return result;
    }
    if (*tooLarge) {
        result.message = feedTooLargeMessage();
        co_return result;
    }
    if (reply->error() != QNetworkReply::NoError) {
        result.message = unreachableMessage(reply->errorString());
        co_return result;
    }
    if (!UpdateFeed::isAcceptableUrl(reply->url(), allowHttp)) {
        result.outcome = Outcome::refused;
        result.message = insecureRedirectMessage();
        co_return result;
    }
    const UpdateFeed::Result verified = UpdateFeed::verify(*body, key.value_or(QByteArray()), allowHttp);
    if (!verified.ok()) {
        result.outcome = Outcome::refused;
        result.message = verified.error;
        co_return result;
    }
    // The server answered with a genuine feed: that counts as a check.
    QSettings().setValue(lastCheckKey, m_clock.now().toUTC().toString(Qt::ISODateWithMs));

    const UpdateItem item = *verified.item;
    const QVersionNumber current = QVersionNumber::fromString(currentVersion());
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
    if (!QDir().mkpath(downloadFolder())) {
        result.message = storeFailedMessage();
        co_return result;
    }
    const QString path = downloadFolder() + QLatin1Char('/') + packageFileName(item);
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        result.message = storeFailedMessage();
        co_return result;
    }

    ReplyGuard reply(m_network->get(makeRequest(item.packageUrl)));
    QNetworkReply *raw = reply.get();
    const Deadline deadline(m_clock, packageDeadline, raw);
    auto sink = std::make_shared<PackageSink>(file.get(), item.length);
    connect(raw, &QNetworkReply::readyRead, raw, [raw, sink] { sink->take(raw); });
    co_await raw;
    if (!self) {
        file->cancelWriting();
        co_return result;
    }
    if (deadline.passed()) {
        file->cancelWriting();
        result.message = packageTimedOutMessage();
        co_return result;
    }
    sink->take(raw);
    if (!sink->overflow && reply->error() != QNetworkReply::NoError) {
        file->cancelWriting();
        result.message = unreachableMessage(reply->errorString());
        co_return result;
    }
    if (!sink->overflow && !UpdateFeed::isAcceptableUrl(reply->url(), m_allowLoopbackHttp)) {
        file->cancelWriting();
        result.outcome = Outcome::refused;
        result.message = insecureRedirectMessage();
        co_return result;
    }
    if (sink->overflow || sink->received != item.length || sink->hash.result() != item.sha256) {
        file->cancelWriting();
        result.outcome = Outcome::refused;
        result.message = checksumMessage();
        co_return result;
    }
    if (!file->commit()) {
        result.message = storeFailedMessage();
        co_return result;
    }
    result.outcome = Outcome::updateReady;
    result.packagePath = path;
    result.message = readyMessage(item.version);
    co_return result;
}

} // namespace kestova
