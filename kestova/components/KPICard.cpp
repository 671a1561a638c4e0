/*
 * Lays out one dashboard figure card from a KPISpec, which the card keeps a copy of. The top row
 * holds the caption and the change chip, with a stretch between them; the large value follows,
 * then a bottom row with the note and a fixed 80 by 22 sparkline. The child widgets are kept in
 * members, so the getters can reach them.
 */
#include "kestova/components/KPICard.h"
#include "kestova/components/PlainLabel.h"

#include "kestova/components/DeltaChip.h"
#include "kestova/components/ShrinkingLabel.h"
#include "kestova/components/Sparkline.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestova {

KPICard::KPICard(const KPISpec &spec, QWidget *parent)
    : CardFrame(CardSurface::tileRadius, parent), m_spec(spec)
{
    // Expanding width and fixed height, so cards share a row's width but keep their own height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    m_label = plainLabel(spec.label, Fonts::text(13, QFont::DemiBold), Palette::inkSecondary(), this);
    m_label->setObjectName(QStringLiteral("kpiLabel"));
    top->addWidget(m_label, 0, Qt::AlignVCenter);
    // The stretch pushes the change chip to the right edge.
    top->addStretch(1);
    m_delta = new DeltaChip(spec.delta, spec.arrow, spec.positive, this);
    top->addWidget(m_delta, 0, Qt::AlignVCenter);
    column->addLayout(top);

    m_value = new ShrinkingLabel(spec.value, Fonts::mono(29, QFont::Bold), Palette::ink(), 0.6, this);
    m_value->setObjectName(QStringLiteral("kpiValue"));
    column->addWidget(m_value);

    auto *bottom = new QHBoxLayout;
    m_sub = plainLabel(spec.sub, Fonts::text(12.5), Palette::inkMuted(), this);
    m_sub->setObjectName(QStringLiteral("kpiSub"));
    // A narrow card wraps its note rather than cutting it off.
    m_sub->setWordWrap(true);
    // A stretch of 1 gives the note all the spare width, while the sparkline stays at 80.
    bottom->addWidget(m_sub, 1, Qt::AlignBottom);
    m_spark = new Sparkline(spec.spark, spec.sparkColor, this);
    m_spark->setFixedSize(80, 22);
    bottom->addWidget(m_spark, 0, Qt::AlignBottom);
    column->addLayout(bottom);
}

} // namespace kestova
