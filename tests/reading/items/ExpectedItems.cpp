/*
 * Helpers for the item tests: itemRowsOf keeps the rows not flagged as notes, in order, and
 * expectItems checks the rows read against the expected items, field by field.
 */
#include "ExpectedItems.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kestova {

QList<ParsedLineItem> itemRowsOf(const QList<ParsedLineItem> &rows)
{
    QList<ParsedLineItem> out;
    for (const ParsedLineItem &row : rows) {
        if (!row.isNote)
            out.append(row);
    }
    return out;
}

void expectItems(const QList<ParsedLineItem> &got, const QList<ExpectedItem> &want, const char *what)
{
    QStringList read;
    // Every row read is dumped into one line, so a size mismatch shows what was read.
    for (const ParsedLineItem &r : got)
        read.append(u"%1 x %2 = %3 [%4]"_s.arg(r.quantity).arg(r.unitPrice).arg(r.amount).arg(r.description));
    ASSERT_EQ(got.size(), want.size()) << what << ": " << read.join(u"; "_s).toStdString();
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].description, want[i].description) << what << " item " << i;
        EXPECT_NEAR(got[i].quantity, want[i].quantity, 1e-9) << what << " item " << i;
        EXPECT_NEAR(got[i].unitPrice, want[i].unitPrice, 1e-9) << what << " item " << i;
        EXPECT_NEAR(got[i].amount, want[i].amount, 1e-9) << what << " item " << i;
        // Numbers are matched within 1e-9, and the SKU is only checked when the case expects one.
        if (want[i].sku) {
            EXPECT_EQ(got[i].sku, want[i].sku) << what << " item " << i;
        }
    }
}

} // namespace kestova
