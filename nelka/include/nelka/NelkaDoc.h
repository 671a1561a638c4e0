#pragma once

#include "nelka/NelkaFieldValue.h"
#include "nelka/NelkaToken.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace nelka {

// One labelled real document: its text or positioned tokens (the tokens win
// when present), the confirmed value per field, and per field a text known to
// be a wrong pick.
struct NelkaDoc {
    QString text;
    std::optional<QList<NelkaToken>> tokens;
    QHash<QString, NelkaFieldValue> fields;
    QHash<QString, QString> wrongPicks;

    static NelkaDoc fromText(QString text, QHash<QString, NelkaFieldValue> fields,
                             QHash<QString, QString> wrongPicks = {})
    {
        return NelkaDoc{std::move(text), std::nullopt, std::move(fields), std::move(wrongPicks)};
    }

    static NelkaDoc fromTokens(QList<NelkaToken> tokens, QHash<QString, NelkaFieldValue> fields,
                               QHash<QString, QString> wrongPicks = {})
    {
        return NelkaDoc{QString(), std::move(tokens), std::move(fields), std::move(wrongPicks)};
    }
};

} // namespace nelka
