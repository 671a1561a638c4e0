#pragma once

#include "kestova/model/RenewalFrequency.h"

#include <QColor>
#include <QString>

#include <optional>

namespace kestova {

// The five colour pairs of the chips: a light background and a dark text colour.
enum class ChipTone { success, warning, caution, danger, neutral };

struct ChipColors {
    QColor background;
    QColor text;
};

ChipColors chipColors(ChipTone tone);

// The tone of an import or transaction status, compared exactly.
ChipTone statusTone(const QString &status);

// "in 3d"; caution up to 3 days (also today and overdue), warning up to 7, neutral beyond.
QString dueText(int day);
ChipTone dueTone(int day);

QString frequencyText(RenewalFrequency frequency);

// Good news is success, bad news caution, no judgement neutral.
ChipTone deltaTone(std::optional<bool> positive);

} // namespace kestova
