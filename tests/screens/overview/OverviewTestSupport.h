/*
 * Shared fixture for the overview tests. SetUp starts the store once the base fixture is ready,
 * txn and sub build minimal ledger rows, and plant edits the store's data through the test access
 * hook, asserting that the edit succeeded.
 */
#pragma once

#include "common/DataStoreTestAccess.h"
#include "common/ShellColumn.h"
#include "store/StoreFakes.h"

#include "kestova/model/AppData.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

namespace kestova::test {

// A started store on the manual clock (15 January 2026, noon UTC), its
// selected month January 2026, and helpers to plant a small ledger.
class OverviewTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        startStore();
    }

    // The merchant is derived from the id, and the category defaults to Office.
    static Transaction txn(const QString &id, const QString &date, double amount,
                           const QString &category = QStringLiteral("Office"))
    {
        Transaction t;
        t.id = id;
        t.date = date;
        t.merchant = QStringLiteral("Shop ") + id;
        t.category = category;
        t.amount = amount;
        return t;
    }

    // The initial is the name's first letter. Every planted subscription shares one colour unless
    // a test overrides it.
    static Subscription sub(const QString &id, const QString &name, double amount, const QString &startDate)
    {
        Subscription s;
        s.id = id;
        s.name = name;
        s.amount = amount;
        s.startDate = startDate;
        s.initial = name.left(1);
        s.color = QStringLiteral("#1f6f5c");
        return s;
    }

    template <class Fn> void plant(Fn &&fn) { ASSERT_TRUE(DataStoreTestAccess::mutate(*store, fn)); }

    const QTimeZone utc = QTimeZone::utc();
    const QLocale english{QLocale::English, QLocale::UnitedStates};
};

} // namespace kestova::test
