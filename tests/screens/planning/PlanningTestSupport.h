#pragma once

#include "common/DataStoreTestAccess.h"
#include "common/ShellColumn.h"
#include "store/StoreFakes.h"

#include "kestova/model/AppData.h"
#include "kestova/store/DataStore.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace kestova::test {

// A started store on the manual clock (15 January 2026, noon UTC; selected
// month January 2026) and helpers to plant a small ledger.
class PlanningTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        startStore();
        settle();
    }

public:
    // Also for the tests that need no started store.
    static Transaction txn(const QString &id, const QString &date, double amount,
                           const QString &category = QStringLiteral("Office"), bool deductible = false)
    {
        Transaction t;
        t.id = id;
        t.date = date;
        t.merchant = QStringLiteral("Shop ") + id;
        t.category = category;
        t.amount = amount;
        t.deductible = deductible;
        return t;
    }

protected:
    static Budget budget(const QString &category, double limit) { return Budget{category, limit}; }

    template <class Fn> void plant(Fn &&fn) { ASSERT_TRUE(DataStoreTestAccess::mutate(*store, fn)); }

    QStringList budgetOrder() const
    {
        QStringList order;
        for (const Budget &b : store->data().budgets)
            order.append(b.category);
        return order;
    }

    // Runs the clicks and key presses the screens hand to the event loop.
    static void drain() { QCoreApplication::processEvents(); }

    // Clicks the button of an open question box that reads `button`.
    static void answer(QMessageBox *box, const QString &button)
    {
        ASSERT_TRUE(box);
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }
};

} // namespace kestova::test
