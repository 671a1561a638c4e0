#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kestova::ReceiptFieldMapper {

struct CategoryKeywords {
    QString category;
    QStringList keywords;
};

// Ten expense categories and their lower-case keywords, in the order that
// decides first matches and ties.
const QList<CategoryKeywords> &categoryKeywords();

// "Other" when nothing matches.
QString otherCategory();

// The category a receipt most likely belongs to: a keyword in the merchant name
// decides at once (table order); otherwise the category with the most distinct
// keywords in the first 25 lines wins, or "Other".
QString categoryHint(const QString &merchant, const QStringList &lines);

} // namespace kestova::ReceiptFieldMapper
