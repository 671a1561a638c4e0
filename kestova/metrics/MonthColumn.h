#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

namespace kestova {

struct Transaction;

// Each transaction's month (the first seven characters of its date, as
// text) as a small number, in ledger order. The figures' pass over a large
// ledger reads these numbers instead of every transaction's date text; the
// store keeps the column beside the transactions and moves it along with
// each write of one transaction, so an edit does not make the next figures
// visit every date again.
class MonthColumn {
public:
    bool isBuilt() const { return m_built; }
    void build(const QList<Transaction> &txns);
    void drop();

    // Follow one write of the list (no-ops while the column is not built).
    void inserted(qsizetype index, const Transaction &txn);
    void removed(qsizetype index);
    void replaced(qsizetype index, const Transaction &txn);
    // The removal of the transactions at `indexes` (ascending), in one pass.
    void removedAll(const QList<qsizetype> &indexes);

    qsizetype size() const { return m_ids.size(); }
    qint32 at(qsizetype index) const { return m_ids[index]; }
    // The number of a month text, -1 when no transaction has had it; the
    // numbers run from 0 to idCount() - 1.
    qint32 idOf(const QString &month) const { return m_texts.value(month, -1); }
    qint32 idCount() const { return qint32(m_texts.size()); }

    // A transaction's month text: what the numbers stand for.
    static QStringView monthOf(const QString &date) { return QStringView(date).left(7); }

private:
    qint32 intern(const Transaction &txn);

    bool m_built = false;
    QList<qint32> m_ids;
    QHash<QString, qint32> m_texts;
};

} // namespace kestova
