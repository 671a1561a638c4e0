#pragma once

#include "common/DataStoreTestAccess.h"
#include "store/StoreFakes.h"

#include "kestova/model/AppData.h"
#include "kestova/store/DataStore.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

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
};

// A screen as the shell shows it: in a scrolling column padded 20 pixels,
// on the window's canvas colour.
class ShellColumn {
public:
    explicit ShellColumn(QWidget *screen)
    {
        auto *padded = new QWidget;
        auto *layout = new QVBoxLayout(padded);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(screen);
        area.setWidget(padded);
        area.setWidgetResizable(true);
        area.setFrameShape(QFrame::NoFrame);
        area.setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: #eef1f6; }"));
    }
    QScrollArea area;
};

} // namespace kestova::test
