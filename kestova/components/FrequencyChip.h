#pragma once

#include "kestova/components/Pill.h"
#include "kestova/model/RenewalFrequency.h"

namespace kestova {

// The renewal frequency of a subscription ("Monthly"), always neutral.
class FrequencyChip : public Pill {
    Q_OBJECT
public:
    explicit FrequencyChip(RenewalFrequency frequency, QWidget *parent = nullptr);

    RenewalFrequency frequency() const { return m_frequency; }

private:
    RenewalFrequency m_frequency;
};

} // namespace kestova
