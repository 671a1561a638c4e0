#include "nelka/BlockCandidateGenerator.h"
#include "nelka/DocumentTextSource.h"
#include "nelka/NelkaSchema.h"
#include "nelka/NelkaText.h"
#include "nelka/PairFeatureBuilder.h"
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

// The shared data folder: from the environment, beside the source tree, or
// beside the folder of worktrees.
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

TEST(NelkaRealReceipts, LaidOutTotalsAndDatesBecomeCandidates)
{
    const QString dir = receiptsDir();
    const QStringList keys = QDir(dir + QStringLiteral("/key")).entryList({QStringLiteral("*.json")});
    if (keys.isEmpty())
        GTEST_SKIP() << "no public receipts beside the source tree";
    int receipts = 0, totals = 0, dates = 0;
    const NelkaSchema schema = NelkaSchema::receipts();
    const QList<NelkaField> pairedFields{*schema.field(QStringLiteral("total")),
                                         *schema.field(QStringLiteral("merchant")),
                                         *schema.field(QStringLiteral("address"))};
    for (const QString &keyFile : keys) {
        const QString stem = keyFile.chopped(5);
        const auto doc = loadDocument(dir, stem);
        QFile keyJson(dir + QStringLiteral("/key/") + keyFile);
        if (!doc || !keyJson.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject key = QJsonDocument::fromJson(keyJson.readAll()).object();
        ++receipts;
        const auto tokens = Tokenizer::mergeSplitDates(Tokenizer::reline(DocumentTextSource::tokens(*doc)));
        ASSERT_FALSE(tokens.isEmpty()) << qPrintable(stem);

        const auto money = BlockCandidateGenerator::moneyCandidates(tokens);
        const auto total = Tokenizer::parseMoney(key.value(QStringLiteral("total")).toString());
        for (const auto &c : money) {
            if (total && c.value && std::abs(*c.value - *total) < 0.005) {
                ++totals;
                break;
            }
        }
        const QString date = key.value(QStringLiteral("date")).toString();
        for (const auto &c : BlockCandidateGenerator::tokenCandidates(tokens, NelkaToken::Kind::date)) {
            if (!date.isEmpty() && c.text.contains(date)) {
                ++dates;
                break;
            }
        }
        QList<NelkaCandidate> all = money;
        all += BlockCandidateGenerator::lineCandidates(tokens);
        all += BlockCandidateGenerator::blockCandidates(tokens, {});
        for (const auto &c : all) {
            for (const auto &f : pairedFields) {
                const auto v = PairFeatureBuilder::features(c, f, 0.5, 1.0);
                for (const double x : v)
                    ASSERT_TRUE(std::isfinite(x));
            }
        }
    }
    ASSERT_GT(receipts, 0);
    std::printf("[ receipts ] %d receipts: total among money candidates %d, date among date candidates %d\n",
                receipts, totals, dates);
    // Laid out from their transcriptions, nearly every receipt offers its
    // printed date and most their total ("RM9.00" is no money by the word rules).
    EXPECT_GE(totals * 10, receipts * 8);
    EXPECT_GE(dates * 10, receipts * 9);
}

} // namespace
