/*
 * Tests the per-field graduation tracker: observations that pair two values of a field, user
 * feedback, sorted reports, and saving to a JSON file through a background writer. The fixture
 * installs a ManualClock as the shared clock. Before each test it closes the tracker and deletes
 * its file, so every test starts unloaded and empty. HeldWriter replaces the learned parser's file
 * reader so that the first graduation write stalls. That lets tests show that queued writes
 * coalesce and that close() waits for them.
 */
#include "kestova/learning/NelkaGraduation.h"
#include "kestova/services/BoundedFile.h"
#include "kestova/services/Clock.h"

#include "common/TestSupport.h"
#include "common/WriteFailures.h"

#include "nelka/NelkaFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kestova;
using nelka::NelkaFieldType;
using nelka::NelkaGradState;

namespace {

class NelkaGraduationTest : public ::testing::Test {
protected:
    // close() runs before the file is removed, so a write still queued from an earlier test cannot
    // recreate the file afterwards.
    void SetUp() override
    {
        Clock::setShared(&clock);
        NelkaGraduation::close();
        QFile::remove(NelkaGraduation::filePath());
    }
    void TearDown() override
    {
        NelkaGraduation::close();
        Clock::setShared(nullptr);
    }

    // Installed as the shared clock for every test; no test here moves it.
    ManualClock clock;
};

// Builds one observation for a field key. nl and fm are the two values compared, and either may be
// absent; per the test below, fm is the model's value. The kind defaults to money, so the money
// rule applies.
NelkaGraduation::Observation obs(const QString &key, std::optional<QString> nl, std::optional<QString> fm,
                                 NelkaFieldType kind = NelkaFieldType::money)
{
    return {key, kind, std::move(nl), std::move(fm)};
}

} // namespace

// Each row gives two values, a kind, and whether agrees() must call them equal. Money compares as
// numbers after symbols and grouping commas go: 12.504 and 12.50 agree, 12.50 and 12.51 do not,
// and 12,50 is not read as 12.50. Text ignores case and extra spaces, but an extra word breaks
// agreement. An empty or blank value never agrees with a filled one.
TEST(NelkaGraduationAgrees, RulesPerKind)
{
    struct Case {
        const char *a, *b;
        NelkaFieldType kind;
        bool agree;
    };
    const Case cases[] = {
        {"$1,234.50", "1234.5", NelkaFieldType::money, true},
        {"12.50", "12.51", NelkaFieldType::money, false},
        {"12.504", "12.50", NelkaFieldType::money, true},
        {"12,50", "12.50", NelkaFieldType::money, false},
        {"ABC", "abc", NelkaFieldType::money, true}, // no digits: text rule
        {"-", "-", NelkaFieldType::money, true},     // a minus alone is no number: text rule
        {"  Corner  Cafe ", "corner cafe", NelkaFieldType::text, true},
        {"Corner Cafe Ltd", "corner cafe", NelkaFieldType::text, false},
        {"2024-01-05", "2024/01/05", NelkaFieldType::date, true},
        {"Jan 5 2024", "2024-01-05", NelkaFieldType::date, false},
        {"Info@Shop.COM/", "info@shop.com", NelkaFieldType::email, true},
        {"https://Shop.com/", "https://shop.com", NelkaFieldType::url, true},
        {"(555) 123-4567", "555.123.4567", NelkaFieldType::phone, true},
        {"n/a", "none", NelkaFieldType::phone, true}, // both without digits
        {"", "12.00", NelkaFieldType::money, false},
        {"abc", "  \n", NelkaFieldType::text, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NelkaGraduation::agrees(c.a, c.b, c.kind), c.agree) << c.a << " vs " << c.b;
    // The expected result keeps the superscript, the fraction and the Arabic-Indic digit, so
    // non-ASCII numeric characters count as digits; only the letter is dropped.
    EXPECT_EQ(digitsOnly(QStringLiteral("a1²½٣")), QStringLiteral("1²½٣"));
}

// An empty list writes nothing. A list whose only pair is blank still creates the file on flush,
// yet counts nothing as applicable. Twenty-nine agreeing totals leave total learning. The
// thirtieth graduates it, and that is the only transition returned.
TEST_F(NelkaGraduationTest, ObservationsGraduateOnThirtiethAndSkipBlankPairs)
{
    auto r = NelkaGraduation::observe({});
    EXPECT_TRUE(r.transitions.isEmpty());
    EXPECT_FALSE(QFile::exists(NelkaGraduation::filePath()));

    r = NelkaGraduation::observe({obs("tip", std::nullopt, QStringLiteral("  "))});
    EXPECT_TRUE(NelkaGraduation::flush());
    EXPECT_TRUE(QFile::exists(NelkaGraduation::filePath())); // saved even when all were skipped
    for (const auto &rep : NelkaGraduation::reports())
        EXPECT_EQ(rep.applicable, 0);

    for (int i = 1; i <= 29; ++i)
        EXPECT_TRUE(NelkaGraduation::observe({obs("total", "12.00", "12")}).transitions.isEmpty());
    // Merchant carries only the first value. The reports below expect agreement 1.0 for it,
    // whereas subtotal, which carries only the model's value, scores 0.0.
    r = NelkaGraduation::observe({obs("total", "12.00", "12"), obs("merchant", "Cafe", std::nullopt)});
    ASSERT_EQ(r.transitions.size(), 1);
    EXPECT_EQ(r.transitions[0].key, "total");
    EXPECT_EQ(r.transitions[0].to, NelkaGradState::graduated);
    EXPECT_EQ(r.graduated, QSet<QString>{"total"});
    EXPECT_EQ(NelkaGraduation::graduatedKeys(), QSet<QString>{"total"});

    // Only the model's value: a disagreement.
    NelkaGraduation::observe({obs("subtotal", std::nullopt, "3.00")});
    for (const auto &rep : NelkaGraduation::reports()) {
        if (rep.descriptor.key == "subtotal") {
            EXPECT_EQ(rep.agreement, 0.0);
        }
        if (rep.descriptor.key == "merchant") {
            EXPECT_EQ(rep.agreement, 1.0);
        }
    }
}

// Five confirmations return no transition, the sixth graduates the field, and a single correction
// moves it straight back from graduated to learning.
TEST_F(NelkaGraduationTest, UserFeedbackPromotesOnSixthConfirmationAndCorrectionDemotes)
{
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(NelkaGraduation::recordUserFeedback("vendor.email", true));
    const auto up = NelkaGraduation::recordUserFeedback("vendor.email", true);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->to, NelkaGradState::graduated);
    const auto down = NelkaGraduation::recordUserFeedback("vendor.email", false);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->from, NelkaGradState::graduated);
    EXPECT_EQ(down->to, NelkaGradState::learning);
}

// reports() on a fresh tracker must not create the file. It returns one learning report per
// descriptor, all at zero promotion. The loop checks the order: every receipt-scope field comes
// before the vendor ones, and each group is sorted by label. lastLabel is cleared where the vendor
// group begins so that the two groups are compared separately.
TEST_F(NelkaGraduationTest, ReportsWithoutFileAreSortedAndCreateNothing)
{
    const auto reps = NelkaGraduation::reports();
    EXPECT_FALSE(QFile::exists(NelkaGraduation::filePath()));
    ASSERT_EQ(reps.size(), NelkaGraduation::allDescriptors().size());
    bool seenVendor = false;
    QString lastLabel;
    for (const auto &r : reps) {
        EXPECT_EQ(r.state, NelkaGradState::learning);
        EXPECT_EQ(r.promotion, 0.0);
        EXPECT_FALSE(r.graduatedAt);
        const bool vendor = r.descriptor.scope == NelkaGraduation::Scope::vendor;
        if (vendor && !seenVendor) {
            seenVendor = true;
            lastLabel.clear();
        }
        EXPECT_FALSE(!vendor && seenVendor) << "receipt fields come first";
        EXPECT_LE(lastLabel, r.descriptor.label);
        lastLabel = r.descriptor.label;
    }
    EXPECT_TRUE(seenVendor);
    // allDescriptors() begins with total, labelled Amount, and ends with the vendor website field,
    // of kind url.
    const auto all = NelkaGraduation::allDescriptors();
    EXPECT_EQ(all.first().key, "total");
    EXPECT_EQ(all.first().label, "Amount");
    EXPECT_EQ(all.last().label, QString::fromUtf8("Vendor · Website"));
    EXPECT_EQ(all.last().kind, NelkaFieldType::url);
}

// The file parses as JSON but holds an unknown state, so it is undecodable. It loads as empty, and
// the next write replaces it with only the newly observed tax field. The original bytes are kept
// beside it under a .corrupt suffix. reset() then writes an empty fields object.
TEST_F(NelkaGraduationTest, UndecodableFileReadsEmptyAndIsReplacedAndResetEmpties)
{
    QFile f(NelkaGraduation::filePath());
    QDir().mkpath(NelkaGraduation::folderPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"fields":{"total":{"state":"retired"}}})");
    f.close();
    EXPECT_TRUE(NelkaGraduation::graduatedKeys().isEmpty());
    NelkaGraduation::observe({obs("tax", "1.00", "1.00")});
    ASSERT_TRUE(NelkaGraduation::flush());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject fields = QJsonDocument::fromJson(f.readAll()).object().value("fields").toObject();
    f.close();
    EXPECT_EQ(fields.keys(), QStringList{"tax"});
    QFile aside(NelkaGraduation::filePath() + ".corrupt");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "the undecodable file is kept aside";
    EXPECT_EQ(aside.readAll(), QByteArray(R"({"fields":{"total":{"state":"retired"}}})"));

    NelkaGraduation::reset();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(R"({"fields":{}})"));
    EXPECT_TRUE(NelkaGraduation::graduatedKeys().isEmpty());
}

namespace {

// Holds the graduation writer inside its first write: every write first
// reads the old file through the learned parser's reader, which this
// replaces for as long as it lives. Counts those reads and how many ran at
// once.
class HeldWriter {
public:
    // Only reads of the graduation file are counted, and only the first is held, for up to 30
    // seconds or until release(). Every read is still served by BoundedFile, so the writer sees
    // the real old file.
    HeldWriter()
    {
        nelka::NelkaFiles::setReader([this](const QString &path) {
            if (path == NelkaGraduation::filePath()) {
                // m_inFlight counts reads that are inside the lambda at the same moment, and
                // m_mostAtOnce keeps its highest value; 1 means writes never overlapped.
                const int inFlight = ++m_inFlight;
                m_mostAtOnce = std::max(m_mostAtOnce.load(), inFlight);
                if (++m_writes == 1)
                    m_release.tryAcquire(1, 30000);
                --m_inFlight;
            }
            return BoundedFile::readOrLog(path, BoundedFile::Kind::Model);
        });
    }
    // Releases first so that a held write can finish, then flushes so that the pending write ends
    // while this object's captured members still exist. Finally it puts back a reader with the
    // same BoundedFile behaviour.
    ~HeldWriter()
    {
        release();
        NelkaGraduation::flush();
        nelka::NelkaFiles::setReader(
            [](const QString &path) { return BoundedFile::readOrLog(path, BoundedFile::Kind::Model); });
    }

    // Spins for up to 30 seconds until the first graduation-file read has begun, which means the
    // writer is now blocked inside it.
    bool waitUntilHeld()
    {
        return kestova::test::spinUntil([this] { return m_writes >= 1; }, 30000);
    }
    // The exchange gives the semaphore at most one token, whether the test or the destructor calls
    // release() first.
    void release()
    {
        if (!m_released.exchange(true))
            m_release.release();
    }
    int writes() const { return m_writes; }
    int mostAtOnce() const { return m_mostAtOnce; }

private:
    QSemaphore m_release;
    std::atomic<bool> m_released{false};
    std::atomic<int> m_writes{0};
    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_mostAtOnce{0};
};

// Reads the file directly, bypassing the tracker's memory; a missing file and unparsable JSON both
// give an empty object.
QJsonObject fieldsOnDisk()
{
    QFile f(NelkaGraduation::filePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value("fields").toObject();
}

// Returns the in-memory applicable count of one key, or -1 when no descriptor has that key.
qint64 applicable(const QString &key)
{
    for (const NelkaGraduation::Report &r : NelkaGraduation::reports())
        if (r.descriptor.key == key)
            return r.applicable;
    return -1;
}

} // namespace

// Thirty agreeing totals graduate total, thirty disagreeing taxes leave tax learning, and one
// correction adds vendor.phone, so the file lists exactly those three keys. After close(), the
// next call reloads from the file, and every report, graduatedAt included, must match the one
// taken before.
TEST_F(NelkaGraduationTest, StateSurvivesAFlushAndAReload)
{
    for (int i = 0; i < 30; ++i)
        NelkaGraduation::observe({obs("total", "12.00", "12"), obs("tax", "1.00", "2.00")});
    NelkaGraduation::recordUserFeedback("vendor.phone", false);
    const QList<NelkaGraduation::Report> before = NelkaGraduation::reports();
    ASSERT_TRUE(NelkaGraduation::flush());
    EXPECT_EQ(fieldsOnDisk().keys(), (QStringList{"tax", "total", "vendor.phone"}));

    ASSERT_TRUE(NelkaGraduation::close());
    EXPECT_EQ(NelkaGraduation::graduatedKeys(), QSet<QString>{"total"});
    const QList<NelkaGraduation::Report> after = NelkaGraduation::reports();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].descriptor.key, before[i].descriptor.key);
        EXPECT_EQ(after[i].state, before[i].state) << before[i].descriptor.key.toStdString();
        EXPECT_EQ(after[i].applicable, before[i].applicable) << before[i].descriptor.key.toStdString();
        EXPECT_EQ(after[i].agreement, before[i].agreement) << before[i].descriptor.key.toStdString();
        EXPECT_EQ(after[i].userCorrections, before[i].userCorrections);
        EXPECT_EQ(after[i].graduatedAt, before[i].graduatedAt);
    }
}

// While the first write is held, 99 more observations return at once, and memory reaches 100.
// After release, flush() must end with exactly two reads of the file, never two at once: the held
// write, then a single write carrying the count of 100.
TEST_F(NelkaGraduationTest, ObservationsDuringAWriteCoalesceIntoOneWriteOfTheNewest)
{
    ASSERT_TRUE(NelkaGraduation::reset());
    HeldWriter held;
    NelkaGraduation::observe({obs("total", "12.00", "12")});
    ASSERT_TRUE(held.waitUntilHeld());
    // The caller never waits for the held write.
    for (int i = 1; i < 100; ++i)
        NelkaGraduation::observe({obs("total", "12.00", "12")});
    EXPECT_EQ(applicable("total"), 100);
    held.release();
    ASSERT_TRUE(NelkaGraduation::flush());
    EXPECT_EQ(held.writes(), 2) << "the held write, then one of the newest state";
    EXPECT_EQ(held.mostAtOnce(), 1);
    EXPECT_EQ(fieldsOnDisk().value("total").toObject().value("applicable").toInt(), 100);
}

// The second observation queues behind the held write. close() must block until the helper thread
// releases it and the queued write lands, so both the file and the reloaded report show 2.
TEST_F(NelkaGraduationTest, ClosingWaitsForTheQueuedWrite)
{
    ASSERT_TRUE(NelkaGraduation::reset());
    HeldWriter held;
    NelkaGraduation::observe({obs("tax", "1.00", "1.00")});
    ASSERT_TRUE(held.waitUntilHeld());
    NelkaGraduation::observe({obs("tax", "1.00", "1.00")});
    // Released from another thread while close() waits.
    std::thread releaser([&] {
        QThread::msleep(100);
        held.release();
    });
    EXPECT_TRUE(NelkaGraduation::close());
    releaser.join();
    EXPECT_EQ(fieldsOnDisk().value("tax").toObject().value("applicable").toInt(), 2);
    EXPECT_EQ(applicable("tax"), 2) << "read again from the file";
}

// ReadOnlyFolder keeps the folder unwritable only within its scope; the test is skipped where that
// is impossible. Inside the scope, flush and reset both fail while memory keeps the count. After
// the scope, the folder is writable again, and the next flush writes the kept state.
TEST_F(NelkaGraduationTest, AFailedWriteKeepsTheStateAndIsTriedAgain)
{
    ASSERT_TRUE(NelkaGraduation::reset());
    {
        kestova::test::ReadOnlyFolder readOnly(NelkaGraduation::folderPath());
        if (!readOnly.active())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        NelkaGraduation::observe({obs("total", "12.00", "12")});
        EXPECT_FALSE(NelkaGraduation::flush()) << "the failure is reported";
        EXPECT_EQ(applicable("total"), 1) << "kept in memory";
        EXPECT_TRUE(fieldsOnDisk().isEmpty()) << "the old file stays";
        EXPECT_FALSE(NelkaGraduation::reset()) << "a reset that cannot be written changes nothing";
        EXPECT_EQ(applicable("total"), 1);
    }
    EXPECT_TRUE(NelkaGraduation::flush()) << "the unwritten state is tried again";
    EXPECT_EQ(fieldsOnDisk().value("total").toObject().value("applicable").toInt(), 1);
}
