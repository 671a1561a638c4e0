#pragma once

#include "kestova/components/KPISpec.h"
#include "kestova/metrics/CategorySlice.h"
#include "kestova/metrics/MonthPoint.h"
#include "kestova/model/Insight.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>

namespace kestova {

class Clock;
class DataStore;
struct Metrics;

// The dashboard without its widgets: the greeting, the four key figures and
// the contents of the chart, list and insight cards of the store's selected
// month. Figures come only from DataStore::metrics(); the model recomputes
// its display values once per change of the figures and says so with
// changed().
class OverviewModel : public QObject {
    Q_OBJECT
public:
    // One row of the spend-by-category card.
    struct CategoryRow {
        QString name;
        QString share;  // "42%"
        QString amount; // "$1,234"
    };
    // One row of the upcoming-renewals card.
    struct RenewalRow {
        QString id;
        QString name;
        QString amount; // "$9.50"
        QString initial;
        QString colorHex;
        int days = 0;
    };

    static constexpr int categoryRowLimit = 6;
    static constexpr int renewalRowLimit = 4;
    static constexpr int insightRowLimit = 2;

    // The greeting's hour is read from `clock` in `timeZone` (the user's day).
    OverviewModel(DataStore &store, Clock &clock, const QTimeZone &timeZone = QTimeZone::systemTimeZone(),
                  QObject *parent = nullptr);

    DataStore &store() const { return m_store; }

    // ---- header ----
    // "Good morning", read afresh from the clock on every call.
    QString greeting() const;
    // "Good morning, Ada".
    QString title() const;
    // "Here's how Acme is doing this month."
    QString subtitle() const;

    // ---- figures ----
    // The month the values below are of.
    const QString &month() const { return m_month; }
    const QList<KPISpec> &kpis() const { return m_kpis; }
    const QList<MonthPoint> &series() const { return m_series; }
    const QList<CategorySlice> &cats() const { return m_cats; }
    double totalSpend() const { return m_totalSpend; }
    // No spend this month: the card shows its empty state instead of the donut.
    bool spendEmpty() const { return m_cats.isEmpty(); }
    const QList<CategoryRow> &categoryRows() const { return m_categoryRows; }
    // "$12,400 · 6 mo"
    const QString &revenueTotal() const { return m_revenueTotal; }
    const QList<RenewalRow> &renewals() const { return m_renewals; }
    // "Insights (4)"
    const QString &insightsTitle() const { return m_insightsTitle; }
    const QList<Insight> &insightRows() const { return m_insightRows; }

    // ---- intents ----
    void viewAllRenewals();
    void openInsights();

    // ---- rules, public for the tests ----
    static QString greetingForHour(int hour);
    // The first word of the name, or "there".
    static QString firstName(const QString &name);
    // (a − b) / |b| × 100 to one decimal, halves away from zero; 0 when b is 0.
    static double percentChange(double current, double reference);
    static QList<KPISpec> kpisFor(const Metrics &metrics);

signals:
    void changed();

private:
    void refresh();

    DataStore &m_store;
    Clock &m_clock;
    QTimeZone m_timeZone;

    QString m_month;
    QList<KPISpec> m_kpis;
    QList<MonthPoint> m_series;
    QList<CategorySlice> m_cats;
    double m_totalSpend = 0;
    QList<CategoryRow> m_categoryRows;
    QString m_revenueTotal;
    QList<RenewalRow> m_renewals;
    QString m_insightsTitle;
    QList<Insight> m_insightRows;
};

} // namespace kestova
