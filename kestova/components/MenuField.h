#pragma once

#include <QVariant>
#include <QWidget>

#include <functional>

class QLabel;

namespace kestova {

class MenuButton;

// A caption above a drop-down that picks one value out of a list. The closed
// field shows displayText(selection), even when the selection is not among
// the options; the open menu checks the option equal to the selection.
class MenuField : public QWidget {
    Q_OBJECT
public:
    using DisplayText = std::function<QString(const QVariant &)>;

    MenuField(const QString &label, const QVariantList &options, const QVariant &selection,
              DisplayText displayText, QWidget *parent = nullptr);

    // A field over values of one type.
    template <typename T>
    static MenuField *of(const QString &label, const QList<T> &options, const T &selection,
                         std::function<QString(const T &)> displayText, QWidget *parent = nullptr)
    {
        QVariantList values;
        for (const T &option : options)
            values.append(QVariant::fromValue(option));
        return new MenuField(
            label, values, QVariant::fromValue(selection),
            [displayText](const QVariant &value) { return displayText(value.value<T>()); }, parent);
    }

    QString label() const;
    QVariantList options() const { return m_options; }
    QVariant selection() const { return m_selection; }
    template <typename T> T selectionAs() const { return m_selection.value<T>(); }
    void setSelection(const QVariant &selection);
    void setOptions(const QVariantList &options);

    // The text of the closed field.
    QString shownText() const;
    MenuButton *button() const { return m_button; }

signals:
    // Only when the user picks an option.
    void selectionChanged(const QVariant &selection);

private:
    void rebuild();

    QVariantList m_options;
    QVariant m_selection;
    DisplayText m_displayText;
    QLabel *m_caption;
    MenuButton *m_button;
};

} // namespace kestova
