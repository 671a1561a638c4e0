// A refine run over 100, 1,000 and 10,000 receipts under review: each stored copy
// recognised again (recognition faked), read by the model (faked) and
// applied to its transaction, with the queue row, the vendor card, the
// duplicate search, the change record and the one save at the end. The
// learned parser's teaching and fill are left out (faked as nothing).
#include "kestova/store/DataStore.h"

#include "../tests/common/DataStoreTestAccess.h"
#include "StoreDoubles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace kestova;
using bench::NoAuth;
using bench::NoPersistence;

namespace {

// Recognition that answers at once: the file's name is its text.
class NameOCR final : public OCRService {
public:
    QCoro::Task<QString> recognizeText(QUrl url, QString) override { co_return url.fileName(); }
};

QCoro::Task<std::optional<ParsedReceipt>> readText(QString text)
{
    ParsedReceipt p;
    p.merchant =
        QStringLiteral("Market ") + text.section(QLatin1Char('-'), 1, 1).section(QLatin1Char('.'), 0, 0);
    p.amount = 12.34;
    p.subtotal = 11.40;
    p.taxAmount = 0.94;
    p.category = QStringLiteral("Groceries");
    p.date = QStringLiteral("2026-02-03");
    co_return p;
}

AppData ledgerOf(int receipts, const QString &folder)
{
    AppData data = AppData::empty();
    for (int i = 0; i < receipts; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("receipt-%1.pdf").arg(i));
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write("%PDF-1.4\n");
        Transaction t;
        t.id = QStringLiteral("t-%1").arg(i, 8, 16, QLatin1Char('0'));
        t.merchant = QStringLiteral("Shop %1").arg(i);
        t.amount = -double(i % 97) - 0.5;
        t.date = QStringLiteral("2026-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        t.status = Transaction::Status::Review;
        t.rawOCRText = QStringLiteral("SHOP %1").arg(i);
        data.txns.append(t);
        ImportRecord row;
        row.id = QStringLiteral("r-%1").arg(i, 8, 16, QLatin1Char('0'));
        row.status = QStringLiteral("Parsed");
        row.storedPath = path;
        row.linkedTxnId = t.id;
        data.imports.append(row);
    }
    return data;
}

void refineReceipts(benchmark::State &state)
{
    const int receipts = int(state.range(0));
    DataStore store(std::make_shared<NoPersistence>(), std::make_shared<NoAuth>(),
                    std::make_shared<NameOCR>());
    while (!store.loadResolved())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    store.setReceiptModelReader(&readText);
    store.setRefineLearnedSteps([](const QString &, const QString &, const ParsedReceipt &) {});
    const AppData ledger = ledgerOf(receipts, *DataStore::receiptsFolder());

    qsizetype changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The store's own copy, as a load gives it (no list shared with the bench).
        AppData own = ledger;
        own.txns.detach();
        own.imports.detach();
        DataStoreTestAccess::setData(store, std::move(own));
        state.ResumeTiming();
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            QCoro::Task<QList<ReceiptChange>> refining = store.refineAll();
            const QList<ReceiptChange> changes = co_await std::move(refining);
            changed = changes.size();
            done = true;
        };
        run();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    if (changed != receipts)
        state.SkipWithError("not every receipt was refined");
    state.counters["per_receipt"] = benchmark::Counter(
        double(receipts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(refineReceipts)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench::runStoreBenchmarks(argc, argv);
}
