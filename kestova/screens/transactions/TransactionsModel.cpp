/*
 * Keeps the transaction list in step with the store. This model presents the whole ledger as its
 * table; the TransactionListIndex filters and orders row numbers; TransactionsProxy presents that
 * order; and TransactionsPage windows it to pageSize rows. A ledger change goes through
 * followLedger, which applies one in-place change or rebuilds the index. Refining-id, filter and
 * search changes go straight to relist, and each path ends by emitting changed(). relist has to
 * run after every change of the index, because the proxy holds row positions in the index's list.
 * Refine runs as a coroutine that may outlive the model, so it guards the model and the store with
 * QPointer.
 */
#include "kestova/screens/transactions/TransactionsModel.h"

#include <algorithm>

#include "kestova/metrics/MoneyFormat.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/screens/transactions/TransactionsProxy.h"
#include "kestova/store/DataStore.h"

#include <QPointer>

#include <cmath>

namespace kestova {

TransactionsModel::TransactionsModel(DataStore &store, Checks checks, QObject *parent)
    : QAbstractTableModel(parent), m_store(store), m_checks(std::move(checks)),
      m_visible(new TransactionsProxy(this)), m_page(new TransactionsPage(pageSize, this)),
      m_seenFilter(store.txFilter()), m_seenSearch(store.txSearch())
{
    // The chain is wired before the first reload, so the first listing reaches both proxies and
    // the page follows every later reset of the visible proxy.
    m_visible->setSourceModel(this);
    m_page->setSourceModel(m_visible);
    reloadLedger();

    connect(&store, &DataStore::transactionsChanged, this, [this] {
        followLedger();
        emit changed();
    });
    // Refining rows are ordered first, so a change in that set needs a new listing, not just a
    // repaint.
    connect(&store, &DataStore::refiningTxIdsChanged, this, [this] {
        relist();
        emit changed();
    });
    // Only the button text depends on the run's progress, so no relisting is needed here.
    connect(&store, &DataStore::refineRunChanged, this, &TransactionsModel::changed);
    // Another filter or query starts again on the first page; setting the
    // same value again (a click on the active pill) keeps the page.
    connect(&store, &DataStore::txFilterChanged, this, [this] {
        if (m_store.txFilter() == m_seenFilter)
            return;
        m_seenFilter = m_store.txFilter();
        m_currentPage = 0;
        relist();
        emit changed();
    });
    connect(&store, &DataStore::txSearchChanged, this, [this] {
        if (m_store.txSearch() == m_seenSearch)
            return;
        m_seenSearch = m_store.txSearch();
        m_currentPage = 0;
        relist();
        emit changed();
    });
}

TransactionsModel::~TransactionsModel() = default;

void TransactionsModel::reloadLedger()
{
    // The reset brackets the index change, so views drop their indexes into the old list before
    // the index reads the new one.
    beginResetModel();
    m_index.setTransactions(m_store.data().txns);
    m_revision = m_store.transactionsRevision();
    endResetModel();
    relist();
}

void TransactionsModel::followLedger()
{
    const quint64 revision = m_store.transactionsRevision();
    if (revision == m_revision)
        return; // already followed, from a change made while the signal was on its way
    // One transaction written in place moves one row of the index; anything
    // else builds it again.
    const DataStore::TransactionChange *change = m_store.transactionChangeSince(m_revision);
    if (!change) {
        reloadLedger();
        return;
    }
    // The whole table is reset even for one change, because the rows after the changed one shift
    // by one.
    beginResetModel();
    // An empty before means an addition, and an empty after means a removal.
    const bool followed = m_index.apply(change->before ? &*change->before : nullptr,
                                        change->after ? &*change->after : nullptr, change->index);
    // apply changes nothing when it fails, so the list can be indexed again from scratch.
    if (!followed)
        m_index.setTransactions(m_store.data().txns);
    // The revision is recorded either way, so a second delivery of the same change returns early.
    m_revision = revision;
    endResetModel();
    relist();
}

void TransactionsModel::relist()
{
    std::vector<int> rows =
        m_index.filtered(m_store.txFilter(), TransactionListIndex::normalizedQuery(m_store.txSearch()));
    // Ordering takes the store's refining ids, so rows being refined come first.
    m_index.order(rows, m_sortColumn, m_sortAscending, m_store.refiningTxIds());
    m_visible->setRows(std::move(rows));
    // Deleted rows can leave the page past the end: show the last one.
    m_currentPage = std::clamp(m_currentPage, 0, pageCount() - 1);
    m_page->setStart(m_currentPage * pageSize);
}

int TransactionsModel::rowCount(const QModelIndex &parent) const
{
    // The whole ledger, not only the listed rows; the proxies narrow it.
    return parent.isValid() ? 0 : m_index.size();
}

int TransactionsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(allTxColumns.size());
}

const Transaction &TransactionsModel::transaction(int sourceRow) const
{
    return m_index.transactions().at(sourceRow);
}

QVariant TransactionsModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes and any index with a parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Transaction &t = transaction(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (allTxColumns[size_t(index.column())]) {
        case TxColumn::date:
            return shortDateLabel(t.date);
        case TxColumn::merchant:
            return t.merchant;
        case TxColumn::category:
            return t.category;
        case TxColumn::method:
            return t.method;
        case TxColumn::status:
            // The needs-attention flag replaces the stored status text.
            return t.fmNeedsAttention ? QStringLiteral("Needs Attention") : rawValue(t.status);
        case TxColumn::amount:
            return formatSignedMoney(t.amount, t.currencyCode);
        }
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(allTxColumns[size_t(index.column())] == TxColumn::amount
                                       ? Qt::AlignRight | Qt::AlignVCenter
                                       : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        // Uses the same condition as ForeignMarkRole, so the tooltip appears on exactly the
        // merchant cells that show the globe.
        if (allTxColumns[size_t(index.column())] == TxColumn::merchant && t.originalCurrency &&
            !t.currencyReviewed)
            return foreignHelp;
        return {};
    case IdRole:
        return t.id;
    case AmountRole:
        return t.amount;
    case RefiningRole:
        // Read from the store at each call, so a repaint reflects the set at that moment.
        return m_store.refiningTxIds().contains(t.id);
    case ForeignMarkRole:
        return t.originalCurrency.has_value() && !t.currencyReviewed;
    case CategoryRole:
        return t.category;
    default:
        return {};
    }
}

QVariant TransactionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(allTxColumns.size()) ||
        role != Qt::DisplayRole)
        return {};
    return txColumnTitle(allTxColumns[size_t(section)]);
}

QStringList TransactionsModel::pageIds() const
{
    QStringList ids;
    // Each index goes through the page and the visible proxy to the source row's IdRole.
    for (int row = 0; row < m_page->rowCount(); ++row)
        ids.append(m_page->index(row, 0).data(IdRole).toString());
    return ids;
}

TxFilter TransactionsModel::filter() const
{
    return m_store.txFilter();
}

QString TransactionsModel::filterLabel(TxFilter filter)
{
    switch (filter) {
    case TxFilter::all:
        return QStringLiteral("All");
    case TxFilter::expense:
        return QStringLiteral("Expenses");
    case TxFilter::revenue:
        return QStringLiteral("Revenue");
    case TxFilter::review:
        return QStringLiteral("Needs review");
    }
    return {};
}

int TransactionsModel::listedCount() const
{
    return int(m_visible->rows().size());
}

int TransactionsModel::pageCount() const
{
    // Ceiling division with a floor of 1: 0 rows give 1 page, 25 give 1, 26 give 2.
    return std::max(1, (listedCount() + pageSize - 1) / pageSize);
}

QString TransactionsModel::pageText() const
{
    // Pages are shown counting from 1.
    return QStringLiteral("%1 of %2").arg(m_currentPage + 1).arg(pageCount());
}

QString TransactionsModel::countText() const
{
    return QStringLiteral("%1 transactions").arg(listedCount());
}

QString TransactionsModel::refineButtonText() const
{
    // Progress is shown only once the store reports a total above zero.
    if (stopOffered())
        return QStringLiteral("Stop %1/%2").arg(m_store.refineRunDone()).arg(m_store.refineRunTotal());
    return refining() ? QStringLiteral("Refining\u2026") : QStringLiteral("Refine");
}

bool TransactionsModel::refining() const
{
    // Covers this screen's own run, flagged before it starts, and a run the store reports as
    // running.
    return m_refining || m_store.refineRunning();
}

bool TransactionsModel::stopOffered() const
{
    return m_store.refineRunning() && m_store.refineRunTotal() > 0;
}

void TransactionsModel::stopRefine()
{
    if (stopOffered())
        m_store.cancelRefine();
}

QString TransactionsModel::refineToast(qsizetype changes)
{
    if (changes == 0)
        return refineNothingToast;
    // One change gives "transaction"; any other count gives the plural.
    return QStringLiteral("Refined %1 transaction%2").arg(changes).arg(changes == 1 ? "" : "s");
}

void TransactionsModel::setCurrentPage(int page)
{
    // An out-of-range page is clamped, and the same page emits nothing.
    const int clamped = std::clamp(page, 0, pageCount() - 1);
    if (clamped == m_currentPage)
        return;
    m_currentPage = clamped;
    m_page->setStart(m_currentPage * pageSize);
    emit changed();
}

void TransactionsModel::chooseFilter(TxFilter filter)
{
    m_store.setTxFilter(filter);
}

void TransactionsModel::toggleSort(TxColumn column)
{
    if (column == m_sortColumn) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortColumn = column;
        m_sortAscending = txColumnStartsAscending(column);
    }
    // Any sort change returns to the first page before relisting.
    m_currentPage = 0;
    relist();
    emit changed();
}

void TransactionsModel::nextPage()
{
    if (nextEnabled())
        setCurrentPage(m_currentPage + 1);
}

void TransactionsModel::previousPage()
{
    if (previousEnabled())
        setCurrentPage(m_currentPage - 1);
}

void TransactionsModel::addTransaction()
{
    m_store.setSheet(AppSheet::txnNew());
}

void TransactionsModel::openTransaction(const QString &id)
{
    // Searches the store's list by id; an id that is not found opens nothing.
    for (const Transaction &t : m_store.data().txns) {
        if (t.id == id) {
            m_store.setSheet(AppSheet::detail(t));
            return;
        }
    }
}

bool TransactionsModel::rawOcrOffered(const QString &id) const
{
    if (!m_rawOcrMenuEnabled)
        return false;
    const QList<Transaction> &txns = m_index.transactions();
    // A linear scan: true only for a matching id whose raw OCR text is present and not empty.
    return std::any_of(txns.cbegin(), txns.cend(), [&id](const Transaction &t) {
        return t.id == id && t.rawOCRText && !t.rawOCRText->isEmpty();
    });
}

void TransactionsModel::showRawOcr(const QString &id)
{
    if (rawOcrOffered(id))
        emit rawOcrRequested(id);
}

void TransactionsModel::refine()
{
    // One run at a time, whoever started the one that is going.
    if (refining())
        return;
    if (m_store.isImporting()) {
        m_store.showToast(importBusyToast, DataStore::ToastKind::failure);
        return;
    }
    // The flag and the signal come first, so the button shows the running state before the run's
    // first suspension.
    m_refining = true;
    emit changed();
    // The returned task is not awaited; the coroutine goes on by itself after this returns.
    runRefine();
}

QCoro::Task<> TransactionsModel::runRefine()
{
    // The QPointers become null if the model or store is destroyed while the run is suspended.
    QPointer<TransactionsModel> self(this);
    QPointer<DataStore> store(&m_store);
    // The function is copied into this frame: it must outlive the screen.
    auto run = m_checks.refineAll;
    if (!run)
        run = [store]() -> QCoro::Task<QList<ReceiptChange>> { co_return co_await store->refineAll(); };
    const QList<ReceiptChange> changes = co_await run();
    if (store)
        store->recordAnalysisRun(changes);
    // Clears the flag only while the model still exists, since the flag is its member.
    if (self) {
        m_refining = false;
        emit changed();
    }
    // With changes, the count toast goes through confirmEdit; without them, the nothing-changed
    // text goes through showToast.
    if (store && !changes.isEmpty())
        store->confirmEdit(refineToast(changes.size()));
    else if (store)
        store->showToast(refineToast(changes.size()));
}

} // namespace kestova
