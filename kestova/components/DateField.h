#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

class QLabel;

namespace kestova {

class MenuButton;

// A caption above a day picked with three drop-downs, month, day and year,
// in one box. The date is read and written as a calendar day in UTC, the
// ledger's convention; every pick yields midnight UTC of the chosen day.
class DateField : public QWidget {
    Q_OBJECT
public:
    DateField(const QString &label, const QDateTime &date, QWidget *parent = nullptr);

    QString label() const;
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime &date);

    MenuButton *monthButton() const { return m_month; }
    MenuButton *dayButton() const { return m_day; }
    MenuButton *yearButton() const { return m_year; }

    // "Jan" … "Dec", whatever the system language.
    static const QStringList &monthNames();
    // Days of the UTC month of `date`; 31 when that cannot be told.
    static int daysInMonth(const QDateTime &date);
    // The eleven years around the UTC year of `today`, ascending.
    static QList<int> yearOptions(const QDateTime &today);
    // `current` with the given components replaced, the day clamped to the
    // length of the resulting month, at midnight UTC; `current` itself when
    // no such day exists.
    static QDateTime composedDate(const QDateTime &current, std::optional<int> year, std::optional<int> month,
                                  std::optional<int> day);

signals:
    // Only when the user picks a month, day or year.
    void dateChanged(const QDateTime &date);

private:
    void rebuild();
    void pick(std::optional<int> year, std::optional<int> month, std::optional<int> day);

    QDateTime m_date;
    QLabel *m_caption;
    MenuButton *m_month;
    MenuButton *m_day;
    MenuButton *m_year;
};

} // namespace kestova
