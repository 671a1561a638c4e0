/*
 * Fixture shared by the revenue screen tests: a started, settled store plus builders for products,
 * invoices and line items, and helpers for the event loop, question boxes and toasts. The builders
 * fill the fields the tests do not look at from the id, so records planted together stay distinct.
 */
#pragma once

#include "common/DataStoreTestAccess.h"
#include "common/TestSupport.h"
#include "store/StoreFakes.h"

#include "kestova/model/AppData.h"
#include "kestova/store/DataStore.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace kestova::test {

// A started store on the manual clock (15 January 2026, noon UTC; selected
// month January 2026) and small records to plant.
class RevenueTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        startStore();
        settle();
    }

    // Applies `fn` to the store's data through the test access hook and fails the test if the
    // change is not accepted.
    template <class Fn> void plant(Fn &&fn) { ASSERT_TRUE(DataStoreTestAccess::mutate(*store, fn)); }

    static Product product(const QString &id, const QString &name, double price, double commissionPct,
                           QList<Product::Point> series, Product::Kind kind = Product::Kind::PaidApp)
    {
        Product p;
        p.id = id;
        p.name = name;
        // The SKU is derived from the id; the editor tests expect it back when a cleared SKU is
        // saved.
        p.sku = QStringLiteral("com.example.") + id;
        p.platform = QStringLiteral("Direct");
        p.kind = kind;
        p.price = price;
        p.commissionPct = commissionPct;
        p.color = QStringLiteral("#3f6ea3");
        p.series = std::move(series);
        return p;
    }

    static Invoice invoice(const QString &id, const QString &number, const QString &issued,
                           Invoice::Status status, QList<Invoice::LineItem> items, double taxRate = 0)
    {
        Invoice inv;
        inv.id = id;
        inv.number = number;
        inv.client = QStringLiteral("Client ") + id;
        inv.email = QStringLiteral("billing@") + id + QStringLiteral(".example");
        inv.issueDate = issued;
        // The due date copies the issue date, so every built invoice falls due on the day it is
        // issued.
        inv.dueDate = issued;
        inv.status = status;
        inv.taxRate = taxRate;
        inv.items = std::move(items);
        return inv;
    }

    static Invoice::LineItem item(const QString &desc, double qty, double rate)
    {
        // Line ids are "line-" plus the description, so two items with the same description share
        // an id.
        return Invoice::LineItem{QStringLiteral("line-") + desc, desc, qty, rate};
    }

    // Runs the clicks and key presses the screens hand to the event loop.
    static void drain() { QCoreApplication::processEvents(); }

    // Clicks the button of an open question box that reads `button`.
    static void answer(QMessageBox *box, const QString &button)
    {
        ASSERT_TRUE(box);
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == button) {
                // Clicks the first button whose text matches, then stops.
                b->click();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }

    // Empty when no toast is showing, so tests can compare against plain strings.
    QString toast() const { return store->toast().value_or(QString()); }
};

} // namespace kestova::test
