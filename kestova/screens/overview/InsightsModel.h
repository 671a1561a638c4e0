#pragma once

#include "kestova/model/Insight.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace kestova {

class DataStore;

// The insights screen without its widgets: the two counts, the last-analysis
// card and the insight cards of the selected month, and the intents of its
// buttons. Reads only; the cards come from DataStore::insights().
class InsightsModel : public QObject {
    Q_OBJECT
public:
    static inline const QString neverRun = QStringLiteral("Never run");

    // Dates are written in `locale` and `timeZone` (the user's).
    InsightsModel(DataStore &store, const QLocale &locale = QLocale(),
                  const QTimeZone &timeZone = QTimeZone::systemTimeZone(), QObject *parent = nullptr);

    DataStore &store() const { return m_store; }
    const QLocale &locale() const { return m_locale; }
    const QTimeZone &timeZone() const { return m_timeZone; }

    // "Transactions analyzed": every transaction of the ledger.
    const QString &transactionCount() const { return m_transactionCount; }
    // "Categories tracked": the selected month's categories.
    const QString &categoryCount() const { return m_categoryCount; }
    // "1 run", "2 runs"; none without runs on record.
    const std::optional<QString> &runCount() const { return m_runCount; }
    // "Mar 5, 2026 · 3:04 PM"; none when no analysis ever ran ("Never run").
    const std::optional<QString> &lastAnalysis() const { return m_lastAnalysis; }
    const QList<Insight> &insights() const { return m_insights; }

    // ---- intents ----
    // Opens the screen the card's action names.
    void performAction(const QString &insightId);
    // Asks the view for the history sheet.
    void showHistory();

    // ---- rules, public for the tests ----
    static QString runCountText(qsizetype runs);
    static QString dateLabel(const QDateTime &when, const QLocale &locale, const QTimeZone &timeZone);
    // The locale's long date without its weekday and with short month names ("MMM d, yyyy").
    static QString abbreviatedDateFormat(const QLocale &locale);
    // The locale's short time without seconds ("h:mm AP").
    static QString hourMinuteFormat(const QLocale &locale);

signals:
    void changed();
    void historyRequested();

private:
    void refresh();

    DataStore &m_store;
    QLocale m_locale;
    QTimeZone m_timeZone;

    QString m_transactionCount;
    QString m_categoryCount;
    std::optional<QString> m_runCount;
    std::optional<QString> m_lastAnalysis;
    QList<Insight> m_insights;
};

} // namespace kestova
