/*
 * Converts tokens to and from JSON. The kKinds table pairs each Kind with its string, and rawValue
 * and kindFromRawValue both scan it, so the two directions stay in step. toJson always writes
 * text, kind and lineID, and writes value and box only when they are set. fromJson reads the same
 * keys back through JsonReader and throws a JsonError of kind invalidValue when the kind string is
 * not in the table.
 */
#include "nelka/NelkaToken.h"

#include "nelka/NelkaJson.h"

#include <array>

namespace nelka {

namespace {

constexpr std::array<std::pair<NelkaToken::Kind, const char *>, 6> kKinds{{
    {NelkaToken::Kind::money, "money"},
    {NelkaToken::Kind::date, "date"},
    {NelkaToken::Kind::id, "id"},
    {NelkaToken::Kind::percent, "percent"},
    {NelkaToken::Kind::quantity, "quantity"},
    {NelkaToken::Kind::word, "word"},
}};

} // namespace

QString NelkaToken::rawValue(Kind kind)
{
    for (const auto &[k, name] : kKinds) {
        if (k == kind)
            return QString::fromLatin1(name);
    }
    // Fallback for a Kind that is not in the table.
    return QStringLiteral("word");
}

std::optional<NelkaToken::Kind> NelkaToken::kindFromRawValue(const QString &raw)
{
    for (const auto &[k, name] : kKinds) {
        // Exact, case-sensitive comparison: "Money" gives nullopt.
        if (raw == QLatin1String(name))
            return k;
    }
    return std::nullopt;
}

QJsonObject NelkaToken::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("kind"), rawValue(kind));
    if (value)
        o.insert(QStringLiteral("value"), jsonNumber(*value, QStringLiteral("value")));
    if (box)
        o.insert(QStringLiteral("box"), box->toJson());
    o.insert(QStringLiteral("lineID"), lineID);
    return o;
}

NelkaToken NelkaToken::fromJson(const QJsonObject &object, const QString &path)
{
    const JsonReader r(object, path);
    NelkaToken t;
    t.text = r.string(QStringLiteral("text"));
    const QString raw = r.string(QStringLiteral("kind"));
    const auto kind = kindFromRawValue(raw);
    if (!kind)
        throw JsonError(JsonError::Kind::invalidValue, r.pathOf(QStringLiteral("kind")),
                        QStringLiteral("unknown token kind \"%1\"").arg(raw));
    t.kind = *kind;
    // A missing value or box key leaves the optional empty, mirroring toJson, which omits both
    // when unset.
    t.value = r.optionalNumber(QStringLiteral("value"));
    if (const auto box = r.optionalObject(QStringLiteral("box")))
        t.box = NelkaBox::fromJson(*box, r.pathOf(QStringLiteral("box")));
    t.lineID = r.integer(QStringLiteral("lineID"));
    return t;
}

} // namespace nelka
