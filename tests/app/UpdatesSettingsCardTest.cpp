/*
 * Tests the updates card in settings: its static text for the last-check line and the version
 * label, and a live card following an UpdateManager's can-check state, automatic switch and stored
 * last-check time. The fixture clears the updater's settings keys and builds a manager with result
 * presentation off.
 */
#include "UpdateTestSupport.h"

#include "kestova/app/UpdateManager.h"
#include "kestova/app/UpdatesSettingsCard.h"
#include "kestova/components/StyledButton.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestova;

namespace {

class UpdatesSettingsCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removing the keys gives every test no feed, no key, the default switch and no check
        // date.
        QSettings settings;
        for (const QString &key :
             {Updater::feedUrlKey, Updater::publicKeyKey, Updater::automaticChecksKey, Updater::lastCheckKey})
            settings.remove(key);
        manager = std::make_unique<UpdateManager>(std::make_unique<Updater>(nullptr, &clock));
        manager->setPresentsResults(false);
    }

    ManualClock clock;
    std::unique_ptr<UpdateManager> manager;
};

} // namespace

TEST(UpdatesSettingsCardText, LastCheckLineAndVersion)
{
    // Every case is measured from this one instant.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    const struct {
        std::optional<QDateTime> last;
        const char *text;
    } cases[] = {
        {std::nullopt, "Not checked yet."},
        {now, "Last checked now."},
        {now.addSecs(-45), "Last checked 45 seconds ago."},
        {now.addSecs(-60), "Last checked 1 minute ago."},
        {now.addSecs(-2 * 3600 - 10), "Last checked 2 hours ago."},
        {now.addDays(-1), "Last checked yesterday."},
        {now.addDays(-3), "Last checked 3 days ago."},
        {now.addDays(-8), "Last checked last week."},
        {now.addDays(-70), "Last checked 2 months ago."},
        {now.addDays(-800), "Last checked 2 years ago."},
        {now.addSecs(3 * 3600), "Last checked in 3 hours."},
    };
    // Rounding shown by the cases: two hours and ten seconds reads "2 hours", eight days "last
    // week", seventy days "2 months", and a time three hours ahead "in 3 hours".
    for (const auto &c : cases)
        EXPECT_EQ(UpdatesSettingsCard::lastCheckText(c.last, now), QString::fromUtf8(c.text));

    // The application version is saved and restored around the test. An empty version shows an em
    // dash in its place.
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(UpdatesSettingsCard::versionText(), QStringLiteral("Kestova \u2014"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    EXPECT_EQ(UpdatesSettingsCard::versionText(), QStringLiteral("Kestova 0.1.0"));
    QCoreApplication::setApplicationVersion(saved);
}

TEST_F(UpdatesSettingsCardTest, FollowsTheManager)
{
    UpdatesSettingsCard card(*manager);
    card.resize(520, card.sizeHint().height());
    card.show();
    EXPECT_EQ(card.lastCheckLine()->text(), QStringLiteral("Not checked yet."));
    // The button stays disabled until both a feed address and a key are set.
    EXPECT_FALSE(card.checkNowButton()->isEnabled()) << "no feed set";
    EXPECT_TRUE(card.automaticSwitch()->isChecked());

    test::SigningKey key;
    manager->controller().setFeedUrl(QUrl(QStringLiteral("https://updates.example/feed.json")));
    manager->controller().setPublicKeySetting(key.publicKeySetting());
    // Processing events lets the card receive the manager's can-check change.
    QCoreApplication::processEvents();
    EXPECT_TRUE(card.checkNowButton()->isEnabled());

    // A click on the switch turns automatic checks off in the manager, and a second click turns
    // them back on and stores that in settings.
    QTest::mouseClick(card.automaticSwitch(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager->automaticallyChecksForUpdates());
    EXPECT_FALSE(card.automaticSwitch()->isChecked());
    QTest::mouseClick(card.automaticSwitch(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QSettings().value(Updater::automaticChecksKey).toBool());

    // The time is written as ISO text with milliseconds, two hours before the shared clock's now.
    // refresh() rereads it.
    QSettings().setValue(Updater::lastCheckKey,
                         Clock::shared().now().addSecs(-7200).toString(Qt::ISODateWithMs));
    card.refresh();
    EXPECT_EQ(card.lastCheckLine()->text(), QStringLiteral("Last checked 2 hours ago."));

    const QImage image = card.grab().toImage();
    int nonWhite = 0;
    // Every third pixel in each direction is sampled, and more than 200 non-white samples shows
    // that the card painted visible content.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            nonWhite += image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(nonWhite, 200);
}
