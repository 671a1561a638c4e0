#pragma once

#include "common/DataStoreTestAccess.h"
#include "common/FakeScreenContext.h"
#include "store/StoreFakes.h"

#include "kestova/model/Transaction.h"
#include "kestova/store/DataStore.h"

#include <QObject>

namespace kestova::test {

inline Transaction tx(const QString &id, const QString &date, const QString &merchant, double amount,
                      const QString &category = QStringLiteral("Office"),
                      Transaction::Status status = Transaction::Status::Posted,
                      const QString &method = QStringLiteral("Visa"))
{
    Transaction t;
    t.id = id;
    t.date = date;
    t.merchant = merchant;
    t.category = category;
    t.method = method;
    t.amount = amount;
    t.status = status;
    return t;
}

// A store on the manual clock with a planted list of transactions.
class TransactionsScreenTest : public StoreTest {
protected:
    DataStore &storeWith(QList<Transaction> txns)
    {
        DataStore &s = startStore();
        settle();
        AppData data = s.data();
        data.txns = std::move(txns);
        DataStoreTestAccess::setData(s, data);
        return s;
    }

    FakeScreenContext context;
};

// Holds a fake Refine run until the test opens it.
class RefineGate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

} // namespace kestova::test
