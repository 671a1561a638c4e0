#pragma once

#include "kestova/components/CardSurface.h"
#include "kestova/components/KPISpec.h"

class QLabel;

namespace kestova {

class DeltaChip;
class ShrinkingLabel;
class Sparkline;

// The key-figure card of the dashboard: caption and change badge, one large
// figure, a note and a small trend line, on a radius-16 card.
class KPICard : public CardFrame {
    Q_OBJECT
public:
    explicit KPICard(const KPISpec &spec, QWidget *parent = nullptr);

    const KPISpec &spec() const { return m_spec; }
    QLabel *captionLabel() const { return m_label; }
    DeltaChip *deltaChip() const { return m_delta; }
    ShrinkingLabel *valueLabel() const { return m_value; }
    QLabel *subLabel() const { return m_sub; }
    Sparkline *sparkline() const { return m_spark; }

private:
    KPISpec m_spec;
    QLabel *m_label;
    DeltaChip *m_delta;
    ShrinkingLabel *m_value;
    QLabel *m_sub;
    Sparkline *m_spark;
};

} // namespace kestova
