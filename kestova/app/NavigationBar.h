#pragma once

#include "kestova/store/Section.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;

namespace kestova {

struct AppData;
class BarButton;
class DataStore;

// The navigation bar: a white capsule with the eight section tabs, a rule,
// "Today" while an earlier month is shown, and the month stepper with its
// year menu. It keeps no state: everything is read from the store and
// redrawn when the store publishes a change.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit NavigationBar(DataStore &store, QWidget *parent = nullptr);

    // The tabs in bar order; receipts, duplicates and settings have none.
    static const QList<Section> &tabSections();
    // Distinct transaction years, newest first.
    static QStringList yearList(const AppData &data);
    // The month a year choice selects: the year with the selected month's
    // rest, never past the current month.
    static QString yearChoice(const QString &selectedMonth, const QString &year, const QString &currentMonth);
    // The month name shown between the chevrons ("March"; a malformed key whole).
    static QString monthName(const QString &selectedMonth);

    QList<BarButton *> tabs() const { return m_tabs; }
    BarButton *tab(Section section) const;
    BarButton *todayButton() const { return m_today; }
    BarButton *backButton() const { return m_back; }
    BarButton *forwardButton() const { return m_forward; }
    QLabel *monthLabel() const { return m_month; }
    BarButton *yearButton() const { return m_year; }
    QMenu *yearMenu() const { return m_yearMenu; }

    // The store's current month key (UTC).
    QString currentMonthKey() const;
    void chooseYear(const QString &year);

public slots:
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DataStore &m_store;
    QList<BarButton *> m_tabs;
    BarButton *m_today = nullptr;
    QWidget *m_todayGap = nullptr;
    BarButton *m_back = nullptr;
    BarButton *m_forward = nullptr;
    QLabel *m_month = nullptr;
    BarButton *m_year = nullptr;
    QMenu *m_yearMenu = nullptr;
    QStringList m_years;
};

} // namespace kestova
