#include "kestova/app/WindowPlacement.h"
#include "kestova/ui/theme/AccentDayStore.h"

#include "AppTestSupport.h"
#include "common/FileContents.h"
#include "common/RecordedFolderFlushes.h"

#include <QScopeGuard>
#include <QSettings>
#include <QTimeZone>
#include <QWidget>

using namespace kestova;
using namespace kestova::test;

// Kestova.conf is replaced by a rename at each write; the new name lasts a
// power cut only once its folder is on the disk. The window's place, the
// last section (kept and forgotten) and the accent of the day are each
// followed by a flush of that folder while the file holds the change.
TEST(SettingsFile, EveryWriteFlushesItsFolderOnceTheFileHoldsTheChange)
{
    QSettings().clear();
    const auto cleared = qScopeGuard([] { QSettings().clear(); });
    RecordedFolderFlushes flushes;
    const QString file = QSettings().fileName();

    ManualClock clock;
    auto persistence = std::make_shared<FakePersistence>();
    DataStore store(persistence, std::make_shared<FakeAuth>(), std::make_shared<FakeOCR>(), nullptr, &clock);
    QWidget window;
    window.setGeometry(40, 50, 900, 700);
    AccentDayStore accents(nullptr, QString::fromLatin1(AccentDayStore::defaultKey),
                           [](qsizetype) { return 0; });

    const struct {
        const char *what;
        std::function<void()> write;
        // The file holds the change.
        std::function<bool(const QByteArray &)> holds;
    } cases[] = {
        {"the window's place", [&] { WindowPlacement::save(&window, QStringLiteral("testWindowGeometry")); },
         [](const QByteArray &bytes) { return bytes.contains("testWindowGeometry="); }},
        {"the last section", [&] { store.navigate(Section::vendors); },
         [](const QByteArray &bytes) { return bytes.contains("lastSection=vendors"); }},
        {"the last section forgotten at sign-out", [&] { store.signOut(); },
         [](const QByteArray &bytes) { return !bytes.isEmpty() && !bytes.contains("lastSection="); }},
        {"the accent of the day",
         [&] {
             accents.accentHex({QStringLiteral("#5b8def"), QStringLiteral("#e0663c")},
                               QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc()));
         },
         [](const QByteArray &bytes) { return bytes.contains(AccentDayStore::defaultKey); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(flushes.flushedAfter(file, c.write));
        const QByteArray now = readFile(file);
        EXPECT_TRUE(c.holds(now)) << now.constData();
    }
}
