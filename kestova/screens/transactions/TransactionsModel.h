#pragma once

#include "kestova/model/ReceiptChange.h"
#include "kestova/model/Transaction.h"
#include "kestova/screens/common/RecordTableModel.h"
#include "kestova/screens/transactions/TransactionListIndex.h"
#include "kestova/screens/transactions/TxColumn.h"
#include "kestova/store/TxFilter.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace kestova {

class DataStore;
class TransactionsPage;
class TransactionsProxy;

// The transaction list without its widgets: a table of every ledger
// transaction in the six columns, the listed rows in order (visible()), the
// current page of them (page()), and the screen's own state, the page, the
// sort and the running Refine. The filter and the search text belong to the
// store; the model follows them and the ledger through the store's signals.
class TransactionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int pageSize = 25;

    enum Role : int {
        // The signed amount (double).
        AmountRole = FirstScreenRole,
        // The row's receipt is being read again (bool).
        RefiningRole,
        // A foreign currency was found and not yet settled (bool).
        ForeignMarkRole,
        // The category text, for its colour dot.
        CategoryRole,
    };

    // Work the screen starts beyond the store's plain operations.
    struct Checks {
        // The Refine run; the store's refineAll() when empty.
        std::function<QCoro::Task<QList<ReceiptChange>>()> refineAll;
    };

    static inline const QString title = QStringLiteral("Transactions");
    static inline const QString subtitle =
        QStringLiteral("Every expense and payment, parsed and categorized.");
    static inline const QString emptyText = QStringLiteral("No transactions match your filters.");
    static inline const QString importBusyToast =
        QStringLiteral("Import still finishing \u2014 try Refine again in a moment");
    static inline const QString refineNothingToast =
        QStringLiteral("Refine complete \u2014 nothing needed changing");
    static inline const QString foreignHelp =
        QStringLiteral("Possibly a foreign receipt \u2014 tap to set the conversion rate");

    explicit TransactionsModel(DataStore &store, Checks checks = {}, QObject *parent = nullptr);
    ~TransactionsModel() override;

    DataStore &store() const { return m_store; }

    // ---- the table of the whole ledger, in ledger order ----
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    const Transaction &transaction(int sourceRow) const;

    // The listed rows in order, and the current page of them.
    TransactionsProxy &visible() const { return *m_visible; }
    TransactionsPage &page() const { return *m_page; }
    // Ids of the current page's rows, in order.
    QStringList pageIds() const;

    // ---- state ----
    int currentPage() const { return m_currentPage; }
    TxColumn sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAscending; }
    // A refine is going: this screen's, or one the store runs.
    bool refining() const;
    // The running refine can be stopped from the button, which shows its
    // progress.
    bool stopOffered() const;
    TxFilter filter() const;
    // The rows' "View raw OCR…" menu, which opens the extraction inspector.
    bool rawOcrMenuEnabled() const { return m_rawOcrMenuEnabled; }
    void setRawOcrMenuEnabled(bool on) { m_rawOcrMenuEnabled = on; }
    // Whether a row offers the menu: only one with stored OCR text, as the
    // inspector reads nothing else.
    bool rawOcrOffered(const QString &id) const;

    // ---- what the screen shows ----
    static QString filterLabel(TxFilter filter);
    int listedCount() const;
    // At least 1.
    int pageCount() const;
    bool listEmpty() const { return listedCount() == 0; }
    bool pagerShown() const { return pageCount() >= 2; }
    bool previousEnabled() const { return m_currentPage > 0; }
    bool nextEnabled() const { return m_currentPage < pageCount() - 1; }
    // "2 of 3".
    QString pageText() const;
    // "26 transactions".
    QString countText() const;
    QString refineButtonText() const;
    // "Refined 3 transactions", "Refined 1 transaction" or the nothing-changed text.
    static QString refineToast(qsizetype changes);

    // ---- intents ----
    void chooseFilter(TxFilter filter);
    // Same column: the direction flips; another: its starting direction.
    // Either way back to the first page.
    void toggleSort(TxColumn column);
    void nextPage();
    void previousPage();
    void addTransaction();
    // The detail sheet of a listed transaction.
    void openTransaction(const QString &id);
    // Reads receipt-backed transactions again. Refused during an import;
    // nothing while a run of this screen is going. The run goes on when the
    // screen closes; its result still reaches the ledger and the toast.
    void refine();
    // Stops the running refine; what it applied so far is kept.
    void stopRefine();
    // "View raw OCR…" on a row (only where it is offered).
    void showRawOcr(const QString &id);

    static inline const QString rawOcrMenuText = QStringLiteral("View raw OCR\u2026");

signals:
    // Any state or text of the screen changed.
    void changed();
    // Open the extraction inspector window for the transaction.
    void rawOcrRequested(const QString &id);

private:
    void reloadLedger();
    // Follows a change of the ledger's transactions.
    void followLedger();
    void relist();
    void setCurrentPage(int page);
    QCoro::Task<> runRefine();

    DataStore &m_store;
    Checks m_checks;
    // Reads the store's own list of transactions, following its changes.
    TransactionListIndex m_index;
    // The store's transactions revision the index holds.
    quint64 m_revision = 0;
    TransactionsProxy *m_visible;
    TransactionsPage *m_page;
    int m_currentPage = 0;
    TxColumn m_sortColumn = TxColumn::date;
    bool m_sortAscending = false;
    bool m_refining = false;
    bool m_rawOcrMenuEnabled = true;
    TxFilter m_seenFilter;
    QString m_seenSearch;
};

} // namespace kestova
