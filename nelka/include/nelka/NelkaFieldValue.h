#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace nelka {

// The expected value of one field of a labelled document: a number or a text.
class NelkaFieldValue {
public:
    static NelkaFieldValue fromNumber(double value) { return NelkaFieldValue(value); }
    static NelkaFieldValue fromText(QString value) { return NelkaFieldValue(std::move(value)); }

    bool isNumber() const { return std::holds_alternative<double>(m_value); }
    // The text of a text value; none for a number.
    std::optional<QString> string() const;
    // The number of a number value; none for a text.
    std::optional<double> number() const;

    bool operator==(const NelkaFieldValue &) const = default;

private:
    explicit NelkaFieldValue(double value) : m_value(value) {}
    explicit NelkaFieldValue(QString value) : m_value(std::move(value)) {}

    std::variant<double, QString> m_value;
};

inline std::optional<QString> NelkaFieldValue::string() const
{
    if (const QString *text = std::get_if<QString>(&m_value))
        return *text;
    return std::nullopt;
}

inline std::optional<double> NelkaFieldValue::number() const
{
    if (const double *value = std::get_if<double>(&m_value))
        return *value;
    return std::nullopt;
}

} // namespace nelka
