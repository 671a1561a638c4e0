/*
 * Tests the form fields: DateField, MenuField, LabeledField and the long-text line edit.
 * DateFieldRules checks DateField's static date arithmetic without widgets. The DateFieldTest
 * fixture installs a ManualClock as the shared Clock for widget tests and removes it afterwards.
 * The helpers itemTexts, checkedItem and pickItem read and trigger a MenuButton's menu actions the
 * way a user's choice would. The LongTextInput test posts key events, so that they queue up, and
 * checks how waiting characters are put into the text.
 */
#include "KitSupport.h"

#include "kestova/components/DateField.h"
#include "kestova/components/FieldBox.h"
#include "kestova/components/LabeledField.h"
#include "kestova/components/MenuButton.h"
#include "kestova/components/MenuField.h"
#include "kestova/components/TextInput.h"
#include "kestova/model/RenewalFrequency.h"
#include "kestova/services/Clock.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Palette.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <functional>

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

// Builds a UTC QDateTime; the hour and minute default to midnight.
QDateTime utc(int y, int m, int d, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hour, minute), Qt::UTC);
}

QStringList itemTexts(const MenuButton *button)
{
    QStringList texts;
    for (const QAction *action : button->menu()->actions())
        texts.append(action->text());
    return texts;
}

// The text of the checked item, or empty when none is checked.
QString checkedItem(const MenuButton *button)
{
    for (const QAction *action : button->menu()->actions()) {
        if (action->isChecked())
            return action->text();
    }
    return {};
}

void pickItem(const MenuButton *button, const QString &text)
{
    for (QAction *action : button->menu()->actions()) {
        if (action->text() == text) {
            // Triggering the action stands in for a user's choice. The events that follow let any
            // queued handlers run before the caller checks the result.
            action->trigger();
            QCoreApplication::processEvents();
            return;
        }
    }
    // Records a non-fatal failure but lets the test go on.
    ADD_FAILURE() << "no item " << text.toStdString();
}

class DateFieldTest : public ::testing::Test {
protected:
    // DateField widgets read the shared clock. Setting it here, and clearing it to nullptr in
    // TearDown, keeps the fake time to these tests. The clock reads 2026-01-15 12:00 UTC, and the
    // year menus below list 2021..2031 for a 2026 date.
    void SetUp() override { Clock::setShared(&clock); }
    void TearDown() override { Clock::setShared(nullptr); }
    ManualClock clock{utc(2026, 1, 15, 12)};
};

} // namespace

// Each row changes only the year, month or day given. A day that no longer exists clamps to the
// month's last day: 31 January moved to February gives 29 February in 2024 and 28 February in
// 2025.
TEST(DateFieldRules, ComposedDateClampsTheDay)
{
    const struct {
        QDateTime current;
        std::optional<int> year, month, day;
        QDateTime expected;
    } rows[] = {
        {utc(2024, 1, 31), std::nullopt, 2, std::nullopt, utc(2024, 2, 29)},
        {utc(2025, 1, 31), std::nullopt, 2, std::nullopt, utc(2025, 2, 28)},
        {utc(2024, 2, 29), 2025, std::nullopt, std::nullopt, utc(2025, 2, 28)},
        {utc(2024, 3, 31), std::nullopt, 4, std::nullopt, utc(2024, 4, 30)},
        {utc(2024, 5, 31, 17, 45), std::nullopt, std::nullopt, 12, utc(2024, 5, 12)},
        {utc(2023, 7, 9, 8), 2026, std::nullopt, std::nullopt, utc(2026, 7, 9)},
        {utc(2024, 2, 10), std::nullopt, std::nullopt, 31, utc(2024, 2, 29)},
        // A day that cannot exist leaves the date as it was.
        {utc(2024, 6, 3, 9), 0, std::nullopt, std::nullopt, utc(2024, 6, 3, 9)},
        {utc(2024, 6, 3, 9), std::nullopt, 13, std::nullopt, utc(2024, 6, 3, 9)},
    };
    for (const auto &row : rows) {
        const QDateTime result = DateField::composedDate(row.current, row.year, row.month, row.day);
        EXPECT_EQ(result, row.expected) << row.current.toString(Qt::ISODate).toStdString();
        // The result is always in UTC, whatever the input's time spec.
        EXPECT_EQ(result.timeSpec(), Qt::UTC);
    }
    // The calendar day is the one in UTC, whatever zone the instant came in.
    const QDateTime lateInNewYork(QDate(2026, 3, 3), QTime(23, 30), QTimeZone(-5 * 3600));
    // 23:30 at UTC-5 is 04:30 on 4 March UTC. Setting day 10 therefore acts on March in UTC and
    // gives 10 March at midnight.
    EXPECT_EQ(DateField::composedDate(lateInNewYork, std::nullopt, std::nullopt, 10), utc(2026, 3, 10));
}

TEST(DateFieldRules, MonthLengthsYearsAndNames)
{
    EXPECT_EQ(DateField::daysInMonth(utc(2026, 4, 10)), 30);
    EXPECT_EQ(DateField::daysInMonth(utc(2024, 2, 1)), 29);
    EXPECT_EQ(DateField::daysInMonth(utc(2025, 2, 1)), 28);
    // An invalid date counts as a 31-day month.
    EXPECT_EQ(DateField::daysInMonth(QDateTime()), 31);
    // Years run from five before to five after the given date's UTC year. 23:59 on 31 December
    // 2026 is still 2026, giving 2021..2031.
    EXPECT_EQ(DateField::yearOptions(utc(2026, 12, 31, 23, 59)),
              (QList<int>{2021, 2022, 2023, 2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031}));
    EXPECT_EQ(DateField::monthNames(), (QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug",
                                                    "Sep", "Oct", "Nov", "Dec"}));
}

TEST_F(DateFieldTest, MenusShowTheUtcDayAndPickClampedDays)
{
    // 23:30 on 3 March five hours behind UTC is already 4 March in UTC.
    DateField field(QStringLiteral("Date"),
                    QDateTime(QDate(2026, 3, 3), QTime(23, 30), QTimeZone(-5 * 3600)));
    EXPECT_EQ(field.monthButton()->text(), QStringLiteral("Mar"));
    // The field shows the UTC day: 4 March, not the local 3 March.
    EXPECT_EQ(field.dayButton()->text(), QStringLiteral("4"));
    EXPECT_EQ(field.yearButton()->text(), QStringLiteral("2026"));
    EXPECT_EQ(itemTexts(field.dayButton()).size(), 31);
    EXPECT_EQ(checkedItem(field.monthButton()), QStringLiteral("Mar"));
    EXPECT_EQ(checkedItem(field.dayButton()), QStringLiteral("4"));

    QSignalSpy changed(&field, &DateField::dateChanged);
    // April keeps day 4 but its day menu shrinks to 30 items.
    pickItem(field.monthButton(), QStringLiteral("Apr"));
    EXPECT_EQ(field.date(), utc(2026, 4, 4));
    EXPECT_EQ(itemTexts(field.dayButton()).size(), 30);
    pickItem(field.dayButton(), QStringLiteral("30"));
    // After day 30 is picked, moving to February clamps the date to 28 February 2026. Moving to
    // 2028 keeps the 28th, but the day menu grows to 29 entries.
    pickItem(field.monthButton(), QStringLiteral("Feb"));
    EXPECT_EQ(field.date(), utc(2026, 2, 28));
    EXPECT_EQ(itemTexts(field.dayButton()).last(), QStringLiteral("28"));
    pickItem(field.yearButton(), QStringLiteral("2028"));
    EXPECT_EQ(field.date(), utc(2028, 2, 28));
    EXPECT_EQ(itemTexts(field.dayButton()).size(), 29);
    // Each of the four picks (Apr, 30, Feb, 2028) emits dateChanged once.
    ASSERT_EQ(changed.size(), 4);
    EXPECT_EQ(changed.last().at(0).toDateTime(), utc(2028, 2, 28));

    const QImage image = render(field, QSize(320, field.sizeHint().height()));
    EXPECT_GT(countNear(image, Palette::lineStrong(), 2), 20);
    EXPECT_GT(countNear(image, Palette::ink(), 40), 10);
}

TEST_F(DateFieldTest, YearOutsideTheListShowsButIsNotChecked)
{
    // 2010 lies outside the 2021..2031 year list, so the year button shows it with no item
    // checked.
    DateField field(QStringLiteral("Start"), utc(2010, 6, 15));
    EXPECT_EQ(field.yearButton()->text(), QStringLiteral("2010"));
    EXPECT_EQ(itemTexts(field.yearButton()).first(), QStringLiteral("2021"));
    EXPECT_EQ(checkedItem(field.yearButton()), QString());
    pickItem(field.yearButton(), QStringLiteral("2021"));
    EXPECT_EQ(field.date(), utc(2021, 6, 15));
    EXPECT_EQ(checkedItem(field.yearButton()), QStringLiteral("2021"));
}

TEST(MenuField, ClosedTextCheckMarkAndPick)
{
    const QList<RenewalFrequency> options{RenewalFrequency::Weekly, RenewalFrequency::Monthly,
                                          RenewalFrequency::Yearly};
    std::unique_ptr<MenuField> field(
        MenuField::of<RenewalFrequency>(QStringLiteral("Frequency"), options, RenewalFrequency::Monthly,
                                        [](const RenewalFrequency &f) { return rawValue(f); }));
    EXPECT_EQ(field->label(), QStringLiteral("Frequency"));
    EXPECT_EQ(field->shownText(), QStringLiteral("Monthly"));
    EXPECT_EQ(itemTexts(field->button()), (QStringList{"Weekly", "Monthly", "Yearly"}));
    EXPECT_EQ(checkedItem(field->button()), QStringLiteral("Monthly"));

    QSignalSpy changed(field.get(), &MenuField::selectionChanged);
    pickItem(field->button(), QStringLiteral("Yearly"));
    EXPECT_EQ(field->selectionAs<RenewalFrequency>(), RenewalFrequency::Yearly);
    EXPECT_EQ(field->button()->text(), QStringLiteral("Yearly"));
    EXPECT_EQ(checkedItem(field->button()), QStringLiteral("Yearly"));
    EXPECT_EQ(changed.size(), 1);

    // A selection outside the options is shown but not checked.
    field->setSelection(QVariant::fromValue(RenewalFrequency::Custom));
    EXPECT_EQ(field->shownText(), QStringLiteral("Custom"));
    EXPECT_EQ(checkedItem(field->button()), QString());
    // No options: an empty menu, the selection still shown.
    field->setOptions({});
    EXPECT_TRUE(itemTexts(field->button()).isEmpty());
    EXPECT_EQ(field->button()->text(), QStringLiteral("Custom"));
}

TEST(MenuField, ItemsShowAmpersandsAsWritten)
{
    // QAction turns a lone "&" into a mnemonic; the menu must show the text as given.
    const QStringList options{QStringLiteral("SaaS & Software"), QStringLiteral("R&D"),
                              QStringLiteral("Cloud && Infra")};
    MenuField field(QStringLiteral("Category"), {options[0], options[1], options[2]}, options[0],
                    [](const QVariant &v) { return v.toString(); });
    const QList<QAction *> actions = field.button()->menu()->actions();
    ASSERT_EQ(actions.size(), options.size());
    for (qsizetype i = 0; i < options.size(); ++i)
        EXPECT_EQ(actions[i]->iconText(), options[i]) << options[i].toStdString();
    actions[1]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(field.selection().toString(), options[1]);
    EXPECT_EQ(field.button()->text(), options[1]);
}

TEST(MenuField, LongTextKeepsTheChevronGap)
{
    MenuField field(QStringLiteral("Status"), {QStringLiteral("Posted")},
                    QStringLiteral("A very long status text that cannot possibly fit in this narrow box"),
                    [](const QVariant &v) { return v.toString(); });
    const QImage image = render(field, QSize(200, field.sizeHint().height()));
    // The chevron sits at the trailing end, in its muted grey.
    const QRect chevron(200 - FieldBox::paddingH - MenuButton::chevronWidth - 1, field.button()->y(),
                        MenuButton::chevronWidth + 2, field.button()->height());
    EXPECT_GT(countNear(image, Palette::inkMuted(), 40, chevron), 2);
    // Nothing dark (text) between the text's room and the chevron.
    const QRect gap(chevron.left() - MenuButton::minimumChevronGap + 1, field.button()->y() + 4,
                    MenuButton::minimumChevronGap - 2, field.button()->height() - 8);
    EXPECT_EQ(countNear(image, Palette::ink(), 60, gap), 0);
    // The long text does not force the button wider than the 200-pixel field.
    EXPECT_LE(field.button()->minimumSizeHint().width(), 200);
}

TEST(LabeledField, DressesItsInputAsTheFieldBox)
{
    auto *edit = new QLineEdit(QStringLiteral("Blue Bottle"));
    LabeledField field(QStringLiteral("Merchant"), edit);
    EXPECT_EQ(field.label(), QStringLiteral("Merchant"));
    EXPECT_FALSE(edit->hasFrame());
    // The input's font is 14 pixels, set by pixel size.
    EXPECT_EQ(edit->font().pixelSize(), 14);
    EXPECT_EQ(edit->palette().color(QPalette::Text), Palette::ink());
    EXPECT_EQ(field.caption()->font().pixelSize(), 13); // 12.5 rounded to whole pixels
    EXPECT_EQ(field.caption()->palette().color(QPalette::WindowText),
              colorFromHex(QStringLiteral("#6a6f7a")));
    render(field, QSize(300, field.sizeHint().height()));
    // Shown alone, the field takes focus and its box shows the ring; the
    // dress is checked without it.
    edit->clearFocus();
    const QImage image = field.grab().toImage();
    // The edit sits inside the box, inset by FieldBox::paddingH.
    EXPECT_EQ(edit->geometry().left(), FieldBox::paddingH);
    const int boxTop = field.box()->y();
    // The top row of the box is the strong line, and 3 pixels lower is the surface fill.
    EXPECT_EQ(image.pixelColor(150, boxTop), Palette::lineStrong());
    EXPECT_EQ(image.pixelColor(150, boxTop + 3), Palette::surface());

    // A multi-line editor gets the same dress.
    auto *notes = new QPlainTextEdit;
    LabeledField noteField(QStringLiteral("Note"), notes);
    EXPECT_EQ(notes->frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(isBlank(render(noteField, QSize(300, 120))));
}

// A long text takes characters typed faster than it is laid out together;
// whatever else happens meanwhile meets the text as typed.
TEST(LongTextInput, TypingIntoALongTextIsPutInTogetherAndNothingElseOvertakesIt)
{
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *input = longTextInput(QString(), QStringLiteral("Optional"), &window);
    window.show();
    QApplication::setActiveWindow(&window);
    input->setFocus();
    QSignalSpy changes(input, &QLineEdit::textChanged);
    // Posting both press and release queues them without delivering them. Several keys therefore
    // arrive together, as they would from fast typing.
    const auto post = [](QWidget *to, Qt::Key key, const QString &text, Qt::KeyboardModifiers mods = {}) {
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, mods, text));
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
    };
    const auto typeFast = [&](const QString &text) {
        for (QChar c : text)
            post(input, Qt::Key_A, QString(c));
    };
    // Events posted while posted events are handled wait for the next turn.
    const auto settle = [] {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    };

    // A short text takes each key at once, as any line edit.
    QTest::keyClicks(input, QStringLiteral("ab"));
    EXPECT_EQ(input->text(), QStringLiteral("ab"));
    EXPECT_EQ(changes.size(), 2);

    // The text starts at exactly LongTextInput::batchedFrom characters, so every case types into a
    // text already long enough to be batched.
    const QString start = QString(LongTextInput::batchedFrom, QLatin1Char('x'));
    struct Case {
        const char *what;
        std::function<void()> between; // after "abc" is typed fast
        QString expected;
        int changes; // textChanged signals, one per layout of the line
    };
    // Expected results: keys alone arrive as one batch, giving one change. Backspace between the
    // batches first flushes "abc", then deletes "c", and "def" follows, giving three changes.
    // Ctrl+Z undoes the flushed "abc". A click elsewhere flushes "abc" when the input loses the
    // keyboard, and "def" follows as a second batch.
    const Case cases[] = {
        {"keys alone", [] {}, start + QStringLiteral("abcdef"), 1},
        {"a key that is no character", [&] { post(input, Qt::Key_Backspace, QString()); },
         start + QStringLiteral("abdef"), 3},
        {"a command key", [&] { post(input, Qt::Key_Z, QStringLiteral("\x1a"), Qt::ControlModifier); },
         start + QStringLiteral("def"), 3},
        {"a click elsewhere",
         [&] {
             // Delivering the queued presses now places "abc" among the waiting characters before
             // the click takes the focus away.
             QCoreApplication::sendPostedEvents(input, QEvent::KeyPress);
             QTest::mouseClick(other, Qt::LeftButton);
             input->setFocus();
         },
         start + QStringLiteral("abcdef"), 2},
    };
    for (const Case &c : cases) {
        input->setText(start);
        // The cursor goes to the end with nothing selected, so typing appends.
        input->end(false);
        changes.clear();
        typeFast(QStringLiteral("abc"));
        c.between();
        typeFast(QStringLiteral("def"));
        settle();
        EXPECT_EQ(input->waitingCharacters(), 0) << c.what;
        EXPECT_EQ(input->text(), c.expected) << c.what;
        EXPECT_EQ(changes.size(), c.changes) << c.what;
    }

    // The first character typed replaces a selection; Return, and losing the
    // keyboard, put the waiting characters in first.
    input->setText(start + QStringLiteral("old"));
    // "old" is selected. The first typed character must replace it, giving start + "new".
    input->setSelection(int(start.size()), 3);
    typeFast(QStringLiteral("new"));
    QCoreApplication::sendPostedEvents(input, QEvent::KeyPress);
    // After the presses are delivered, all three characters are still waiting and have not yet
    // reached the text.
    EXPECT_EQ(input->waitingCharacters(), 3);
    QSignalSpy returned(input, &QLineEdit::returnPressed);
    // Return puts the waiting characters in first, so returnPressed is emitted with the full "new"
    // already in the text.
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(returned.size(), 1);
    EXPECT_EQ(input->text(), start + QStringLiteral("new"));
    typeFast(QStringLiteral("!"));
    QCoreApplication::sendPostedEvents(input, QEvent::KeyPress);
    // Moving the focus away flushes the waiting "!".
    other->setFocus();
    EXPECT_EQ(input->text(), start + QStringLiteral("new!"));
}
