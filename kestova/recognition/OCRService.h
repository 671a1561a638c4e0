#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace kestova {

// Text recognition as the store holds it; the import pipeline reads receipts
// through it. Implementations never fail: unreadable input gives empty text.
class OCRService {
public:
    virtual ~OCRService() = default;

    // The recognised text of the receipt file at `filePath`, laid out line by
    // line; `region` is a two-letter tax region code choosing the languages.
    virtual QCoro::Task<QString> recognizeText(QString filePath, QString region) = 0;
};

} // namespace kestova
