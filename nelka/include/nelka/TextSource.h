#pragma once

#include "nelka/NelkaToken.h"

#include <QImage>
#include <QList>

#include <qcoro/qcorotask.h>

namespace nelka {

// Reads a receipt image into positioned tokens in reading order.
class TextSource {
public:
    virtual ~TextSource() = default;

    // Fails with the recogniser's own error.
    virtual QCoro::Task<QList<NelkaToken>> tokens(QImage image) const = 0;
};

} // namespace nelka
