#include "kestova/services/LibsecretSecretStore.h"
#include "kestova/services/PromptCancellation.h"

#include "common/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace kestova;

namespace {

// Every test uses its own service name, so test processes running side by
// side in the same keyring never see each other's items.
class RealKeyring : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        service = QStringLiteral("com.orvanta.smbfs.test.%1.%2")
                      .arg(QCoreApplication::applicationPid())
                      .arg(++counter);
        store = std::make_unique<LibsecretSecretStore>(service);
    }
    void TearDown() override
    {
        store->remove(QStringLiteral("ledger-key"));
        store->remove(QStringLiteral("user-credentials"));
    }
    test::SecretServiceLock keyringTurn;
    QString service;
    std::unique_ptr<LibsecretSecretStore> store;
};

// Raw key bytes, with a zero byte and a 0xFF byte in them.
QByteArray binaryKey()
{
    QByteArray key(32, '\0');
    for (int i = 0; i < key.size(); ++i)
        key[i] = static_cast<char>(i * 37 + 1);
    key[5] = '\0';
    key[6] = static_cast<char>(0xFF);
    return key;
}

} // namespace

TEST_F(RealKeyring, MissingItemIsNotFoundAndRemovingItIsNoFailure)
{
    const auto r = store->read(QStringLiteral("ledger-key"));
    EXPECT_EQ(r.status, SecretStore::Status::NotFound);
    EXPECT_TRUE(r.data.isEmpty());
    EXPECT_TRUE(store->remove(QStringLiteral("ledger-key")));
    EXPECT_TRUE(store->removeNonSynchronizable(QStringLiteral("ledger-key")));
}

TEST_F(RealKeyring, BinaryValueRoundTripsAndAWriteReplacesTheItem)
{
    const QByteArray key = binaryKey();
    ASSERT_TRUE(store->write(QStringLiteral("ledger-key"), key));
    auto r = store->read(QStringLiteral("ledger-key"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data, key);
    EXPECT_TRUE(r.synchronizable);

    // A second write replaces the value instead of adding a second item.
    const QByteArray json = QByteArrayLiteral("{\"username\":\"ana\"}");
    ASSERT_TRUE(store->write(QStringLiteral("ledger-key"), json));
    EXPECT_EQ(store->read(QStringLiteral("ledger-key")).data, json);

    // Accounts are separate items.
    EXPECT_EQ(store->read(QStringLiteral("user-credentials")).status, SecretStore::Status::NotFound);

    EXPECT_TRUE(store->remove(QStringLiteral("ledger-key")));
    EXPECT_EQ(store->read(QStringLiteral("ledger-key")).status, SecretStore::Status::NotFound);
}

TEST_F(RealKeyring, LocalOnlyItemIsFoundThenMovedToASynchronizableOne)
{
    const QByteArray key = binaryKey();
    ASSERT_TRUE(store->writeNonSynchronizable(QStringLiteral("ledger-key"), key));
    auto r = store->read(QStringLiteral("ledger-key"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data, key);
    EXPECT_FALSE(r.synchronizable);

    ASSERT_TRUE(store->write(QStringLiteral("ledger-key"), key));
    ASSERT_TRUE(store->removeNonSynchronizable(QStringLiteral("ledger-key")));
    r = store->read(QStringLiteral("ledger-key"));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.synchronizable);
    EXPECT_EQ(r.data, key);

    // Removing the synchronizable item leaves nothing behind.
    ASSERT_TRUE(store->remove(QStringLiteral("ledger-key")));
    EXPECT_EQ(store->read(QStringLiteral("ledger-key")).status, SecretStore::Status::NotFound);
}

TEST_F(RealKeyring, OtherServicesItemsAreInvisible)
{
    LibsecretSecretStore other(service + QStringLiteral(".other"));
    ASSERT_TRUE(other.write(QStringLiteral("ledger-key"), binaryKey()));
    EXPECT_EQ(store->read(QStringLiteral("ledger-key")).status, SecretStore::Status::NotFound);
    EXPECT_TRUE(store->remove(QStringLiteral("ledger-key")));
    EXPECT_TRUE(other.read(QStringLiteral("ledger-key")).ok());
    EXPECT_TRUE(other.remove(QStringLiteral("ledger-key")));
}

// Without a reachable Secret Service every call reports the keyring as
// unavailable, never as an empty keyring. Runs in a fresh process so the
// unreachable bus is the first one libsecret sees.
TEST(LibsecretSecretStoreDeathTest, UnreachableServiceIsUnavailableNotMissing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestova-no-bus");
            LibsecretSecretStore unreachable(QStringLiteral("com.orvanta.smbfs.test.nobus"));
            const auto r = unreachable.read(QStringLiteral("ledger-key"));
            const bool writeFailed = !unreachable.write(QStringLiteral("ledger-key"), QByteArray(32, 'k'));
            const bool removeFailed = !unreachable.remove(QStringLiteral("ledger-key"));
            std::_Exit(r.status == SecretStore::Status::Unavailable && writeFailed && removeFailed ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(RealKeyring, WhileQuittingAnOpenKeyringStillServesWithoutPrompts)
{
    // The last save needs the ledger key after quitting has started.
    const QByteArray key = binaryKey();
    ASSERT_TRUE(store->write(QStringLiteral("ledger-key"), key));
    // Reachable and open: nothing for the user to fix.
    EXPECT_EQ(store->problem(), SecretStore::Problem::Refused);
    PromptCancellation::cancelAll();
    const auto read = store->read(QStringLiteral("ledger-key"));
    const bool written = store->write(QStringLiteral("user-credentials"), "{}");
    const bool removed = store->remove(QStringLiteral("user-credentials"));
    PromptCancellation::reset();
    EXPECT_EQ(read.status, SecretStore::Status::Ok);
    EXPECT_EQ(read.data, key);
    EXPECT_TRUE(written);
    EXPECT_TRUE(removed);
}
