#include "nelka/DocumentTextSource.h"
#include "nelka/Nelka.h"
#include "nelka/Tokenizer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace nelka;

namespace {

// A transcribed receipt (pixel corners per line) as a recognised document in
// normalised lower-left coordinates.
std::optional<RecognizedDocument> loadDocument(const QString &dir, const QString &stem)
{
    const QSize size = QImageReader(dir + QStringLiteral("/img/") + stem + QStringLiteral(".jpg")).size();
    QFile csv(dir + QStringLiteral("/box/") + stem + QStringLiteral(".csv"));
    if (!size.isValid() || !csv.open(QIODevice::ReadOnly))
        return std::nullopt;
    RecognizedDocument doc;
    QStringList transcript;
    const double w = size.width(), h = size.height();
    for (const QString &row : QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = row.trimmed().split(QLatin1Char(','));
        if (parts.size() < 9)
            continue;
        double xs[4], ys[4];
        for (int i = 0; i < 4; ++i) {
            xs[i] = parts[2 * i].toDouble();
            ys[i] = parts[2 * i + 1].toDouble();
        }
        const double minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
        const double minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
        const QString text = parts.mid(8).join(QLatin1Char(','));
        doc.lines.append({text, NelkaBox{minX / w, 1.0 - maxY / h, (maxX - minX) / w, (maxY - minY) / h}});
        transcript.append(text);
    }
    doc.transcript = transcript.join(QLatin1Char('\n'));
    return doc;
}

QString receiptsDir()
{
    const QStringList roots{qEnvironmentVariable("KESTOVA_SHARED_DIR"), QStringLiteral(KESTOVA_SHARED_DIR),
                            QStringLiteral(KESTOVA_SOURCE_DIR "/../../shared")};
    for (const QString &root : roots) {
        const QString dir = root + QStringLiteral("/data/receipts-public");
        if (!root.isEmpty() && QDir(dir + QStringLiteral("/key")).exists())
            return dir;
    }
    return {};
}

void expectSound(const NelkaResult &r, const QString &stem)
{
    for (auto it = r.values.constBegin(); it != r.values.constEnd(); ++it) {
        EXPECT_EQ(it.key(), it->field);
        EXPECT_TRUE(std::isfinite(it->confidence) && it->confidence > 0 && it->confidence <= 1)
            << qPrintable(stem) << " " << qPrintable(it->field);
        if (it->number) {
            EXPECT_TRUE(std::isfinite(*it->number));
        }
        EXPECT_FALSE(it->text.isEmpty()) << qPrintable(stem) << " " << qPrintable(it->field);
    }
}

// The public receipts read by the default engine, both from their laid-out
// transcriptions (positioned tokens) and as plain text: every value comes
// with a confidence, and the printed total and date are found on most.
TEST(NelkaRealReceipts, ExtractionGivesValuesWithConfidences)
{
    const QString dir = receiptsDir();
    const QStringList keys = QDir(dir + QStringLiteral("/key")).entryList({QStringLiteral("*.json")});
    if (keys.isEmpty())
        GTEST_SKIP() << "no public receipts beside the source tree";
    const auto engine = Nelka::receiptsWithSeed();
    int receipts = 0, totals = 0, dates = 0, merchants = 0, addresses = 0, textTotals = 0, filled = 0;
    for (const QString &keyFile : keys) {
        const QString stem = keyFile.chopped(5);
        const auto doc = loadDocument(dir, stem);
        QFile keyJson(dir + QStringLiteral("/key/") + keyFile);
        if (!doc || !keyJson.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject key = QJsonDocument::fromJson(keyJson.readAll()).object();
        ++receipts;
        const NelkaResult r = engine->extract(DocumentTextSource::tokens(*doc));
        const NelkaResult plain = engine->extract(doc->transcript);
        expectSound(r, stem);
        expectSound(plain, stem);
        filled += int(r.values.size());

        const auto total = Tokenizer::parseMoney(key.value(QStringLiteral("total")).toString());
        const auto found = r[QStringLiteral("total")];
        totals += total && found && found->number && std::abs(*found->number - *total) < 0.005;
        const auto plainTotal = plain[QStringLiteral("total")];
        textTotals +=
            total && plainTotal && plainTotal->number && std::abs(*plainTotal->number - *total) < 0.005;
        const auto date = r[QStringLiteral("date")];
        dates += date && Nelka::dateMatch(date->text, key.value(QStringLiteral("date")).toString());
        const auto merchant = r[QStringLiteral("merchant")];
        merchants +=
            merchant && Nelka::textMatch(merchant->text, key.value(QStringLiteral("company")).toString());
        const auto address = r[QStringLiteral("address")];
        addresses +=
            address && Nelka::addressMatch(address->text, key.value(QStringLiteral("address")).toString());
    }
    ASSERT_GT(receipts, 0);
    std::printf(
        "[ receipts ] %d receipts (model %s), %d values: total %d (plain text %d), date %d, merchant %d, "
        "address %d\n",
        receipts, engine->model() ? "yes" : "no", filled, totals, textTotals, dates, merchants, addresses);
    EXPECT_GE(filled, receipts * 3);
    EXPECT_GE(totals * 2, receipts);
    EXPECT_GE(dates * 10, receipts * 7);
}

} // namespace
