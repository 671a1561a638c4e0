/*
 * Builds a JsonError's text in the form "kind at path: detail", leaving out whichever part is
 * empty. It also re-roots an error under an outer key or index as the error travels up through
 * nested encoders.
 */
#include "kestova/model/JsonError.h"

namespace kestova {

namespace {
QString compose(JsonError::Kind kind, const QString &path, const QString &detail)
{
    QString text = JsonError::kindName(kind);
    if (!path.isEmpty())
        text += QStringLiteral(" at ") + path;
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}
} // namespace

JsonError::JsonError(Kind kind, QString path, QString detail)
    : std::runtime_error(compose(kind, path, detail).toStdString()), m_kind(kind), m_path(std::move(path)),
      m_detail(std::move(detail))
{
}

QString JsonError::message() const
{
    return compose(m_kind, m_path, m_detail);
}

// "[2]" under "txns" gives "txns[2]", "amount" under "txns[3]" gives "txns[3].amount", and an
// empty path under "settings" gives "settings". An empty outer returns the error unchanged.
JsonError JsonError::under(const QString &outer) const
{
    if (outer.isEmpty())
        return *this;
    if (m_path.isEmpty())
        return JsonError(m_kind, outer, m_detail);
    if (m_path.startsWith(QLatin1Char('[')))
        return JsonError(m_kind, outer + m_path, m_detail);
    return JsonError(m_kind, outer + QLatin1Char('.') + m_path, m_detail);
}

QString JsonError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::KeyNotFound:
        return QStringLiteral("key not found");
    case Kind::ValueNotFound:
        return QStringLiteral("value not found");
    case Kind::TypeMismatch:
        return QStringLiteral("type mismatch");
    case Kind::DataCorrupted:
        return QStringLiteral("data corrupted");
    case Kind::InvalidValue:
        return QStringLiteral("invalid value");
    }
    // Reached only for a Kind value outside the named cases.
    return QStringLiteral("error");
}

} // namespace kestova
