#include "kestova/services/ParsedReceipt.h"
#include "kestova/model/JsonError.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace kestova;

TEST(ParsedReceipt, NewRecordHasNothingButWhatItsBuilderSets)
{
    ParsedReceipt r;
    r.merchant = QStringLiteral("Shop");
    r.category = QStringLiteral("Office");
    EXPECT_EQ(r.documentType, QStringLiteral("receipt"));
    EXPECT_FALSE(r.amount || r.date || r.paymentMethod || r.taxRate || r.merchantAddress);
    EXPECT_TRUE(r.taxBreakdown.isEmpty() && r.lineItems.isEmpty() && r.payments.isEmpty());
    EXPECT_TRUE(r.fieldConfidence.isEmpty());

    ParsedReceipt copy = r;
    copy.lineItems.append(ParsedLineItem{});
    copy.fieldConfidence.insert(QStringLiteral("merchant"), 0.9);
    EXPECT_TRUE(r.lineItems.isEmpty());
    EXPECT_TRUE(r.fieldConfidence.isEmpty());
}

TEST(ParsedReceipt, LineItemsAndPaymentsReadTheirJsonForm)
{
    const auto object = [](const char *json) { return QJsonDocument::fromJson(json).object(); };
    const ParsedLineItem item = ParsedLineItem::fromJson(
        object(R"({"description":"Pen","quantity":2,"unitPrice":1.5,"amount":3,"isNote":false})"));
    EXPECT_FALSE(item.sku);
    EXPECT_EQ(item.amount, 3);
    EXPECT_FALSE(item.toJson().contains("sku"));
    EXPECT_THROW(
        ParsedLineItem::fromJson(object(R"({"description":"Pen","quantity":2,"unitPrice":1.5,"amount":3})")),
        JsonError);

    const ParsedPayment payment = ParsedPayment::fromJson(object(R"({"method":"Cash"})"));
    EXPECT_EQ(payment.method, QStringLiteral("Cash"));
    EXPECT_FALSE(payment.amount);
    EXPECT_THROW(ParsedPayment::fromJson(object(R"({"amount":2})")), JsonError);
}
