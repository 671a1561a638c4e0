/*
 * Provides the fixture shared by the vendor screen tests: a store started and settled before each
 * test, plus small builders for vendors, transactions and invoices. plant applies a change to the
 * store's data through test access and fails the test if the change is refused. drain lets posted
 * clicks and key presses run before a test checks their effect.
 */
#pragma once

#include "common/DataStoreTestAccess.h"
#include "common/ShellColumn.h"
#include "store/StoreFakes.h"

#include "kestova/model/AppData.h"
#include "kestova/store/DataStore.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kestova::test {

// A started store on the manual clock and helpers to plant vendors,
// transactions and invoices.
class VendorsTest : public StoreTest {
protected:
    using Type = Vendor::VendorType;

    void SetUp() override
    {
        StoreTest::SetUp();
        startStore();
        settle();
    }

    // The type defaults to Vendor, so most callers pass only id and name.
    static Vendor vendor(const QString &id, const QString &name,
                         Vendor::VendorType type = Vendor::VendorType::Vendor)
    {
        Vendor v;
        v.id = id;
        v.name = name;
        v.type = type;
        return v;
    }
    // Every transaction shares one date and the "Office" category. Tests pass negative amounts for
    // money paid and positive ones for money received.
    static Transaction txn(const QString &id, const QString &merchant, double amount,
                           const QString &category = QStringLiteral("Office"))
    {
        Transaction t;
        t.id = id;
        t.date = QStringLiteral("2026-01-05");
        t.merchant = merchant;
        t.category = category;
        t.amount = amount;
        return t;
    }
    // The due date equals the issue date, and a single line item carries the whole amount.
    static Invoice invoice(const QString &id, const QString &client, Invoice::Status status, double amount)
    {
        Invoice inv;
        inv.id = id;
        inv.number = QStringLiteral("INV-") + id;
        inv.client = client;
        inv.issueDate = QStringLiteral("2026-01-08");
        inv.dueDate = inv.issueDate;
        inv.status = status;
        inv.items = {Invoice::LineItem{QStringLiteral("l-") + id, QStringLiteral("Work"), 1, amount}};
        return inv;
    }

    // A refused change fails fatally, but only this helper returns; the calling test keeps
    // running.
    template <class Fn> void plant(Fn &&fn) { ASSERT_TRUE(DataStoreTestAccess::mutate(*store, fn)); }

    // Runs the clicks and key presses the screens hand to the event loop.
    static void drain() { QCoreApplication::processEvents(); }
};

} // namespace kestova::test
