#pragma once

#include "common/DataStoreTestAccess.h"
#include "common/FakeScreenContext.h"
#include "store/StoreFakes.h"

#include "kestova/model/Transaction.h"
#include "kestova/screens/transactions/OCRInspectorModel.h"
#include "kestova/store/DataStore.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QStringList>

#include <optional>

namespace kestova::test {

using Status = Transaction::Status;
using Source = OCRInspectorModel::Source;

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

// Paints a receipt of text lines, black on white, saves it as a PNG at `path`
// and returns the path. The first line stands 40 px from the top.
inline QString paintReceiptPng(const QString &path, QSize size, const QStringList &lines, int left,
                               int lineStep, const std::optional<QFont> &font = std::nullopt)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    if (font)
        p.setFont(*font);
    int y = 40;
    for (const QString &line : lines) {
        p.drawText(left, y, line);
        y += lineStep;
    }
    p.end();
    image.save(path, "PNG");
    return path;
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
