// The vendor screens' figures on a large ledger: every card's summary for
// 10,000 vendors over 100,000 transactions and 10,000 invoices, grouped once
// by name and then looked up per vendor (goal: 100 ms); and the merge
// sheet's candidates for one vendor (goal: 30 ms).
#include "kestova/metrics/VendorSummary.h"
#include "kestova/model/Invoice.h"
#include "kestova/model/Transaction.h"
#include "kestova/screens/vendors/VendorMergeModel.h"
#include "kestova/screens/vendors/VendorsModel.h"
#include "kestova/store/CorrectionLearning.h"
#include "kestova/store/DataStore.h"

#include "../tests/common/DataStoreTestAccess.h"
#include "StoreDoubles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>

using namespace kestova;

namespace {

QString word(int n)
{
    static const char *syllables[] = {"ka",  "lo",  "mi",  "ren", "to",  "vas", "qui", "bel", "dor", "fen",
                                      "gar", "hul", "jos", "nix", "pra", "sul", "tev", "wim", "yor", "zan"};
    QString out;
    do {
        out += QLatin1StringView(syllables[n % 20]);
        n /= 20;
    } while (n > 0);
    return out;
}

struct Ledger {
    QList<Vendor> vendors;
    QList<Transaction> txns;
    QList<Invoice> invoices;
};

// Vendors with distinct two-word names; merchants are the names as printed
// (upper-cased, with a branch suffix, or shortened to the first word) and
// some names no card carries.
Ledger ledger(int vendorCount, int txnCount, int invoiceCount)
{
    Ledger l;
    for (int i = 0; i < vendorCount; ++i) {
        Vendor v;
        v.id = QStringLiteral("v-%1").arg(i);
        v.name = word(i) + QLatin1Char(' ') + word(i * 7 + 3);
        v.type = Vendor::VendorType(i % 5);
        l.vendors.append(v);
    }
    for (int i = 0; i < txnCount; ++i) {
        Transaction t;
        const QString &name = l.vendors.at((i * 37) % vendorCount).name;
        switch (i % 5) {
        case 0:
            t.merchant = name;
            break;
        case 1:
            t.merchant = name.toUpper();
            break;
        case 2:
            t.merchant = name + QStringLiteral(" #") + QString::number(i % 40);
            break;
        case 3:
            t.merchant = name.section(QLatin1Char(' '), 0, 0);
            break;
        default:
            t.merchant = QStringLiteral("Walk-in ") + QString::number(i % 3000);
        }
        t.amount = (i % 9 == 0 ? 1.0 : -1.0) * double(i % 500 + 1) / 4.0;
        l.txns.append(t);
    }
    for (int i = 0; i < invoiceCount; ++i) {
        Invoice inv;
        inv.client = l.vendors.at((i * 13) % vendorCount).name;
        inv.status = Invoice::Status(i % 4);
        inv.taxRate = 8;
        inv.items = {Invoice::LineItem{QString(), QStringLiteral("Work"), 2, double(i % 300)}};
        l.invoices.append(inv);
    }
    return l;
}

void BM_VendorCardSummaries(benchmark::State &state)
{
    const Ledger l = ledger(10'000, 100'000, 10'000);
    for (auto _ : state) {
        VendorAttribution attribution(l.txns, l.invoices);
        QList<VendorSummary> cards = attribution.summarize(l.vendors);
        std::stable_sort(cards.begin(), cards.end(), [](const VendorSummary &a, const VendorSummary &b) {
            return a.figureSum() > b.figureSum();
        });
        benchmark::DoNotOptimize(cards);
    }
}
BENCHMARK(BM_VendorCardSummaries)->Unit(benchmark::kMillisecond);

// The vendor screen after one edit of a transaction: the store's write and
// the screen's model following it (figures of the cards the edit reaches,
// and the grid's order), on the ledger above (goal: 16 ms).
void BM_VendorScreenAfterOneEdit(benchmark::State &state)
{
    ManualClock clock;
    DataStore store(std::make_shared<bench::NoPersistence>(), std::make_shared<bench::NoAuth>(),
                    std::make_shared<bench::NoOCR>(), nullptr, &clock);
    store.setCorrectionLearning(std::make_shared<CorrectionLearning>());
    while (!store.loadResolved())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    {
        Ledger l = ledger(10'000, 100'000, 10'000);
        AppData data = AppData::empty();
        for (qsizetype i = 0; i < l.txns.size(); ++i)
            l.txns[i].id = QStringLiteral("t-%1").arg(i);
        for (qsizetype i = 0; i < l.invoices.size(); ++i)
            l.invoices[i].id = QStringLiteral("inv-%1").arg(i);
        data.vendors = std::move(l.vendors);
        data.txns = std::move(l.txns);
        data.invoices = std::move(l.invoices);
        DataStoreTestAccess::setData(store, std::move(data));
    }
    VendorsModel model(store);
    Transaction edited = store.data().txns.at(50'000);
    store.saveTransaction(edited, false);
    int turn = 0;
    for (auto _ : state) {
        edited.amount = -1.0 - double(++turn % 40);
        store.saveTransaction(edited, false);
        benchmark::DoNotOptimize(model.shownCount());
    }
}
BENCHMARK(BM_VendorScreenAfterOneEdit)->Unit(benchmark::kMillisecond);

// The detail sheet: one vendor's figures against the whole ledger.
void BM_VendorDetailSummary(benchmark::State &state)
{
    const Ledger l = ledger(10'000, 100'000, 10'000);
    for (auto _ : state) {
        VendorSummary s = VendorSummary::of(l.vendors.at(42), l.vendors, l.txns, l.invoices);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_VendorDetailSummary)->Unit(benchmark::kMillisecond);

// The merge sheet: the candidates for one vendor among 10,000, counted from
// one hash of the lower-cased merchants (goal: 30 ms).
void BM_MergeCandidates(benchmark::State &state)
{
    Ledger l = ledger(10'000, 100'000, 0);
    for (int i = 0; i < 10'000; i += 97) {
        l.vendors[i].details->address = QStringLiteral("12 Main St");
        l.vendors[i].details->phone = QStringLiteral("(555) 010-2000");
    }
    for (auto _ : state) {
        const QHash<QString, int> counts = merchantCounts(l.txns);
        QList<MergeCandidate> candidates = mergeCandidates(l.vendors.at(0), l.vendors, counts);
        benchmark::DoNotOptimize(candidates);
    }
}
BENCHMARK(BM_MergeCandidates)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runStoreBenchmarks(argc, argv);
}
