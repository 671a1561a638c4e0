#include "kestova/reading/CategoryHint.h"
#include "kestova/reading/ExtractedMerchant.h"
#include "kestova/reading/MappedFinancials.h"

#include <QtConcurrent/QtConcurrentMap>

#include <gtest/gtest.h>

using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

namespace {

struct Reading {
    MappedFinancials totals;
    ExtractedMerchant merchant;
    QString category;

    friend bool operator==(const Reading &, const Reading &) = default;
};

Reading readReceipt(const QStringList &lines)
{
    return {mapFinancials(lines, u"DE"_s), extractMerchant(lines),
            categoryHint(u"Unknown Merchant"_s, lines)};
}

} // namespace

// The shared patterns and tables are built once and then only read: many
// receipts parsed at once on a thread pool read exactly as they do one by one.
TEST(RuleParserThreads, ConcurrentReadsAgreeWithSerialOnes)
{
    QList<QStringList> receipts;
    for (int i = 0; i < 64; ++i) {
        receipts.append({u"Welcome to Harbor Cafe %1"_s.arg(i), u"%1 Main Street"_s.arg(i + 1),
                         u"Latte 4.50"_s, u"Bagel %1.25"_s.arg(i % 9 + 1),
                         u"Zwischensumme %1.75"_s.arg(i % 9 + 5), u"MwSt 0.%1"_s.arg(i % 80 + 10),
                         u"Gesamtbetrag %1.99"_s.arg(i % 9 + 6)});
    }
    const QList<Reading> parallel = QtConcurrent::blockingMapped<QList<Reading>>(receipts, readReceipt);
    ASSERT_EQ(parallel.size(), receipts.size());
    for (qsizetype i = 0; i < receipts.size(); ++i)
        EXPECT_EQ(parallel[i], readReceipt(receipts[i])) << i;
    EXPECT_EQ(parallel[0].merchant.name, u"Harbor Cafe 0"_s);
    EXPECT_EQ(parallel[0].category, u"Meals"_s);
}
