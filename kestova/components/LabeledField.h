#pragma once

#include <QWidget>

class QLabel;

namespace kestova {

class FieldBox;

// A caption above an input, the input dressed as the form's bordered box:
// text fields and text editors lose their own frame and background and take
// the field's font, colour and padding.
class LabeledField : public QWidget {
    Q_OBJECT
public:
    LabeledField(const QString &label, QWidget *content, QWidget *parent = nullptr);

    QString label() const;
    QWidget *content() const { return m_content; }
    QLabel *caption() const { return m_caption; }
    FieldBox *box() const { return m_box; }

private:
    QLabel *m_caption;
    FieldBox *m_box;
    QWidget *m_content;
};

} // namespace kestova
