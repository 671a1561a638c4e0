/*
 * Guesses a receipt's category from the keyword table. A keyword in the lower-cased merchant name
 * returns the first matching row's category, in table order. Otherwise the first lines are joined
 * and lower-cased, and one check against every keyword at once settles most texts as "Other". The
 * rest are counted row by row. The keyword sets are built once, on the first call, in table order,
 * so set i belongs to row i.
 */
#include "kestova/reading/CategoryHint.h"

#include "kestova/reading/TermSet.h"
#include "kestova/reading/TextNormalizers.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestova::ReceiptFieldMapper {

namespace {

// Lines read from the top of the receipt; a shorter receipt is read whole.
constexpr qsizetype kTextLines = 25;

} // namespace

QString otherCategory()
{
    return u"Other"_s;
}

QString categoryHint(const QString &merchant, const QStringList &lines)
{
    // Each category's keywords in one set: most texts hold none of them,
    // which one pass over the text settles.
    static const std::vector<TermSet> sets = [] {
        std::vector<TermSet> out;
        for (const CategoryKeywords &row : categoryKeywords())
            out.emplace_back(row.keywords);
        return out;
    }();
    const QList<CategoryKeywords> &table = categoryKeywords();
    const QString name = lowercased(merchant);
    for (size_t i = 0; i < sets.size(); ++i) {
        if (sets[i].foundIn(name))
            return table.at(static_cast<qsizetype>(i)).category;
    }
    static const TermSet anyKeyword = [] {
        QStringList all;
        for (const CategoryKeywords &row : categoryKeywords())
            all += row.keywords;
        return TermSet(all);
    }();
    const QString text = lowercased(lines.mid(0, kTextLines).join(u' '));
    if (!anyKeyword.foundIn(text))
        return otherCategory();
    const CategoryKeywords *best = nullptr;
    qsizetype bestCount = 0;
    for (size_t i = 0; i < sets.size(); ++i) {
        if (!sets[i].foundIn(text))
            continue;
        const CategoryKeywords &row = table.at(static_cast<qsizetype>(i));
        const auto count = std::count_if(row.keywords.begin(), row.keywords.end(),
                                         [&](const QString &k) { return text.contains(k); });
        // Strictly greater, so on equal counts (two keywords each) the earlier row stays, and a
        // row counting no keyword is never chosen.
        if (count > bestCount) {
            bestCount = count;
            best = &row;
        }
    }
    return best ? best->category : otherCategory();
}

} // namespace kestova::ReceiptFieldMapper
