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
    // Work under way: a small turning ring stands where the icon would, in
    // the label's colour.
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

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
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followBusy();
    // What stands before (or after) the text: the icon, or the ring while busy.
    bool hasMark() const { return m_busy || !icon().isNull(); }
    QSize markSize() const;

    Style m_style;
    bool m_fullWidth;
    bool m_iconAfter = false;
    QColor m_labelColor;
    bool m_busy = false;
    int m_busyTimer = 0;
    int m_busyAngle = 0;
};

} // namespace kestova
