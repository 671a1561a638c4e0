/*
 * Runs the real pipeline on a public receipt set when one lies beside the source tree, and skips
 * the test otherwise. For each receipt with a loadable document and key file, it tokenizes the
 * document through DocumentTextSource, reline and mergeSplitDates. It counts receipts whose keyed
 * total is among the money candidates and whose keyed date is among the date candidates. It also
 * checks that every feature vector for three paired fields is finite. The counts are printed and
 * must reach 80% for totals and 90% for dates.
 */
#include "nelka/BlockCandidateGenerator.h"
#include "nelka/DocumentTextSource.h"
#include "nelka/NelkaSchema.h"
#include "nelka/NelkaText.h"
#include "nelka/PairFeatureBuilder.h"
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

TEST(NelkaRealReceipts, LaidOutTotalsAndDatesBecomeCandidates)
{
    const QString dir = realReceiptsDir();
    // Each receipt is identified by a JSON key file in the "key" subdirectory.
    const QStringList keys = QDir(dir + QStringLiteral("/key")).entryList({QStringLiteral("*.json")});
    if (keys.isEmpty())
        GTEST_SKIP() << "no public receipts beside the source tree";
    int receipts = 0, totals = 0, dates = 0;
    const NelkaSchema schema = NelkaSchema::receipts();
    // Dereferences directly, relying on the built-in schema having these three field names.
    const QList<NelkaField> pairedFields{*schema.field(QStringLiteral("total")),
                                         *schema.field(QStringLiteral("merchant")),
                                         *schema.field(QStringLiteral("address"))};
    for (const QString &keyFile : keys) {
        // Removes the five-character ".json" suffix to get the stem shared with the document.
        const QString stem = keyFile.chopped(5);
        const auto doc = loadReceiptDocument(dir, stem);
        QFile keyJson(dir + QStringLiteral("/key/") + keyFile);
        // Receipts without a document or a readable key are skipped and not counted in the
        // denominator.
        if (!doc || !keyJson.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject key = QJsonDocument::fromJson(keyJson.readAll()).object();
        ++receipts;
        const auto tokens = Tokenizer::mergeSplitDates(Tokenizer::reline(DocumentTextSource::tokens(*doc)));
        ASSERT_FALSE(tokens.isEmpty()) << qPrintable(stem);

        const auto money = BlockCandidateGenerator::moneyCandidates(tokens);
        const auto total = Tokenizer::parseMoney(key.value(QStringLiteral("total")).toString());
        for (const auto &c : money) {
            // A money candidate matches when within half a cent of the parsed key total. An
            // unparsable key total counts as no match.
            if (total && c.value && std::abs(*c.value - *total) < 0.005) {
                ++totals;
                break;
            }
        }
        const QString date = key.value(QStringLiteral("date")).toString();
        for (const auto &c : BlockCandidateGenerator::tokenCandidates(tokens, NelkaToken::Kind::date)) {
            // The key date must occur verbatim inside the candidate's text; an empty key date
            // never matches.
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
                // Fixed label scores are used, since only the finiteness of the vector is checked.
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
