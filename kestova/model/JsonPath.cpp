/*
 * Builds the dotted text of a path by walking the parent links from the leaf segment to the root.
 */
#include "kestova/model/JsonPath.h"

#include <vector>

namespace kestova {

QString JsonPath::toString() const
{
    std::vector<const JsonPath *> chain;
    // Collects the segments leaf first, stopping before the root; reversing them puts the
    // outermost segment first.
    for (const JsonPath *p = this; p && !p->isRoot(); p = p->m_parent)
        chain.push_back(p);
    QString text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const JsonPath *p = *it;
        if (p->m_index >= 0) {
            text += QLatin1Char('[') + QString::number(p->m_index) + QLatin1Char(']');
        } else {
            // The dot goes only between segments: key "txns", index 3, key "amount" gives
            // "txns[3].amount".
            if (!text.isEmpty())
                text += QLatin1Char('.');
            text += p->m_key.toString();
        }
    }
    return text;
}

} // namespace kestova
