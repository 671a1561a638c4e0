#pragma once

#include <QString>

#include <stdexcept>

namespace kestova {

// A stored document that cannot be read, or a value that cannot be written.
// The path names the failing key, e.g. "txns[3].payments[0].method".
class JsonError : public std::runtime_error {
public:
    enum class Kind {
        KeyNotFound,   // a required key is absent
        ValueNotFound, // a required key holds null
        TypeMismatch,  // a value of the wrong JSON type
        DataCorrupted, // not JSON, an unknown enumeration text, bad Base64
        InvalidValue,  // a value that cannot be written (a non-finite number)
    };

    JsonError(Kind kind, QString path, QString detail = {});

    Kind kind() const noexcept { return m_kind; }
    const QString &path() const noexcept { return m_path; }
    const QString &detail() const noexcept { return m_detail; }
    // "type mismatch at txns[3].amount: expected a number"
    QString message() const;

    // The same error seen from the enclosing value: `outer` is the key or
    // index under which the failing value sits ("txns[3]" or "settings").
    JsonError under(const QString &outer) const;

    static QString kindName(Kind kind);

private:
    Kind m_kind;
    QString m_path;
    QString m_detail;
};

} // namespace kestova
