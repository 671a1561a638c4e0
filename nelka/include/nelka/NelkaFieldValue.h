#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace nelka {

// The true value of one field of a labelled document: a number or a text.
class NelkaFieldValue {
public:
    // The number 0 (so values can sit in containers).
    NelkaFieldValue() = default;
    static NelkaFieldValue fromNumber(double value) { return NelkaFieldValue(value); }
    static NelkaFieldValue fromText(const QString &value) { return NelkaFieldValue(value); }

    bool isNumber() const { return std::holds_alternative<double>(m_value); }
    bool isText() const { return std::holds_alternative<QString>(m_value); }
    // The text of a text value; none for a number.
    std::optional<QString> string() const;
    // The number of a number value; none for a text.
    std::optional<double> number() const;

    bool operator==(const NelkaFieldValue &) const = default;

private:
    explicit NelkaFieldValue(double value) : m_value(value) {}
    explicit NelkaFieldValue(const QString &value) : m_value(value) {}
    std::variant<double, QString> m_value = 0.0;
};

inline std::optional<QString> NelkaFieldValue::string() const
{
    if (const QString *s = std::get_if<QString>(&m_value))
        return *s;
    return std::nullopt;
}

inline std::optional<double> NelkaFieldValue::number() const
{
    if (const double *d = std::get_if<double>(&m_value))
        return *d;
    return std::nullopt;
}

} // namespace nelka
