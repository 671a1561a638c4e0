#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPair>

#include <functional>

class QMenu;

namespace kestova {

// The closed label of a drop-down: plain text (and, for menu fields, an
// up-down chevron at the trailing end); a click opens its menu below it.
class MenuButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { plain, boxedWithChevron };

    explicit MenuButton(Look look, QWidget *parent = nullptr);
    ~MenuButton() override;

    // Replaces the menu's items: one per text, in order; `checked` marks the
    // current one (-1 for none). Picking item i calls onPick(i).
    void setItems(const QStringList &texts, int checked, std::function<void(int)> onPick);

    QMenu *menu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int chevronWidth = 7;
    static constexpr int minimumChevronGap = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Return and Enter press it, as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openMenu();

    Look m_look;
    QMenu *m_menu;
    std::function<void(int)> m_onPick;
};

} // namespace kestova
