/*
 * Checks the subscriptions screen's view model and the subscription editor's view model against a
 * started store from PlanningTest. The list model's key figures and cards are read after plant
 * writes ledgers through the store, showing that they follow the ledger and not the selected
 * month; its manage and add calls are checked by the sheet they leave on the store. The editor
 * model's static parsing rules are tested without a store. Its add and edit flows end in save,
 * after which the stored record, the toast and the closed sheet are inspected.
 */
#include "PlanningTestSupport.h"

#include "kestova/screens/planning/SubscriptionEditorModel.h"
#include "kestova/screens/planning/SubscriptionsModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ctime>

namespace kestova::test {
namespace {

using Frequency = RenewalFrequency;

// Builds a subscription with a fixed plan, colour and category, so tests vary only the id, name,
// amount, frequency and start; the initial is the name's first UTF-16 unit.
Subscription sub(const QString &id, const QString &name, double amount, Frequency frequency,
                 const QString &start = QStringLiteral("2024-03-04"))
{
    Subscription s;
    s.id = id;
    s.name = name;
    s.plan = QStringLiteral("Team");
    s.amount = amount;
    s.frequency = frequency;
    s.startDate = start;
    s.initial = name.left(1);
    s.color = QStringLiteral("#1f6f5c");
    s.category = QStringLiteral("Design");
    return s;
}

// Sets the process time zone for its lifetime.
class ScopedTimeZone {
public:
    // Records both the old TZ value and whether TZ was set at all before overwriting it, so the
    // destructor can tell an empty value from an absent one.
    explicit ScopedTimeZone(const char *tz) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        // tzset makes the C library re-read TZ, so local-time conversions in the code under test
        // see the new zone at once.
        tzset();
    }
    ~ScopedTimeZone()
    {
        // Puts back exactly what was there before: the saved value, or no variable at all if none
        // existed.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

class SubscriptionsModelTest : public PlanningTest {};

// A fresh store yields zero money figures and no cards; the figures then come from every
// subscription whatever month is selected.
TEST_F(SubscriptionsModelTest, KeyFiguresAndCardsIgnoreTheMonth)
{
    SubscriptionsModel model(*store);
    EXPECT_EQ(model.monthly(), "$0.00");
    EXPECT_EQ(model.annualized(), "$0.00");
    EXPECT_EQ(model.count(), "0");
    EXPECT_TRUE(model.cards().isEmpty());

    plant([](AppData &d) {
        d.subs = {sub("w", "Weekly", 10, Frequency::Weekly), sub("y", "Yearly", 120, Frequency::Yearly)};
    });
    // Weekly 10 gives 10 × 52 / 12 ≈ 43.33 a month and Yearly 120 gives 10, so the monthly figure
    // is 53.33 and the yearly one is 520 + 120 = 640.
    EXPECT_EQ(model.monthly(), "$53.33");
    EXPECT_EQ(model.annualized(), "$640.00");
    EXPECT_EQ(model.count(), "2");
    ASSERT_EQ(model.cards().size(), 2);
    EXPECT_EQ(model.cards()[0].amount, "$10.00");
    EXPECT_EQ(model.cards()[0].suffix, "/wk");
    EXPECT_EQ(model.cards()[1].suffix, "/yr");
    EXPECT_EQ(model.cards()[0].since, "Since Mar 4");

    // Custom adds a twelfth whatever its interval; odd starts read "—".
    plant([](AppData &d) {
        // The start text cannot be read as a date, and the 18-month interval is set only to show
        // that the monthly figure ignores it.
        Subscription c = sub("c", "Custom", 1234.5, Frequency::Custom, "someday");
        c.customIntervalMonths = 18;
        d.subs.append(c);
    });
    EXPECT_EQ(model.cards()[2].amount, "$1,234.50");
    EXPECT_EQ(model.cards()[2].suffix, "/period");
    EXPECT_EQ(model.cards()[2].since, QStringLiteral("Since \u2014"));
    // 53.33 + 1234.5 / 12 = 53.33 + 102.875 ≈ 156.21.
    EXPECT_EQ(model.monthly(), "$156.21");

    const QString before = model.monthly();
    // Moving the selected month into another year must leave the figure unchanged.
    store->setSelectedMonth("2025-06");
    EXPECT_EQ(model.monthly(), before);

    // manage looks the id up and puts an edit sheet on the store holding a record equal to the
    // stored one; addSubscription then replaces it with the new-subscription sheet.
    model.manage("y");
    ASSERT_TRUE(store->sheet() && store->sheet()->subscription());
    EXPECT_EQ(*store->sheet()->subscription(), store->data().subs[1]);
    model.addSubscription();
    EXPECT_EQ(store->sheet()->kind(), AppSheet::Kind::subNew);
}

TEST(SubscriptionsSuffix, EveryFrequencyHasItsSuffix)
{
    QStringList suffixes;
    for (Frequency f : allCases<Frequency>())
        suffixes.append(SubscriptionsModel::suffix(f));
    EXPECT_EQ(suffixes,
              QStringList({"/wk", "/mo", "/qtr", "/yr", "/2yr", "/3yr", "/4yr", "/5yr", "/period"}));
}

TEST(SubscriptionEditorRules, CostsIntervalsDueDaysAndInitials)
{
    // Only a bare or plus-signed positive whole number is taken. Zero, negatives, blanks, letters,
    // surrounding spaces and a value too large for qint64 all fall back to one month.
    const struct {
        QString text;
        qint64 months;
    } intervals[] = {{"18", 18}, {"+6", 6}, {"0", 1},
                     {"-3", 1},  {"", 1},   {"x", 1},
                     {" 6", 1},  {"6 ", 1}, {"99999999999999999999", 1}};
    for (const auto &c : intervals)
        EXPECT_EQ(SubscriptionEditorModel::customIntervalFrom(c.text), c.months) << c.text.toStdString();

    // The due day is the start date's day of month capped at 28, so 31 January and 29 February
    // both give 28; text that is no date gives 1.
    const struct {
        QString day;
        qint64 due;
    } days[] = {{"2025-01-31", 28}, {"2025-03-05", 5}, {"2024-02-29", 28}, {"2025-03-28", 28}, {"junk", 1}};
    for (const auto &c : days)
        EXPECT_EQ(SubscriptionEditorModel::dueDayFor(c.day), c.due) << c.day.toStdString();

    EXPECT_EQ(SubscriptionEditorModel::initialFor("figma"), "F");
    // A non-ASCII first letter is upper-cased too.
    EXPECT_EQ(SubscriptionEditorModel::initialFor(QString::fromUtf8("\xC3\xA9tude")),
              QString::fromUtf8("\xC3\x89"));
    // A letter outside the basic plane is one code point, not half of one.
    EXPECT_EQ(SubscriptionEditorModel::initialFor(QString::fromUtf8("\xF0\x9D\x90\x9A" "ab")).size(), 2);
}

class SubscriptionEditorModelTest : public PlanningTest {};

TEST_F(SubscriptionEditorModelTest, AddingWithNothingTypedSavesTheDefaults)
{
    store->setSheet(AppSheet::subNew());
    SubscriptionEditorModel model(*store, std::nullopt);
    EXPECT_EQ(model.title(), "Add subscription");
    EXPECT_EQ(model.saveLabel(), "Add");
    EXPECT_FALSE(model.deleteLabel());
    // With nothing typed, the start is the manual clock's day at UTC midnight.
    EXPECT_EQ(model.startDate(), QDateTime(QDate(2026, 1, 15), QTime(0, 0), QTimeZone::utc()));
    model.save();
    ASSERT_EQ(store->data().subs.size(), 1);
    const Subscription &s = store->data().subs.first();
    // Each value below is what save writes when the fields are left empty: the name falls back to
    // Service, and the initial is taken from that fallback name.
    EXPECT_EQ(s.name, "Service");
    EXPECT_EQ(s.plan, "");
    EXPECT_EQ(s.amount, 0);
    EXPECT_EQ(s.startDate, "2026-01-15");
    EXPECT_EQ(s.dueDay, 15);
    EXPECT_EQ(s.frequency, Frequency::Monthly);
    EXPECT_EQ(s.initial, "S");
    EXPECT_EQ(s.color, "#3f6ea3");
    EXPECT_EQ(s.category, "SaaS & Software");
    EXPECT_FALSE(s.customIntervalMonths);
    EXPECT_TRUE(s.id.startsWith("s-"));
    // The id is the s- prefix plus eight more characters.
    EXPECT_EQ(s.id.size(), 10);
    EXPECT_EQ(store->toast(), "Subscription added");
    EXPECT_FALSE(store->sheet());
}

TEST_F(SubscriptionEditorModelTest, CostsReadAsMagnitudesAndTheDueDayIsTheStoredDay)
{
    // West of UTC the stored start day must still be the due day.
    ScopedTimeZone west("EST5");
    SubscriptionEditorModel model(*store, std::nullopt);
    const struct {
        QString cost;
        double amount;
    } costs[] = {{"$1,299.00", 1299}, {" 12.5 ", 12.5}, {"-15", 15}, {"abc", 0}, {"", 0},
                 {"nan", 0},          {"inf", 0},       {"1e400", 0}};
    for (const auto &c : costs) {
        model.setAmount(c.cost);
        EXPECT_EQ(model.record().amount, c.amount) << c.cost.toStdString();
    }
    const struct {
        QDate start;
        qint64 due;
    } starts[] = {{QDate(2025, 1, 31), 28}, {QDate(2025, 3, 5), 5}};
    for (const auto &c : starts) {
        // Each start is set as UTC midnight. Under EST5 that instant is the previous evening in
        // local time, so reading it in local time would give the day before.
        model.setStartDate(QDateTime(c.start, QTime(0, 0), QTimeZone::utc()));
        EXPECT_EQ(model.record().dueDay, c.due);
        EXPECT_EQ(model.record().startDate, c.start.toString(Qt::ISODate));
    }

    // The interval is kept only for Custom.
    model.setCustomMonths("18");
    model.setFrequency(Frequency::Yearly);
    EXPECT_FALSE(model.record().customIntervalMonths);
    model.setFrequency(Frequency::Custom);
    EXPECT_EQ(model.record().customIntervalMonths, 18);
}

TEST_F(SubscriptionEditorModelTest, EditingLoadsTheRecordAndKeepsItsIdentity)
{
    plant([](AppData &d) { d.subs = {sub("s-1", "Figma", 9, Frequency::Monthly)}; });
    SubscriptionEditorModel model(*store, store->data().subs.first());
    EXPECT_EQ(model.title(), "Edit subscription");
    EXPECT_EQ(model.saveLabel(), "Save changes");
    EXPECT_EQ(model.deleteLabel(), "Cancel subscription");
    // The loaded amount is shown with two decimals, and a record without an interval shows 1 in
    // the interval field.
    EXPECT_EQ(model.amount(), "9.00");
    EXPECT_EQ(model.customMonths(), "1");
    EXPECT_EQ(model.startDate(), QDateTime(QDate(2024, 3, 4), QTime(0, 0), QTimeZone::utc()));
    QSignalSpy changed(&model, &SubscriptionEditorModel::changed);
    model.setFrequency(Frequency::Custom);
    EXPECT_TRUE(model.customShown());
    // A single frequency change emits changed exactly once.
    EXPECT_EQ(changed.count(), 1);

    model.setName("Sketch");
    model.save();
    ASSERT_EQ(store->data().subs.size(), 1);
    const Subscription &s = store->data().subs.first();
    EXPECT_EQ(s.name, "Sketch");
    EXPECT_EQ(s.id, "s-1");
    // On edit, the initial, colour and category stay as stored even though the name changed;
    // choosing Custom and leaving the field untouched saves an interval of 1.
    EXPECT_EQ(s.initial, "F");
    EXPECT_EQ(s.color, "#1f6f5c");
    EXPECT_EQ(s.category, "Design");
    EXPECT_EQ(s.customIntervalMonths, 1);
    EXPECT_EQ(store->toast(), "Subscription updated");
}

} // namespace
} // namespace kestova::test
