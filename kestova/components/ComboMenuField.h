#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace kestova {

class MenuButton;

// A caption above a drop-down of known values that ends with "Custom…",
// which swaps the drop-down for an inline text field: Return or the tick
// takes the typed value (trimmed, added to the options when new), the cross
// or Escape goes back without a change. A blank value is not taken.
class ComboMenuField : public QWidget {
    Q_OBJECT
public:
    ComboMenuField(const QString &label, const QStringList &options, const QString &selection,
                   QWidget *parent = nullptr);

    static inline const QString customItem = QStringLiteral("Custom\u2026");

    QString label() const;
    const QStringList &options() const { return m_options; }
    void setOptions(const QStringList &options);
    const QString &selection() const { return m_selection; }
    void setSelection(const QString &selection);

    bool isCustom() const { return m_isCustom; }
    QString customText() const;
    void setCustomText(const QString &text);

    // "Custom…": an empty inline field with the caret in it.
    void beginCustomValue();
    // Takes the typed value; false (staying in custom mode) when it is blank.
    bool commitCustomValue();
    void cancelCustomValue();

    MenuButton *button() const { return m_button; }
    QLineEdit *customInput() const { return m_input; }
    QAbstractButton *confirmButton() const { return m_confirm; }
    QAbstractButton *cancelButton() const { return m_cancel; }

signals:
    // Only when the user picks or commits a value.
    void selectionChanged(const QString &selection);
    // A committed custom value was added.
    void optionsChanged(const QStringList &options);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void render();

    QStringList m_options;
    QString m_selection;
    bool m_isCustom = false;
    QLabel *m_caption;
    MenuButton *m_button;
    QWidget *m_customRow;
    QLineEdit *m_input;
    QAbstractButton *m_confirm;
    QAbstractButton *m_cancel;
};

} // namespace kestova
