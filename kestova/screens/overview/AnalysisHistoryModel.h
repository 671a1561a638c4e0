#pragma once

#include "kestova/model/AnalysisRun.h"

#include <QAbstractListModel>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QTimeZone>

namespace kestova {

class DataStore;

// The analysis runs on record, newest first, as one list whose run rows
// unfold: an unfolded run is followed by a row per receipt it changed or,
// without changes, a row per insight it stored. What is unfolded is the
// sheet's own state, forgotten with it.
class AnalysisHistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { run, receiptChange, insight };

    enum Role {
        KindRole = Qt::UserRole + 1, // int(Kind)
        IdRole,                      // the run's, change's or insight's id
        ExpandedRole,                // run: bool
        EnrichedTextRole,            // run: "2 receipts updated", empty for none
        FieldChangesRole,            // change: QVariantList of QStringList {field, old, new}
        TagRole,                     // insight: int(Insight::Tag)
        ImpactRole,                  // insight: the impact text
    };

    static inline const QString clearTitle = QStringLiteral("Clear analysis history?");
    static inline const QString clearMessage = QStringLiteral(
        "Removes the record of past analysis runs. Your transactions and vendors are not affected.");

    AnalysisHistoryModel(DataStore &store, const QLocale &locale = QLocale(),
                         const QTimeZone &timeZone = QTimeZone::systemTimeZone(), QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    qsizetype runCount() const { return m_runs.size(); }
    bool isEmpty() const { return m_runs.isEmpty(); }
    // Toggles a run row; other rows are left alone. Returns whether it was a run.
    bool toggle(int row);
    bool isExpanded(int row) const;
    // The row of the run with `id`, or -1.
    int rowOfRun(const QString &id) const;

    // Empties the history through the store; the list follows.
    void clearHistory();

    // "1 receipt updated", "3 receipts updated".
    static QString enrichedText(qint64 receipts);
    // A run's date and time as the locale writes them together.
    static QString runDateText(TimeStamp date, const QLocale &locale, const QTimeZone &timeZone);

signals:
    // The runs on record changed (also to none).
    void historyChanged();

private:
    struct Entry {
        Kind kind;
        int run;
        int detail = -1;
    };
    void reload();
    void rebuildRows();
    QList<Entry> detailsOf(int run) const;

    DataStore &m_store;
    QLocale m_locale;
    QTimeZone m_timeZone;
    QList<AnalysisRun> m_runs;
    QSet<QString> m_expanded;
    QList<Entry> m_rows;
};

} // namespace kestova
