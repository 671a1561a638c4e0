#include "kestova/app/UpdateManager.h"

namespace kestova {

UpdateManager::UpdateManager(QObject *parent) : QObject(parent) {}

void UpdateManager::checkForUpdates()
{
    if (!m_canCheck)
        return;
}

} // namespace kestova
