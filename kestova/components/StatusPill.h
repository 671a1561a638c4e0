#pragma once

#include "kestova/components/Pill.h"

namespace kestova {

// A pill showing an import or transaction status in the tone of that status.
class StatusPill : public Pill {
    Q_OBJECT
public:
    explicit StatusPill(const QString &status, QWidget *parent = nullptr);

    QString status() const { return text(); }
};

} // namespace kestova
