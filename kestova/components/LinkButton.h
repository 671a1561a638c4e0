#pragma once

#include <QColor>
#include <QPushButton>

namespace kestova {

// A plain text button in the accent's deep text colour: no bezel, no fill,
// an accent focus ring when it has keyboard focus. Follows the theme.
class LinkButton : public QPushButton {
    Q_OBJECT
public:
    explicit LinkButton(const QString &text, qreal pointSize = 12.5, QWidget *parent = nullptr);

    // The accent's text colour unless a fixed colour is set.
    QColor textColor() const;
    void setFixedColor(const QColor &color);
    // A symbol before the text, 5 apart, in the text's colour.
    void setSymbol(const QString &symbol, int size);
    const QString &symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Return and Enter click it, like Space, also outside a dialog.
    void keyPressEvent(QKeyEvent *event) override;
    // The ring shows for keyboard focus, not for the window's first focus.
    void focusInEvent(QFocusEvent *event) override;
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fixedColor;
    QString m_symbol;
    int m_symbolSize = 0;
    bool m_keyboardFocus = false;
};

} // namespace kestova
