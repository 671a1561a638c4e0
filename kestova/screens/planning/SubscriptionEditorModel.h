#pragma once

#include "kestova/model/Subscription.h"

#include <QDateTime>
#include <QObject>

#include <optional>

namespace kestova {

class DataStore;

// The subscription editor without its widgets: five inputs turned into a
// complete subscription on save; the due day, initial, colour, category and
// id are derived or kept. Every way out clears the store's sheet slot.
class SubscriptionEditorModel : public QObject {
    Q_OBJECT
public:
    SubscriptionEditorModel(DataStore &store, std::optional<Subscription> existing,
                            QObject *parent = nullptr);

    DataStore &store() const { return m_store; }
    bool isNew() const { return !m_existing.has_value(); }

    // ---- form ----
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const QString &plan() const { return m_plan; }
    void setPlan(const QString &plan) { m_plan = plan; }
    const QString &amount() const { return m_amount; }
    void setAmount(const QString &amount) { m_amount = amount; }
    const QDateTime &startDate() const { return m_startDate; }
    void setStartDate(const QDateTime &date) { m_startDate = date; }
    RenewalFrequency frequency() const { return m_frequency; }
    void setFrequency(RenewalFrequency frequency);
    const QString &customMonths() const { return m_customMonths; }
    void setCustomMonths(const QString &text) { m_customMonths = text; }
    // The interval field is shown only for Custom.
    bool customShown() const { return m_frequency == RenewalFrequency::Custom; }

    // ---- texts ----
    QString title() const;
    QString saveLabel() const;
    // Absent when adding (no delete button).
    std::optional<QString> deleteLabel() const;

    // ---- rules, public for the tests ----
    // The day of the month of a stored "yyyy-MM-dd" start, at most 28; 1
    // when the text is no day.
    static qint64 dueDayFor(const QString &startDayKey);
    // Whole months typed as an optional sign and digits only; 1 for text
    // that does not read and for anything below 1.
    static qint64 customIntervalFrom(const QString &text);
    // The name's first code point, upper-cased.
    static QString initialFor(const QString &name);
    // What Save would store.
    Subscription record() const;

    // ---- intents ----
    void save();
    void cancelSubscription();
    void close();

signals:
    // The frequency changed (the interval field shows or hides).
    void changed();
    // The sheet is about to close.
    void closing();

private:
    DataStore &m_store;
    std::optional<Subscription> m_existing;
    QString m_name;
    QString m_plan;
    QString m_amount;
    QDateTime m_startDate;
    RenewalFrequency m_frequency = RenewalFrequency::Monthly;
    QString m_customMonths = QStringLiteral("1");
};

} // namespace kestova
