#pragma once

#include <exception>

namespace nelka {

// The engine's one error.
class NelkaError : public std::exception {
public:
    // An image was given to an engine without a text source.
    enum class Code { noTextSource };

    explicit NelkaError(Code code) : m_code(code) {}
    static NelkaError noTextSource() { return NelkaError(Code::noTextSource); }

    Code code() const { return m_code; }
    const char *what() const noexcept override { return "nelka: no text source"; }

    bool operator==(const NelkaError &other) const { return m_code == other.m_code; }

private:
    Code m_code;
};

} // namespace nelka
