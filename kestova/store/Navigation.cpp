// Month selection and the one navigation operation with side effects.
#include "kestova/store/DataStore.h"

#include "kestova/model/LedgerDate.h"
#include "kestova/services/Preferences.h"

namespace kestova {

void DataStore::goToCurrentMonth()
{
    setSelectedMonth(currentMonth());
}

void DataStore::showPreviousMonth()
{
    setSelectedMonth(shiftMonthKey(m_selectedMonth, -1, m_clock.now()));
}

void DataStore::showNextMonth()
{
    const QString next = shiftMonthKey(m_selectedMonth, 1, m_clock.now());
    // Month keys order as text; the selection never passes the current month.
    if (currentMonth() < next)
        return;
    setSelectedMonth(next);
}

void DataStore::navigate(Section to)
{
    setSection(to);
    Preferences::set(lastSectionKey, rawValue(to));
    m_lastActivityDate = m_clock.now();
}

} // namespace kestova
