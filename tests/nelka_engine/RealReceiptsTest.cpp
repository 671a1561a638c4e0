/*
 * Runs the default receipts engine over every receipt key found beside the source tree. Each
 * receipt is read twice, once from its positioned tokens and once from its plain transcript. Every
 * value is checked for sound form, then counted against the key's total, date, company and
 * address. The counts are printed, and the total, date and value counts must reach minimum shares
 * of the receipts compared. The test skips when no key files exist.
 */
#include "nelka/DocumentTextSource.h"
#include "nelka/Nelka.h"
#include "nelka/Tokenizer.h"

#include "common/RealReceipts.h"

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

using kestova::test::loadReceiptDocument;
using kestova::test::realReceiptsDir;

// Checks each value in a result: its map key must equal its own field name, its confidence must be
// finite and in (0, 1], any number must be finite, and its text must not be empty; failures name
// the receipt stem and field.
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
    const QString dir = realReceiptsDir();
    // Only the names of *.json files under key/ are listed; each name also yields the stem of the
    // matching receipt document.
    const QStringList keys = QDir(dir + QStringLiteral("/key")).entryList({QStringLiteral("*.json")});
    if (keys.isEmpty())
        GTEST_SKIP() << "no public receipts beside the source tree";
    const auto engine = Nelka::receiptsWithSeed();
    int receipts = 0, totals = 0, dates = 0, merchants = 0, addresses = 0, textTotals = 0, filled = 0;
    for (const QString &keyFile : keys) {
        // chopped(5) drops the ".json" suffix, e.g. "r17.json" becomes "r17".
        const QString stem = keyFile.chopped(5);
        const auto doc = loadReceiptDocument(dir, stem);
        QFile keyJson(dir + QStringLiteral("/key/") + keyFile);
        // A receipt without a loadable document or a readable key is skipped and left out of every
        // count, so the ratios below cover only receipts actually compared.
        if (!doc || !keyJson.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject key = QJsonDocument::fromJson(keyJson.readAll()).object();
        ++receipts;
        const NelkaResult r = engine->extract(DocumentTextSource::tokens(*doc));
        const NelkaResult plain = engine->extract(doc->transcript);
        expectSound(r, stem);
        expectSound(plain, stem);
        filled += int(r.values.size());

        // A key total that fails to parse makes both total comparisons count as misses; a match
        // must lie within half a cent.
        const auto total = Tokenizer::parseMoney(key.value(QStringLiteral("total")).toString());
        const auto found = r[QStringLiteral("total")];
        // The boolean adds 0 or 1 to the tally.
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
    // Without at least one compared receipt, the ratio checks below would pass trivially with all
    // counts at zero.
    ASSERT_GT(receipts, 0);
    std::printf(
        "[ receipts ] %d receipts (model %s), %d values: total %d (plain text %d), date %d, merchant %d, "
        "address %d\n",
        receipts, engine->model() ? "yes" : "no", filled, totals, textTotals, dates, merchants, addresses);
    // At least three values per receipt on average, totals on at least half, and dates on at least
    // 70%, e.g. 10 receipts need 7 dates; plain-text totals, merchants and addresses are printed
    // only.
    EXPECT_GE(filled, receipts * 3);
    EXPECT_GE(totals * 2, receipts);
    EXPECT_GE(dates * 10, receipts * 7);
}

} // namespace
