/*
 * Builds the navigation capsule, which holds a centred row of section tabs, a thin divider, a
 * "Today" button and a month stepper with a year menu, each wired to a DataStore call. The widget
 * keeps no selection of its own. refresh reads the store's section, selected month and
 * transactions and restyles every control; it runs once at construction and again on each store or
 * theme-accent signal. The static helpers hold the pure logic and need no instance. The year menu
 * is rebuilt only when the derived year list changes, and paintEvent draws the white rounded
 * background behind the layout.
 */
#include "kestova/app/NavigationBar.h"

#include "kestova/app/BarButton.h"
#include "kestova/model/AppData.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestova {

namespace {

// Builds the label between the chevrons; its text stays empty until refresh sets the selected
// month's name.
QLabel *makeMonthLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("monthName"));
    l->setFont(Fonts::text(12.5, QFont::DemiBold));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colorFromHex("#1b1f27"));
    l->setPalette(p);
    // As wide as the widest month name, so the chevrons stay where the
    // pointer is while the user steps through the months.
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        l->setText(QLocale::c().standaloneMonthName(month));
        widest = std::max(widest, l->sizeHint().width());
    }
    // The last measured name would otherwise remain; refresh supplies the real one.
    l->clear();
    l->setMinimumWidth(widest);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Room for any four-digit year, so a new year does not move the stepper.
int yearSlotWidth(const QFont &font, int padding)
{
    const QFontMetricsF metrics(font);
    qreal digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    // Taking the widest digit covers fonts where "1" is narrower than "0". For example, a widest
    // digit of 7.3 px and padding 6 give ceil(29.2) + 12 = 42 px.
    return int(std::ceil(4 * digit)) + 2 * padding;
}

// A text-less BarButton that draws the named symbol in the muted grey; the back and forward
// steppers share it.
BarButton *chevron(const char *symbol, QWidget *parent)
{
    auto *b = new BarButton(QString(), parent);
    b->setSymbol(QString::fromLatin1(symbol), 10.5);
    b->setPadding(6, 6);
    b->setForeground(colorFromHex("#6a6f7a"));
    return b;
}

} // namespace

// Built once, on first call. The order here is both the bar order and the index into m_tabs that
// tab() and refresh rely on.
const QList<Section> &NavigationBar::tabSections()
{
    static const QList<Section> tabs{Section::overview, Section::revenue,       Section::transactions,
                                     Section::vendors,  Section::subscriptions, Section::budgets,
                                     Section::insights, Section::taxes};
    return tabs;
}

// Collects the first four characters of each transaction date, unique in order of first
// appearance, then sorts them descending as strings. For example, dates 2023-05-01, 2024-01-09 and
// 2023-11-30 give [2024, 2023]. The views in seen point into the transaction strings, which
// outlive the loop. An empty ledger gives an empty list, which hides the year button.
QStringList NavigationBar::yearList(const AppData &data)
{
    QStringList years;
    QSet<QStringView> seen;
    for (const Transaction &txn : data.txns) {
        const QStringView year = QStringView(txn.date).left(4);
        if (!seen.contains(year)) {
            seen.insert(year);
            years.append(year.toString());
        }
    }
    std::sort(years.begin(), years.end(), std::greater<>());
    return years;
}

// Keeps everything after the first four characters of the selected key, puts the year in front,
// then clamps by string comparison. For example, 2023-09 with year 2025 and current month 2025-03
// gives 2025-09, which is later than 2025-03, so 2025-03 is returned; year 2022 gives 2022-09.
QString NavigationBar::yearChoice(const QString &selectedMonth, const QString &year,
                                  const QString &currentMonth)
{
    const QString candidate = year + selectedMonth.mid(4);
    return candidate > currentMonth ? currentMonth : candidate;
}

// Cuts monthTitle's text at its first space, so "March 2025" gives "March".
QString NavigationBar::monthName(const QString &selectedMonth)
{
    const QString title = monthTitle(selectedMonth);
    const qsizetype space = title.indexOf(QLatin1Char(' '));
    return space < 0 ? title : title.left(space);
}

NavigationBar::NavigationBar(DataStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("navigationBarContent"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Stretches of equal factor before and after the tab group centre the tabs in the room the
    // right-hand controls leave.
    row->addSpacing(14);
    row->addStretch(1);
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(4, 4, 4, 4);
    tabRow->setSpacing(2);
    for (Section section : tabSections()) {
        auto *tab = new BarButton(title(section), this);
        tab->setObjectName(QStringLiteral("tab-") + rawValue(section));
        tab->setPadding(13, 8);
        // On a 1024-wide screen the eight tabs, "Today" and the stepper share
        // the bar only with narrower tabs.
        tab->setMinimumPadding(6);
        tabRow->addWidget(tab);
        // The section is captured by value, so each tab navigates to its own section. The selected
        // styling follows later, when the store's signal reaches refresh.
        connect(tab, &QAbstractButton::clicked, this, [this, section] { m_store.navigate(section); });
        m_tabs.append(tab);
    }
    row->addLayout(tabRow);
    row->addSpacing(14);
    row->addStretch(1);

    // A filled 1-by-20 widget serves as the vertical divider; autoFillBackground makes it paint
    // its palette's Window colour.
    auto *rule = new QWidget(this);
    rule->setFixedSize(1, 20);
    rule->setAutoFillBackground(true);
    QPalette rp = rule->palette();
    rp.setColor(QPalette::Window, colorFromHex("#e4e7ee"));
    rule->setPalette(rp);
    row->addSpacing(10);
    row->addWidget(rule);
    row->addSpacing(10);

    m_today = new BarButton(QStringLiteral("Today"), this);
    m_today->setObjectName(QStringLiteral("today"));
    m_today->setLabelFont(Fonts::text(11.5, QFont::DemiBold));
    m_today->setPadding(9, 4);
    row->addWidget(m_today);
    // The gap is a widget rather than layout spacing, so refresh can hide it together with Today
    // and leave no 8 px offset.
    auto *todayGap = new QWidget(this);
    todayGap->setFixedWidth(8);
    row->addWidget(todayGap);
    connect(m_today, &QAbstractButton::clicked, this, [this] { m_store.goToCurrentMonth(); });

    auto *stepper = new QHBoxLayout;
    stepper->setSpacing(2);
    m_back = chevron("chevron.left", this);
    m_back->setObjectName(QStringLiteral("previousMonth"));
    m_month = makeMonthLabel(this);
    m_forward = chevron("chevron.right", this);
    m_forward->setObjectName(QStringLiteral("nextMonth"));
    m_year = new BarButton(QString(), this);
    m_year->setObjectName(QStringLiteral("yearMenu"));
    m_year->setLabelFont(Fonts::text(12.5, QFont::DemiBold));
    m_year->setForeground(colorFromHex("#6a6f7a"));
    m_year->setPadding(6, 6);
    // Sized by yearSlotWidth for four digits, in the same font and padding the button uses.
    m_year->setMinimumWidth(yearSlotWidth(Fonts::text(12.5, QFont::DemiBold), 6));
    m_yearMenu = new QMenu(this);
    stepper->addWidget(m_back);
    stepper->addWidget(m_month);
    stepper->addWidget(m_forward);
    stepper->addWidget(m_year);
    row->addLayout(stepper);
    row->addSpacing(12);
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_store.showPreviousMonth(); });
    connect(m_forward, &QAbstractButton::clicked, this, [this] { m_store.showNextMonth(); });
    // The menu opens under the button's bottom-left corner, mapped to screen coordinates.
    connect(m_year, &QAbstractButton::clicked, this,
            [this] { m_yearMenu->popup(m_year->mapToGlobal(QPoint(0, m_year->height()))); });

    // Each of these four signals reruns the whole refresh, which rewrites every styled value and
    // so can run any number of times.
    connect(&store, &DataStore::sectionChanged, this, &NavigationBar::refresh);
    connect(&store, &DataStore::selectedMonthChanged, this, &NavigationBar::refresh);
    connect(&store, &DataStore::dataChanged, this, &NavigationBar::refresh);
    connect(&Theme::current(), &Theme::accentChanged, this, &NavigationBar::refresh);
    // Must be set before the first refresh, which shows or hides it.
    m_todayGap = todayGap;
    refresh();
}

// Looks up the section's position in tabSections and returns the button at that index; a section
// without a tab gives null.
BarButton *NavigationBar::tab(Section section) const
{
    const qsizetype index = tabSections().indexOf(section);
    return index < 0 ? nullptr : m_tabs.at(index);
}

QString NavigationBar::currentMonthKey() const
{
    // Reads the time from the store's clock rather than the system, so "current" follows whatever
    // that clock reports.
    return monthKey(m_store.clock().now());
}

void NavigationBar::chooseYear(const QString &year)
{
    // Goes through yearChoice, so picking a year never selects a month after the current one.
    m_store.setSelectedMonth(yearChoice(m_store.selectedMonth(), year, currentMonthKey()));
}

void NavigationBar::refresh()
{
    const Theme &theme = Theme::current();
    const QColor accentText = theme.accentTextColor();
    const QColor tint = theme.accentTint();
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        BarButton *tab = m_tabs[i];
        // Tab i matches tabSections()[i] because the constructor appended the buttons in that
        // order.
        const bool selected = m_store.section() == tabSections()[i];
        tab->setLabelFont(Fonts::text(13, selected ? QFont::DemiBold : QFont::Medium));
        tab->setForeground(selected ? accentText : colorFromHex("#5a5f6a"));
        tab->setFill(selected ? tint : QColor());
    }

    const QString selected = m_store.selectedMonth();
    const QString current = currentMonthKey();
    // A string comparison of month keys. At or past the current month, Today and its gap hide and
    // forward is disabled, so the stepper cannot move beyond now.
    const bool atCurrent = selected >= current;
    m_today->setForeground(accentText);
    m_today->setFill(tint);
    m_today->setVisible(!atCurrent);
    m_todayGap->setVisible(!atCurrent);
    m_forward->setEnabled(!atCurrent);
    m_forward->setForeground(atCurrent ? colorFromHex("#939aa6") : colorFromHex("#6a6f7a"));
    m_month->setText(monthName(selected));

    const QStringList years = yearList(m_store.data());
    // Rebuilding only when the list changes keeps the menu's actions and their connections stable
    // across frequent refreshes. clear deletes the old actions along with their connections.
    if (years != m_years) {
        m_years = years;
        m_yearMenu->clear();
        for (const QString &year : years) {
            QAction *action = m_yearMenu->addAction(year);
            // Each action captures its own year string by value.
            connect(action, &QAction::triggered, this, [this, year] { chooseYear(year); });
        }
    }
    // Shows the selected key's year even if no transaction falls in it; the button hides only when
    // the ledger yields no years at all.
    m_year->setText(selected.left(4));
    m_year->setVisible(!years.isEmpty());
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px pen on whole pixels for a crisp border, and a radius of
    // half the height makes both ends fully round.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = bounds.height() / 2;
    painter.setPen(QPen(colorFromHex("#e4e7ee"), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(bounds, radius, radius);
}

} // namespace kestova
