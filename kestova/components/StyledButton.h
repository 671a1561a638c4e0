#pragma once

#include <QPushButton>

namespace kestova {

// The three buttons of every screen: the accent button of the main action,
// the neutral secondary button and the destructive one. Disabled buttons keep
// their colours.
class StyledButton : public QPushButton {
    Q_OBJECT
public:
    enum class Style { accent, secondary, destructive };

    StyledButton(Style style, const QString &text, bool fullWidth = false, QWidget *parent = nullptr);

    static StyledButton *accent(const QString &text, bool fullWidth = false, QWidget *parent = nullptr);
    static StyledButton *secondary(const QString &text, bool fullWidth = false, QWidget *parent = nullptr);
    static StyledButton *destructive(const QString &text, QWidget *parent = nullptr);

    Style style() const { return m_style; }
    // Draws the icon after the text ("Next ›") instead of before it.
    void setIconAfterText(bool after);
    bool iconAfterText() const { return m_iconAfter; }
    bool fullWidth() const { return m_fullWidth; }
    // A label colour of its own in place of the style's (a copper "Delete").
    void setLabelColor(const QColor &color);

    // The colours the button draws with in its current pressed state.
    QColor fillColor() const;
    QColor textColor() const;
    // Invalid when the style has no border.
    QColor borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QColor systemRed();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Return and Enter press it, as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    Style m_style;
    bool m_fullWidth;
    bool m_iconAfter = false;
    QColor m_labelColor;
};

} // namespace kestova
