#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kestova {

// A toggle drawn as a square checkbox and its label, spacing 7, without a
// button frame; a click on the box or the label flips it. The ticked box takes
// `tint`, the empty one is muted grey whatever the tint.
class CheckboxToggleStyleCompat : public QAbstractButton {
    Q_OBJECT
public:
    explicit CheckboxToggleStyleCompat(const QString &label, QColor tint, QWidget *parent = nullptr);

    QColor tint() const { return m_tint; }
    // The symbol the box shows in the current state.
    QString symbol() const;
    QColor symbolColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
};

} // namespace kestova
