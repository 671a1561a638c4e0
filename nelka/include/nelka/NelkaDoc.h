#pragma once

#include "nelka/NelkaFieldValue.h"
#include "nelka/NelkaToken.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace nelka {

// One labelled document: its text (or positioned tokens, which then win), the
// confirmed value of some fields and, per field, a text known to be wrong.
struct NelkaDoc {
    QString text;
    std::optional<QList<NelkaToken>> tokens;
    QHash<QString, NelkaFieldValue> fields;
    QHash<QString, QString> wrongPicks;

    static NelkaDoc fromText(const QString &text, const QHash<QString, NelkaFieldValue> &fields,
                             const QHash<QString, QString> &wrongPicks = {})
    {
        return NelkaDoc{text, std::nullopt, fields, wrongPicks};
    }
    static NelkaDoc fromTokens(const QList<NelkaToken> &tokens, const QHash<QString, NelkaFieldValue> &fields,
                               const QHash<QString, QString> &wrongPicks = {})
    {
        return NelkaDoc{QString(), tokens, fields, wrongPicks};
    }

    bool operator==(const NelkaDoc &) const = default;
};

} // namespace nelka
