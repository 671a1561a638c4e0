#include "kestova/model/LedgerSnapshot.h"

#include "common/LedgerFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <thread>

using namespace kestova;

namespace {

Transaction renamed(Transaction t, const QString &note)
{
    t.note = note;
    return t;
}

// A ledger as read from the file, its list with room at its front.
AppData readLedger(int transactions, unsigned seed)
{
    return AppData::decode(test::generateLedger(transactions, seed).encode());
}

// The list's owner, writing it in place the way the store does: each change
// announced to the snapshots first.
struct Owner {
    AppData ledger = readLedger(240, 4);
    LedgerSnapshots snapshots;

    // Where the transaction of `id` lies: a copy of the list would move it,
    // writes in place move only what follows a transaction taken out.
    const Transaction *place(const QString &id) const
    {
        for (const Transaction &t : ledger.txns)
            if (t.id == id)
                return &t;
        return nullptr;
    }

    void replace(qsizetype at, const QString &note)
    {
        LedgerSnapshots::Writes writes = snapshots.writing(ledger.txns);
        writes.replacing(at);
        ledger.txns[at] = renamed(ledger.txns.at(at), note);
    }
    void take(qsizetype at)
    {
        LedgerSnapshots::Writes writes = snapshots.writing(ledger.txns);
        writes.taking(at);
        ledger.txns.removeAt(at);
    }
    void prepend(const QString &id)
    {
        LedgerSnapshots::Writes writes = snapshots.writing(ledger.txns);
        writes.prepending();
        ledger.txns.prepend(test::fullTransaction(id));
    }
    void takeAll(const QList<qsizetype> &ascending)
    {
        LedgerSnapshots::Writes writes = snapshots.writing(ledger.txns);
        writes.takingAll(ascending);
        for (qsizetype i = ascending.size() - 1; i >= 0; --i)
            ledger.txns.removeAt(ascending.at(i));
    }
    // The cards, as a merge writes them: one put over, others taken out.
    void replaceCard(qsizetype at, const QString &name)
    {
        LedgerSnapshots::CardWrites writes = snapshots.writingCards(ledger.vendors);
        writes.replacing(at);
        ledger.vendors[at].name = name;
    }
    void takeCards(const QList<qsizetype> &ascending)
    {
        LedgerSnapshots::CardWrites writes = snapshots.writingCards(ledger.vendors);
        writes.takingAll(ascending);
        for (qsizetype i = ascending.size() - 1; i >= 0; --i)
            ledger.vendors.removeAt(ascending.at(i));
    }
};

} // namespace

// Whatever the owner writes in place after a snapshot was taken, the
// snapshot holds the ledger as it was, and the owner's list is never copied
// for it.
TEST(LedgerSnapshot, KeepsTheLedgerAsTakenWhileTheOwnerWritesItsListInPlace)
{
    // Each case names a transaction its edits leave in place (-1: none).
    const struct {
        const char *name;
        qsizetype stays;
        std::function<void(Owner &)> edits;
    } cases[] = {
        {"one replaced", 0, [](Owner &o) { o.replace(17, QStringLiteral("changed")); }},
        {"first and last replaced, twice", 5,
         [](Owner &o) {
             o.replace(0, QStringLiteral("a"));
             o.replace(239, QStringLiteral("b"));
             o.replace(0, QStringLiteral("c"));
         }},
        {"taken from the middle, then the next replaced", 50,
         [](Owner &o) {
             o.take(100);
             o.replace(100, QStringLiteral("moved up"));
         }},
        {"first and last taken", 10,
         [](Owner &o) {
             o.take(0);
             o.take(238);
         }},
        {"put first, then written over and taken", 1,
         [](Owner &o) {
             o.prepend(QStringLiteral("t-new"));
             o.replace(0, QStringLiteral("new, changed"));
             o.replace(1, QStringLiteral("old first"));
             o.take(0);
             o.take(5);
         }},
        {"many taken at once, around earlier changes", -1,
         [](Owner &o) {
             o.replace(50, QStringLiteral("kept aside"));
             o.prepend(QStringLiteral("t-new"));
             o.takeAll({0, 1, 2, 51, 52, 120, 200, 240});
             o.replace(3, QStringLiteral("after"));
         }},
        {"all taken", -1,
         [](Owner &o) {
             QList<qsizetype> all;
             for (qsizetype i = 0; i < 240; ++i)
                 all.append(i);
             o.takeAll(all);
             o.prepend(QStringLiteral("t-only"));
         }},
    };
    for (const auto &c : cases) {
        Owner owner;
        // Element by element: a copy of the list would share its storage,
        // and the owner's first write would copy it.
        AppData asked = owner.ledger;
        asked.txns = QList<Transaction>(owner.ledger.txns.cbegin(), owner.ledger.txns.cend());
        const QByteArray askedText = asked.encode();
        const LedgerSnapshot snapshot = owner.snapshots.take(owner.ledger);
        const QString staying = c.stays >= 0 ? asked.txns.at(c.stays).id : QString();
        const Transaction *place = c.stays >= 0 ? owner.place(staying) : nullptr;
        c.edits(owner);
        if (place) {
            EXPECT_EQ(owner.place(staying), place) << c.name << ": the list was copied";
        }
        EXPECT_TRUE(snapshot.ledger() == asked) << c.name;
        EXPECT_EQ(snapshot.encode(), askedText) << c.name;
        EXPECT_FALSE(owner.ledger == asked) << c.name;
    }
}

// The card list is followed as the transactions are: a merge writing one
// card and taking others out during a save copies neither list, and the
// save still writes the cards as they were.
TEST(LedgerSnapshot, KeepsTheCardsAsTakenWhileTheOwnerWritesThemInPlace)
{
    const struct {
        const char *name;
        std::function<void(Owner &)> edits;
    } cases[] = {
        {"one card renamed", [](Owner &o) { o.replaceCard(3, QStringLiteral("Renamed")); }},
        {"a card renamed, the next two taken",
         [](Owner &o) {
             o.replaceCard(5, QStringLiteral("Kept"));
             o.takeCards({6, 7});
         }},
        {"cards taken, then the one moved up renamed, with a transaction edit",
         [](Owner &o) {
             o.takeCards({0, 10, 23});
             o.replaceCard(9, QStringLiteral("Moved up"));
             o.replace(4, QStringLiteral("beside"));
         }},
    };
    for (const auto &c : cases) {
        Owner owner;
        ASSERT_GE(owner.ledger.vendors.size(), 24);
        // Element by element, as above.
        AppData asked = owner.ledger;
        asked.txns = QList<Transaction>(owner.ledger.txns.cbegin(), owner.ledger.txns.cend());
        asked.vendors = QList<Vendor>(owner.ledger.vendors.cbegin(), owner.ledger.vendors.cend());
        const QByteArray askedText = asked.encode();
        const LedgerSnapshot snapshot = owner.snapshots.take(owner.ledger);
        // A card and a transaction every case leaves where they lie.
        const Vendor *card = &owner.ledger.vendors.at(5);
        const QString cardId = card->id;
        const QString staying = asked.txns.at(2).id;
        const Transaction *place = owner.place(staying);
        c.edits(owner);
        const auto cardNow = std::find_if(owner.ledger.vendors.cbegin(), owner.ledger.vendors.cend(),
                                          [&](const Vendor &v) { return v.id == cardId; });
        ASSERT_NE(cardNow, owner.ledger.vendors.cend()) << c.name;
        EXPECT_EQ(&*cardNow, card) << c.name << ": the cards were copied";
        EXPECT_EQ(owner.place(staying), place) << c.name << ": the transactions were copied";
        EXPECT_TRUE(snapshot.ledger() == asked) << c.name;
        EXPECT_EQ(snapshot.encode(), askedText) << c.name;
        EXPECT_FALSE(owner.ledger.vendors == asked.vendors) << c.name;
    }
}

// A snapshot taken later follows from there on; one whose list the owner
// replaced keeps that list whole and follows no more.
TEST(LedgerSnapshot, LaterSnapshotsAndReplacedListsEachHoldTheirOwnLedger)
{
    Owner owner;
    const AppData first = owner.ledger;
    const LedgerSnapshot one = owner.snapshots.take(owner.ledger);
    owner.replace(3, QStringLiteral("between"));
    const AppData second = owner.ledger;
    const LedgerSnapshot two = owner.snapshots.take(owner.ledger);
    owner.take(3);
    owner.ledger.txns = test::generateLedger(10, 9).txns;
    const AppData third = owner.ledger;
    const LedgerSnapshot three = owner.snapshots.take(owner.ledger);
    owner.replace(0, QStringLiteral("after the replacement"));
    owner.prepend(QStringLiteral("t-late"));

    EXPECT_TRUE(one.ledger() == first);
    EXPECT_TRUE(two.ledger() == second);
    EXPECT_TRUE(three.ledger() == third);
    EXPECT_EQ(one.encode(), first.encode());
    EXPECT_EQ(two.encode(), second.encode());
    EXPECT_EQ(three.encode(), third.encode());
    // A plain ledger is its own snapshot.
    EXPECT_EQ(LedgerSnapshot(first).encode(), first.encode());
}

// The writer encodes on its own thread while the owner writes: it steps
// aside between transactions, and every encode still gives the ledger as it
// was taken.
TEST(LedgerSnapshot, AnEncodeUnderWayLetsTheOwnerWriteAndStillGivesTheLedgerAsTaken)
{
    Owner owner;
    owner.ledger = readLedger(1500, 8);
    std::mt19937 random(75);
    for (int round = 0; round < 4; ++round) {
        const QByteArray expected = owner.ledger.encode();
        const LedgerSnapshot snapshot = owner.snapshots.take(owner.ledger);
        std::atomic<bool> done = false;
        QByteArray encoded;
        std::thread writer([&] {
            encoded = snapshot.encode();
            done = true;
        });
        // At least fifty edits, and more for as long as the encode runs;
        // after each the writer may go on.
        int edits = 0;
        while ((!done || edits < 50) && edits < 200) {
            std::this_thread::yield();
            const qsizetype size = owner.ledger.txns.size();
            switch (size < 500 ? 2 : random() % 4) {
            case 0:
                owner.replace(qsizetype(random() % size), QStringLiteral("edit %1").arg(edits));
                break;
            case 1:
                owner.take(qsizetype(random() % size));
                break;
            case 2:
                owner.prepend(QStringLiteral("t-%1-%2").arg(round).arg(edits));
                break;
            default: {
                const qsizetype from = qsizetype(random() % (size - 10));
                owner.takeAll({from, from + 3, from + 4, from + 9});
            }
            }
            ++edits;
        }
        writer.join();
        EXPECT_EQ(encoded, expected) << "round " << round;
    }
}
