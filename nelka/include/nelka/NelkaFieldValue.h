#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace nelka {

// The expected value of one field of a labelled document: a number or a text.
struct NelkaFieldValue {
    std::variant<double, QString> value;

    static NelkaFieldValue fromNumber(double number) { return NelkaFieldValue{number}; }
    static NelkaFieldValue fromText(QString text) { return NelkaFieldValue{std::move(text)}; }

    bool isNumber() const { return std::holds_alternative<double>(value); }
    // The text of a text value; none for a number.
    std::optional<QString> string() const
    {
        if (const auto *s = std::get_if<QString>(&value))
            return *s;
        return std::nullopt;
    }
    // The number of a number value; none for a text.
    std::optional<double> number() const
    {
        if (const auto *d = std::get_if<double>(&value))
            return *d;
        return std::nullopt;
    }

    bool operator==(const NelkaFieldValue &) const = default;
};

} // namespace nelka
