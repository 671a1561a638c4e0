/*
 * These tests cover the daily accent colour. AccentDayStore keeps a JSON record of today's UTC
 * date, its colour and a history of earlier days in QSettings under one key. On each read for a
 * new day, it picks from the colours not used recently. The fixture injects the picker as a
 * lambda, so every choice is deterministic. The Theme test drives the store through a ManualClock
 * set as the shared clock, and checks how a manual accent overrides the daily one.
 */
#include "kestova/ui/theme/Theme.h"

#include "kestova/services/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestova;

namespace {

class AccentDayStoreTest : public ::testing::Test {
protected:
    // The ini file lives in a temporary directory, so every test starts with empty settings.
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    qsizetype nextPick = 0;
    // The picker gets the number of open candidates. Taking nextPick modulo that count keeps any
    // nextPick in range, so a test can set it to 0, 3 or 18 without knowing how many are left.
    AccentDayStore store{&settings, QStringLiteral("orvanta_accent_day"),
                         [this](qsizetype count) { return nextPick % count; }};
    const QStringList &palette = Theme::accentPalette();

    // Builds instants at whole hours in UTC, offset by days from the fixture's base day.
    static QDateTime day(int offset, int hour = 12)
    {
        return QDateTime(QDate(2026, 3, 1).addDays(offset), QTime(hour, 0), Qt::UTC);
    }
};

} // namespace

TEST_F(AccentDayStoreTest, FirstReadPicksAndRecordsTheDay)
{
    nextPick = 3;
    EXPECT_EQ(store.accentHex(palette, day(0)), palette.at(3));
    const auto record = store.load();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->date, QStringLiteral("2026-03-01"));
    EXPECT_EQ(record->color, palette.at(3));
    EXPECT_TRUE(record->history.isEmpty());
    const QJsonObject stored =
        QJsonDocument::fromJson(settings.value("orvanta_accent_day").toByteArray()).object();
    // QJsonObject::keys() is sorted, so this pins the record to exactly these three fields.
    EXPECT_EQ(stored.keys(), (QStringList{"color", "date", "history"}));

    // Same UTC day: same colour, nothing written.
    nextPick = 5;
    settings.setValue("marker", 1);
    EXPECT_EQ(store.accentHex(palette, day(0, 23)), palette.at(3));
    EXPECT_EQ(store.load(), record);
}

TEST_F(AccentDayStoreTest, SevenDaysUseEveryColourThenRepeat)
{
    QStringList seen;
    for (int i = 0; i < 8; ++i) {
        // The expectations show the history is capped at six earlier days. On the eighth day,
        // every colour except the first day's is still recent, so that colour is forced whatever
        // nextPick is.
        nextPick = i * 3; // any choice among what is left
        seen.append(store.accentHex(palette, day(i)));
    }
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.begin() + 7).size(), 7);
    EXPECT_EQ(seen.at(7), seen.at(0));
    const auto record = store.load();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->history.size(), 6);
    EXPECT_EQ(record->history.last().date, QStringLiteral("2026-03-07"));
}

TEST_F(AccentDayStoreTest, NextDayAvoidsYesterdayAndOldEntriesLapse)
{
    nextPick = 0;
    const QString first = store.accentHex(palette, day(0));
    const QString second = store.accentHex(palette, day(1));
    EXPECT_NE(first, second);
    // Moving to a new day pushes the previous day's date and colour into the history.
    EXPECT_EQ(store.load()->history, (QList<AccentDayStore::Entry>{{"2026-03-01", first}}));

    // Ten days later nothing counts as recent: the whole palette is open again.
    nextPick = 0;
    // After a ten-day gap the history is emptied, so index 0 of the full palette is chosen.
    EXPECT_EQ(store.accentHex(palette, day(11)), palette.at(0));
    EXPECT_TRUE(store.load()->history.isEmpty());
}

TEST_F(AccentDayStoreTest, DayChangesAtUtcMidnight)
{
    nextPick = 0;
    const QDateTime lateUtc(QDate(2026, 3, 1), QTime(23, 59), Qt::UTC);
    const QString first = store.accentHex(palette, lateUtc);
    // 01:00 the next day in UTC+2 is still 23:00 on the first in UTC.
    EXPECT_EQ(store.accentHex(palette, lateUtc.addSecs(-3600).toOffsetFromUtc(7200)), first);
    EXPECT_NE(store.accentHex(palette, lateUtc.addSecs(120)), first);
}

TEST_F(AccentDayStoreTest, OutOfOrderHistoryKeepsOnlySixAndFallsBack)
{
    // Seven recent entries covering the whole palette (after the clock was set back).
    AccentDayStore::Record record{"2026-03-10", palette.at(6), {}};
    for (int i = 0; i < 6; ++i)
        record.history.append({QStringLiteral("2026-03-1%1").arg(i + 1), palette.at(i)});
    store.save(record);
    nextPick = 0;
    // After the pick, the history is cut back to six entries and the stored day is appended last,
    // even though its date is earlier than the other entries.
    const QString pick = store.accentHex(palette, day(15)); // 2026-03-16
    EXPECT_NE(pick, palette.at(6)); // every colour is recent: avoid the stored day's colour
    const auto saved = store.load();
    EXPECT_EQ(saved->history.size(), 6);
    EXPECT_EQ(saved->history.last(), (AccentDayStore::Entry{"2026-03-10", palette.at(6)}));
}

TEST_F(AccentDayStoreTest, CorruptRecordIsReplaced)
{
    // The four values are unreadable JSON, a non-string colour, a missing history, and a value
    // that is not JSON text at all. Each must load as nothing and then be overwritten by a fresh
    // valid pick.
    for (const QVariant &bad :
         {QVariant(QByteArray("{not json")), QVariant(QByteArray(R"({"date":"x","color":1,"history":[]})")),
          QVariant(QByteArray(R"({"date":"x","color":"#fff"})")), QVariant(42)}) {
        settings.setValue("orvanta_accent_day", bad);
        EXPECT_FALSE(store.load());
        nextPick = 2;
        EXPECT_EQ(store.accentHex(palette, day(0)), palette.at(2));
        EXPECT_TRUE(store.load());
        // Clearing the key makes the next bad value the only thing stored.
        settings.remove("orvanta_accent_day");
    }
}

TEST(Theme, ManualAccentOverridesExceptTheDefault)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    ManualClock clock;
    clock.setNow(QDateTime(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC));
    // Theme reads time through the shared clock, so the local ManualClock fixes the day. It is
    // reset to null at the end because the clock object does not outlive this test.
    Clock::setShared(&clock);
    Theme theme(std::make_unique<AccentDayStore>(&settings, QStringLiteral("orvanta_accent_day"),
                                                 [](qsizetype) { return qsizetype(4); }));
    EXPECT_EQ(theme.accentHex(), QStringLiteral("#6b6fae"));
    int changes = 0;
    QObject::connect(&theme, &Theme::accentChanged, [&] { ++changes; });
    // Setting the default accent in its exact lowercase form leaves the daily colour in place.
    theme.setManualAccent(QStringLiteral("#3f6ea3"));
    EXPECT_EQ(theme.accentHex(), QStringLiteral("#6b6fae"));
    // The uppercase spelling differs as text, so it counts as a real override and is returned
    // verbatim.
    theme.setManualAccent(QStringLiteral("#3F6EA3"));
    EXPECT_EQ(theme.accentHex(), QStringLiteral("#3F6EA3"));
    theme.setManualAccent(QStringLiteral("nonsense"));
    EXPECT_EQ(theme.accentHex(), QStringLiteral("nonsense"));
    // Unparseable override text is kept as given, while every derived colour falls back to black,
    // matching rgbComponents.
    EXPECT_EQ(theme.accentColor(), QColor(Qt::black));
    EXPECT_EQ(theme.accentPressedColor(), QColor(Qt::black));
    EXPECT_EQ(changes, 3);

    theme.setManualAccent(QStringLiteral("#3f6ea3"));
    // Clearing the override restores the daily accent. The tint and text colours are then Oklab
    // mixes of it, 87% toward white and 30% toward black.
    theme.setManualAccent(std::nullopt);
    const Rgb accent = rgbComponents(QStringLiteral("#6b6fae"));
    EXPECT_EQ(theme.accentTint(), mixOklab(accent, whiteComponents(), 0.87));
    EXPECT_EQ(theme.accentTextColor(), mixOklab(accent, blackComponents(), 0.3));
    Clock::setShared(nullptr);
}
