/*
 * Maps chip tones to palette colour pairs, and turns statuses, due days and value changes into
 * tones and short texts. Each function is a plain lookup that falls back to neutral for anything
 * it does not recognise.
 */
#include "kestova/components/ChipTone.h"

#include "kestova/ui/theme/Palette.h"

namespace kestova {

ChipColors chipColors(ChipTone tone)
{
    switch (tone) {
    case ChipTone::success:
        return {Palette::successTint(), Palette::successInk()};
    case ChipTone::warning:
        return {Palette::warningTint(), Palette::warningInk()};
    case ChipTone::caution:
        return {Palette::cautionTint(), Palette::cautionInk()};
    case ChipTone::danger:
        return {Palette::dangerTint(), Palette::dangerInk()};
    case ChipTone::neutral:
        break;
    }
    // Reached for neutral, and for any value outside the enum's named cases.
    return {Palette::neutralTint(), Palette::neutralInk()};
}

ChipTone statusTone(const QString &status)
{
    struct Row {
        const char16_t *status;
        ChipTone tone;
    };
    static constexpr Row rows[] = {
        {u"Review", ChipTone::warning},         {u"Parsed", ChipTone::success},
        {u"Reconciled", ChipTone::success},     {u"AI Enhanced", ChipTone::success},
        {u"Parsing\u2026", ChipTone::neutral},  {u"Pending", ChipTone::neutral},
        {u"Needs Attention", ChipTone::danger}, {u"Scan Failed", ChipTone::warning},
        {u"Unreadable", ChipTone::caution},
    };
    for (const Row &row : rows) {
        // Exact, case-sensitive match against the table, so an unknown or differently cased status
        // is neutral. "Parsing…" uses the single ellipsis character.
        if (status == QStringView(row.status))
            return row.tone;
    }
    return ChipTone::neutral;
}

QString dueText(int day)
{
    // No clamping: 0 gives "in 0d" and −2 gives "in -2d".
    return QStringLiteral("in ") + QString::number(day) + QLatin1Char('d');
}

ChipTone dueTone(int day)
{
    // 3 days or fewer, including zero and negative values, is caution; 4 to 7 is warning; 8 and
    // beyond is neutral.
    if (day <= 3)
        return ChipTone::caution;
    if (day <= 7)
        return ChipTone::warning;
    return ChipTone::neutral;
}

QString frequencyText(RenewalFrequency frequency)
{
    return rawValue(frequency);
}

ChipTone deltaTone(std::optional<bool> positive)
{
    // No value means no judgement.
    if (!positive)
        return ChipTone::neutral;
    return *positive ? ChipTone::success : ChipTone::caution;
}

} // namespace kestova
