#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace kestova {

class AvatarView;
class CardFrame;
class DataStore;

// The account menu: a faint backdrop over the whole shell and, below the
// avatar, a card with the user's name and company and three commands. A
// click on the backdrop or any command closes it (closeRequested). From the
// keyboard: the arrows move between the commands, Tab cycles through them,
// Return or Space runs one and Escape closes the menu.
class AccountMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 250;
    static constexpr int panelTop = 70;
    static constexpr int panelTrailing = 18;

    AccountMenu(DataStore &store, int avatarSize, QWidget *host);

    CardFrame *panel() const { return m_panel; }
    QAbstractButton *settingsCommand() const { return m_settings; }
    QAbstractButton *reportsCommand() const { return m_reports; }
    QAbstractButton *signOutCommand() const { return m_signOut; }
    AvatarView *headerAvatar() const { return m_avatar; }
    // The three commands, top to bottom.
    QList<QAbstractButton *> commands() const;
    // Moves focus `step` commands on, wrapping; from outside the commands,
    // to the first (down) or the last (up).
    void focusCommand(int step);

    void refresh();

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    DataStore &m_store;
    CardFrame *m_panel;
    AvatarView *m_avatar;
    QLabel *m_name;
    QLabel *m_company;
    QAbstractButton *m_settings;
    QAbstractButton *m_reports;
    QAbstractButton *m_signOut;
};

} // namespace kestova
