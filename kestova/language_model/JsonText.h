#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace kestova::JsonText {

// Compact JSON text written by hand where member order matters: QJsonObject
// sorts its keys, but a constrained decoder emits properties in the order the
// schema lists them, and that order is part of what the model is shown.

// A JSON string literal.
QByteArray quoted(const QString &text);

// An object with its members in the given order; values are JSON texts.
QByteArray object(const QList<std::pair<QString, QByteArray>> &members);

// An array of JSON texts.
QByteArray array(const QList<QByteArray> &items);

} // namespace kestova::JsonText
