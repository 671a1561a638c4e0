#pragma once

#include "kestova/components/Pill.h"

namespace kestova {

// "in 5d": the days left until a due date, turning warmer as it nears.
class DueChip : public Pill {
    Q_OBJECT
public:
    explicit DueChip(int day, QWidget *parent = nullptr);

    int day() const { return m_day; }

private:
    int m_day;
};

} // namespace kestova
