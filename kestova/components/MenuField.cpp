/*
 * Stacks a caption over a boxed MenuButton and holds a list of QVariant options plus one selected
 * value. Every change of options or selection, and every pick from the menu, goes through rebuild,
 * which resets the button's text and fills its menu again. A pick stores the chosen option,
 * rebuilds, then emits selectionChanged. setSelection and setOptions emit nothing.
 */
#include "kestova/components/MenuField.h"

#include "kestova/components/FieldBox.h"
#include "kestova/components/MenuButton.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestova {

MenuField::MenuField(const QString &label, const QVariantList &options, const QVariant &selection,
                     DisplayText displayText, QWidget *parent)
    : QWidget(parent), m_options(options), m_selection(selection), m_displayText(std::move(displayText))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(FieldBox::captionSpacing);
    m_caption = FieldBox::makeCaption(label, this);
    layout->addWidget(m_caption);
    m_button = new MenuButton(MenuButton::Look::boxedWithChevron, this);
    layout->addWidget(m_button);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rebuild();
}

QString MenuField::label() const
{
    return m_caption->text();
}

void MenuField::setSelection(const QVariant &selection)
{
    m_selection = selection;
    rebuild();
}

void MenuField::setOptions(const QVariantList &options)
{
    m_options = options;
    rebuild();
}

QString MenuField::shownText() const
{
    // Without a displayText function, the QVariant's own string conversion is shown.
    return m_displayText ? m_displayText(m_selection) : m_selection.toString();
}

void MenuField::rebuild()
{
    QStringList texts;
    int checked = -1;
    for (int i = 0; i < m_options.size(); ++i) {
        texts.append(m_displayText ? m_displayText(m_options[i]) : m_options[i].toString());
        // Only the first option equal to the selection is checked. With no match, checked stays -1
        // and nothing is checked.
        if (checked < 0 && m_options[i] == m_selection)
            checked = i;
    }
    m_button->setText(shownText());
    // MenuButton delivers picks queued, so rebuilding the menu from inside this callback happens
    // after the action's trigger has finished.
    m_button->setItems(texts, checked, [this](int index) {
        // Ignores an index past the end, such as one queued before setOptions shortened the list.
        if (index < 0 || index >= m_options.size())
            return;
        m_selection = m_options[index];
        rebuild();
        emit selectionChanged(m_selection);
    });
    // The new text can change the button's width, so the layout is asked to recompute it.
    m_button->updateGeometry();
    m_button->update();
}

} // namespace kestova
