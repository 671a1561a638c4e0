// Receipt recognition: the service's whole path for one image against bare
// Tesseract on the same pixels (the difference is our layout, token and cache
// work plus the permit and the worker hop), one line read by the line reader
// at each of its input widths, and a few real scanned receipts.
#include "kestova/ocr/VisionOCRService.h"
#include "kestova/ocr/engine/LineReader.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <tesseract/baseapi.h>

#include <memory>

using namespace kestova;

namespace {

QString publicImages()
{
    // The shared folder sits beside the checkout; a worktree elsewhere names it.
    return qEnvironmentVariable("KESTOVA_SHARED_DIR", QStringLiteral(KESTOVA_SHARED_DIR)) +
           QStringLiteral("/data/receipts-public");
}

// A small painted till receipt, the kind the tests use.
QImage paintedReceipt()
{
    const QList<std::pair<QString, QString>> rows = {
        {"CORNER GROCER", ""},     {"Apples", "3.20"},    {"Bread", "2.50"},   {"Milk 1L", "1.30"},
        {"Coffee beans", "11.90"}, {"SUBTOTAL", "18.90"}, {"VAT 20%", "3.78"}, {"TOTAL", "22.68"},
    };
    QImage image(520, int(rows.size()) * 44 + 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(26);
    painter.setFont(font);
    int y = 24;
    for (const auto &[label, amount] : rows) {
        const QRect band(24, y, 472, 44);
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, amount);
        y += 44;
    }
    return image;
}

QImage receiptImage(int which)
{
    if (which == 0)
        return paintedReceipt();
    QImageReader reader(publicImages() + QStringLiteral("/img/000.jpg"));
    reader.setAutoTransform(false);
    return reader.read();
}

void BM_ServiceRecognizeTextWithTokens(benchmark::State &state)
{
    const QImage image = receiptImage(int(state.range(0)));
    VisionOCRService service;
    // Loads the engine's models once, as the bare run below does outside its loop.
    const auto warm = QCoro::waitFor(service.recognizeTextWithTokens(image, QStringLiteral("US")));
    benchmark::DoNotOptimize(warm);
    qsizetype tokens = 0;
    for (auto _ : state) {
        auto result = QCoro::waitFor(service.recognizeTextWithTokens(image, QStringLiteral("US")));
        tokens = result.second ? result.second->size() : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["tokens"] = double(tokens);
    state.SetLabel(state.range(0) == 0 ? "painted 520px" : "SROIE 000.jpg");
}
BENCHMARK(BM_ServiceRecognizeTextWithTokens)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

void BM_BareTesseract(benchmark::State &state)
{
    const QImage grey = receiptImage(int(state.range(0))).convertToFormat(QImage::Format_Grayscale8);
    tesseract::TessBaseAPI api;
    api.SetVariable("debug_file", "/dev/null");
    if (api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        state.SkipWithError("no eng tessdata");
        return;
    }
    for (auto _ : state) {
        api.SetPageSegMode(tesseract::PSM_SINGLE_COLUMN);
        api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
        std::unique_ptr<char[]> text(api.GetUTF8Text());
        benchmark::DoNotOptimize(text.get());
    }
    api.End();
    state.SetLabel(state.range(0) == 0 ? "painted 520px" : "SROIE 000.jpg");
}
BENCHMARK(BM_BareTesseract)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// One printed line read by the line reader, drawn about as wide as each of
// its inputs holds (LineReader::narrowerWidths and inputWidth, in pixels at
// the network's height). The network's input has a fixed width and a batch
// of one, so a receipt costs about one such reading per line, and a line
// costs what the narrowest input that holds it costs, padding included: most
// of what a photographed receipt costs beyond the engine's pass.
void BM_LineReaderRead(benchmark::State &state)
{
    const std::shared_ptr<LineReader> reader = LineReader::installed();
    if (!reader) {
        state.SkipWithError("no line reader installed");
        return;
    }
    const int drawnWidth = int(state.range(0)) - 16;
    // 30 pixels high, drawn at 48: as wide as drawnWidth once drawn.
    QImage line(drawnWidth * 30 / LineReader::inputHeight, 30, QImage::Format_Grayscale8);
    line.fill(255);
    {
        QPainter painter(&line);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(20);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QString text = QStringLiteral("28700 BENTONG, PAHANG   TOTAL 48.30   ").repeated(4);
        painter.drawText(line.rect().adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(reader->read(line));
    state.SetLabel(QStringLiteral("input %1 px").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_LineReaderRead)
    ->Arg(200)
    ->Arg(300)
    ->Arg(400)
    ->Arg(600)
    ->Arg(800)
    ->Arg(1200)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Loading the installed reader: every prepared copy of the network made ready
// for its width, which the first photo a reader process reads waits for.
void BM_LineReaderLoad(benchmark::State &state)
{
    const LineReader::Files files = LineReader::installedFiles();
    if (files.network.isEmpty() || files.alphabet.isEmpty()) {
        state.SkipWithError("no line reader installed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(LineReader::load(files.network, files.alphabet, files.narrower));
    state.SetLabel(QStringLiteral("%1 copies").arg(files.narrower.size() + 1).toStdString());
}
BENCHMARK(BM_LineReaderLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Real scans through the file path; counts how often the labelled total is
// found in the text as printed.
void BM_PublicReceipts(benchmark::State &state)
{
    QStringList names = {"000", "010", "020", "030", "040"};
    // KESTOVA_BENCH_ALL=1 reads every image of the set (about a minute).
    if (qEnvironmentVariableIsSet("KESTOVA_BENCH_ALL")) {
        names.clear();
        for (const QString &f : QDir(publicImages() + "/img").entryList({"*.jpg"}, QDir::Files, QDir::Name))
            names.append(f.chopped(4));
    }
    VisionOCRService service;
    int found = 0;
    int runs = 0;
    qsizetype characters = 0;
    for (auto _ : state) {
        found = 0;
        characters = 0;
        for (const QString &name : names) {
            const QString image = publicImages() + "/img/" + name + ".jpg";
            const QString text =
                QCoro::waitFor(service.recognizeText(QUrl::fromLocalFile(image), QStringLiteral("US")));
            characters += text.size();
            QFile keyFile(publicImages() + "/key/" + name + ".json");
            if (keyFile.open(QIODevice::ReadOnly)) {
                const QString total =
                    QJsonDocument::fromJson(keyFile.readAll()).object().value("total").toString();
                if (!total.isEmpty() && text.contains(total))
                    ++found;
            }
        }
        ++runs;
    }
    state.counters["receipts"] = double(names.size());
    state.counters["totals_found"] = double(found);
    state.counters["chars"] = double(characters);
}
BENCHMARK(BM_PublicReceipts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
