#include "kestova/model/LedgerSnapshot.h"

#include "kestova/model/JsonWriter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace kestova {

namespace snapshot_detail {

// A snapshot's records of one list (its transactions or its cards) while it
// follows the owner's list: runs of that list and records kept aside, in
// the snapshot's order. The owner changes it (under the lock) only around
// its writes of the list; readers walk it under the lock and let a waiting
// owner in between records.
template <class R> struct Follower {
    struct Piece {
        qsizetype from = 0; // a run [from, to) of `list`, unless kept aside
        qsizetype to = 0;
        qsizetype kept = -1; // else the place of the transaction in `keptAside`

        bool isKept() const { return kept >= 0; }
        qsizetype size() const { return isKept() ? 1 : to - from; }
    };

    std::mutex mutex;
    std::condition_variable written;
    std::atomic<int> ownersWaiting{0};
    // While following, a share of the owner's list (none during a write);
    // after that, the list as it last stood, which nobody changes any more.
    QList<R> list;
    std::vector<Piece> pieces;
    std::deque<R> keptAside;
    bool following = true;
    // Counts the changes of `pieces`: a reader that sees it move finds its
    // place again by the number of transactions it has read.
    quint64 changes = 0;

    qsizetype keep(const R &t)
    {
        keptAside.push_back(t);
        return qsizetype(keptAside.size()) - 1;
    }

    // The transaction at `index` of the list is about to be written over
    // (`removed` false) or taken out.
    void keepAside(qsizetype index, const R &old, bool removed)
    {
        auto it = pieces.begin();
        for (; it != pieces.end(); ++it) {
            if (it->isKept() || it->to <= index)
                continue;
            if (it->from <= index) {
                const Piece whole = *it;
                Piece split[3];
                int parts = 0;
                if (index > whole.from)
                    split[parts++] = {whole.from, index};
                split[parts++] = {0, 0, keep(old)};
                // What follows the taken transaction moves up one place.
                const qsizetype shift = removed ? 1 : 0;
                if (index + 1 < whole.to)
                    split[parts++] = {index + 1 - shift, whole.to - shift};
                it = pieces.erase(it);
                it = pieces.insert(it, split, split + parts) + parts;
            }
            break;
        }
        if (removed)
            shiftFrom(it, -1);
        ++changes;
    }

    void shiftFrom(std::vector<Piece>::iterator it, qsizetype by)
    {
        for (; it != pieces.end(); ++it) {
            if (!it->isKept()) {
                it->from += by;
                it->to += by;
            }
        }
    }

    // The transactions at `ascending` are about to be taken out at once.
    void keepAsideAll(const QList<qsizetype> &ascending, const QList<R> &owners)
    {
        std::vector<Piece> out;
        out.reserve(pieces.size());
        qsizetype taken = 0; // positions passed so far: how far what follows moves up
        for (const Piece &piece : pieces) {
            if (piece.isKept()) {
                out.push_back(piece);
                continue;
            }
            while (taken < ascending.size() && ascending.at(taken) < piece.from)
                ++taken;
            qsizetype at = piece.from;
            while (taken < ascending.size() && ascending.at(taken) < piece.to) {
                const qsizetype gone = ascending.at(taken);
                if (gone > at)
                    out.push_back({at - taken, gone - taken});
                out.push_back({0, 0, keep(owners.at(gone))});
                ++taken;
                at = gone + 1;
            }
            if (at < piece.to)
                out.push_back({at - taken, piece.to - taken});
        }
        pieces = std::move(out);
        ++changes;
    }

    // Calls `visit(transaction, ordinal)` for each transaction in order. The
    // lock is held only while the next transaction is copied out (the copy
    // shares its texts: a few counts go up), never while `visit` runs, and
    // it is given up first whenever the owner waits to write: the owner
    // waits for one copy at most, never for a transaction's encoding.
    template <class F> void forEach(F &&visit)
    {
        std::unique_lock lock(mutex);
        qsizetype done = 0;
        std::size_t piece = 0;
        qsizetype offset = 0;
        quint64 seen = changes;
        for (;;) {
            if (ownersWaiting.load(std::memory_order_relaxed) > 0)
                written.wait(lock, [this] { return ownersWaiting.load() == 0; });
            if (seen != changes) {
                seen = changes;
                piece = 0;
                offset = done;
                while (piece < pieces.size() && offset >= pieces[piece].size())
                    offset -= pieces[piece++].size();
            }
            if (piece >= pieces.size())
                break;
            const Piece &current = pieces[piece];
            const R next =
                current.isKept() ? keptAside[std::size_t(current.kept)] : list.at(current.from + offset);
            if (++offset >= current.size()) {
                ++piece;
                offset = 0;
            }
            lock.unlock();
            visit(next, done++);
            lock.lock();
        }
    }

    // The snapshot's transactions as one list: a share of `list` while the
    // snapshot is all of it.
    QList<R> records()
    {
        std::unique_lock lock(mutex);
        if (pieces.empty())
            return {};
        if (pieces.size() == 1 && !pieces.front().isKept() && pieces.front().from == 0 &&
            pieces.front().to == list.size())
            return list;
        lock.unlock();
        QList<R> out;
        forEach([&](const R &t, qsizetype) { out.append(t); });
        return out;
    }
};

} // namespace snapshot_detail

using snapshot_detail::Follower;
using TxnFollower = Follower<Transaction>;
using CardFollower = Follower<Vendor>;

namespace {

// What the last document took for its transactions, per transaction, and
// for the rest: the next one is sized from them, so that its buffer is made
// once. A ledger of a few huge transactions says little about a large one,
// hence the cap.
std::atomic<qsizetype> lastBytesPerTransaction{0};
std::atomic<qsizetype> lastBytesAfterTransactions{0};
constexpr qsizetype bytesPerTransactionCap = 4096;

qsizetype expectedDocumentSize(const AppData &rest, qsizetype transactions)
{
    qsizetype perTransaction = lastBytesPerTransaction.load(std::memory_order_relaxed);
    qsizetype after = lastBytesAfterTransactions.load(std::memory_order_relaxed);
    if (perTransaction == 0)
        perTransaction = 768;
    if (after == 0)
        after = 4096 + (rest.vendors.size() + rest.imports.size()) * 256;
    perTransaction = std::min(perTransaction + perTransaction / 32 + 1, bytesPerTransactionCap);
    return transactions * perTransaction + after + after / 16 + 256;
}

} // namespace

LedgerSnapshot::LedgerSnapshot(const AppData &data) : m_data(data), m_hasUserData(data.hasUserData()) {}

LedgerSnapshot::LedgerSnapshot(AppData rest, std::shared_ptr<TxnFollower> follower,
                               std::shared_ptr<CardFollower> cards, bool hasUserData)
    : m_data(std::move(rest)), m_follower(std::move(follower)), m_cards(std::move(cards)),
      m_hasUserData(hasUserData)
{
}

namespace {

// The last reference to a follower lets go of the owner's list while the
// owner can still find it.
template <class R> void letGoOfList(const std::shared_ptr<Follower<R>> &follower)
{
    if (!follower || follower.use_count() > 1)
        return;
    std::lock_guard lock(follower->mutex);
    follower->following = false;
    follower->list = QList<R>();
}

} // namespace

LedgerSnapshot::~LedgerSnapshot()
{
    // The owner finds its followers through weak references. Once the last
    // reference has gone, the owner no longer finds the follower while it is
    // still being destroyed, on whatever thread the snapshot went; the
    // share of the list it holds until then would make the owner's next
    // write copy the whole list. Let go of it first, in the owner's sight.
    // (While the owner itself holds the follower, it is not the last
    // reference, and the owner lets go of it on its own thread.)
    letGoOfList(m_follower);
    letGoOfList(m_cards);
}

AppData LedgerSnapshot::ledger() const
{
    AppData data = m_data;
    if (m_follower)
        data.txns = m_follower->records();
    if (m_cards)
        data.vendors = m_cards->records();
    return data;
}

QByteArray LedgerSnapshot::encode() const
{
    qsizetype transactions = m_data.txns.size();
    if (m_follower) {
        std::lock_guard lock(m_follower->mutex);
        transactions = 0;
        for (const TxnFollower::Piece &piece : m_follower->pieces)
            transactions += piece.size();
    }
    QByteArray text;
    text.reserve(expectedDocumentSize(m_data, transactions));
    qsizetype listStart = 0;
    qsizetype listEnd = 0;
    {
        JsonOutput out(text);
        out.put('{');
        JsonWriter fields(out);
        fields.putText("txns", [&](JsonOutput &list) {
            list.put('[');
            listStart = list.written();
            if (m_follower) {
                m_follower->forEach(
                    [&](const Transaction &t, qsizetype i) { JsonWriter::appendElement(list, t, i); });
            } else {
                for (qsizetype i = 0; i < m_data.txns.size(); ++i)
                    JsonWriter::appendElement(list, m_data.txns.at(i), i);
            }
            listEnd = list.written();
            list.put(']');
        });
        if (m_cards) {
            m_data.writeJsonAfterTransactions(fields, [&](JsonOutput &list) {
                list.put('[');
                m_cards->forEach(
                    [&](const Vendor &v, qsizetype i) { JsonWriter::appendElement(list, v, i); });
                list.put(']');
            });
        } else {
            m_data.writeJsonAfterTransactions(fields);
        }
        out.put('}');
    }
    if (transactions > 0)
        lastBytesPerTransaction.store((listEnd - listStart) / transactions, std::memory_order_relaxed);
    lastBytesAfterTransactions.store(text.size() - listEnd, std::memory_order_relaxed);
    return text;
}

void LedgerSnapshot::forEachTransaction(const std::function<void(const Transaction &)> &visit) const
{
    if (m_follower) {
        m_follower->forEach([&](const Transaction &t, qsizetype) { visit(t); });
        return;
    }
    for (const Transaction &t : m_data.txns)
        visit(t);
}

LedgerSnapshots::LedgerSnapshots() = default;
LedgerSnapshots::~LedgerSnapshots() = default;

namespace {

template <class R> std::shared_ptr<Follower<R>> followerOfList(const QList<R> &list)
{
    auto follower = std::make_shared<Follower<R>>();
    follower->list = list;
    if (!list.isEmpty())
        follower->pieces.push_back({0, list.size()});
    return follower;
}

} // namespace

LedgerSnapshot LedgerSnapshots::take(const AppData &ledger)
{
    std::erase_if(m_followers, [](const auto &f) { return f.expired(); });
    std::erase_if(m_cardFollowers, [](const auto &f) { return f.expired(); });
    std::shared_ptr<TxnFollower> follower = followerOfList(ledger.txns);
    std::shared_ptr<CardFollower> cards = followerOfList(ledger.vendors);
    m_followers.push_back(follower);
    m_cardFollowers.push_back(cards);
    AppData rest = ledger;
    rest.txns = QList<Transaction>();
    rest.vendors = QList<Vendor>();
    return LedgerSnapshot(std::move(rest), std::move(follower), std::move(cards), ledger.hasUserData());
}

template <class R>
LedgerSnapshots::ListWrites<R>
LedgerSnapshots::writingList(std::vector<std::weak_ptr<Follower<R>>> &followers, const QList<R> &list)
{
    std::vector<std::shared_ptr<Follower<R>>> locked;
    std::vector<std::weak_ptr<Follower<R>>> still;
    for (const std::weak_ptr<Follower<R>> &weak : followers) {
        const std::shared_ptr<Follower<R>> follower = weak.lock();
        if (!follower)
            continue;
        follower->ownersWaiting.fetch_add(1);
        follower->mutex.lock();
        follower->ownersWaiting.fetch_sub(1);
        if (follower->following && follower->list.constData() == list.constData() &&
            follower->list.size() == list.size()) {
            // Without this share the owner's write finds the list its own.
            follower->list = QList<R>();
            locked.push_back(follower);
            still.push_back(weak);
            continue;
        }
        follower->following = false;
        follower->mutex.unlock();
        follower->written.notify_all();
    }
    followers = std::move(still);
    return ListWrites<R>(list, std::move(locked));
}

LedgerSnapshots::Writes LedgerSnapshots::writing(const QList<Transaction> &list)
{
    return writingList(m_followers, list);
}

LedgerSnapshots::CardWrites LedgerSnapshots::writingCards(const QList<Vendor> &list)
{
    return writingList(m_cardFollowers, list);
}

template <class R>
LedgerSnapshots::ListWrites<R>::ListWrites(const QList<R> &list,
                                           std::vector<std::shared_ptr<Follower<R>>> followers)
    : m_list(list), m_followers(std::move(followers))
{
}

template <class R> LedgerSnapshots::ListWrites<R>::~ListWrites()
{
    for (const std::shared_ptr<Follower<R>> &follower : m_followers) {
        follower->list = m_list;
        follower->mutex.unlock();
        follower->written.notify_all();
    }
}

template <class R> void LedgerSnapshots::ListWrites<R>::replacing(qsizetype index)
{
    for (const std::shared_ptr<Follower<R>> &follower : m_followers)
        follower->keepAside(index, m_list.at(index), false);
}

template <class R> void LedgerSnapshots::ListWrites<R>::taking(qsizetype index)
{
    for (const std::shared_ptr<Follower<R>> &follower : m_followers)
        follower->keepAside(index, m_list.at(index), true);
}

template <class R> void LedgerSnapshots::ListWrites<R>::prepending()
{
    for (const std::shared_ptr<Follower<R>> &follower : m_followers) {
        follower->shiftFrom(follower->pieces.begin(), 1);
        ++follower->changes;
    }
}

template <class R> void LedgerSnapshots::ListWrites<R>::takingAll(const QList<qsizetype> &ascending)
{
    for (const std::shared_ptr<Follower<R>> &follower : m_followers)
        follower->keepAsideAll(ascending, m_list);
}

template class LedgerSnapshots::ListWrites<Transaction>;
template class LedgerSnapshots::ListWrites<Vendor>;

} // namespace kestova
