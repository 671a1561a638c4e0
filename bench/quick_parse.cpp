// Google Benchmark of the quick rule parse over the public receipt
// transcriptions (region "MY"), one receipt per iteration in turn.
#include "kestova/reading/OCRTextCleanup.h"
#include "kestova/reading/QuickParse.h"
#include "kestova/reading/items/ItemBlock.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

using namespace kestova;
using namespace Qt::StringLiterals;

namespace {

QStringList receiptTexts()
{
    const QDir box(qEnvironmentVariable("KESTOVA_SHARED_DIR", QStringLiteral(KESTOVA_SHARED_DIR)) +
                   u"/data/receipts-public/box"_s);
    QStringList texts;
    for (const QString &name : box.entryList({u"*.csv"_s}, QDir::Files, QDir::Name)) {
        QFile file(box.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        struct Row {
            int top;
            int left;
            QString text;
        };
        std::vector<Row> rows;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QStringList parts = QString::fromUtf8(raw).trimmed().split(u',');
            if (parts.size() >= 9) {
                rows.push_back({std::min(parts[1].toInt(), parts[3].toInt()), parts[0].toInt(),
                                parts.mid(8).join(u',')});
            }
        }
        std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
            return a.top != b.top ? a.top < b.top : a.left < b.left;
        });
        QStringList lines;
        for (const Row &r : rows) {
            lines.append(r.text);
        }
        texts.append(lines.join(u'\n'));
    }
    return texts;
}

void BM_QuickParse(benchmark::State &state)
{
    static const QStringList texts = receiptTexts();
    if (texts.isEmpty()) {
        state.SkipWithError("no receipts (set KESTOVA_SHARED_DIR)");
        return;
    }
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ReceiptFieldMapper::quickParse(texts[i], ReceiptFieldMapper::ParseHints::empty(), u"MY"_s));
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(BM_QuickParse)->Unit(benchmark::kMicrosecond);

// The item reader alone over the same receipts' clean lines, with the
// figures the parse reads: its share of the parse.
void BM_ItemBlock(benchmark::State &state)
{
    static const auto receipts = [] {
        QList<std::pair<QStringList, ReceiptFieldMapper::ItemSums>> out;
        for (const QString &text : receiptTexts()) {
            const ParsedReceipt parse =
                ReceiptFieldMapper::quickParse(text, ReceiptFieldMapper::ParseHints::empty(), u"MY"_s);
            ReceiptFieldMapper::ItemSums sums;
            sums.subtotal = parse.subtotal;
            sums.total = parse.amount;
            sums.tax = parse.taxAmount;
            sums.serviceCharge = parse.serviceCharge;
            out.append({ReceiptFieldMapper::normalizedLines(text), sums});
        }
        return out;
    }();
    if (receipts.isEmpty()) {
        state.SkipWithError("no receipts (set KESTOVA_SHARED_DIR)");
        return;
    }
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReceiptFieldMapper::readItemBlock(receipts[i].first, receipts[i].second));
        i = (i + 1) % receipts.size();
    }
}
BENCHMARK(BM_ItemBlock)->Unit(benchmark::kMicrosecond);

// Item rows that cannot come to the receipt's figures: twelve rows whose
// columns do not multiply (each read two ways), then `plain` ordinary rows,
// under a subtotal and total no reading reaches.
QString rowsThatDoNotAddUp(int plain)
{
    QString text = u"HARDWARE SUPPLY\nDESCRIPTION   QTY   PRICE   AMOUNT\n"_s;
    for (int i = 0; i < 12; ++i)
        text += u"BOLT M%1   3   2.%2   7.00\n"_s.arg(i + 4).arg(10 + i);
    for (int i = 0; i < plain; ++i)
        text += u"WASHER SIZE %1   1   0.%2   0.%2\n"_s.arg(i).arg(10 + i % 80);
    return text + u"SUBTOTAL   1.23\nTOTAL   1.30\n"_s;
}

// A tax table of `rows` rows of their own under one header, each said
// again by a tax line below it: every row is found again through what it
// shares with the rows before it.
QString taxTableOfManyRows(int rows)
{
    QString text = u"SHOP\nMwSt   Netto   Steuer   Brutto\n"_s;
    QString lines;
    qint64 all = 0;
    for (int i = 0; i < rows; ++i) {
        const int net = 100 + i;
        const int tax = (net * 19 + 50) / 100;
        const auto money = [](int cents) {
            return u"%1,%2"_s.arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
        };
        text += u"A 19%   %1   %2   %3\n"_s.arg(money(net), money(tax), money(net + tax));
        lines += u"MwSt 19%   %1\n"_s.arg(money(tax));
        all += net + tax;
    }
    return text + lines + u"SUMME   %1,%2\n"_s.arg(all / 100).arg(all % 100, 2, 10, QChar(u'0'));
}

// Hostile text must not make the parse run away: no text of up to 100,000
// characters may take 50 ms to parse, and a longer one no longer in
// proportion (the run of a case is marked as an error when its parses do).
QString hostileInput(int which)
{
    switch (which) {
    case 5:
        return rowsThatDoNotAddUp(1000);
    case 6:
        return rowsThatDoNotAddUp(10000);
    case 7:
        return u"SHOP\n"_s + QString(100000, u'@') + u"\nTOTAL 1.00\n"_s;
    case 8:
        return u"SHOP\n"_s + QString(100000, u'x') + u"\nTOTAL 1.00\n"_s;
    case 9:
        return u"SHOP\n"_s + QString(100000, u'7') + u"\nTOTAL 1.00\n"_s;
    case 10:
        // One line of 50,000 short numbers, each a match of its own.
        return u"SHOP\n"_s + u"-1"_s.repeated(50000) + u"\nTOTAL 1.00\n"_s;
    case 11:
        return u"SHOP\n"_s + u"9.99 "_s.repeated(20000) + u"\nTOTAL 1.00\n"_s;
    case 12:
        return u"SHOP\n"_s + u"2 x "_s.repeated(25000) + u"\nTOTAL 1.00\n"_s;
    case 13:
        // One line of amounts under labels with the capital dotted I, which
        // full lower-casing writes as two units.
        return u"SHOP\n"_s + u"KDV DAHİL İADE 1,00 "_s.repeated(5000) + u"\nTOPLAM 1,00\n"_s;
    case 14:
        // Mixed scripts and marks on every line.
        return u"SHOP\n"_s +
               u"合計 ¥1,280 Σύνολο 12,50 Итого 3.40 합계 ₩9,950 ΦΠΑ 24% 2,40 NAKİT 5,00\n"_s.repeated(1400) +
               u"TOTAL 1.00\n"_s;
    case 15:
        // Ten thousand short item rows.
        return u"SHOP\n"_s + u"ITEM 1.00\n"_s.repeated(10000) + u"TOTAL 10000.00\n"_s;
    case 0:
        return QString(10000, u'9');
    case 1:
        return u"Total 12.50 "_s.repeated(800);
    case 2:
        return u"$1 $1 $1 "_s.repeated(1000);
    case 3:
        // One row of thousands of prices, and thousands of item rows.
        return u"Tea   "_s + u"1.00 "_s.repeated(3000) + u"\n"_s +
               u"Item   2 x 1.00   2.00\n"_s.repeated(5000);
    case 16:
        return taxTableOfManyRows(3000);
    case 17:
        // One line of 20,000 amounts ending in a tax's name and amount: each
        // amount's label holds every amount before it.
        return u"SHOP\n"_s + u"1.00 "_s.repeated(20000) + u"SALES TAX 2.00\nTOTAL 1.00\n"_s;
    default:
        return u"Subtotal\nTax\nTotal\n"_s.repeated(300);
    }
}

// A last line of letters that no rule reads, different for each parse: the
// steps that keep the answer of the thread's last receipt work every parse
// out afresh, as they do for a receipt never seen.
QString freshEnding(quint64 n)
{
    QString word = u"\nrun "_s;
    do {
        word += QChar(u'a' + int(n % 26));
        n /= 26;
    } while (n > 0);
    return word;
}

// The processor time this thread has used, in milliseconds: on a shared,
// busy machine the wall clock also counts the time other work held the
// processor.
double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_QuickParseHostile(benchmark::State &state);
// The tax table's and the tax lines' hostile texts.
BENCHMARK(BM_QuickParseHostile)->DenseRange(16, 17)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_QuickParseHostile(benchmark::State &state)
{
    const QString text = hostileInput(int(state.range(0)));
    const QStringList regions{u"US"_s, u"DE"_s, u"MY"_s, u"IN"_s};
    static quint64 parses = 0;
    // The patterns and tables a region's rules use are built on their first
    // use in the process, once for every receipt after: not the parse's cost.
    for (const QString &region : regions)
        benchmark::DoNotOptimize(
            ReceiptFieldMapper::quickParse(text, ReceiptFieldMapper::ParseHints::empty(), region));
    std::vector<std::vector<double>> times(static_cast<size_t>(regions.size()));
    for (auto _ : state) {
        for (qsizetype r = 0; r < regions.size(); ++r) {
            const QString fresh = text + freshEnding(parses++);
            const double start = threadMilliseconds();
            benchmark::DoNotOptimize(
                ReceiptFieldMapper::quickParse(fresh, ReceiptFieldMapper::ParseHints::empty(), regions[r]));
            times[static_cast<size_t>(r)].push_back(threadMilliseconds() - start);
        }
    }
    // A region's parse time is the median of its parses (one parse the
    // machine was busy with elsewhere says nothing of the parse); the case
    // counts its slowest region.
    double slowest = 0;
    double worst = 0;
    for (std::vector<double> &t : times) {
        if (t.empty())
            continue;
        std::sort(t.begin(), t.end());
        slowest = std::max(slowest, t[t.size() / 2]);
        worst = std::max(worst, t.back());
    }
    const double limit = 50.0 * std::max(1.0, double(text.size()) / 100000.0);
    state.counters["chars"] = double(text.size());
    state.counters["median_ms"] = slowest;
    state.counters["worst_ms"] = worst;
    if (slowest >= limit) {
        static std::string message;
        message = "a parse took " + std::to_string(slowest) + " ms (limit " + std::to_string(limit) + " ms)";
        state.SkipWithError(message.c_str());
    }
}
// Five rounds of the four regions: a median of five for each.
BENCHMARK(BM_QuickParseHostile)->DenseRange(0, 15)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
