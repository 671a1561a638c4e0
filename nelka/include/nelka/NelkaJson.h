#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace nelka {

// A JSON document that cannot be read as the record it should hold. `path`
// names the failing key ("fields[2].type").
class JsonError : public std::runtime_error {
public:
    enum class Kind { missingKey, wrongType, invalidValue };

    JsonError(Kind kind, const QString &path, const QString &detail);

    Kind kind() const { return m_kind; }
    const QString &path() const { return m_path; }

private:
    Kind m_kind;
    QString m_path;
};

// Typed reads from one JSON object. Tells a missing key, a null and a value of
// the wrong type apart; "optional" reads treat missing and null alike.
class JsonReader {
public:
    explicit JsonReader(const QJsonObject &object, QString path = {});

    const QJsonObject &object() const { return m_object; }
    QString pathOf(const QString &key) const;

    // Present and not null.
    bool has(const QString &key) const;

    double number(const QString &key) const;
    std::optional<double> optionalNumber(const QString &key) const;
    qint64 integer(const QString &key) const;
    QString string(const QString &key) const;
    std::optional<QString> optionalString(const QString &key) const;
    bool boolean(const QString &key, bool fallback) const;
    QStringList stringList(const QString &key, const QStringList &fallback = {}) const;
    std::optional<QStringList> optionalStringList(const QString &key) const;
    QJsonArray array(const QString &key) const;
    QJsonObject objectAt(const QString &key) const;
    std::optional<QJsonObject> optionalObject(const QString &key) const;

private:
    QJsonValue required(const QString &key) const;

    QJsonObject m_object;
    QString m_path;
};

// Reads an array element as an object, naming `path` on failure.
QJsonObject jsonObjectElement(const QJsonValue &value, const QString &path);

// A finite number as a JSON value; a non-finite one is refused loudly, since
// Qt would silently write it as null.
QJsonValue jsonNumber(double value, const QString &path);

QJsonArray jsonStringArray(const QStringList &list);

} // namespace nelka
