#pragma once

#include "kestova/model/AppData.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

namespace kestova {

namespace snapshot_detail {
template <class R> struct Follower;
} // namespace snapshot_detail

// The ledger as a save asked for it, for a writer that encodes it later on
// another thread while the ledger's owner goes on changing its own.
//
// Made from an AppData, a snapshot holds a copy sharing that value's lists,
// as any copy does: whoever changes a shared list copies it first. Made by
// LedgerSnapshots::take() from the store's ledger, it follows the store's
// transaction list and card list instead of keeping a share of them to
// itself: a share would make the store's next edit of one transaction or
// card copy the whole list. The store tells its snapshots of each change it
// makes to a list in place, and they keep aside the records the change
// overwrites or removes; an edit during a save costs one record, not the
// ledger.
class LedgerSnapshot {
public:
    // A plain ledger makes a snapshot of itself (callers of a persistence
    // may hand over either).
    LedgerSnapshot(const AppData &data);
    LedgerSnapshot(const LedgerSnapshot &) = default;
    LedgerSnapshot(LedgerSnapshot &&) = default;
    LedgerSnapshot &operator=(const LedgerSnapshot &) = default;
    LedgerSnapshot &operator=(LedgerSnapshot &&) = default;
    // The last snapshot of a follower lets go of the owner's list while the
    // owner can still find the follower (see LedgerSnapshots::writing()).
    ~LedgerSnapshot();

    bool hasUserData() const { return m_hasUserData; }
    // The ledger as it was taken: the transactions share the owner's list
    // while it is unchanged, else they are put together anew. Any thread.
    AppData ledger() const;
    // The stored document of ledger(), AppData::encode() byte for byte,
    // written without putting the list together. Any thread. Throws
    // JsonError (InvalidValue) rather than write a non-finite number.
    QByteArray encode() const;
    // Calls `visit` for each transaction of the ledger as taken, in order.
    // Any thread; a snapshot that follows the owner's list holds no share
    // of it while `visit` runs, so the owner's edits meanwhile copy nothing.
    void forEachTransaction(const std::function<void(const Transaction &)> &visit) const;

private:
    friend class LedgerSnapshots;
    LedgerSnapshot(AppData rest, std::shared_ptr<snapshot_detail::Follower<Transaction>> follower,
                   std::shared_ptr<snapshot_detail::Follower<Vendor>> cards, bool hasUserData);

    AppData m_data; // with followers, all but the transactions and cards
    std::shared_ptr<snapshot_detail::Follower<Transaction>> m_follower;
    std::shared_ptr<snapshot_detail::Follower<Vendor>> m_cards;
    bool m_hasUserData = false;
};

// The snapshots that follow one transaction list and one card list, kept
// by the lists' owner and used on its thread only.
class LedgerSnapshots {
public:
    LedgerSnapshots();
    ~LedgerSnapshots();
    LedgerSnapshots(const LedgerSnapshots &) = delete;
    LedgerSnapshots &operator=(const LedgerSnapshots &) = delete;

    // A snapshot of `ledger` that follows `ledger.txns` and
    // `ledger.vendors` from now on.
    LedgerSnapshot take(const AppData &ledger);

    // One write of a followed list in place. While it lasts, the snapshots
    // that follow `list` hold no share of it (so the write does not copy
    // it) and their readers wait; before each change, say what it does and
    // the snapshots keep aside what they still need. A snapshot that finds
    // another list than the one it follows (the owner replaced it, or
    // copied it on a change it did not announce) keeps the list it holds
    // and follows no more: it stays true, the write only costs more.
    template <class R> class ListWrites {
    public:
        ~ListWrites();
        ListWrites(const ListWrites &) = delete;
        ListWrites &operator=(const ListWrites &) = delete;

        // The record at `index` is about to be written over.
        void replacing(qsizetype index);
        // The record at `index` is about to be taken out.
        void taking(qsizetype index);
        // A record is about to be put first.
        void prepending();
        // The records at `ascending` are about to be taken out at once.
        void takingAll(const QList<qsizetype> &ascending);

    private:
        friend class LedgerSnapshots;
        ListWrites(const QList<R> &list,
                   std::vector<std::shared_ptr<snapshot_detail::Follower<R>>> followers);

        const QList<R> &m_list;
        std::vector<std::shared_ptr<snapshot_detail::Follower<R>>> m_followers;
    };
    using Writes = ListWrites<Transaction>;
    using CardWrites = ListWrites<Vendor>;
    [[nodiscard]] Writes writing(const QList<Transaction> &list);
    [[nodiscard]] CardWrites writingCards(const QList<Vendor> &list);

private:
    template <class R>
    static ListWrites<R> writingList(std::vector<std::weak_ptr<snapshot_detail::Follower<R>>> &followers,
                                     const QList<R> &list);

    std::vector<std::weak_ptr<snapshot_detail::Follower<Transaction>>> m_followers;
    std::vector<std::weak_ptr<snapshot_detail::Follower<Vendor>>> m_cardFollowers;
};

} // namespace kestova
