// One user edit through the store's own path (change, checks, notification,
// hand-over to the save), on ledgers of 1,000 and 100,000 transactions: every
// record operation a screen calls. Goal: 5 ms each at 100k on the GUI thread.
// The save itself runs on its own thread and the learned parser's teaching
// is left out (a store without it); each timed call changes the ledger, and
// the work that puts it back for the next one is not timed. The first edit
// after sign-in is timed on its own, on a store just loaded.
//
// The "whileSaving" cases run the same edits at 100k and 200k on a store
// built on the application's encrypted persistence (its key in memory, its
// file in a temporary folder), each call made while the save of the ledger
// handed over just before it is still under way on the save queue. They
// report the call's wall time and the GUI thread's own processor time
// (thread_cpu_ms), five repetitions each, with the worst beside the median.
// Goal: 5 ms at the median, 20 ms at the worst.
//
// The "afterSave" cases make an in-place edit the moment the save of the
// ledger handed over just before it reports that it has ended (thirty repetitions at 100k
// and 200k), and count the calls that copied the transaction list
// (list_copies, the share of calls; goal: none).
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/SecretStore.h"
#include "kestova/store/CorrectionLearning.h"
#include "kestova/store/DataStore.h"
#include "kestova/store/FileLedgerPersistence.h"

#include "../tests/common/DataStoreTestAccess.h"
#include "../tests/common/LedgerFixtures.h"
#include "StoreDoubles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <thread>

using namespace kestova;
using bench::NoAuth;
using bench::NoOCR;

namespace {

// The ledger's stored text as an earlier session left it (its idle pass put
// its readings to review), with one receipt parked as a possible duplicate
// of a transaction in the middle of the ledger.
const QByteArray &storedLedger(int size)
{
    static std::map<int, QByteArray> made;
    QByteArray &text = made[size];
    if (text.isEmpty()) {
        AppData data = test::generateLedger(size);
        for (Transaction &t : data.txns) {
            if (t.status == Transaction::Status::Processing)
                t.status = Transaction::Status::Review;
        }
        const Transaction &original = data.txns.at(data.txns.size() / 2);
        PendingDuplicate parked;
        parked.importId = QStringLiteral("r-parked");
        parked.txn = original;
        parked.txn.id = QStringLiteral("t-parked");
        parked.txn.potentialDuplicateOf = original.id;
        parked.duplicateOfTxnId = original.id;
        data.pendingDuplicates.prepend(parked);
        ImportRecord row;
        row.id = parked.importId;
        row.name = QStringLiteral("parked.pdf");
        row.merchant = original.merchant;
        row.status = QStringLiteral("Possible Duplicate");
        row.time = QStringLiteral("just now");
        row.linkedTxnId = parked.txn.id;
        data.imports.prepend(row);
        text = data.encode();
    }
    return text;
}

// Decodes the stored text at each load, as the persistence does the file
// (room at the list's front included); saves go nowhere.
class StoredLedger final : public PersistenceService {
public:
    explicit StoredLedger(const QByteArray &json) : m_json(json) {}
    std::optional<AppData> load() override { return AppData::decode(m_json); }
    void save(const LedgerSnapshot &) override {}

private:
    QByteArray m_json;
};

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

QCoro::Task<> saveAndMark(DataStore &store, bool &ended)
{
    co_await store.saveNowAndWait();
    ended = true;
}

// Whether each timed call meets a store at rest, one whose previous save is
// still being written, or one whose previous save has just ended.
enum class Saving { atRest, inFlight, justEnded };

// A store holding the generated ledger of `size` transactions, loaded as the
// application loads it, shared by the benchmarks, which leave it as they
// found it (give or take the order). At rest one per size, saving nowhere;
// with saves in flight one at a time (they share the file), saving through
// the encrypted persistence.
struct Fixture {
    ManualClock clock;
    std::shared_ptr<EncryptedFilePersistence> files;
    std::unique_ptr<DataStore> store;
    int serial = 0;
    Saving saving = Saving::atRest;

    // Runs `call` as the timed part of an iteration. With saves in flight
    // the ledger's save is handed over first, untimed, and given a moment
    // to get under way; the call is then timed by hand.
    template <class Fn> void timed(benchmark::State &state, Fn &&call)
    {
        if (!files) {
            call();
            return;
        }
        state.PauseTiming();
        settle();
        const Transaction *list = store->data().txns.constData();
        if (saving == Saving::justEnded) {
            // As an edit made the moment the save reports that it ended.
            bool ended = false;
            QCoro::Task<> save = saveAndMark(*store, ended);
            while (!ended)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        } else {
            store->saveNow();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        state.ResumeTiming();
        const double cpuStart = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        call();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["thread_cpu_ms"] = (threadCpuSeconds() - cpuStart) * 1e3;
        if (saving == Saving::justEnded)
            state.counters["list_copies"] = store->data().txns.constData() != list ? 1 : 0;
    }

    // Waits for every save handed over so far and takes their reports.
    void settle()
    {
        if (!files)
            return;
        files->waitForQueuedSaves();
        QCoreApplication::processEvents();
    }
};

void load(Fixture &f, std::shared_ptr<PersistenceService> persistence, int size)
{
    f.store = std::make_unique<DataStore>(std::move(persistence), std::make_shared<NoAuth>(),
                                          std::make_shared<NoOCR>(), nullptr, &f.clock);
    f.store->setCorrectionLearning(std::make_shared<CorrectionLearning>());
    if (!bench::waitForLedger(*f.store, size))
        qFatal("the ledger did not load");
}

// The store that saves, one at a time. It is let go before the program
// ends: a save still under way after main returns would find the
// cryptography library already shut down.
std::unique_ptr<Fixture> saver;
int saverSize = 0;

void releaseSaver()
{
    if (!saver)
        return;
    const std::shared_ptr<EncryptedFilePersistence> files = saver->files;
    saver.reset();
    files->waitForQueuedSaves();
}

Fixture &fixture(int size, Saving saving)
{
    if (saving != Saving::atRest) {
        if (!saver || saverSize != size) {
            if (saver)
                saver->settle();
            saver.reset();
            saver = std::make_unique<Fixture>();
            saverSize = size;
            saver->files = std::make_shared<EncryptedFilePersistence>(std::make_shared<InMemorySecretStore>(),
                                                                      &saver->clock);
            // The file holds the stored ledger, sealed under the key in memory.
            const QByteArray &text = storedLedger(size);
            saver->files->savePlaintext([&text]() -> std::optional<QByteArray> { return text; }, true);
            saver->files->waitForQueuedSaves();
            load(*saver, std::make_shared<FileLedgerPersistence>(saver->files), size);
            saver->settle();
        }
        saver->saving = saving;
        return *saver;
    }
    static std::map<int, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture> &slot = made[size];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        // The ledger comes in through the store's start-up load, as from the
        // file: decoded, the store's own, with the lookups the load makes.
        load(*slot, std::make_shared<StoredLedger>(storedLedger(size)), size);
    }
    return *slot;
}

Fixture &fixture(benchmark::State &state, Saving saving)
{
    return fixture(int(state.range(0)), saving);
}

// The transaction the edits work on: in the middle of the ledger.
Transaction middle(const DataStore &store, qsizetype offset = 0)
{
    const QList<Transaction> &txns = store.data().txns;
    return txns.at((txns.size() / 2 + offset) % txns.size());
}

void untimed(benchmark::State &state, const std::function<void()> &fn)
{
    state.PauseTiming();
    fn();
    state.ResumeTiming();
}

void addTransaction(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    Transaction t = middle(store);
    t.note = QStringLiteral("added");
    for (auto _ : state) {
        t.id = QStringLiteral("t-add-%1").arg(++f.serial);
        f.timed(state, [&] { store.saveTransaction(t, true); });
        untimed(state, [&] { store.deleteTransaction(t.id); });
    }
}

void editTransaction(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    Transaction t = middle(store);
    for (auto _ : state) {
        t.note = QStringLiteral("edit %1").arg(++f.serial);
        f.timed(state, [&] { store.saveTransaction(t, false); });
    }
}

// The detail sheet's status menu (an edit of one field, as the sheet saves it).
void changeStatus(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    Transaction t = middle(store, 1);
    for (auto _ : state) {
        t.status = ++f.serial % 2 ? Transaction::Status::Reconciled : Transaction::Status::Posted;
        f.timed(state, [&] { store.saveTransaction(t, false); });
    }
}

// The editor pins the fields the user changed.
void pinField(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    Transaction t = middle(store, 2);
    for (auto _ : state) {
        t.category = ++f.serial % 2 ? QStringLiteral("Travel") : QStringLiteral("Office");
        t.pinnedFields.insert(QStringLiteral("category"));
        f.timed(state, [&] { store.saveTransaction(t, false); });
    }
}

// A transaction read from a receipt, with its queue row, put back first in
// the list untimed: a recent one (among the newest hundred), or one from the
// middle of the ledger, the most a removal moves.
void deleteTransaction(benchmark::State &state, bool recent, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    for (auto _ : state) {
        state.PauseTiming();
        ++f.serial;
        const Transaction t =
            recent ? store.data().txns.at(1 + f.serial % 100) : middle(store, f.serial % 1000);
        ImportRecord row;
        row.id = QStringLiteral("r-del-%1").arg(f.serial);
        row.linkedTxnId = t.id;
        DataStoreTestAccess::mutate(store, [&](AppData &data) { data.imports.append(row); });
        state.ResumeTiming();
        f.timed(state, [&] { store.deleteTransaction(t.id); });
        untimed(state, [&] { store.saveTransaction(t, true); });
    }
}

// "Looks right" on one field; the transaction is put back untimed.
void confirmField(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    const Transaction t = middle(store, 3);
    for (auto _ : state) {
        f.timed(state, [&] { store.confirmField(QStringLiteral("amount"), t.id); });
        untimed(state, [&] { store.saveTransaction(t, false); });
    }
}

// The editor's learning hook for a receipt whose merchant the user corrected:
// every transaction of the old name and its card follow.
void correctMerchant(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    const Transaction t = middle(store, 4);
    ParsedFieldSnapshot parsed;
    parsed.merchant = t.merchant;
    parsed.amount = -t.amount;
    ParsedFieldSnapshot edited = parsed;
    edited.merchant = t.merchant + QStringLiteral(" Outlet");
    for (auto _ : state) {
        const bool back = ++f.serial % 2 == 0;
        f.timed(state, [&] {
            store.recordTransactionCorrections(t.id, back ? edited : parsed, back ? parsed : edited);
        });
    }
}

void confirmTransaction(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    const QString id = middle(store, 5).id;
    for (auto _ : state)
        f.timed(state, [&] { store.recordTransactionConfirmation(id); });
}

void convertCurrency(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    const QString id = middle(store, 6).id;
    for (auto _ : state)
        f.timed(state, [&] { store.convertForeignReceipt(id, 1.0 + double(++f.serial % 50) / 100.0); });
}

// The inspector's "remember this category" for the merchant.
void learnCategory(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    const QString merchant = middle(store, 7).merchant;
    for (auto _ : state) {
        const QString category = ++f.serial % 2 ? QStringLiteral("Travel") : QStringLiteral("Office");
        f.timed(state, [&] { store.learnMerchantCategory(merchant, category); });
    }
}

void saveBudget(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    const QString category = store.data().budgets.constFirst().category;
    for (auto _ : state)
        f.timed(state, [&] { store.saveBudget(category, 100.0 + ++f.serial % 50); });
}

void addAndRemoveBudget(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    for (auto _ : state) {
        f.timed(state, [&] {
            store.saveBudget(QStringLiteral("Bench"), 250);
            store.removeBudget(QStringLiteral("Bench"));
        });
    }
}

void moveBudget(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    const QString a = store.data().budgets.at(0).category;
    const QString b = store.data().budgets.at(1).category;
    for (auto _ : state)
        f.timed(state, [&] { store.moveBudget(a, b); });
}

void saveSubscription(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    Subscription sub = store.data().subs.constFirst();
    for (auto _ : state) {
        sub.amount = 10.0 + ++f.serial % 50;
        f.timed(state, [&] { store.saveSubscription(sub, false); });
    }
}

void addAndCancelSubscription(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    Subscription sub = store.data().subs.constFirst();
    sub.id = QStringLiteral("sub-bench");
    for (auto _ : state) {
        f.timed(state, [&] {
            store.saveSubscription(sub, true);
            store.cancelSubscription(sub.id);
        });
    }
}

void saveProduct(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    Product product = store.data().products.constFirst();
    for (auto _ : state) {
        product.price = 9.0 + ++f.serial % 50;
        f.timed(state, [&] { store.saveProduct(product, false); });
    }
}

void addAndDeleteProduct(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    Product product = store.data().products.constFirst();
    product.id = QStringLiteral("p-bench");
    for (auto _ : state) {
        f.timed(state, [&] {
            store.saveProduct(product, true);
            store.deleteProduct(product.id);
        });
    }
}

void saveContact(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    Vendor vendor = store.data().vendors.at(store.data().vendors.size() / 2);
    for (auto _ : state) {
        vendor.details->phone = QStringLiteral("555-01%1").arg(++f.serial % 100, 2, 10, QLatin1Char('0'));
        f.timed(state, [&] { store.saveContact(vendor, false); });
    }
}

void addAndDeleteContact(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    Vendor vendor;
    vendor.id = QStringLiteral("v-bench");
    vendor.name = QStringLiteral("Bench Supplies");
    for (auto _ : state) {
        f.timed(state, [&] {
            store.saveContact(vendor, true);
            store.deleteContact(vendor.id);
        });
    }
}

// The contact editor's learning hook for a card read from a receipt.
void vendorEditLearning(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    const Vendor &card = store.data().vendors.at(3);
    VendorFieldSnapshot original{card.name, card.details->email, card.details->phone, card.details->address,
                                 card.details->website};
    VendorFieldSnapshot edited = original;
    for (auto _ : state) {
        edited.phone = QStringLiteral("555-02%1").arg(++f.serial % 100, 2, 10, QLatin1Char('0'));
        const QString txnId = middle(store, 8).id;
        f.timed(state, [&] { store.learnFromVendorEdit(card.id, txnId, original, edited); });
    }
}

void saveInvoice(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    Invoice invoice = store.data().invoices.constFirst();
    for (auto _ : state) {
        invoice.note = QStringLiteral("note %1").arg(++f.serial);
        f.timed(state, [&] { store.saveInvoice(invoice, false); });
    }
}

void addAndDeleteInvoice(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    Invoice invoice = store.data().invoices.constFirst();
    invoice.id = QStringLiteral("inv-bench");
    for (auto _ : state) {
        f.timed(state, [&] {
            store.saveInvoice(invoice, true);
            store.deleteInvoice(invoice.id);
        });
    }
}

// Books an invoice's revenue; the invoice is made unpaid again untimed.
void markInvoicePaid(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    Invoice invoice = store.data().invoices.constFirst();
    invoice.status = Invoice::Status::Sent;
    invoice.paidDate.reset();
    store.saveInvoice(invoice, false);
    for (auto _ : state) {
        f.timed(state, [&] { store.markInvoicePaid(invoice); });
        untimed(state, [&] { store.saveInvoice(invoice, false); });
    }
}

// The merge sheet with nothing ticked: one card and its transactions take a
// new name, and back. Every call renames: the card may carry either name
// when a run starts (one repetition leaves it renamed for the next), and a
// call asking for the name it already has would time nothing.
void renameVendor(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    const Vendor card = store.data().vendors.at(store.data().vendors.size() / 3);
    const QString longer = QStringLiteral(" & Co");
    const QString base = card.name.endsWith(longer) ? card.name.chopped(longer.size()) : card.name;
    bool renamed = card.name != base;
    for (auto _ : state) {
        const QString name = renamed ? base : base + longer;
        f.timed(state, [&] { store.mergeVendors(card.id, {}, name); });
        renamed = !renamed;
    }
}

// The merge sheet folding one card into the next: the folded card's
// transactions move over. Each time another pair.
void mergeOneCard(benchmark::State &state, Saving saving)
{
    Fixture &f = fixture(state, saving);
    DataStore &store = *f.store;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<Vendor> &cards = store.data().vendors;
        const qsizetype at = (cards.size() / 4 + f.serial++) % (cards.size() - 1);
        const QString kept = cards.at(at).id;
        const QString folded = cards.at(at + 1).id;
        state.ResumeTiming();
        f.timed(state, [&] { store.mergeVendors(kept, {folded}, QString()); });
    }
}

// The budget screen's "remove with its expenses": a ninth of the ledger goes
// (the category's expenses), so each call takes the same share of a ledger
// put back untimed.
void removeBudgetAndExpenses(benchmark::State &state)
{
    DataStore &store = *fixture(state, Saving::atRest).store;
    const Budget budget = store.data().budgets.constLast();
    for (auto _ : state) {
        state.PauseTiming();
        DataStoreTestAccess::setData(store, [&] {
            AppData data = store.data();
            data.txns = test::generateLedger(int(state.range(0))).txns;
            return data;
        }());
        store.transactionCount(QString());
        state.ResumeTiming();
        store.removeBudgetAndExpenses(budget.category);
        untimed(state, [&] { store.saveBudget(budget.category, budget.limit); });
    }
}

// One operation on a store just loaded and past its start-up pass, as the
// first edit after sign-in meets it: every iteration loads afresh, untimed,
// and times one call (repeating the call on one store, as the library's
// minimum time would, times the warm call instead).
void firstAfterLoad(benchmark::State &state, const std::function<void(DataStore &)> &operation)
{
    const int size = int(state.range(0));
    const QByteArray &json = storedLedger(size);
    for (auto _ : state) {
        ManualClock clock;
        DataStore store(std::make_shared<StoredLedger>(json), std::make_shared<NoAuth>(),
                        std::make_shared<NoOCR>(), nullptr, &clock);
        store.setCorrectionLearning(std::make_shared<CorrectionLearning>());
        if (!bench::waitForLedger(store, size)) {
            state.SkipWithError("the ledger did not load");
            return;
        }
        clock.advance(DataStore::insightRefreshDelay);
        const double cpuStart = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        operation(store);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The GUI thread's own time beside the wall time: on a busy machine
        // the difference is time spent waiting for a core.
        state.counters["thread_cpu_ms"] = (threadCpuSeconds() - cpuStart) * 1e3;
    }
}

void firstAddition(benchmark::State &state)
{
    firstAfterLoad(state, [](DataStore &store) {
        Transaction t = middle(store);
        t.id = QStringLiteral("t-first-added");
        store.saveTransaction(t, true);
    });
}

void firstEdit(benchmark::State &state)
{
    firstAfterLoad(state, [](DataStore &store) {
        Transaction t = middle(store);
        t.note = QStringLiteral("first edit");
        store.saveTransaction(t, false);
    });
}

// "Keep" on the possible-duplicates screen: the parked receipt joins the
// ledger.
void keepParkedDuplicate(benchmark::State &state)
{
    firstAfterLoad(state, [](DataStore &store) { store.keepDuplicate(QStringLiteral("r-parked")); });
}

// A queue row removed with the transaction read from it, from the middle of
// the queue.
void removeQueuedImport(benchmark::State &state)
{
    firstAfterLoad(state, [](DataStore &store) {
        const QList<ImportRecord> &rows = store.data().imports;
        store.removeImport(rows.at(rows.size() / 2).id);
    });
}

} // namespace

#define FIRST_AFTER_LOAD(name)                                                                               \
    BENCHMARK(name)                                                                                          \
        ->Arg(1000)                                                                                          \
        ->Arg(100000)                                                                                        \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseManualTime()                                                                                    \
        ->Iterations(1)                                                                                      \
        ->Repetitions(5)

double worstOf(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Each edit at rest (1k and 100k) and with a save in flight (100k and 200k,
// one call per repetition, timed by hand).
#define RECORD_OPERATION_CASE(name, suffix, ...)                                                             \
    BENCHMARK_CAPTURE(name, , __VA_ARGS__ Saving::atRest)                                                    \
        ->Name(#name suffix)                                                                                 \
        ->Arg(1000)                                                                                          \
        ->Arg(100000)                                                                                        \
        ->Unit(benchmark::kMillisecond);                                                                     \
    WHILE_SAVING(name, suffix, __VA_ARGS__)

// With saves of the ledger (100k and 200k), one call per repetition, timed
// by hand.
#define WITH_SAVES(name, suffix, saving, repetitions, ...)                                                   \
    BENCHMARK_CAPTURE(name, , __VA_ARGS__ saving)                                                            \
        ->Name(#name suffix)                                                                                 \
        ->Arg(100000)                                                                                        \
        ->Arg(200000)                                                                                        \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseManualTime()                                                                                    \
        ->Iterations(1)                                                                                      \
        ->Repetitions(repetitions)                                                                           \
        ->ComputeStatistics("max", worstOf)

#define WHILE_SAVING(name, suffix, ...)                                                                      \
    WITH_SAVES(name, suffix "/whileSaving", Saving::inFlight, 5, __VA_ARGS__)

#define RECORD_OPERATION(name) RECORD_OPERATION_CASE(name, "", )

// An in-place edit the moment the previous save has ended.
#define AFTER_SAVE(name) WITH_SAVES(name, "/afterSave", Saving::justEnded, 30, )

RECORD_OPERATION(addTransaction);
RECORD_OPERATION(editTransaction);
RECORD_OPERATION(changeStatus);
RECORD_OPERATION(pinField);
AFTER_SAVE(editTransaction);
AFTER_SAVE(changeStatus);
AFTER_SAVE(pinField);
RECORD_OPERATION_CASE(deleteTransaction, "/recent", true, );
RECORD_OPERATION_CASE(deleteTransaction, "/middle", false, );
RECORD_OPERATION(confirmField);
RECORD_OPERATION(correctMerchant);
RECORD_OPERATION(confirmTransaction);
RECORD_OPERATION(convertCurrency);
RECORD_OPERATION(learnCategory);
RECORD_OPERATION(saveBudget);
RECORD_OPERATION(addAndRemoveBudget);
RECORD_OPERATION(moveBudget);
RECORD_OPERATION(saveSubscription);
RECORD_OPERATION(addAndCancelSubscription);
RECORD_OPERATION(saveProduct);
RECORD_OPERATION(addAndDeleteProduct);
RECORD_OPERATION(saveContact);
RECORD_OPERATION(addAndDeleteContact);
RECORD_OPERATION(vendorEditLearning);
RECORD_OPERATION(saveInvoice);
RECORD_OPERATION(addAndDeleteInvoice);
RECORD_OPERATION(markInvoicePaid);
RECORD_OPERATION(renameVendor);
BENCHMARK_CAPTURE(mergeOneCard, , Saving::atRest)
    ->Name("mergeOneCard")
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
WHILE_SAVING(mergeOneCard, "", );
// The merge sheet on a ledger of 400,000 transactions (10,000 cards, as at
// 100,000): a rename or merge looks only at the names near its cards'.
// Renames alternate with renames back (odd and even repetitions); merges
// take many repetitions, each another pair, for a steady median.
BENCHMARK_CAPTURE(renameVendor, , Saving::inFlight)
    ->Name("renameVendor/whileSaving")
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("max", worstOf);
BENCHMARK_CAPTURE(mergeOneCard, , Saving::inFlight)
    ->Name("mergeOneCard/whileSaving")
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(80)
    ->ComputeStatistics("max", worstOf);
BENCHMARK(removeBudgetAndExpenses)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
FIRST_AFTER_LOAD(firstAddition);
FIRST_AFTER_LOAD(firstEdit);
FIRST_AFTER_LOAD(keepParkedDuplicate);
FIRST_AFTER_LOAD(removeQueuedImport);

int main(int argc, char **argv)
{
    return bench::runStoreBenchmarks(argc, argv, releaseSaver);
}
