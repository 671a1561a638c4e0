#include "kestova/components/TextInput.h"

#include <QLineEdit>

namespace kestova {

QLineEdit *textInput(const QString &text, const QString &placeholder, QWidget *parent)
{
    auto *input = new QLineEdit(parent);
    input->setPlaceholderText(placeholder);
    input->setText(text);
    return input;
}

} // namespace kestova
