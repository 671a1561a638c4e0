/*
 * Exercises the update checker end to end against local stub servers: feed signature checks, which
 * feed address and key settings permit a check, storing the verified package in a private folder,
 * refusing tampered or oversized data, deadlines, proxies, and scheduled checks. The UpdaterTest
 * fixture clears the updater's settings keys and download folder before each test, then builds an
 * Updater that runs on a manual clock and accepts loopback http. serve() publishes a signed feed
 * and a package body on the stub server and points the updater at them, and check() starts a check
 * and waits for the checkFinished signal to deliver its CheckResult. The last tests wrap an
 * Updater in an UpdateManager to check that it mirrors canCheck and stores the switch only after
 * announcing it.
 */
#include "UpdateTestSupport.h"

#include "kestova/app/UpdateFeed.h"
#include "kestova/app/UpdateManager.h"
#include "kestova/app/Updater.h"
#include "kestova/services/Clock.h"

#include "common/EndlessStreamServer.h"
#include "common/LinkedNetworkModule.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

// A 16-character text repeated 500 times gives 8000 bytes. itemJson signs this body's length and
// SHA-256 into the feed, so any other served body has to fail verification.
const QByteArray package = QByteArray("KESTOVA-PACKAGE-").repeated(500);

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QSettings outlives each test, so the feed, key, switch and last-check time are removed
        // here to keep one test's values out of the next.
        QSettings settings;
        for (const QString &key :
             {Updater::feedUrlKey, Updater::publicKeyKey, Updater::automaticChecksKey, Updater::lastCheckKey})
            settings.remove(key);
        // The injected manual clock means deadlines and scheduled checks move only when a test
        // advances it, never with wall time.
        updater = std::make_unique<Updater>(nullptr, &clock);
        // With the current version at 0.1.0, a feed announcing 0.2.0 is newer, while 0.1.0 or
        // 0.0.9 counts as up to date.
        updater->setCurrentVersion(QStringLiteral("0.1.0"));
        // The stub server speaks plain http on loopback. Without this allowance canCheckForUpdates
        // refuses such a feed, as the loopback cases below show.
        updater->setAllowLoopbackHttpForTesting(true);
        // Emptied so that storedPackages() sees only files written by this test.
        QDir(updater->downloadFolder()).removeRecursively();
    }

    // Serves a feed announcing `version` at /feed.json and the package at
    // /kestova-<version>.tar.gz.
    void serve(const QString &version, const QByteArray &served,
               const std::function<QByteArray(QByteArray)> &tamper = {})
    {
        // The package path carries the version, so each serve() call for a new version gets its
        // own hit counter on the server.
        packagePath = QStringLiteral("/kestova-%1.tar.gz").arg(version);
        // The item always describes the true package, whatever `served` is, so a differing served
        // body must be caught by length or checksum.
        QByteArray item = itemJson(version, server.url(packagePath), package);
        // Signing happens before tampering, so a tampered item no longer matches its signature.
        QByteArray signature = key.sign(item);
        if (tamper)
            item = tamper(item);
        server.set(QStringLiteral("/feed.json"), envelope(item, signature));
        server.set(packagePath, served);
        // Feed address and key are set last, once both server paths exist.
        updater->setFeedUrl(QUrl(server.url(QStringLiteral("/feed.json"))));
        updater->setPublicKeySetting(key.publicKeySetting());
    }

    Updater::CheckResult check()
    {
        QSignalSpy finished(updater.get(), &Updater::checkFinished);
        // Starting a check must at once block a second one until checkFinished fires.
        updater->checkForUpdates();
        EXPECT_FALSE(updater->canCheckForUpdates()) << "no second check while one runs";
        EXPECT_TRUE(finished.wait(10000));
        // On a timeout the spy is empty, so a default result is returned and callers fail on their
        // own expectations instead of indexing an empty list.
        if (finished.isEmpty())
            return {};
        return finished.first().first().value<Updater::CheckResult>();
    }

    QStringList storedPackages() const
    {
        // Hidden files are listed too, so a dot-named partial download left behind would still be
        // counted.
        return QDir(updater->downloadFolder()).entryList(QDir::Files | QDir::Hidden);
    }

    // A fixed starting instant lets lastUpdateCheckDate be compared exactly with clock.now().
    ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC)};
    SigningKey key;
    StubServer server;
    QString packagePath;
    std::unique_ptr<Updater> updater;
};

} // namespace

// Feeds UpdateFeed::verify a table of envelopes, each expected to be accepted or rejected with a
// given word in the error, then checks the fields parsed from a good item.
TEST(UpdateFeedTest, OnlyASignedWellFormedItemIsAccepted)
{
    SigningKey key;
    SigningKey otherKey;
    const QByteArray good =
        itemJson(QStringLiteral("1.2.0"), QStringLiteral("https://updates.example/k.tar.gz"), package);
    // Rebuilds the good item with one field replaced and re-serialises it. Callers sign the result
    // afresh, so only field validation can reject it.
    auto with = [&](const char *field, const QJsonValue &value) {
        QJsonObject o = QJsonDocument::fromJson(good).object();
        o.insert(QLatin1String(field), value);
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    };
    // Changes the version text after signing, while the signature of the untouched item is kept.
    QByteArray tampered = good;
    tampered.replace("1.2.0", "9.2.0");

    // `error` is a substring the rejection message must contain. Accepted cases leave it empty and
    // it is not checked.
    struct Case {
        const char *name;
        QByteArray body;
        bool accepted;
        const char *error;
    } cases[] = {
        {"good", signedFeed(key, good), true, ""},
        {"item changed after signing", envelope(tampered, key.sign(good)), false, "signature"},
        {"signed by another key", signedFeed(otherKey, good), false, "signature"},
        {"signature cut short", envelope(good, key.sign(good).left(63)), false, "signature"},
        {"not JSON", QByteArray("<rss/>"), false, "not readable"},
        {"signature not base64", QByteArray(R"({"item":"e30=","signature":"***"})"), false, "not readable"},
        {"plain http package",
         signedFeed(key, with("url", QStringLiteral("http://updates.example/k.tar.gz"))), false, "secure"},
        {"short checksum", signedFeed(key, with("sha256", QStringLiteral("abcd"))), false, "checksum"},
        {"zero length", signedFeed(key, with("length", 0)), false, "size"},
        {"fractional length", signedFeed(key, with("length", 10.5)), false, "size"},
        {"no version", signedFeed(key, with("version", QStringLiteral("soon"))), false, "version"},
    };
    for (const Case &c : cases) {
        const UpdateFeed::Result r = UpdateFeed::verify(c.body, key.publicKey());
        EXPECT_EQ(r.ok(), c.accepted) << c.name << ": " << r.error.toStdString();
        if (!c.accepted) {
            // The error word tells the kinds of rejection apart: for example a 63-byte signature
            // must fail as "signature", not as "not readable".
            EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << c.name << ": " << r.error.toStdString();
        }
    }
    const UpdateFeed::Result r = UpdateFeed::verify(signedFeed(key, good), key.publicKey());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.item->version, QStringLiteral("1.2.0"));
    // Length is the package's 8000 bytes.
    EXPECT_EQ(r.item->length, package.size());
    // sha256 holds the raw digest bytes, the same form QCryptographicHash::hash returns, not hex
    // text.
    EXPECT_EQ(r.item->sha256, QCryptographicHash::hash(package, QCryptographicHash::Sha256));
}

TEST_F(UpdaterTest, CanCheckOnlyWithAFeedAndAKey)
{
    // The key in settings form is base64 text, which the "key not base64" and 31-byte cases
    // corrupt.
    const QString goodKey = key.publicKeySetting();
    struct Case {
        const char *name;
        QString feed;
        QString key;
        bool loopbackAllowed;
        bool canCheck;
    } cases[] = {
        {"nothing set", {}, {}, false, false},
        {"no key", QStringLiteral("https://updates.example/feed.json"), {}, false, false},
        {"no feed", {}, goodKey, false, false},
        {"https feed and key", QStringLiteral("https://updates.example/feed.json"), goodKey, false, true},
        {"key too short", QStringLiteral("https://updates.example/feed.json"),
         QString::fromLatin1(QByteArray(31, 'k').toBase64()), false, false},
        {"key not base64", QStringLiteral("https://updates.example/feed.json"), QStringLiteral("%%%"), false,
         false},
        {"plain http", QStringLiteral("http://updates.example/feed.json"), goodKey, false, false},
        {"plain http even for tests", QStringLiteral("http://updates.example/feed.json"), goodKey, true,
         false},
        {"loopback http outside tests", QStringLiteral("http://127.0.0.1:8000/feed.json"), goodKey, false,
         false},
        {"loopback http in tests", QStringLiteral("http://127.0.0.1:8000/feed.json"), goodKey, true, true},
    };
    // Every case sets all three inputs, so the result does not depend on the previous case.
    for (const Case &c : cases) {
        updater->setAllowLoopbackHttpForTesting(c.loopbackAllowed);
        updater->setFeedUrl(QUrl(c.feed));
        updater->setPublicKeySetting(c.key);
        // The loopback allowance only lifts the https rule for a loopback host: "plain http even
        // for tests" uses another host and stays refused with the allowance on.
        EXPECT_EQ(updater->canCheckForUpdates(), c.canCheck) << c.name;
    }
}

TEST_F(UpdaterTest, GoodSignedFeedGivesAVerifiedPackage)
{
    // Announces 0.2.0 over the current 0.1.0 and serves the exact signed body.
    serve(QStringLiteral("0.2.0"), package);
    ASSERT_TRUE(updater->canCheckForUpdates());
    // Before any successful check, no date is recorded.
    EXPECT_FALSE(updater->lastUpdateCheckDate().has_value());

    const Updater::CheckResult result = check();
    EXPECT_EQ(result.outcome, Updater::Outcome::updateReady) << result.message.toStdString();
    // A check started through checkForUpdates is reported as user-initiated, unlike the
    // timer-driven ones tested later.
    EXPECT_TRUE(result.userInitiated);
    ASSERT_TRUE(result.item.has_value());
    EXPECT_EQ(result.item->version, QStringLiteral("0.2.0"));
    QFile stored(result.packagePath);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), package);
    // The stored name comes from the plain last segment of the package URL path.
    EXPECT_EQ(QFileInfo(result.packagePath).fileName(), QStringLiteral("kestova-0.2.0.tar.gz"));
    // Offered, never made runnable.
    EXPECT_FALSE(stored.permissions() & (QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
    // And the user's alone, in a folder of the user's alone.
    EXPECT_EQ(fileMode(result.packagePath), 0600);
    // The folder is 0700 and the file 0600, so no other account can read or swap the package.
    EXPECT_EQ(fileMode(updater->downloadFolder()), 0700);
    // A successful check records the manual clock's current time.
    EXPECT_EQ(updater->lastUpdateCheckDate(), clock.now());
    // The finished check releases the lock taken when it started.
    EXPECT_TRUE(updater->canCheckForUpdates());
}

// Feed and package travel through the proxy the user set up, over a tunnel
// that carries the TLS connection; where no_proxy names the host, the
// updater goes direct.
TEST_F(UpdaterTest, FeedAndPackageGoThroughTheUsersProxy)
{
    // A TLS server certificate for "localhost", the host name the feed URL uses.
    const QSslConfiguration tls = selfSignedServer("localhost");
    // The current default TLS configuration is saved, then extended with the test certificate as a
    // trusted CA so the updater accepts the server. The test uses only EXPECT checks, so control
    // always reaches the restore at its end.
    const QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = trusted;
    trusting.addCaCertificate(tls.localCertificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    StubServer secure(tls);
    // The proxy answers CONNECT by opening a tunnel to the secure server's port and records each
    // request line.
    TunnelProxy proxy(secure.port());
    // host:port is both the URL authority and the CONNECT target the proxy must see.
    const QByteArray authority = "localhost:" + QByteArray::number(secure.port());
    const QString base = QStringLiteral("https://") + QString::fromLatin1(authority);
    const QByteArray item =
        itemJson(QStringLiteral("0.2.0"), base + QStringLiteral("/kestova-0.2.0.tar.gz"), package);
    secure.set(QStringLiteral("/feed.json"), signedFeed(key, item));
    secure.set(QStringLiteral("/kestova-0.2.0.tar.gz"), package);
    updater->setFeedUrl(QUrl(base + QStringLiteral("/feed.json")));
    updater->setPublicKeySetting(key.publicKeySetting());

    // As Linux tools take it: an address without a scheme is an HTTP proxy.
    const ScopedEnvironment https("https_proxy", proxy.address().mid(int(qstrlen("http://"))));
    {
        // An empty no_proxy lets nothing bypass the proxy.
        const ScopedEnvironment none("no_proxy", QByteArray());
        const Updater::CheckResult result = check();
        EXPECT_EQ(result.outcome, Updater::Outcome::updateReady) << result.message.toStdString();
        // Two tunnels, one for the feed and one for the package, each opened with a CONNECT to the
        // same authority.
        const QByteArray tunnel = "CONNECT " + authority + " HTTP/1.1";
        EXPECT_EQ(proxy.requests(), (QList<QByteArray>{tunnel, tunnel}));
        EXPECT_EQ(secure.hits(QStringLiteral("/kestova-0.2.0.tar.gz")), 1);
    }
    {
        // The list names localhost after a comma and a space, so the entry has to match with the
        // space ignored.
        const ScopedEnvironment bypass("no_proxy", "example.org, localhost");
        // Raising the current version to 0.2.0 makes this check up to date, so only the feed is
        // fetched.
        updater->setCurrentVersion(QStringLiteral("0.2.0"));
        EXPECT_EQ(check().outcome, Updater::Outcome::upToDate);
        // The count stays at the two earlier tunnels, while the feed's hit count rises to 2 from
        // this direct request.
        EXPECT_EQ(proxy.requests().size(), 2) << "went through the proxy despite no_proxy";
        EXPECT_EQ(secure.hits(QStringLiteral("/feed.json")), 2);
    }
    QSslConfiguration::setDefaultConfiguration(trusted);
}

// A proxy that answers the tunnel request and then sends header lines
// without end is cut off at the header cap: the check fails at once with the
// reason, and the process does not grow with what the proxy sends.
TEST_F(UpdaterTest, AProxyWhoseAnswerNeverEndsIsCutOffAtTheHeaderCap)
{
    // A server that plays a proxy and, after the tunnel request, streams header lines without end.
    EndlessStreamServer proxy(1000, qint64(64) << 20, EndlessStreamServer::Kind::proxyHeaders);
    updater->setFeedUrl(QUrl(QStringLiteral("https://updates.example/feed.json")));
    updater->setPublicKeySetting(key.publicKeySetting());
    const ScopedEnvironment https("https_proxy", proxy.proxyAddress());
    const ScopedEnvironment none("no_proxy", QByteArray());
    // The peak resident size is reset and read first, so the later difference measures only this
    // check.
    resetPeakResident();
    const qint64 before = peakResidentBytes();
    QSignalSpy finished(updater.get(), &Updater::checkFinished);
    updater->checkForUpdates();
    // Bounded by the proxy giving up, never by the clock.
    ASSERT_TRUE(finished.wait(120'000));
    const auto result = finished.first().first().value<Updater::CheckResult>();
    EXPECT_EQ(result.outcome, Updater::Outcome::failed);
    EXPECT_TRUE(result.message.contains(QStringLiteral("the proxy's answer is too large")))
        << result.message.toStdString();
    // The updater closes the connection exactly once, and the server's givenUp count stays 0, so
    // the stream ended at the updater's cap.
    EXPECT_TRUE(spinUntil([&] { return proxy.hangUps() == 1; }));
    EXPECT_EQ(proxy.givenUp(), 0);
    // Under 16 MiB sent and under 32 MiB of memory growth show the headers were not read without
    // limit.
    EXPECT_LT(proxy.bytesSent(), qint64(16) << 20);
    EXPECT_LT(peakResidentBytes() - before, qint64(32) << 20);
    // A failed check still releases the lock.
    EXPECT_TRUE(updater->canCheckForUpdates());
}

TEST_F(UpdaterTest, PackageIsStoredUnderAPlainNameInsideTheUpdatesFolder)
{
    // The package's own file name is used only when it is plain; otherwise the
    // name is made from the version numbers, never from the raw version text.
    const struct {
        const char *name;
        QString version;
        QString path;
        QString stored;
    } cases[] = {
        {"plain name", QStringLiteral("0.2.0"), QStringLiteral("/pkg/kestova-0.2.0.tar.gz"),
         QStringLiteral("kestova-0.2.0.tar.gz")},
        {"no file name", QStringLiteral("0.2.0"), QStringLiteral("/pkg/"),
         QStringLiteral("kestova-0.2.0.update")},
        {"hidden file name", QStringLiteral("0.2.1"), QStringLiteral("/pkg/.profile"),
         QStringLiteral("kestova-0.2.1.update")},
        {"version with a path", QStringLiteral("0.3.0/../../escaped"), QStringLiteral("/pkg/"),
         QStringLiteral("kestova-0.3.0.update")},
    };
    // The folder is emptied for each case, so storedPackages() must equal exactly the one expected
    // file.
    for (const auto &c : cases) {
        QDir(updater->downloadFolder()).removeRecursively();
        // Each case serves the package at its own path. For "version with a path",
        // 0.3.0/../../escaped must yield kestova-0.3.0.update, so no separator or dot segment
        // reaches the file name.
        const QByteArray item = itemJson(c.version, server.url(c.path), package);
        server.set(QStringLiteral("/feed.json"), signedFeed(key, item));
        server.set(c.path, package);
        updater->setFeedUrl(QUrl(server.url(QStringLiteral("/feed.json"))));
        updater->setPublicKeySetting(key.publicKeySetting());
        const Updater::CheckResult result = check();
        EXPECT_EQ(result.outcome, Updater::Outcome::updateReady)
            << c.name << ": " << result.message.toStdString();
        EXPECT_EQ(QFileInfo(result.packagePath).fileName(), c.stored) << c.name;
        // The stored file must sit directly in the download folder, not in a sub-folder or outside
        // it.
        EXPECT_EQ(QFileInfo(result.packagePath).absolutePath(),
                  QDir(updater->downloadFolder()).absolutePath())
            << c.name;
        EXPECT_EQ(storedPackages(), QStringList{c.stored}) << c.name;
    }
}

TEST_F(UpdaterTest, TamperedFeedIsRefusedBeforeAnyDownload)
{
    // Raising the version text to 0.3.0 after signing breaks the signature, while the feed stays
    // well formed.
    serve(QStringLiteral("0.2.0"), package, [](QByteArray item) { return item.replace("0.2.0", "0.3.0"); });
    const Updater::CheckResult result = check();
    EXPECT_EQ(result.outcome, Updater::Outcome::refused);
    EXPECT_TRUE(result.message.contains(QStringLiteral("signature"))) << result.message.toStdString();
    // The package URL is never requested, so verification happens before any download.
    EXPECT_EQ(server.hits(packagePath), 0);
    EXPECT_TRUE(storedPackages().isEmpty());
    // A refused check records no check date.
    EXPECT_FALSE(updater->lastUpdateCheckDate().has_value());
    EXPECT_TRUE(updater->canCheckForUpdates());
}

TEST_F(UpdaterTest, TamperedPayloadIsRefusedAndDiscarded)
{
    // One byte changed keeps the length at 8000, so only the checksum can catch it. The other two
    // cases differ in length, by 4 bytes more and 1 byte less.
    QByteArray flipped = package;
    flipped[100] = 'x';
    const struct {
        const char *name;
        QByteArray served;
    } cases[] = {
        {"one byte changed", flipped},
        {"longer than signed", package + "tail"},
        {"cut short", package.left(package.size() - 1)},
    };
    for (const auto &c : cases) {
        // serve() replaces the body at the same package path for each case.
        serve(QStringLiteral("0.2.0"), c.served);
        const Updater::CheckResult result = check();
        EXPECT_EQ(result.outcome, Updater::Outcome::refused) << c.name;
        // A refused package gets no path, and its bytes are not left in the folder under any name.
        EXPECT_TRUE(result.packagePath.isEmpty()) << c.name;
        EXPECT_TRUE(storedPackages().isEmpty()) << c.name << storedPackages().join(u',').toStdString();
    }
}

// A server that never goes silent and never finishes is cut off at the total
// deadline, for the feed and for the package alike; nothing is kept.
TEST_F(UpdaterTest, TricklingFeedAndPackageStopAtTheirDeadlines)
{
    // Starts a check, waits until the trickling path is first requested, then shows that nothing
    // ends until the manual clock passes the given deadline.
    const auto checkAgainst = [&](const QString &trickling, Clock::Duration deadline) {
        QSignalSpy finished(updater.get(), &Updater::checkFinished);
        updater->checkForUpdates();
        // The deadline only starts once the transfer is under way, so the clock must not move
        // before the first hit.
        EXPECT_TRUE(spinUntil([&] { return server.hits(trickling) > 0; }));
        // Bytes keep arriving, so the transfer time-out alone would never fire.
        spinUntil([] { return false; }, 50);
        // Nothing has finished before the clock moves, so the limit is measured on the injected
        // clock.
        EXPECT_TRUE(finished.isEmpty());
        clock.advance(deadline);
        // The abort may end the check inside advance() already.
        EXPECT_TRUE(!finished.isEmpty() || finished.wait(10000));
        return finished.isEmpty() ? Updater::CheckResult{}
                                  : finished.first().first().value<Updater::CheckResult>();
    };

    // First the feed trickles while the package is served normally.
    serve(QStringLiteral("0.2.0"), package);
    server.setTrickle(QStringLiteral("/feed.json"));
    const Updater::CheckResult feed = checkAgainst(QStringLiteral("/feed.json"), Updater::feedDeadline);
    EXPECT_EQ(feed.outcome, Updater::Outcome::failed);
    EXPECT_TRUE(feed.message.contains(QStringLiteral("too long"))) << feed.message.toStdString();
    EXPECT_FALSE(updater->lastUpdateCheckDate().has_value());

    // Serving again resets the feed to a normal one, so this time only the package trickles.
    serve(QStringLiteral("0.2.0"), package);
    server.setTrickle(packagePath);
    const Updater::CheckResult download = checkAgainst(packagePath, Updater::packageDeadline);
    // Only not-ready is required here, while the message must still name the time limit.
    EXPECT_NE(download.outcome, Updater::Outcome::updateReady);
    EXPECT_TRUE(download.message.contains(QStringLiteral("too long"))) << download.message.toStdString();
    // A package cut off at the deadline leaves no file behind.
    EXPECT_TRUE(storedPackages().isEmpty());
    EXPECT_TRUE(updater->canCheckForUpdates());
}

// A package stream that never ends is cut off at the signed length, whatever
// its chunks: the process does not grow with it, and the check is refused at
// once instead of at its deadline.
TEST_F(UpdaterTest, EndlessPackageStreamStopsAtTheSignedLength)
{
    // The signed package is the stream's first bytes, so only its length can
    // tell them apart.
    const QByteArray signedPackage(64'000, ' ');
    // Chunks of 1, 100 and 65536 bytes, so the cut at 64000 bytes must hold whether it falls
    // inside a chunk or between many.
    for (const qsizetype chunkSize : {qsizetype(1), qsizetype(100), qsizetype(64 * 1024)}) {
        SCOPED_TRACE(chunkSize);
        EndlessStreamServer endless(chunkSize);
        // The signed item describes 64000 spaces, and the endless server sends spaces past that
        // point.
        const QByteArray item = itemJson(QStringLiteral("0.2.0"),
                                         endless.url(QStringLiteral("/kestova-0.2.0.tar.gz")), signedPackage);
        server.set(QStringLiteral("/feed.json"), signedFeed(key, item));
        updater->setFeedUrl(QUrl(server.url(QStringLiteral("/feed.json"))));
        updater->setPublicKeySetting(key.publicKeySetting());
        resetPeakResident();
        const qint64 before = peakResidentBytes();
        QSignalSpy finished(updater.get(), &Updater::checkFinished);
        updater->checkForUpdates();
        // Bounded by the server giving up, never by the clock.
        ASSERT_TRUE(finished.wait(120'000));
        const auto result = finished.first().first().value<Updater::CheckResult>();
        // The refusal names the checksum and arrives when the signed length is reached, not at the
        // package deadline.
        EXPECT_EQ(result.outcome, Updater::Outcome::refused) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QStringLiteral("checksum"))) << result.message.toStdString();
        EXPECT_TRUE(storedPackages().isEmpty());
        // As with the proxy, the updater hangs up once, and the server neither gives up on its own
        // nor grows memory past the caps.
        EXPECT_TRUE(spinUntil([&] { return endless.hangUps() == 1; }));
        EXPECT_EQ(endless.givenUp(), 0);
        EXPECT_LT(endless.bytesSent(), qint64(16) << 20);
        EXPECT_LT(peakResidentBytes() - before, qint64(64) << 20);
    }
}

// A signed feed announcing a package beyond any real one is refused with the
// reason, before a byte of the package is asked for.
TEST_F(UpdaterTest, PackageAnnouncedOverTheCapIsRefusedBeforeDownload)
{
    // serve() sets the package path, feed address and key. The feed is then replaced by one
    // announcing a larger length.
    serve(QStringLiteral("0.2.0"), package);
    QJsonObject item =
        QJsonDocument::fromJson(itemJson(QStringLiteral("0.2.0"), server.url(packagePath), package)).object();
    // JSON numbers are doubles, so the cap plus one is written as a double.
    item.insert(QStringLiteral("length"), double(UpdateFeed::maxPackageBytes + 1));
    server.set(QStringLiteral("/feed.json"),
               signedFeed(key, QJsonDocument(item).toJson(QJsonDocument::Compact)));
    const Updater::CheckResult result = check();
    EXPECT_EQ(result.outcome, Updater::Outcome::refused);
    EXPECT_TRUE(result.message.contains(QStringLiteral("larger"))) << result.message.toStdString();
    // Not one package request is made, so the size is refused from the signed item alone.
    EXPECT_EQ(server.hits(packagePath), 0);
    EXPECT_TRUE(storedPackages().isEmpty());
}

TEST_F(UpdaterTest, SameOrOlderVersionIsUpToDateAndServerErrorsFail)
{
    // 0.1.0 equals the current version and 0.0.9 is older. Neither is downloaded, so replaying an
    // old signed feed fetches nothing.
    for (const QString &version : {QStringLiteral("0.1.0"), QStringLiteral("0.0.9")}) {
        serve(version, package);
        const Updater::CheckResult result = check();
        EXPECT_EQ(result.outcome, Updater::Outcome::upToDate) << version.toStdString();
        EXPECT_EQ(server.hits(packagePath), 0) << "a replayed old feed downloads nothing";
    }
    // A 404 answer for the feed makes the check fail rather than be refused.
    server.set(QStringLiteral("/feed.json"), "gone", 404);
    EXPECT_EQ(check().outcome, Updater::Outcome::failed);

    // A redirect that names no address is a broken answer, asked once.
    server.set(QStringLiteral("/moved.json"), "moved", 302);
    updater->setFeedUrl(QUrl(server.url(QStringLiteral("/moved.json"))));
    const Updater::CheckResult moved = check();
    EXPECT_EQ(moved.outcome, Updater::Outcome::failed);
    EXPECT_TRUE(moved.message.contains(QStringLiteral("redirect without an address")))
        << moved.message.toStdString();
    // One hit shows that a redirect without an address is neither followed nor retried.
    EXPECT_EQ(server.hits(QStringLiteral("/moved.json")), 1);
}

// Without the network module the check fails in words and downloads nothing.
TEST_F(UpdaterTest, WithoutTheNetworkModuleTheCheckSaysSo)
{
    serve(QStringLiteral("0.2.0"), package);
    QTemporaryDir empty;
    // The module folder points at an empty temporary directory, and the swap clears the loaded
    // network module for this scope.
    ScopedEnvironment nowhere("KESTOVA_MODULE_DIR", empty.path().toUtf8());
    NetworkModuleSwap none(nullptr, nullptr, nullptr);
    const Updater::CheckResult result = check();
    EXPECT_EQ(result.outcome, Updater::Outcome::failed);
    // The exact text is required, since this message reaches the user as the reason.
    EXPECT_EQ(result.message, QStringLiteral("The update server could not be reached (network access is "
                                             "unavailable: kestova-network.so is not installed)."));
    // The feed is never requested.
    EXPECT_EQ(server.hits(QStringLiteral("/feed.json")), 0);
    EXPECT_TRUE(storedPackages().isEmpty());
}

TEST_F(UpdaterTest, AutomaticChecksFollowTheSwitchAndTheInterval)
{
    // Announcing the current version means automatic checks end up to date without downloading.
    serve(QStringLiteral("0.1.0"), package);
    // Automatic checks default to on once the settings key is removed.
    EXPECT_TRUE(updater->automaticallyChecksForUpdates());
    updater->setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(QSettings().value(Updater::automaticChecksKey).toBool());
    // With the switch off, start() leaves nothing pending on the clock.
    updater->start();
    EXPECT_EQ(clock.pendingCount(), 0);

    QSignalSpy finished(updater.get(), &Updater::checkFinished);
    // Turning the switch on schedules the first check at firstCheckDelay on the manual clock.
    updater->setAutomaticallyChecksForUpdates(true);
    // One second short of the delay the feed is not yet fetched.
    clock.advance(Updater::firstCheckDelay - std::chrono::seconds(1));
    EXPECT_EQ(server.hits(QStringLiteral("/feed.json")), 0);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(finished.wait(10000));
    // Timer-driven checks report userInitiated as false.
    EXPECT_FALSE(finished.first().first().value<Updater::CheckResult>().userInitiated);
    EXPECT_EQ(server.hits(QStringLiteral("/feed.json")), 1);

    // The next one waits a full day from that check.
    clock.advance(Updater::checkInterval - std::chrono::minutes(1));
    // Events are processed so a check that was already due would start, yet the count stays at 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    clock.advance(std::chrono::minutes(1));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(server.hits(QStringLiteral("/feed.json")), 2);
}

TEST_F(UpdaterTest, ManagerMirrorsCanCheckAndSkipsWhenReleased)
{
    // The manager takes ownership of the updater, and the raw pointer is kept to change its
    // settings directly.
    auto owned = std::make_unique<Updater>(nullptr, &clock);
    owned->setAllowLoopbackHttpForTesting(true);
    Updater *raw = owned.get();
    auto manager = std::make_unique<UpdateManager>(std::move(owned));
    // Results are not presented, so finished checks open no user interface during tests.
    manager->setPresentsResults(false);
    EXPECT_FALSE(manager->canCheck()) << "no feed set";

    QSignalSpy changed(manager.get(), &UpdateManager::canCheckChanged);
    raw->setFeedUrl(QUrl(server.url(QStringLiteral("/feed.json"))));
    raw->setPublicKeySetting(key.publicKeySetting());
    // canCheckChanged fires once: after the feed alone canCheck is still false, and only setting
    // the key turns it true.
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager->canCheck());
    EXPECT_EQ(changed.count(), 1);

    // A change on its way when the manager goes is dropped without harm.
    raw->setFeedUrl(QUrl());
    manager.reset();
    QCoreApplication::processEvents();
}

TEST_F(UpdaterTest, ManagerSwitchAnnouncesBeforeStoring)
{
    auto manager = std::make_unique<UpdateManager>(std::make_unique<Updater>(nullptr, &clock));
    manager->setPresentsResults(false);
    std::optional<bool> seenAtAnnounce;
    // The handler reads the switch while willChange is being emitted, to see whether the new value
    // is already stored.
    QObject::connect(manager.get(), &UpdateManager::willChange,
                     [&] { seenAtAnnounce = manager->automaticallyChecksForUpdates(); });
    manager->setAutomaticallyChecksForUpdates(false);
    // The handler saw the old value true, so the switch is announced before it is stored.
    EXPECT_EQ(seenAtAnnounce, true);
    EXPECT_FALSE(manager->automaticallyChecksForUpdates());
    manager->setAutomaticallyChecksForUpdates(true);
    // Turning the switch back on writes it through to settings.
    EXPECT_TRUE(QSettings().value(Updater::automaticChecksKey).toBool());

    // The first manager is the application's; views find it there.
    EXPECT_EQ(UpdateManager::current(), manager.get());
    manager.reset();
    EXPECT_EQ(UpdateManager::current(), nullptr);
}
