/*
 * Reports the store's save error to the bar and runs retries. It forwards saveErrorChanged as
 * changed and emits changed itself at the start and end of a retry, so the busy state can be
 * shown.
 */
#include "kestova/app/SaveFailureModel.h"

#include "kestova/store/DataStore.h"

#include <QPointer>

namespace kestova {

SaveFailureModel::SaveFailureModel(DataStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    connect(&m_store, &DataStore::saveErrorChanged, this, &SaveFailureModel::changed);
}

bool SaveFailureModel::shown() const
{
    return m_store.saveError().has_value();
}

QString SaveFailureModel::detail() const
{
    if (!m_store.saveError())
        return QString();
    return QStringLiteral("Saving failed: %1. Everything you entered is kept in memory while Kestova stays "
                          "open, and each change tries again. Once the cause is fixed (free space on the "
                          "disk, a folder Kestova may write), choose Retry.")
        .arg(*m_store.saveError());
}

QCoro::Task<> SaveFailureModel::retry()
{
    // A retry already in flight makes further calls return at once.
    if (m_retrying)
        co_return;
    // The model may be destroyed while the coroutine is suspended; after the await, no member is
    // touched unless self is still set.
    QPointer<SaveFailureModel> self(this);
    m_retrying = true;
    emit changed();
    co_await m_store.retrySave();
    if (!self)
        co_return;
    m_retrying = false;
    emit changed();
}

} // namespace kestova
