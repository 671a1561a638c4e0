// One save of the whole ledger (the generated one, as read from its file,
// its snapshot taken as the store takes it) through the application's
// encrypted persistence (its key in memory, its file in a temporary folder),
// against the plain durable write of the same number of bytes beside the
// same file: write, fdatasync, rename. Each iteration does both; the save is
// the iteration's time, and the counters give the medians (save_ms,
// write_ms), ratio = save / write, the save thread's processor time
// (save_cpu_ms) and the memory the save adds at its peak (peak_MB). Goal:
// ratio 3 at 100k.
//
// saveWithAnEdit times nothing: it reports the peak memory of a save with
// one edit of a transaction made on the store while the save is under way.
//
// editsAtFourASecond makes thirty edits of one transaction on the store, four
// a second, and reports how many writes they made (writes), how long after
// the last edit the write that holds it ended (last_edit_to_write_s) and one
// write of the ledger alone (write_s), with their ratio. Goal: the last edit
// on disk within two writes' time.
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/SecretStore.h"
#include "kestova/store/DataStore.h"
#include "kestova/store/FileLedgerPersistence.h"

#include "../tests/common/LedgerFixtures.h"
#include "PeakMemory.h"
#include "StoreDoubles.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace kestova;

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double wallSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Resets the peak and returns the resident memory now, in KB.
double resetPeak()
{
    return bench::resetPeakKb().value_or(bench::statusKb("VmRSS:"));
}

// The bytes written whole to `path` the way a careful program replaces a
// file: a temporary beside it, written, flushed to the disk, renamed over.
void durableWrite(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot open the file");
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write the file");
        }
        done += n;
    }
    if (::fdatasync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.constData(), target.constData()) != 0)
        throw std::runtime_error("cannot finish the file");
}

// The generated ledger as the application holds it: read from its stored
// text, each record's texts in blocks of their own.
const AppData &readLedger(int transactions)
{
    static std::map<int, AppData> read;
    auto it = read.find(transactions);
    if (it == read.end())
        it = read.emplace(transactions, AppData::decode(test::cachedLedger(transactions).encode())).first;
    return it->second;
}

void saveLedger(benchmark::State &state)
{
    const AppData &data = readLedger(int(state.range(0)));
    EncryptedFilePersistence files(std::make_shared<InMemorySecretStore>());
    const QString ledger = files.localLedgerURL();
    const QString beside = QFileInfo(ledger).absolutePath() + QStringLiteral("/plain-write");
    // Taken as the store takes the snapshots it saves.
    LedgerSnapshots snapshots;
    // The first save makes the key and the file.
    files.save(snapshots.take(data));
    files.waitForQueuedSaves();
    const QByteArray sameSize(QFileInfo(ledger).size(), 'x');
    std::vector<double> saves, writes, cpus;
    double peak = 0;
    for (auto _ : state) {
        const auto writeStart = std::chrono::steady_clock::now();
        durableWrite(beside, sameSize);
        writes.push_back(wallSince(writeStart));

        const double baseline = resetPeak();
        const double cpu = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        files.save(snapshots.take(data));
        files.waitForQueuedSaves();
        const double took = wallSince(start);
        cpus.push_back(processCpuSeconds() - cpu);
        peak = std::max(peak, bench::peakMBSince(baseline));
        saves.push_back(took);
        state.SetIterationTime(took);
        QCoreApplication::processEvents();
    }
    QFile::remove(beside);
    const double save = medianOf(saves);
    const double write = medianOf(writes);
    state.counters["save_ms"] = save * 1e3;
    state.counters["write_ms"] = write * 1e3;
    state.counters["ratio"] = write > 0 ? save / write : 0;
    state.counters["save_cpu_ms"] = medianOf(cpus) * 1e3;
    state.counters["MB"] = double(sameSize.size()) / 1e6;
    state.counters["peak_MB"] = peak;
}

// The store's persistence, counting the writes it reports.
class CountedWrites final : public PersistenceService {
public:
    explicit CountedWrites(std::shared_ptr<PersistenceService> inner) : m_inner(std::move(inner)) {}
    std::optional<AppData> load() override { return m_inner->load(); }
    void save(const LedgerSnapshot &ledger) override { m_inner->save(ledger); }
    QCoro::Task<std::optional<QString>> saveAndWait(LedgerSnapshot ledger) override
    {
        return m_inner->saveAndWait(std::move(ledger));
    }
    void setSaveReport(SaveReport report) override
    {
        m_inner->setSaveReport([this, report](const std::optional<QString> &failure) {
            ++writes;
            if (report)
                report(failure);
        });
    }
    int writes = 0;

private:
    std::shared_ptr<PersistenceService> m_inner;
};

// A store saving through the encrypted persistence, whose file holds the
// generated ledger, loaded as the application loads it.
struct SavingStore {
    ManualClock clock;
    std::shared_ptr<EncryptedFilePersistence> files;
    std::shared_ptr<CountedWrites> persistence;
    std::unique_ptr<DataStore> store;

    // Loads the ledger of state.range(0) transactions; false (the
    // benchmark skipped) when it did not load.
    bool load(benchmark::State &state)
    {
        const int size = int(state.range(0));
        files = std::make_shared<EncryptedFilePersistence>(std::make_shared<InMemorySecretStore>(), &clock);
        files->save(readLedger(size));
        files->waitForQueuedSaves();
        persistence = std::make_shared<CountedWrites>(std::make_shared<FileLedgerPersistence>(files));
        store = std::make_unique<DataStore>(persistence, std::make_shared<bench::NoAuth>(),
                                            std::make_shared<bench::NoOCR>(), nullptr, &clock);
        if (!bench::waitForLedger(*store, size)) {
            state.SkipWithError("the ledger did not load");
            return false;
        }
        files->waitForQueuedSaves();
        QCoreApplication::processEvents();
        return true;
    }

    // The transaction the edits change: in the middle of the ledger.
    Transaction middle() const { return store->data().txns.at(store->data().txns.size() / 2); }
};

void saveWithAnEdit(benchmark::State &state)
{
    SavingStore saving;
    if (!saving.load(state))
        return;
    DataStore &store = *saving.store;
    Transaction t = saving.middle();
    int turn = 0;
    double peak = 0;
    for (auto _ : state) {
        const double baseline = resetPeak();
        store.saveNow();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        t.note = QStringLiteral("edit %1").arg(++turn);
        store.saveTransaction(t, false);
        saving.files->waitForQueuedSaves();
        peak = std::max(peak, bench::peakMBSince(baseline));
        QCoreApplication::processEvents();
    }
    state.counters["peak_MB"] = peak;
}

void editsAtFourASecond(benchmark::State &state)
{
    using namespace std::chrono_literals;
    SavingStore saving;
    if (!saving.load(state))
        return;
    DataStore &store = *saving.store;
    EncryptedFilePersistence *files = saving.files.get();
    CountedWrites *counted = saving.persistence.get();
    Transaction t = saving.middle();
    for (auto _ : state) {
        // One write alone, the second of two (the first sizes the buffers).
        double write = 0;
        for (int i = 0; i < 2; ++i) {
            const auto start = std::chrono::steady_clock::now();
            store.saveNow();
            files->waitForQueuedSaves();
            write = wallSince(start);
        }
        QCoreApplication::processEvents();
        counted->writes = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int edit = 0; edit < 30; ++edit) {
            while (std::chrono::steady_clock::now() < start + edit * 250ms) {
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(2ms);
            }
            t.note = QStringLiteral("edit %1").arg(edit);
            store.saveTransaction(t, false);
        }
        const auto lastEdit = std::chrono::steady_clock::now();
        files->waitForQueuedSaves();
        const double delay = wallSince(lastEdit);
        state.SetIterationTime(wallSince(start));
        QCoreApplication::processEvents();
        state.counters["writes"] = counted->writes;
        state.counters["last_edit_to_write_s"] = delay;
        state.counters["write_s"] = write;
        state.counters["delay_in_writes"] = write > 0 ? delay / write : 0;
    }
}

} // namespace

BENCHMARK(saveLedger)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);
BENCHMARK(saveWithAnEdit)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(editsAtFourASecond)->Arg(100000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

int main(int argc, char **argv)
{
    return bench::runStoreBenchmarks(argc, argv);
}
