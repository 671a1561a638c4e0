/*
 * Checks the JSON rules of the smaller ledger records. These cover which keys are required,
 * optional or defaulted, which are written but never read, which ids are made fresh on each read,
 * and how invoice money is computed in whole cents. roundTrip writes a record to text and parses
 * it back, so equality after it means every stored field survives. Failures are expected as
 * JsonError, and the key path is checked where records nest.
 */
#include "kestova/model/AnalysisRun.h"
#include "kestova/model/ImportRecord.h"
#include "kestova/model/InvoiceAmounts.h"
#include "kestova/model/JsonReader.h"
#include "kestova/model/ParserAccuracySample.h"
#include "kestova/model/PendingDuplicate.h"
#include "kestova/model/Product.h"
#include "kestova/model/Vendor.h"
#include "kestova/model/VendorCorrection.h"

#include "common/LedgerFixtures.h"

#include "ModelTestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <cmath>

using namespace kestova;

namespace {

template <class T> T roundTrip(const T &value)
{
    // Going through text, not just the object, also exercises how numbers and strings are encoded.
    return T::fromJson(QJsonDocument::fromJson(QJsonDocument(value.toJson()).toJson()).object());
}

} // namespace

TEST(ImportRecord, ProgressIsWrittenButNeverRead)
{
    // The progress key holds a non-number, yet the read succeeds, because progress is never read.
    ImportRecord r = ImportRecord::fromJson(test::jsonObject(
        R"({"id":"r-1","name":"a.pdf","merchant":"Reading…","amount":"—","status":"Parsing…","time":"just now",
            "progress":"garbage"})"));
    EXPECT_EQ(r.retryCount, 0);
    EXPECT_FALSE(r.progress);
    EXPECT_EQ(r.merchant, QStringLiteral("Reading\u2026"));
    r.progress = 0.5;
    r.storedPath = QStringLiteral("Receipts/a.pdf");
    EXPECT_TRUE(r.toJson().contains("progress"));
    const ImportRecord back = roundTrip(r);
    EXPECT_FALSE(back.progress);
    // The round trip drops progress, so the copy differs until progress is cleared on the
    // original. storedPath does survive.
    EXPECT_NE(back, r);
    r.progress.reset();
    EXPECT_EQ(back, r);
    // This object lacks only time, so time is required while retryCount defaults to 0.
    EXPECT_THROW(ImportRecord::fromJson(
                     test::jsonObject(R"({"id":"r","name":"a","merchant":"m","amount":"1","status":"s"})")),
                 JsonError);
}

TEST(ImportRecord, AFailureReasonIsStoredOnlyWhenThereIsOne)
{
    // Ledgers written before the reason was kept load without one.
    ImportRecord r = ImportRecord::fromJson(test::jsonObject(
        R"({"id":"r-1","name":"a.png","merchant":"Scan Failed","amount":"—","status":"Scan Failed",
            "time":"just now"})"));
    EXPECT_FALSE(r.failure);
    // An absent failure writes no key at all, rather than null or an empty string.
    EXPECT_FALSE(r.toJson().contains("failure"));
    r.failure = QStringLiteral("\u201Ca.png\u201D is empty.");
    EXPECT_EQ(r.toJson().value("failure").toString(), *r.failure);
    EXPECT_EQ(roundTrip(r), r);
}

TEST(PendingDuplicate, NestedRecordsFollowTheirOwnRules)
{
    PendingDuplicate d;
    d.importId = QStringLiteral("r-1");
    d.txn = test::fullTransaction(QStringLiteral("t-1"));
    d.duplicateOfTxnId = QStringLiteral("t-0");
    // No invoice is set, so its key is left out.
    EXPECT_FALSE(d.toJson().contains("invoice"));
    EXPECT_EQ(roundTrip(d), d);

    QJsonObject o = d.toJson();
    QJsonObject txn = o.value("txn").toObject();
    txn.remove("date");
    o.insert("txn", txn);
    try {
        PendingDuplicate::fromJson(o);
        ADD_FAILURE();
    } catch (const JsonError &e) {
        // The nested error path is prefixed with the outer key.
        EXPECT_EQ(e.path(), QStringLiteral("txn.date"));
    }
}

TEST(Product, EveryKeyIsRequiredAndSeriesKeepsItsOrder)
{
    const QJsonObject p =
        test::jsonObject(R"({"id":"p1","name":"App","sku":"A1","platform":"Store","kind":"In-app purchase",
        "price":4.99,"commissionPct":15,"color":"#3f6ea3",
        "series":[{"ym":"2024-05","units":3,"gross":14.97},{"ym":"2024-01","units":1,"gross":4.99}]})");
    const Product product = Product::fromJson(p);
    // Kind text must match exactly; the lower-case form below is refused.
    EXPECT_EQ(product.kind, Product::Kind::InAppPurchase);
    ASSERT_EQ(product.series.size(), 2);
    // Series entries keep their stored order, not month order: 2024-05 stays ahead of 2024-01.
    EXPECT_EQ(product.series[0].ym, QStringLiteral("2024-05"));
    EXPECT_EQ(roundTrip(product), product);

    const struct {
        const char *key;
        QJsonValue value;
    } bad[] = {{"series", QJsonValue::Undefined},
               {"kind", "in-app purchase"},
               {"color", QJsonValue::Null},
               {"series", QJsonArray{QJsonObject{{"ym", "2024-05"}, {"units", 3.5}, {"gross", 1}}}}};
    // Each bad case changes one key of a valid product: series removed, kind in the wrong case, a
    // null color, and a fractional unit count.
    for (const auto &c : bad) {
        QJsonObject o = p;
        if (c.value.isUndefined())
            o.remove(QLatin1String(c.key));
        else
            o.insert(QLatin1String(c.key), c.value);
        EXPECT_THROW(Product::fromJson(o), JsonError) << c.key;
    }
    Product empty = product;
    empty.series.clear();
    // An empty series is written as an empty array, not left out.
    EXPECT_EQ(empty.toJson().value("series"), QJsonValue(QJsonArray()));
}

TEST(Invoice, DefaultsTotalsAndLineIdentity)
{
    const Invoice inv = Invoice::fromJson(test::jsonObject(
        R"({"id":"inv-1","number":"1001","client":"Acme","issueDate":"2024-03-01","status":"Sent"})"));
    EXPECT_TRUE(inv.email.isEmpty());
    // When dueDate is absent it copies issueDate. email, note, items and taxRate default to empty
    // or zero, and paidDate stays unset and unwritten.
    EXPECT_EQ(inv.dueDate, QStringLiteral("2024-03-01"));
    EXPECT_FALSE(inv.paidDate);
    EXPECT_EQ(inv.taxRate, 0);
    EXPECT_TRUE(inv.note.isEmpty() && inv.items.isEmpty());
    EXPECT_FALSE(inv.toJson().contains("paidDate"));

    // Status text must match exactly, so both lower-case "paid" and the unknown "Cancelled" are
    // refused.
    for (const char *status : {"paid", "Cancelled"}) {
        QJsonObject o = inv.toJson();
        o.insert("status", QLatin1String(status));
        EXPECT_THROW(Invoice::fromJson(o), JsonError) << status;
    }
    // A line item without rate is refused, even though several invoice-level keys are optional.
    EXPECT_THROW(
        Invoice::fromJson(test::jsonObject(R"({"id":"i","number":"1","client":"c","issueDate":"2024-01-01",
        "status":"Draft","items":[{"desc":"x","qty":1}]})")),
        JsonError);

    Invoice priced = inv;
    priced.items = {Invoice::LineItem{QStringLiteral("a"), QStringLiteral("Design"), 2, 50},
                    Invoice::LineItem{QStringLiteral("b"), QStringLiteral("Review"), 1, 25}};
    priced.taxRate = 10;
    // The subtotal is 2*50 + 1*25 = 125, and 10 percent tax adds 12.5, giving 137.5.
    EXPECT_DOUBLE_EQ(priced.total(), 137.5);
    priced.taxRate = 0;
    EXPECT_DOUBLE_EQ(priced.total(), 125);
    EXPECT_EQ(inv.total(), 0);

    // Line ids are not stored: every read makes new ones.
    priced.paidDate = QStringLiteral("2024-04-02");
    const QJsonObject written = priced.toJson();
    EXPECT_EQ(written.value("paidDate").toString(), QStringLiteral("2024-04-02"));
    // Stored lines hold only desc, qty and rate, never the id.
    EXPECT_EQ(written.value("items").toArray().at(0).toObject().keys(), (QStringList{"desc", "qty", "rate"}));
    const Invoice a = Invoice::fromJson(written), b = Invoice::fromJson(written);
    // Two reads of one object differ only in their fresh line ids, so the invoices compare unequal
    // while the stored fields match.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.items[0].desc, b.items[0].desc);
}

TEST(Invoice, ComputesInWholeCents)
{
    using Line = std::pair<double, double>; // qty, rate
    struct Case {
        const char *name;
        QList<Line> lines;
        double taxRate;
        double subtotal, tax, total;
    };
    // Traced rows: 3*1234.5 + 2*10 = 3723.50, and 8.25 percent of that is 307.18875, rounded once
    // to 307.19. Three lines of 3*0.125 = 0.375 each round to 0.38 and sum to 1.14. 1.005 rounds
    // up to 1.01 although its nearest double lies just below it. 1.5*33.33 = 49.995 gives 50.00.
    const Case cases[] = {
        {"no lines", {}, 8.25, 0, 0, 0},
        {"tax rounded once on the subtotal", {{3, 1234.5}, {2, 10}}, 8.25, 3723.50, 307.19, 4030.69},
        {"ten percent", {{1, 1234.5}}, 10, 1234.50, 123.45, 1357.95},
        // Each printed line is 0.38: the subtotal is their sum, not 1.125.
        {"lines rounded before adding", {{3, 0.125}, {3, 0.125}, {3, 0.125}}, 0, 1.14, 0, 1.14},
        {"typed decimal half rounds up", {{1, 1.005}}, 0, 1.01, 0, 1.01},
        {"halves away from zero below zero", {{1, -0.125}}, 0, -0.13, 0, -0.13},
        {"negative rate lowers the total", {{1, 100}}, -10, 100, -10, 90},
        {"fractional quantity", {{1.5, 33.33}}, 0, 50.00, 0, 50.00},
        {"sub-cent line is zero, never minus zero", {{-0.001, 1}}, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        Invoice inv;
        inv.taxRate = c.taxRate;
        for (const Line &line : c.lines)
            inv.items.append(Invoice::LineItem{QString(), QStringLiteral("x"), line.first, line.second});
        EXPECT_DOUBLE_EQ(InvoiceAmounts::subtotal(inv), c.subtotal) << c.name;
        EXPECT_DOUBLE_EQ(InvoiceAmounts::tax(inv), c.tax) << c.name;
        EXPECT_DOUBLE_EQ(inv.total(), c.total) << c.name;
        // Whole cents, and the total is exactly subtotal + tax.
        EXPECT_EQ(InvoiceAmounts::totalCents(inv),
                  InvoiceAmounts::subtotalCents(inv) + InvoiceAmounts::taxCents(inv))
            << c.name;
        EXPECT_EQ(InvoiceAmounts::totalCents(inv), std::round(InvoiceAmounts::totalCents(inv))) << c.name;
        EXPECT_FALSE(std::signbit(inv.total()) && inv.total() == 0) << c.name;
        double lines = 0;
        for (const Invoice::LineItem &item : inv.items)
            lines += InvoiceAmounts::lineCents(item);
        EXPECT_EQ(lines, InvoiceAmounts::subtotalCents(inv)) << c.name;
    }
}

TEST(Vendor, TolerantCardStrictSnapshot)
{
    // A vendor with only id and name is accepted. Type defaults to Vendor, the details hold empty
    // strings, and the snapshot and source id stay unset and unwritten.
    const Vendor v = Vendor::fromJson(test::jsonObject(R"({"id":"v-1","name":"Shop"})"));
    EXPECT_EQ(v.type, Vendor::VendorType::Vendor);
    EXPECT_TRUE(v.details->internalId.isEmpty() && v.details->email.isEmpty() && v.details->notes.isEmpty());
    EXPECT_FALSE(v.details->originalParsedFields || v.details->sourceTxId);
    const QJsonObject written = v.toJson();
    EXPECT_FALSE(written.contains("originalParsedFields") || written.contains("sourceTxId"));

    // The snapshot is strict even though the card is tolerant: without website the whole vendor is
    // refused. An unknown type text is refused too.
    EXPECT_THROW(Vendor::fromJson(test::jsonObject(R"({"id":"v","name":"S","originalParsedFields":
        {"name":"S","email":"","phone":"","address":""}})")),
                 JsonError);
    EXPECT_THROW(Vendor::fromJson(test::jsonObject(R"({"id":"v","name":"S","type":"vendor"})")), JsonError);

    Vendor full = v;
    full.type = Vendor::VendorType::Contractor;
    full.details->originalParsedFields =
        VendorFieldSnapshot{"Shop", "a@b.c", "555", "1 Main St", "shop.example"};
    full.details->sourceTxId = QStringLiteral("t-1");
    EXPECT_EQ(roundTrip(full), full);
    Vendor other = full;
    other.details->sourceTxId = QStringLiteral("t-2");
    // Equality compares the details too, so a different sourceTxId makes the vendors unequal.
    EXPECT_NE(other, full);

    const VendorCorrection c =
        VendorCorrection::fromJson(test::jsonObject(R"({"id":"vc-1","vendorId":"v-1","createdAt":7.5e8,
        "original":{"name":"S","email":"","phone":"","address":"","website":""},
        "corrected":{"name":"Shop","email":"","phone":"","address":"","website":""}})"));
    // sourceTxId, confidence, confirmedAt and lastValidatedAt default when absent, while createdAt
    // is required, as the last check shows.
    EXPECT_TRUE(c.sourceTxId.isEmpty());
    EXPECT_EQ(c.confidence, 0);
    EXPECT_FALSE(c.confirmedAt || c.lastValidatedAt);
    VendorCorrection confirmed = c;
    confirmed.confirmedAt = 750000123.456;
    EXPECT_EQ(roundTrip(confirmed), confirmed);
    QJsonObject noCreated = c.toJson();
    noCreated.remove("createdAt");
    EXPECT_THROW(VendorCorrection::fromJson(noCreated), JsonError);
}

TEST(AnalysisRun, DamagedChangeListCostsOnlyTheList)
{
    const char *base = R"({"id":"A","date":7.6e8,"receiptsEnriched":2,
        "insights":[{"tag":"Heads-up","title":"t","body":"b","impact":"i","action":"Open taxes"}]%1})";
    // QString::arg splices the tail into the base text right after insights.
    const auto run = [&](const char *tail) {
        return AnalysisRun::fromJson(
            test::jsonObject(QString::fromLatin1(base).arg(QLatin1String(tail)).toLatin1()));
    };
    // receiptChanges is tolerant: when it is absent, not an array, or has an entry without
    // merchant, the list reads as empty and the rest of the run still loads.
    EXPECT_TRUE(run("").receiptChanges.isEmpty());
    EXPECT_TRUE(run(R"(,"receiptChanges":"oops")").receiptChanges.isEmpty());
    EXPECT_TRUE(run(R"(,"receiptChanges":[{"id":"t","fieldChanges":[]}])").receiptChanges.isEmpty());
    const AnalysisRun good = run(
        R"(,"receiptChanges":[{"id":"t","merchant":"M","fieldChanges":[{"field":"amount","oldValue":"1","newValue":"2"}]}])");
    ASSERT_EQ(good.receiptChanges.size(), 1);
    EXPECT_EQ(good.receiptChanges[0].fieldChanges[0].newValue, QStringLiteral("2"));
    EXPECT_EQ(good.insights[0].tag, Insight::Tag::HeadsUp);

    // The cards themselves are strict.
    EXPECT_THROW(AnalysisRun::fromJson(test::jsonObject(R"({"id":"A","date":1,"receiptsEnriched":0,
        "insights":[{"tag":"Watch","title":"t","body":"b","action":"a"}]})")),
                 JsonError);
    EXPECT_THROW(AnalysisRun::fromJson(test::jsonObject(R"({"id":"A","date":1,"insights":[]})")), JsonError);
    EXPECT_THROW(Insight::fromJson(
                     test::jsonObject(R"({"tag":"Info","title":"t","body":"b","impact":"i","action":"a"})")),
                 JsonError);

    AnalysisRun empty = good;
    empty.receiptChanges.clear();
    EXPECT_EQ(empty.toJson().value("receiptChanges"), QJsonValue(QJsonArray()));
    // Insight ids are not written, so reading an insight back gives it a new id.
    EXPECT_FALSE(empty.insights[0].toJson().contains("id"));
    EXPECT_NE(Insight::fromJson(good.insights[0].toJson()).id, good.insights[0].id);

    EXPECT_THROW(ParserAccuracySample::fromJson(test::jsonObject(R"({"date":1,"fieldsPresented":8})")),
                 JsonError);
    // fieldsCorrected is required, as the case above shows. A full sample with a fractional date
    // survives the round trip.
    const ParserAccuracySample s{760000000.5, 8, 2};
    EXPECT_EQ(roundTrip(s), s);
}
