#include "kestova/app/UnreadableLedgerModel.h"

#include "kestova/store/DataStore.h"

#include <QDir>
#include <QPointer>

namespace kestova {

UnreadableLedgerModel::UnreadableLedgerModel(DataStore &store, QObject *parent)
    : QObject(parent), m_store(store)
{
    connect(&m_store, &DataStore::loadFailedChanged, this, &UnreadableLedgerModel::changed);
}

QString UnreadableLedgerModel::location() const
{
    const QString path = m_store.ledgerLocation();
    return path.isEmpty() ? QString() : QStringLiteral("Ledger file: ") + QDir::toNativeSeparators(path);
}

QString UnreadableLedgerModel::retryStatus() const
{
    if (m_trying)
        return QStringLiteral("Trying to open it\u2026");
    if (m_store.loadRetrying())
        return QStringLiteral("Kestova keeps trying to open it for about a minute.");
    return QStringLiteral("Kestova has stopped trying by itself.");
}

QCoro::Task<> UnreadableLedgerModel::tryAgain()
{
    if (m_trying)
        co_return;
    QPointer<UnreadableLedgerModel> self(this);
    m_trying = true;
    emit changed();
    co_await m_store.tryLoadAgain();
    if (!self)
        co_return;
    m_trying = false;
    emit changed();
}

void UnreadableLedgerModel::restoreBackup()
{
    m_store.navigate(Section::settings);
}

} // namespace kestova
