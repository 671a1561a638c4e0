/*
 * Builds a captioned form field: a caption label above a FieldBox that holds the given input
 * inside the box's padding. dress removes the input's own frame and background and gives it the
 * field's font and colours, so only the box's border shows. The box then represents the input,
 * drawing its focus ring and disabled look. A null input leaves an empty box.
 */
#include "kestova/components/LabeledField.h"

#include "kestova/components/FieldBox.h"
#include "kestova/ui/theme/Palette.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestova {

namespace {

void dress(QWidget *content)
{
    content->setFont(FieldBox::valueFont());
    QPalette palette = content->palette();
    // All three text roles are set, since different widgets draw their text with different ones.
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        palette.setColor(role, Palette::ink());
        // A disabled input reads as such.
        palette.setColor(QPalette::Disabled, role, Palette::inkMuted());
    }
    // A transparent base and window let the box's surface show through the input.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    content->setPalette(palette);
    if (auto *line = qobject_cast<QLineEdit *>(content)) {
        line->setFrame(false);
        line->setTextMargins(0, 0, 0, 0);
    } else if (auto *area = qobject_cast<QAbstractScrollArea *>(content)) {
        area->setFrameShape(QFrame::NoFrame);
        // Scroll-based editors paint through their viewport, so its fill is turned off too.
        area->viewport()->setAutoFillBackground(false);
    }
    content->setAutoFillBackground(false);
}

} // namespace

LabeledField::LabeledField(const QString &label, QWidget *content, QWidget *parent)
    : QWidget(parent), m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(FieldBox::captionSpacing);
    m_caption = FieldBox::makeCaption(label, this);
    layout->addWidget(m_caption);
    m_box = new FieldBox(this);
    auto *inner = new QVBoxLayout(m_box);
    inner->setContentsMargins(FieldBox::paddingH, FieldBox::paddingV, FieldBox::paddingH, FieldBox::paddingV);
    inner->setSpacing(0);
    if (m_content) {
        dress(m_content);
        inner->addWidget(m_content);
        m_box->representInput(m_content);
    }
    layout->addWidget(m_box);
    // A text field keeps its height; a text editor may grow with the form.
    const bool grows = m_content && (m_content->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag);
    setSizePolicy(QSizePolicy::Preferred, grows ? QSizePolicy::Preferred : QSizePolicy::Fixed);
}

QString LabeledField::label() const
{
    return m_caption->text();
}

} // namespace kestova
