#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace kestova {

// A one-line text field holding `text`, with `placeholder` shown while empty.
QLineEdit *textInput(const QString &text, const QString &placeholder, QWidget *parent = nullptr);

} // namespace kestova
