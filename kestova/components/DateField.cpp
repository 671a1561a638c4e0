/*
 * Edits a stored QDateTime as its UTC calendar day with three menu buttons. rebuild() reads m_date
 * and gives each menu its text, its item list and a callback. A callback calls pick, which builds
 * a new date through composedDate, stores it, rebuilds and emits dateChanged. setDate also stores
 * and rebuilds but emits nothing. The static helpers hold all the date arithmetic and need no
 * widget.
 */
#include "kestova/components/DateField.h"

#include "kestova/components/FieldBox.h"
#include "kestova/components/MenuButton.h"
#include "kestova/services/Clock.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kestova {

namespace {

QDate utcDay(const QDateTime &date)
{
    // Converting to UTC first means a local time that has already passed midnight UTC counts as
    // the next day.
    return date.toUTC().date();
}

// A 1-pixel "#dadee7" rule, inset 8 pixels at the top and bottom.
class FieldDivider : public QWidget {
public:
    explicit FieldDivider(QWidget *parent) : QWidget(parent)
    {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The rule leaves 8 pixels free at the top and bottom; qMax keeps the height from going
        // negative when the widget is shorter than 16 pixels.
        painter.fillRect(QRect(0, 8, 1, qMax(0, height() - 16)), Palette::lineStrong());
    }
};

// The date box: the field's white rounded box behind the three menus.
class DateBox : public QWidget {
public:
    explicit DateBox(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        FieldBox::paintBox(painter, QRectF(rect()));
    }
};

} // namespace

const QStringList &DateField::monthNames()
{
    static const QStringList names{
        QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec"),
    };
    return names;
}

int DateField::daysInMonth(const QDateTime &date)
{
    const QDate day = utcDay(date);
    // An invalid date still gets a full day menu, 1 to 31.
    return day.isValid() ? day.daysInMonth() : 31;
}

QList<int> DateField::yearOptions(const QDateTime &today)
{
    const int year = utcDay(today).year();
    QList<int> years;
    // The window is five years on each side of the current year plus that year itself, eleven
    // entries in ascending order.
    for (int y = year - 5; y <= year + 5; ++y)
        years.append(y);
    return years;
}

QDateTime DateField::composedDate(const QDateTime &current, std::optional<int> year, std::optional<int> month,
                                  std::optional<int> day)
{
    const QDate now = utcDay(current);
    // Without a valid current day, only a complete year, month and day can form a date; otherwise
    // the input comes back unchanged.
    if (!now.isValid() && !(year && month && day))
        return current;
    int y = year ? *year : now.year();
    int m = month ? *month : now.month();
    int d = day ? *day : now.day();
    // The day is clamped to the length of the target month: choosing a 30-day month while on day
    // 31 gives day 30, not an invalid date. An out-of-range month makes first invalid and skips
    // the clamp, so composed is invalid and current is returned.
    const QDate first(y, m, 1);
    if (first.isValid())
        d = qMin(d, first.daysInMonth());
    const QDate composed(y, m, d);
    if (!composed.isValid())
        return current;
    // The time of current is dropped: each result is midnight UTC.
    return QDateTime(composed, QTime(0, 0), Qt::UTC);
}

DateField::DateField(const QString &label, const QDateTime &date, QWidget *parent)
    : QWidget(parent), m_date(date)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(FieldBox::captionSpacing);
    m_caption = FieldBox::makeCaption(label, this);
    layout->addWidget(m_caption);

    auto *box = new DateBox(this);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_month = new MenuButton(MenuButton::Look::plain, box);
    m_month->setObjectName(QStringLiteral("monthMenu"));
    m_day = new MenuButton(MenuButton::Look::plain, box);
    m_day->setObjectName(QStringLiteral("dayMenu"));
    m_year = new MenuButton(MenuButton::Look::plain, box);
    m_year->setObjectName(QStringLiteral("yearMenu"));
    auto *calendar = new QLabel(box);
    calendar->setObjectName(QStringLiteral("calendarSymbol"));
    calendar->setPixmap(
        IconRegistry::pixmap(QStringLiteral("calendar"), Palette::inkMuted(), 12, devicePixelRatioF()));
    calendar->setContentsMargins(0, 0, 12, 0);
    row->addWidget(m_month);
    row->addWidget(new FieldDivider(box));
    row->addWidget(m_day);
    row->addWidget(new FieldDivider(box));
    row->addWidget(m_year);
    row->addStretch(1);
    row->addWidget(calendar, 0, Qt::AlignVCenter);
    layout->addWidget(box);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rebuild();
}

QString DateField::label() const
{
    return m_caption->text();
}

void DateField::setDate(const QDateTime &date)
{
    m_date = date;
    rebuild();
}

void DateField::pick(std::optional<int> year, std::optional<int> month, std::optional<int> day)
{
    // A day that cannot be composed writes the old date back unchanged.
    m_date = composedDate(m_date, year, month, day);
    rebuild();
    emit dateChanged(m_date);
}

void DateField::rebuild()
{
    const QDate day = utcDay(m_date);
    // An invalid date gives 0 for each part, so the menus get index -1, meaning nothing is
    // checked, and empty texts.
    const int currentMonth = day.isValid() ? day.month() : 0;
    const int currentDay = day.isValid() ? day.day() : 0;
    const int currentYear = day.isValid() ? day.year() : 0;

    m_month->setText(currentMonth >= 1 ? monthNames().at(currentMonth - 1) : QString());
    // The callback turns the zero-based menu index into a month number from 1 to 12 and replaces
    // only the month, so composedDate clamps the day.
    m_month->setItems(monthNames(), currentMonth - 1,
                      [this](int index) { pick(std::nullopt, index + 1, std::nullopt); });

    QStringList days;
    // The length of the day list depends on the current month and year, so the list has to be
    // rebuilt after every pick, which pick does.
    const int length = daysInMonth(m_date);
    for (int n = 1; n <= length; ++n)
        days.append(QString::number(n));
    m_day->setText(day.isValid() ? QString::number(currentDay) : QString());
    m_day->setItems(days, currentDay - 1, [this](int index) { pick(std::nullopt, std::nullopt, index + 1); });

    // The years come from the shared clock, not from m_date. A stored year outside the window gets
    // indexOf -1: its number is shown as text, but no item is checked.
    const QList<int> years = yearOptions(Clock::shared().now());
    QStringList yearTexts;
    for (int y : years)
        yearTexts.append(QString::number(y));
    m_year->setText(day.isValid() ? QString::number(currentYear) : QString());
    // years is captured by value, so each callback reads the list it was built with; the bounds
    // check ignores indexes outside that list.
    m_year->setItems(yearTexts, years.indexOf(currentYear), [this, years](int index) {
        if (index >= 0 && index < years.size())
            pick(years[index], std::nullopt, std::nullopt);
    });
    // New texts can change a button's width: updateGeometry lets the layout resize the button, and
    // update repaints it.
    for (MenuButton *button : {m_month, m_day, m_year}) {
        button->updateGeometry();
        button->update();
    }
}

} // namespace kestova
