/*
 * Checks the id generators: upper-case version-4 UUIDs, prefixed record ids made from eight hex
 * characters, and the vendor internal id range. Ids::ScopedRandomSource installs a caller's random
 * function for as long as the object lives, which makes generated ids repeatable.
 */
#include "kestova/model/Ids.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kestova;

TEST(Ids, UuidIsUpperCaseVersion4)
{
    // The literal 4 pins the version digit and [89AB] the variant nibble. Fifty draws give a wrong
    // case or version many chances to appear.
    static const QRegularExpression shape(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(shape.match(Ids::uuid()).hasMatch());
    EXPECT_NE(Ids::uuid(), Ids::uuid());
}

TEST(Ids, PrefixedFormsTakeEightCharactersOfAUuid)
{
    const struct {
        QString (*make)();
        const char *prefix;
    } cases[] = {{&Ids::transactionId, "t-"},
                 {&Ids::importId, "r-"},
                 {&Ids::vendorId, "v-"},
                 {&Ids::correctionId, "vc-"},
                 {&Ids::invoiceId, "inv-"}};
    for (const auto &c : cases) {
        const QString id = c.make();
        const QString prefix = QLatin1String(c.prefix);
        EXPECT_TRUE(id.startsWith(prefix)) << id.toStdString();
        // The length is the prefix plus exactly eight, so an "inv-" id has 12 characters.
        EXPECT_EQ(id.size(), prefix.size() + 8);
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(id.mid(prefix.size())).hasMatch());
    }
}

TEST(Ids, InjectedSourceMakesIdsRepeatable)
{
    quint64 counter = 0;
    QString first, second;
    {
        // The lambda captures counter by reference. Resetting it to zero replays the same values,
        // and the equal strings show the UUID depends only on the values drawn.
        Ids::ScopedRandomSource source([&] { return 0x0123456789ABCDEFull * ++counter; });
        first = Ids::uuid();
    }
    counter = 0;
    {
        Ids::ScopedRandomSource source([&] { return 0x0123456789ABCDEFull * ++counter; });
        second = Ids::uuid();
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, QStringLiteral("01234567-89AB-4DEF-8246-8ACF13579BDE"));
}

TEST(Ids, VendorInternalIdStaysInRange)
{
    // Zero, values on either side of 90000 and a value near the top of quint64 must each give a
    // number from 10000 to 99999 after "V-".
    for (const quint64 r : {quint64(0), quint64(89999), quint64(90000), ~quint64(0) - 100000}) {
        Ids::ScopedRandomSource source([r] { return r; });
        const QString id = Ids::vendorInternalId();
        ASSERT_TRUE(id.startsWith(QStringLiteral("V-")));
        const int n = id.mid(2).toInt();
        EXPECT_GE(n, 10000);
        EXPECT_LE(n, 99999);
    }
}
