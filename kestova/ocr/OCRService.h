#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace kestova {

// The store's text recognition: one receipt file in, its recognised text out.
// Never fails towards its caller: whatever goes wrong, the text is empty.
class OCRService {
public:
    virtual ~OCRService() = default;

    // `region` is a two-letter tax region code ("DE") that picks the
    // recognition languages. Arguments are taken by value because the task
    // outlives the caller's temporaries.
    virtual QCoro::Task<QString> recognizeText(QUrl fileUrl, QString region) = 0;
};

} // namespace kestova
