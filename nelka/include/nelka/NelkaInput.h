#pragma once

#include "nelka/NelkaToken.h"

#include <QImage>
#include <QList>
#include <QString>

#include <variant>

namespace nelka {

// What an extraction is asked to read: plain OCR text, tokens already placed
// by a text source, or a receipt image for the engine's text source.
class NelkaInput {
public:
    enum class Kind { text, tokens, image };

    static NelkaInput text(QString text) { return NelkaInput(std::move(text)); }
    static NelkaInput tokens(QList<NelkaToken> tokens) { return NelkaInput(std::move(tokens)); }
    static NelkaInput image(QImage image) { return NelkaInput(std::move(image)); }

    Kind kind() const { return static_cast<Kind>(m_payload.index()); }
    // Each accessor is only valid for its own kind.
    const QString &textValue() const { return std::get<QString>(m_payload); }
    const QList<NelkaToken> &tokensValue() const { return std::get<QList<NelkaToken>>(m_payload); }
    const QImage &imageValue() const { return std::get<QImage>(m_payload); }

private:
    using Payload = std::variant<QString, QList<NelkaToken>, QImage>;
    explicit NelkaInput(Payload payload) : m_payload(std::move(payload)) {}

    Payload m_payload;
};

} // namespace nelka
