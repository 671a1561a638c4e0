#pragma once

#include "kestova/screens/planning/TaxSummary.h"

#include <QAbstractListModel>
#include <QObject>

namespace kestova {

class DataStore;

// The rows of the deductible-transactions card: the sorted deductibles, all
// of them or only the first `previewCount`. Texts are made for the rows
// asked for, never for the whole list.
class TaxRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DateRole,     // "Mar 2", "—"
        CategoryRole, // the category text
        AmountRole,   // "$1,235"
    };

    explicit TaxRowsModel(QObject *parent = nullptr);

    // Shows the first `shown` of `rows` in place of what showed before.
    void setRows(const QList<TaxSummary::Row> &rows, qsizetype shown);
    // The same, told to views as the rows that changed, came or went rather
    // than as a new list: an edit, a longer list or "Show all".
    void updateRows(const QList<TaxSummary::Row> &rows, qsizetype shown);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // Only the rows shown: the summary's list is not shared, so an edit
    // changes it in place.
    QList<TaxSummary::Row> m_rows;
};

// The taxes screen without its widgets: the three key figures, the list of
// deductible expenses and the write-offs per category. The list, its order
// and the write-offs are made once per change of the transactions; a change
// of month moves only the set-aside.
class TaxesModel : public QObject {
    Q_OBJECT
public:
    struct WriteOffRow {
        QString category;
        QString amount; // "$600"
        double fraction = 0;
    };

    explicit TaxesModel(DataStore &store, qsizetype previewCount = 8, QObject *parent = nullptr);

    static inline const QString title = QStringLiteral("Taxes");
    static inline const QString subtitle =
        QStringLiteral("Deductible expenses, estimated quarterly set-aside, and write-offs by category.");

    // ---- figures ----
    const QString &deductibleTotal() const { return m_deductibleTotal; } // "$1,235"
    const QString &setAside() const { return m_setAside; }               // "$2,501"
    QString count() const { return QString::number(m_summary.rows.size()); }
    QString countTagged() const { return count() + QStringLiteral(" tagged"); }

    // ---- list ----
    TaxRowsModel *rows() { return &m_rows; }
    const TaxSummary &summary() const { return m_summary; }
    bool showAll() const { return m_showAll; }
    qsizetype previewCount() const { return m_previewCount; }
    qsizetype shownCount() const;
    // The divider and "Show all" / "Show less" appear only for a longer list.
    bool expandShown() const { return m_summary.rows.size() > m_previewCount; }
    QString expandText() const;
    void toggleShowAll();

    // ---- write-offs ----
    const QList<WriteOffRow> &writeOffs() const { return m_writeOffs; }

    // ---- rules, public for the tests ----
    // A quarter of the quarter's profit to whole dollars; "$0" when that is
    // nothing or a loss.
    static QString setAsideText(double quarterProfit);

signals:
    void changed();

private:
    void rebuild();
    // Follows a change of the transactions: one transaction written in
    // place moves one row; anything else builds the list again.
    void follow();
    void listChanged();
    void refreshFigures();

    DataStore &m_store;
    qsizetype m_previewCount;
    bool m_showAll = false;
    TaxSummary m_summary;
    quint64 m_revision = 0; // the store's transactions the summary holds
    TaxRowsModel m_rows;
    QList<WriteOffRow> m_writeOffs;
    QString m_deductibleTotal;
    QString m_setAside;
};

} // namespace kestova
