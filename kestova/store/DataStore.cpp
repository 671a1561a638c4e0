/*
 * Holds the ledger in memory and lets edits change it through two commit paths: a whole new
 * ledger, or writes made in place on the live lists. Each path validates first and refuses with a
 * toast, leaving the ledger unchanged. After a commit, the transaction index, month column and
 * vendor index are either dropped, to be rebuilt on the next read, or updated step by step.
 * dataWritten then bumps the revisions and signals each changed ledger part. The same class tracks
 * whether the load is resolved (no edit is accepted before), save failures, the sync switch kept
 * in QSettings, and the plain view state behind its setters.
 */
#include "kestova/store/DataStore.h"

#include "kestova/learning/NelkaGraduation.h"
#include "kestova/metrics/Metrics.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/ocr/OCRService.h"
#include "kestova/services/AuthService.h"
#include "kestova/services/FirstFrameGate.h"
#include "kestova/services/PersistenceService.h"
#include "kestova/services/Preferences.h"
#include "kestova/store/GraduationLearning.h"
#include "kestova/store/LedgerFileAccess.h"
#include "kestova/store/LedgerValidation.h"

#include <QPointer>
#include <QSettings>

#include <algorithm>
#include <cstring>
#include <new>

namespace kestova {

namespace {

// The file side of the persistence: offered by persistences that implement
// it themselves (test doubles do).
std::shared_ptr<LedgerFileAccess> fileAccessOf(const std::shared_ptr<PersistenceService> &persistence)
{
    // The aliasing constructor shares ownership with the persistence, so the file side lives
    // exactly as long as it. A persistence without the file side gives null, and every user of
    // m_fileAccess checks for that.
    if (auto *access = dynamic_cast<LedgerFileAccess *>(persistence.get()))
        return std::shared_ptr<LedgerFileAccess>(persistence, access);
    return nullptr;
}

// Takes the transaction at `index` out by moving the shorter side of the
// list: the ledger holds the newest first, and closing the gap from the far
// end would move nearly every transaction to delete a recent one. Either
// side moves as memory (a transaction is relocatable), not member by member.
Transaction takeTransaction(QList<Transaction> &txns, qsizetype index)
{
    // The memmove below is only valid for a relocatable type; this stops the build if Transaction
    // ever stops being one.
    static_assert(QTypeInfo<Transaction>::isRelocatable);
    // The moved-from element still sits at `index` until one of the branches removes it.
    Transaction taken = std::move(txns[index]);
    // With 10 transactions, index 2 moves the two elements in front of it, while index 8 lets
    // removeAt move the one element behind it.
    if (index < txns.size() / 2) {
        Transaction *first = txns.data();
        // Destroy the moved-from slot, shift slots 0..index-1 one place toward the end as raw
        // memory, and rebuild slot 0 as an empty transaction so that removeFirst destroys a valid
        // object. For index 2, slots 0 and 1 land in 1 and 2.
        first[index].~Transaction();
        std::memmove(static_cast<void *>(first + 1), static_cast<const void *>(first),
                     size_t(index) * sizeof(Transaction));
        new (first) Transaction();
        txns.removeFirst();
    } else {
        txns.removeAt(index);
    }
    return taken;
}

} // namespace

DataStore::DataStore(std::shared_ptr<PersistenceService> persistence, std::shared_ptr<AuthService> auth,
                     std::shared_ptr<OCRService> ocr, QObject *parent, Clock *clock)
    : QObject(parent), m_persistence(std::move(persistence)), m_auth(std::move(auth)), m_ocr(std::move(ocr)),
      m_clock(clock ? *clock : Clock::shared())
{
    Q_ASSERT(m_persistence && m_auth && m_ocr);
    m_fileAccess = fileAccessOf(m_persistence);
    m_learning = std::make_shared<GraduationLearning>();
    // One clock reading starts the idle timer and the stall timer from construction, so neither
    // fires at once on a fresh store.
    const QDateTime now = m_clock.now();
    m_selectedMonth = monthKey(now);
    m_lastActivityDate = now;
    m_lastImportProgressAt = now;
    // The ledger stays empty, and acceptsEdits refuses every edit, until startupLoad resolves the
    // load.
    m_data = AppData::empty();

    QPointer<DataStore> self(this);
    // The report holds the store weakly, so a save that finishes after the store is gone does
    // nothing.
    m_persistence->setSaveReport([self](const std::optional<QString> &failure) {
        if (self)
            self->saveFinished(failure);
    });

    // A stored value that names no section keeps the default section.
    const QString stored = QSettings().value(lastSectionKey).toString();
    if (const std::optional<Section> restored = fromRawValue<Section>(stored))
        m_section = *restored;

    // The loops run before any load; the idle analysis returns at once unless the user is logged
    // in.
    startBackgroundLoops();

    // Started from the event loop so the constructor finishes first, and not
    // before the window's first frame is painted; a store destroyed before
    // then never starts it.
    QMetaObject::invokeMethod(
        this, [this] { FirstFrameGate::afterFirstFrame(this, [this] { startupLoad(); }); },
        Qt::QueuedConnection);
}

DataStore::~DataStore()
{
    // The loops hold the store weakly; ending them here keeps them from
    // ticking on for nothing.
    m_idleAnalysisTask.cancel();
    m_importWatchdogTask.cancel();
    // A refine's reading stops at its next step; the run ends when it
    // returns, finding the store gone.
    if (m_refineCancel)
        m_refineCancel->store(true);
    m_pendingCommit.cancel();
    m_pendingInsightRefresh.cancel();
    m_toastTask.cancel();
    m_metricsExpiry.cancel();
    // The field graduation this store's imports observed is written before
    // it goes.
    NelkaGraduation::flush();
}

bool DataStore::syncEnabled()
{
    // The switch lives in the settings, not the ledger, and reads as off when never set.
    return QSettings().value(syncEnabledKey, false).toBool();
}

void DataStore::setSyncEnabled(bool on)
{
    // Read before writing, so syncEnabledChanged fires only on a real change.
    const bool was = syncEnabled();
    // A copy in use in place of the sync folder's belongs to one time sync
    // was on: off, this computer's copy is simply the ledger.
    if (!on && m_fileAccess)
        m_fileAccess->endLocalCopyInUse();
    Preferences::set(syncEnabledKey, on);
    if (!on)
        noteSyncFolder();
    if (was != on)
        emit syncEnabledChanged();
}

QString DataStore::ledgerPlace() const
{
    // Only a present sync folder, used for real (not replaced by this computer's copy), counts as
    // the ledger's place; otherwise the ledger is on this computer.
    return syncEnabled() && m_fileAccess && m_fileAccess->cloudAccountPresent() &&
                   !m_fileAccess->localCopyInUse()
               ? QStringLiteral("in the sync folder")
               : QStringLiteral("on this computer");
}

void DataStore::setCorrectionLearning(std::shared_ptr<CorrectionLearning> learning)
{
    // A null argument puts the default back, so m_learning is never null.
    m_learning = learning ? std::move(learning) : std::make_shared<GraduationLearning>();
}

QString DataStore::currentMonth() const
{
    return monthKey(m_clock.now());
}

void DataStore::dataWritten(LedgerParts parts)
{
    // Every write bumps the ledger revision; the transaction revision moves only when transactions
    // changed.
    ++m_ledgerRevision;
    if (parts.testFlag(LedgerPart::transactions)) {
        ++m_txnRevision;
        // The single change staged by commitInPlace is published and stamped with the new
        // revision. A batch, a whole-ledger commit or setData leaves it null, which tells
        // followers to rebuild.
        m_lastTxnChange = std::exchange(m_writtenTxnChange, std::nullopt);
        if (m_lastTxnChange)
            m_lastTxnChange->revision = m_txnRevision;
    }
    // Cleared on every write, so a change staged by a write that did not mark transactions cannot
    // leak into a later one.
    m_writtenTxnChange.reset();
    dropMetrics();
    // Signals go out in this table's order, one per changed part, and then dataChanged once.
    const std::pair<LedgerPart, void (DataStore::*)()> signalOf[] = {
        {LedgerPart::transactions, &DataStore::transactionsChanged},
        {LedgerPart::vendors, &DataStore::vendorsChanged},
        {LedgerPart::subscriptions, &DataStore::subscriptionsChanged},
        {LedgerPart::budgets, &DataStore::budgetsChanged},
        {LedgerPart::products, &DataStore::productsChanged},
        {LedgerPart::invoices, &DataStore::invoicesChanged},
        {LedgerPart::queue, &DataStore::queueChanged},
        {LedgerPart::settings, &DataStore::settingsChanged},
        {LedgerPart::analysis, &DataStore::analysisChanged},
        {LedgerPart::learning, &DataStore::learningChanged},
    };
    for (const auto &[part, signal] : signalOf) {
        if (parts.testFlag(part))
            (this->*signal)();
    }
    emit dataChanged();
}

bool DataStore::acceptsEdits()
{
    // Once the load has resolved, edits always pass; before that the refusal says whether the
    // ledger is unreadable or still opening.
    if (m_loadResolved)
        return true;
    // A change to a ledger that can never be saved would be lost in silence.
    const QString why = m_loadFailed ? unreadableRefusal : stillOpeningRefusal;
    showToast(why, ToastKind::failure);
    emit editRefused(why);
    return false;
}

bool DataStore::commitLedger(AppData next)
{
    if (!acceptsEdits())
        return false;
    // The parts are found by comparing the current ledger with the next one, and only changed
    // parts are validated, re-indexed and signalled.
    const LedgerParts parts = changedLedgerParts(m_data, next);
    // On refusal m_data is untouched and false goes back to the caller.
    if (const std::optional<QString> refused = validateLedgerChange(m_data, next, parts)) {
        showToast(QStringLiteral("Not saved \u2014 ") + *refused, ToastKind::failure);
        return false;
    }
    m_data = std::move(next);
    // Indexes are dropped, not updated; txnIndex() rebuilds them lazily on the next read.
    if (parts.testFlag(LedgerPart::transactions)) {
        m_txnIndex.drop();
        m_monthColumn.drop();
    }
    if (parts.testFlag(LedgerPart::vendors))
        m_vendorIndex.drop();
    dataWritten(parts);
    return true;
}

const TransactionIndex &DataStore::txnIndex() const
{
    // Built lazily on first use from the current transactions; both commit paths drop or update
    // it.
    if (!m_txnIndex.isBuilt())
        m_txnIndex.build(m_data.txns);
    return m_txnIndex;
}

const TransactionIndex &DataStore::txnKeyIndex() const
{
    const TransactionIndex &index = txnIndex();
    // The id keys are a second, separately lazy layer over the index.
    if (!index.keysBuilt())
        m_txnIndex.buildKeys(m_data.txns);
    return m_txnIndex;
}

std::optional<qsizetype> DataStore::txnPosition(const QString &id) const
{
    // A non-negative result is the position and -1 means absent. Any other negative value falls
    // back to a linear scan for the first match.
    const qsizetype at = txnIndex().firstPositionOf(id);
    if (at >= 0)
        return at;
    if (at == -1)
        return std::nullopt;
    const auto found = std::find_if(m_data.txns.cbegin(), m_data.txns.cend(),
                                    [&](const Transaction &t) { return t.id == id; });
    if (found == m_data.txns.cend())
        return std::nullopt;
    return found - m_data.txns.cbegin();
}

bool DataStore::commitInPlace(InPlaceWrites writes, AppData next)
{
    using Kind = TxnWrite::Kind;
    // The writes edit these live lists directly; `next` must still share their data, which the
    // asserts check in debug builds.
    QList<Transaction> &txns = m_data.txns;
    QList<ImportRecord> &rows = m_data.imports;
    // The lists written in place must be the ones the rest of the change left.
    Q_ASSERT(writes.txns.isEmpty() || next.txns.constData() == txns.constData());
    Q_ASSERT(writes.rows.isEmpty() || next.imports.constData() == rows.constData());
    QList<Vendor> &cards = m_data.vendors;
    const bool writesCards = !writes.cardsReplaced.isEmpty() || !writes.cardsTaken.isEmpty();
    Q_ASSERT(!writesCards || next.vendors.constData() == cards.constData());
    // Every validation refusal toasts and returns false before anything has been written.
    const auto refuse = [this](const QString &why) {
        showToast(QStringLiteral("Not saved \u2014 ") + why, ToastKind::failure);
        return false;
    };
    followReceiptInvoices(writes, next);

    // What each transaction write does, and how the ids' counts move.
    struct TxnEffect {
        bool writes = false;
        bool removes = false;
    };
    QList<TxnEffect> txnEffects;
    txnEffects.reserve(writes.txns.size());
    // Per-id change in count, added to the index's count by countAfter. Replacing id "a" with "b"
    // at one place gives a:-1, b:+1. If "b" is already held once, countAfter("b") is 2, and the
    // write is judged as a duplicate.
    QHash<QString, int> idDelta;
    QSet<qsizetype> writtenAt;
    // More than one write must all share the first write's kind, hit distinct places and include
    // no prepend. A single write is always batchable; a malformed batch asserts in debug and
    // returns false with no toast.
    const Kind batchKind = writes.txns.isEmpty() ? Kind::replace : writes.txns.constFirst().kind;
    for (const TxnWrite &write : std::as_const(writes.txns)) {
        // Many writes are replacements, or removals, at distinct places; a
        // transaction put first comes alone.
        const bool batchable =
            write.kind != Kind::prepend && write.kind == batchKind && !writtenAt.contains(write.index);
        if (writes.txns.size() > 1 && !batchable) {
            Q_ASSERT(false);
            return false;
        }
        // Replacements and takes must point inside the list; a prepend's index is ignored and
        // position 0 is used.
        if (write.kind != Kind::prepend && (write.index < 0 || write.index >= txns.size())) {
            Q_ASSERT(false);
            return false;
        }
        const Transaction *current = write.kind == Kind::prepend ? nullptr : &txns.at(write.index);
        TxnEffect effect;
        effect.writes = write.kind != Kind::take && !(current && *current == write.record);
        effect.removes = write.kind != Kind::prepend && (write.kind == Kind::take || effect.writes);
        if (effect.removes)
            idDelta[current->id] -= 1;
        if (effect.writes)
            idDelta[write.record.id] += 1;
        writtenAt.insert(write.index);
        txnEffects.append(effect);
    }
    // The index is built only when transactions are touched; otherwise it stays null and row
    // checks get no ledger lookup.
    const TransactionIndex *index =
        writes.txns.isEmpty() && writes.merchantMoves.isEmpty() ? nullptr : &txnIndex();
    const auto countAfter = [&](const QString &id) { return index->idCount(id) + idDelta.value(id); };
    for (qsizetype i = 0; i < writes.txns.size(); ++i) {
        const TxnWrite &write = writes.txns.at(i);
        if (!txnEffects.at(i).writes)
            continue;
        const qsizetype at = write.kind == Kind::prepend ? 0 : write.index;
        if (std::optional<QString> refused =
                validateTransactionWrite(write.record, at, countAfter(write.record.id) > 1))
            return refuse(*refused);
    }
    // A moved transaction is judged as the same transaction written whole
    // would be: its numbers, and its id, which it keeps (held twice only
    // when the ledger holds some id twice).
    const QString merchantField = QStringLiteral("merchant");
    // A transaction counts as moved when its merchant differs, when a pin is asked for and the
    // merchant is not yet pinned, or when attention is to be cleared and is set. With the same
    // merchant and pinMerchant on an unpinned transaction, it still moves.
    const auto moves = [&](const Transaction &t, const QString &merchant) {
        return t.merchant != merchant || (writes.pinMerchant && !t.pinnedFields.contains(merchantField)) ||
               (writes.clearAttention && t.fmNeedsAttention);
    };
    Q_ASSERT(writes.merchantMoves.isEmpty() || writes.txns.isEmpty());
    qsizetype movedCount = 0;
    qsizetype lastMoveAt = -1;
    // Move positions must rise strictly and lie inside the list, and moves never come with
    // transaction writes.
    for (const auto &[at, merchant] : std::as_const(writes.merchantMoves)) {
        if (at <= lastMoveAt || at >= txns.size() || !writes.txns.isEmpty()) {
            Q_ASSERT(false);
            return false;
        }
        lastMoveAt = at;
        const Transaction &current = txns.at(at);
        if (!moves(current, merchant))
            continue;
        ++movedCount;
        // sharedIdCount() > 0 skips the per-id lookup when no id is held twice.
        const bool idTaken = index->sharedIdCount() > 0 && index->idCount(current.id) > 1;
        if (std::optional<QString> refused = validateTransactionWrite(current, at, idTaken))
            return refuse(*refused);
    }
    // The rest of the change, and the rows, judged against the transactions
    // as the writes leave them.
    TxnIdLookup inLedger;
    if (index)
        inLedger = [&](const QString &id) { return countAfter(id) > 0; };
    // `next` still shares the live transaction list, so the diff cannot see the writes. The flag
    // is cleared and later set only when a write actually changes something. This also keeps the
    // step-by-step index updates from being dropped at the end.
    LedgerParts parts = changedLedgerParts(m_data, next);
    if (index)
        parts.setFlag(LedgerPart::transactions, false);

    QList<bool> rowWrites;
    rowWrites.reserve(writes.rows.size());
    std::optional<QHash<QString, int>> rowIdsAfter; // counted only when a row takes another id
    QSet<qsizetype> rowsAt;
    for (const RowWrite &write : std::as_const(writes.rows)) {
        // Row writes must be in range and at distinct places; equal records are recorded as
        // no-ops.
        if (write.index < 0 || write.index >= rows.size() || rowsAt.contains(write.index)) {
            Q_ASSERT(false);
            return false;
        }
        rowsAt.insert(write.index);
        rowWrites.append(rows.at(write.index) != write.record);
    }
    for (qsizetype i = 0; i < writes.rows.size(); ++i) {
        if (!rowWrites.at(i))
            continue;
        const RowWrite &write = writes.rows.at(i);
        const ImportRecord &earlier = rows.at(write.index);
        bool idTaken = false;
        // Ids are counted only when a row takes a different, non-empty id. They are counted once
        // for all rows as the writes leave them: with ids [x, y] and row 1 written as x, x counts
        // 2, so the id is taken.
        if (write.record.id != earlier.id && !write.record.id.isEmpty()) {
            if (!rowIdsAfter) {
                rowIdsAfter.emplace();
                QHash<qsizetype, const ImportRecord *> written;
                for (const RowWrite &w : std::as_const(writes.rows))
                    written.insert(w.index, &w.record);
                for (qsizetype r = 0; r < rows.size(); ++r)
                    (*rowIdsAfter)[written.value(r, &rows.at(r))->id] += 1;
            }
            idTaken = rowIdsAfter->value(write.record.id) > 1;
        }
        if (std::optional<QString> refused =
                validateRowWrite(write.record, earlier, write.index, idTaken, next, inLedger))
            return refuse(*refused);
    }
    if (writesCards) {
        QList<std::pair<qsizetype, const Vendor *>> replaced;
        replaced.reserve(writes.cardsReplaced.size());
        for (const auto &[at, card] : std::as_const(writes.cardsReplaced)) {
            if (at < 0 || at >= cards.size()) {
                Q_ASSERT(false);
                return false;
            }
            replaced.append({at, &card});
        }
        // The fallback count and the compaction below both walk cardsTaken in ascending order and
        // rely on it being sorted.
        for (qsizetype at : std::as_const(writes.cardsTaken)) {
            if (at < 0 || at >= cards.size()) {
                Q_ASSERT(false);
                return false;
            }
        }
        // The caller's count is used when given. Otherwise every card left after the writes is
        // counted, replaced ones by their new id, which costs one search of the replacements per
        // card.
        const auto idCount = [&](const QString &id) {
            if (writes.cardIdCount)
                return writes.cardIdCount(id);
            // Without the caller's count, the list as the writes leave it.
            int count = 0;
            qsizetype nextTaken = 0;
            for (qsizetype at = 0; at < cards.size(); ++at) {
                if (nextTaken < writes.cardsTaken.size() && writes.cardsTaken.at(nextTaken) == at) {
                    ++nextTaken;
                    continue;
                }
                const auto put = std::find_if(replaced.cbegin(), replaced.cend(),
                                              [&](const auto &write) { return write.first == at; });
                count += (put != replaced.cend() ? put->second->id : cards.at(at).id) == id ? 1 : 0;
            }
            return count;
        };
        if (std::optional<QString> refused = validateCardWrites(cards, replaced, writes.cardsTaken, idCount))
            return refuse(*refused);
    }
    if (std::optional<QString> refused = validateLedgerChange(m_data, next, parts, inLedger))
        return refuse(*refused);

    // Dropping the copy's share of a list lets the edit happen in place.
    bool txnsWritten = false;
    if (index) {
        next.txns = QList<Transaction>();
        // The saves under way let go of theirs too, keeping aside what they
        // still need of each change below.
        LedgerSnapshots::Writes saves = m_snapshots.writing(txns);
        // Followers of the list may move one row for a change of one
        // transaction; a batch tells them nothing and they build again.
        qsizetype changes = 0;
        // Only a single change is staged for followers; with more, they rebuild.
        std::optional<TransactionChange> change;
        const bool takesMany = writes.txns.size() > 1 && batchKind == Kind::take;
        if (takesMany) {
            // Closed up in one pass: taking them out one by one would move
            // the rest of the list once per removal.
            QList<qsizetype> positions;
            positions.reserve(writes.txns.size());
            for (const TxnWrite &write : std::as_const(writes.txns))
                positions.append(write.index);
            // A single compaction pass: positions [1,3] in 5 transactions keep 0, move 2 into 1
            // and 4 into 2, then resize to 3.
            std::sort(positions.begin(), positions.end());
            // The saves under way are told before anything moves, so they can keep aside what they
            // still need.
            saves.takingAll(positions);
            QList<Transaction> taken;
            taken.reserve(positions.size());
            qsizetype kept = positions.constFirst();
            qsizetype nextTaken = 0;
            for (qsizetype at = kept; at < txns.size(); ++at) {
                if (nextTaken < positions.size() && positions.at(nextTaken) == at) {
                    taken.append(std::move(txns[at]));
                    ++nextTaken;
                    continue;
                }
                txns[kept++] = std::move(txns[at]);
            }
            txns.resize(kept);
            // The index and month column are updated from the taken positions instead of being
            // rebuilt.
            m_txnIndex.removedAll(positions, taken);
            m_monthColumn.removedAll(positions);
            changes = positions.size();
        }
        for (qsizetype i = 0; !takesMany && i < writes.txns.size(); ++i) {
            TxnWrite &write = writes.txns[i];
            const TxnEffect effect = txnEffects.at(i);
            if (!effect.writes && !effect.removes)
                continue;
            ++changes;
            if (write.kind == Kind::prepend) {
                saves.prepending();
                txns.prepend(std::move(write.record));
                m_txnIndex.prepended(txns.constFirst());
                m_monthColumn.inserted(0, txns.constFirst());
                // The revision stays 0 here; dataWritten stamps the real one when it publishes the
                // change.
                change = TransactionChange{0, 0, std::nullopt, txns.constFirst()};
            } else if (write.kind == Kind::take) {
                saves.taking(write.index);
                Transaction taken = takeTransaction(txns, write.index);
                m_txnIndex.removed(write.index, taken);
                m_monthColumn.removed(write.index);
                change = TransactionChange{0, write.index, std::move(taken), std::nullopt};
            } else {
                saves.replacing(write.index);
                Transaction before = std::exchange(txns[write.index], std::move(write.record));
                m_txnIndex.replaced(write.index, before, txns.at(write.index));
                m_monthColumn.replaced(write.index, txns.at(write.index));
                change = TransactionChange{0, write.index, std::move(before), txns.at(write.index)};
            }
        }
        // The same `moves` test as the checks above, now applied to the live list.
        for (const auto &[at, merchant] : std::as_const(writes.merchantMoves)) {
            if (!moves(txns.at(at), merchant))
                continue;
            ++changes;
            saves.replacing(at);
            std::optional<Transaction> before;
            // The earlier state is copied only for a lone move, the only case reported as a single
            // change.
            if (movedCount == 1)
                before = txns.at(at);
            Transaction &moved = txns[at];
            // The old merchant lets the index move the transaction out of its old merchant's
            // entry.
            const QString from = std::exchange(moved.merchant, merchant);
            if (writes.pinMerchant)
                moved.pinnedFields.insert(merchantField);
            if (writes.clearAttention)
                moved.fmNeedsAttention = false;
            m_txnIndex.merchantChanged(at, from, moved);
            if (before)
                change = TransactionChange{0, at, std::move(before), moved};
        }
        txnsWritten = changes > 0;
        if (changes == 1)
            m_writtenTxnChange = std::move(change);
        // Sharing the edited list again lets the move into m_data below keep it as it is.
        next.txns = txns;
    }
    bool rowsWritten = false;
    if (!writes.rows.isEmpty()) {
        next.imports = QList<ImportRecord>();
        for (qsizetype i = 0; i < writes.rows.size(); ++i) {
            if (!rowWrites.at(i))
                continue;
            // Only rows that differ are written, and only then does the queue part count as
            // changed.
            rows[writes.rows[i].index] = std::move(writes.rows[i].record);
            rowsWritten = true;
        }
        next.imports = rows;
    }
    bool cardsWritten = false;
    if (writesCards) {
        next.vendors = QList<Vendor>();
        // The saves under way keep aside the cards they still need, as for
        // the transactions: the list itself is not copied.
        LedgerSnapshots::CardWrites saves = m_snapshots.writingCards(cards);
        for (auto &[at, card] : writes.cardsReplaced) {
            // Cards equal to their replacement are skipped, so an all-equal write signals nothing.
            if (cards.at(at) == card)
                continue;
            saves.replacing(at);
            cards[at] = std::move(card);
            cardsWritten = true;
        }
        const QList<qsizetype> &taken = writes.cardsTaken;
        if (!taken.isEmpty()) {
            saves.takingAll(taken);
            // The same compaction as for transactions, but taken cards are discarded.
            qsizetype kept = taken.constFirst();
            qsizetype nextTaken = 0;
            for (qsizetype at = kept; at < cards.size(); ++at) {
                if (nextTaken < taken.size() && taken.at(nextTaken) == at) {
                    ++nextTaken;
                    continue;
                }
                cards[kept++] = std::move(cards[at]);
            }
            cards.resize(kept);
            cardsWritten = true;
        }
        next.vendors = cards;
    }
    m_data = std::move(next);
    // This is reached only when the transactions came in whole through `next` rather than through
    // writes.
    if (parts.testFlag(LedgerPart::transactions)) {
        m_txnIndex.drop();
        m_monthColumn.drop();
    }
    // A caller that writes cards in place puts its own card index back.
    if (parts.testFlag(LedgerPart::vendors) || cardsWritten)
        m_vendorIndex.drop();
    // Flags from in-place writes are added after the drops above, so the indexes updated in place
    // survive.
    if (txnsWritten)
        parts |= LedgerPart::transactions;
    if (rowsWritten)
        parts |= LedgerPart::queue;
    if (cardsWritten)
        parts |= LedgerPart::vendors;
    dataWritten(parts);
    return true;
}

void DataStore::setLoadFailed(bool value)
{
    // Emits only on change; setLoadRetrying reports through the same signal.
    if (m_loadFailed == value)
        return;
    m_loadFailed = value;
    emit loadFailedChanged();
}

void DataStore::setLoadRetrying(bool value)
{
    if (m_loadRetrying == value)
        return;
    m_loadRetrying = value;
    emit loadFailedChanged();
}

void DataStore::resolveLoad()
{
    // From here on acceptsEdits passes.
    m_loadResolved = true;
    m_loadRetrying = false;
    setLoadFailed(false);
}

QString DataStore::ledgerLocation() const
{
    // Empty when the persistence has no file side.
    return m_fileAccess ? m_fileAccess->activeLedgerPath() : QString();
}

void DataStore::saveFinished(const std::optional<QString> &failure)
{
    // The notice says when the copy in use was last saved.
    if (m_syncFolderAway)
        emit syncFolderNoticeChanged();
    // A success clears the error and emits only if there was one to clear.
    if (!failure) {
        if (m_saveError) {
            m_saveError.reset();
            emit saveErrorChanged();
        }
        return;
    }
    // One message per run of failures; the state stays until a save succeeds.
    const bool first = !m_saveError;
    m_saveError = *failure;
    emit saveErrorChanged();
    if (first)
        showToast(QStringLiteral("Not saved \u2014 ") + *failure +
                      QStringLiteral(". Your changes are kept here and the next save tries again."),
                  ToastKind::failure);
}

bool DataStore::isImporting() const
{
    // An automatic retry in progress, a running refine, or any row still being read counts as
    // importing.
    if (isRefining() || m_isAutoRetrying)
        return true;
    for (const ImportRecord &row : m_data.imports) {
        if (row.status == ImportRecord::parsingStatus)
            return true;
    }
    return false;
}

void DataStore::setData(AppData data)
{
    // Whatever the ledger recorded, sync is on when the switch says so.
    data.settings.iCloudSync = syncEnabled();
    m_data = std::move(data);
    m_txnIndex.drop();
    m_monthColumn.drop();
    m_vendorIndex.drop();
    // Every flag set, so each part's signal fires, and all three indexes are rebuilt lazily.
    dataWritten(LedgerParts::fromInt(~0u));
}

void DataStore::setLoggedIn(bool value)
{
    m_loggedIn = value;
    if (!value)
        ++m_answerMarkingRound;
    // Sign-out stops the loops; the next sign-in brings them back.
    if (value && !m_idleAnalysisTask.isActive())
        startIdleAnalysisLoop();
    if (value && !m_importWatchdogTask.isActive())
        startImportWatchdog();
    emit loggedInChanged();
}

void DataStore::setSection(Section value)
{
    // These view setters emit even when the value is unchanged.
    m_section = value;
    emit sectionChanged();
}

void DataStore::setRevenueTab(RevenueTab value)
{
    m_revenueTab = value;
    emit revenueTabChanged();
}

void DataStore::setTxFilter(TxFilter value)
{
    m_txFilter = value;
    emit txFilterChanged();
}

void DataStore::setTxSearch(const QString &value)
{
    m_txSearch = value;
    emit txSearchChanged();
}

void DataStore::setSheet(std::optional<AppSheet> value)
{
    m_sheet = std::move(value);
    emit sheetChanged();
}

void DataStore::setToast(std::optional<QString> value)
{
    m_toast = std::move(value);
    emit toastChanged();
}

void DataStore::setRefineTotal(int value)
{
    m_refineTotal = value;
    emit refineTotalChanged();
}

void DataStore::setRefineDone(int value)
{
    m_refineDone = value;
    emit refineDoneChanged();
}

void DataStore::setRefiningTxIds(QSet<QString> value)
{
    m_refiningTxIds = std::move(value);
    emit refiningTxIdsChanged();
}

void DataStore::setLastSyncDate(std::optional<QDateTime> value)
{
    m_lastSyncDate = std::move(value);
    emit lastSyncDateChanged();
}

void DataStore::setLastAnalysisDate(std::optional<QDateTime> value)
{
    m_lastAnalysisDate = std::move(value);
    emit lastAnalysisDateChanged();
}

void DataStore::setNetworkAvailable(bool value)
{
    m_networkAvailable = value;
    emit networkAvailableChanged();
}

void DataStore::setPendingCloudRestore(bool value)
{
    m_pendingCloudRestore = value;
    emit pendingCloudRestoreChanged();
}

void DataStore::setSelectedMonth(const QString &value)
{
    m_selectedMonth = value;
    // Metrics are dropped here as on a ledger write, so they are not read for the previous month.
    dropMetrics();
    emit selectedMonthChanged();
}

void DataStore::setIsAutoRetrying(bool value)
{
    m_isAutoRetrying = value;
    emit isAutoRetryingChanged();
}

} // namespace kestova
