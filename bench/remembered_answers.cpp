// The first opening of a ledger after the upgrade that marks remembered
// answers by the kind of receipt they came from. The ledger holds 5,040
// receipts (the public receipts' transcripts, 80 times over, when they are
// there; otherwise made-up ones); the learned parser holds the answers the
// user corrected on some of them and on receipts no longer in the ledger
// (looked for in every receipt), all saved without marks. Reports the time
// the GUI thread spends on it:
//   gui_block_ms  the opening itself (the window cannot paint meanwhile);
//   gui_cpu_ms    the GUI thread's processor time from the opening until the
//                 marks are kept (the opening, and applying what a worker
//                 found when it hands it back);
//   marked_ms     wall time until the marks are kept.
#include "kestova/learning/NelkaLearning.h"
#include "kestova/store/DataStore.h"
#include "nelka/Nelka.h"
#include "nelka/NelkaCorrection.h"
#include "nelka/NelkaMissLedger.h"
#include "nelka/Tokenizer.h"

#include "StoreDoubles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <algorithm>
#include <ctime>
#include <tuple>
#include <vector>

using namespace kestova;
using bench::NoAuth;
using bench::NoOCR;
using bench::NoPersistence;

namespace {

const QStringList shops{QStringLiteral("HARBOR STATIONERS"),  QStringLiteral("SUNRISE BAKERY"),
                        QStringLiteral("CORNER CAFE"),        QStringLiteral("GREEN LEAF GROCER"),
                        QStringLiteral("CITY HARDWARE"),      QStringLiteral("NORTH STAR PHARMACY"),
                        QStringLiteral("BLUE OCEAN SEAFOOD"), QStringLiteral("MAPLE BOOKSHOP")};

// One receipt as recognition reads it: the shop, its address and number, a
// few items and the figures.
QString receiptText(int i)
{
    const QString shop = shops.at(i % shops.size());
    QString text =
        QStringLiteral("%1 SDN BHD\nNO. %2, JALAN %3 %4\nTEL: 03-%5\nINVOICE NO: INV%6\nDATE: %7/%8/2025\n")
            .arg(shop)
            .arg(1 + i % 97)
            .arg(shop.section(u' ', 0, 0))
            .arg(1 + i % 31)
            .arg(55000000 + i)
            .arg(100000 + i)
            .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
            .arg(1 + i % 12, 2, 10, QLatin1Char('0'));
    double total = 0;
    for (int item = 0; item < 4 + i % 5; ++item) {
        const double price = 1.5 + (i * 7 + item * 13) % 40;
        total += price;
        text += QStringLiteral("ITEM %1 %2  1 x %3  %3\n").arg(item + 1).arg(i % 300).arg(price, 0, 'f', 2);
    }
    text += QStringLiteral("SUBTOTAL %1\nGST 6%% %2\nTOTAL %3\nCASH %3\nTHANK YOU\n")
                .arg(total, 0, 'f', 2)
                .arg(total * 0.06, 0, 'f', 2)
                .arg(total * 1.06, 0, 'f', 2);
    return text;
}

// A labelled receipt: its text and the values a user would confirm on it.
struct Labelled {
    QString text;
    QHash<QString, QString> values;
};

// The public receipts' transcripts in reading order, with their keys.
QList<Labelled> publicReceipts()
{
    const QDir root(qEnvironmentVariable("KESTOVA_SHARED_DIR", QStringLiteral(KESTOVA_SHARED_DIR)) +
                    QStringLiteral("/data/receipts-public"));
    QList<Labelled> out;
    for (const QString &name :
         QDir(root.filePath(QStringLiteral("box"))).entryList({QStringLiteral("*.csv")})) {
        QFile box(root.filePath(QStringLiteral("box/") + name));
        QFile key(root.filePath(QStringLiteral("key/") + QFileInfo(name).completeBaseName() +
                                QStringLiteral(".json")));
        if (!box.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            continue;
        std::vector<std::tuple<int, int, QString>> rows;
        for (const QByteArray &raw : box.readAll().split('\n')) {
            const QStringList parts = QString::fromUtf8(raw).trimmed().split(u',');
            if (parts.size() >= 9)
                rows.emplace_back(std::min(parts[1].toInt(), parts[3].toInt()), parts[0].toInt(),
                                  parts.mid(8).join(u','));
        }
        std::stable_sort(rows.begin(), rows.end());
        QStringList lines;
        for (const auto &row : rows)
            lines.append(std::get<2>(row));
        const QJsonObject keys = QJsonDocument::fromJson(key.readAll()).object();
        Labelled receipt{lines.join(u'\n'), {}};
        for (const auto &[field, keyName] : {std::pair{QStringLiteral("merchant"), QStringLiteral("company")},
                                             std::pair{QStringLiteral("date"), QStringLiteral("date")},
                                             std::pair{QStringLiteral("address"), QStringLiteral("address")},
                                             std::pair{QStringLiteral("total"), QStringLiteral("total")}})
            receipt.values.insert(field, keys.value(keyName).toString());
        out.append(receipt);
    }
    return out;
}

// A made-up receipt with its shop and total.
Labelled madeUpReceipt(int i)
{
    const QString text = receiptText(i);
    const QString total = text.section(QStringLiteral("TOTAL "), 2, 2).section(u'\n', 0, 0);
    return {text,
            {{QStringLiteral("merchant"), text.section(u'\n', 0, 0)}, {QStringLiteral("total"), total}}};
}

AppData ledgerOf(const QList<Labelled> &kinds, int receipts)
{
    AppData data = AppData::empty();
    data.txns.reserve(receipts);
    for (int i = 0; i < receipts; ++i) {
        Transaction t;
        t.id = QStringLiteral("t-%1").arg(i, 8, 16, QLatin1Char('0'));
        t.merchant = kinds.at(i % kinds.size()).values.value(QStringLiteral("merchant"));
        t.amount = -12.5;
        t.date = QStringLiteral("2025-%1-%2")
                     .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        t.rawOCRText = kinds.at(i % kinds.size()).text;
        data.txns.append(t);
    }
    return data;
}

// The learned parser's remembered answers as an earlier version saved them:
// values the user corrected on receipts of the ledger (each found once its
// receipt is read) and on receipts the ledger no longer holds.
QByteArray unmarkedMissLedger(const QList<Labelled> &kept, const QList<Labelled> &gone)
{
    NelkaLearning::resetForTesting();
    nelka::Nelka &engine = NelkaLearning::engine();
    for (const QList<Labelled> *receipts : {&kept, &gone}) {
        for (const Labelled &receipt : *receipts) {
            for (auto it = receipt.values.cbegin(); it != receipt.values.cend(); ++it) {
                nelka::NelkaCorrection correction;
                correction.field = it.key();
                correction.correctedText = it.value();
                if (it.key() == QStringLiteral("total"))
                    correction.correctedNumber = it.value().toDouble();
                correction.input = nelka::Tokenizer::tokenize(receipt.text);
                engine.learnDetailed(correction, true);
            }
        }
    }
    QJsonObject saved = engine.missLedger().toJson();
    saved.remove(QStringLiteral("entryMarks"));
    saved.remove(QStringLiteral("userMarks"));
    NelkaLearning::resetForTesting();
    return QJsonDocument(saved).toJson(QJsonDocument::Compact);
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

bool allMarked()
{
    QFile file(NelkaLearning::missLedgerPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    const std::optional<nelka::NelkaMissLedger> ledger = [&]() -> std::optional<nelka::NelkaMissLedger> {
        try {
            return nelka::NelkaMissLedger::fromJson(saved);
        } catch (...) {
            return std::nullopt;
        }
    }();
    return ledger && !ledger->hasUnmarkedShapes();
}

void openLedgerWithUnmarkedAnswers(benchmark::State &state)
{
    const int receipts = int(state.range(0));
    QList<Labelled> kinds = publicReceipts();
    if (kinds.isEmpty()) {
        for (int i = 0; i < 63; ++i)
            kinds.append(madeUpReceipt(i));
    }
    const AppData ledger = ledgerOf(kinds, receipts);
    QList<Labelled> gone;
    for (int i = 0; i < 12; ++i)
        gone.append(madeUpReceipt(1000 + i));
    const QByteArray unmarked = unmarkedMissLedger(kinds.mid(0, 12), gone);
    state.counters["answers"] =
        double(nelka::NelkaMissLedger::fromJson(QJsonDocument::fromJson(unmarked).object()).totalCount());
    double block = 0;
    double cpu = 0;
    double marked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NelkaLearning::resetForTesting();
        QDir().mkpath(QFileInfo(NelkaLearning::missLedgerPath()).path());
        QFile file(NelkaLearning::missLedgerPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(unmarked) != unmarked.size()) {
            state.SkipWithError("the learned parser's folder cannot be written");
            break;
        }
        file.close();
        DataStore store(std::make_shared<NoPersistence>(), std::make_shared<NoAuth>(),
                        std::make_shared<NoOCR>());
        while (!store.loadResolved())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.ResumeTiming();

        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = threadCpuMs();
        store.applyLoadedLedger(ledger);
        block += double(wall.nsecsElapsed()) / 1e6;
        // The GUI thread idles while a worker searches, then applies what it
        // hands back.
        while (!allMarked() && wall.elapsed() < 120000) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
        if (!allMarked()) {
            state.SkipWithError("the remembered answers were not marked");
            break;
        }
        cpu += threadCpuMs() - cpuBefore;
        marked += double(wall.nsecsElapsed()) / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["gui_block_ms"] = block / n;
    state.counters["gui_cpu_ms"] = cpu / n;
    state.counters["marked_ms"] = marked / n;
}

} // namespace

BENCHMARK(openLedgerWithUnmarkedAnswers)
    ->Arg(5040)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runStoreBenchmarks(argc, argv);
}
