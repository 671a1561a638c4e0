#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QDialog>
class QHBoxLayout;
#include <QPropertyAnimation>
class QScrollArea;

namespace kestova {

class CommandBar;
class DataStore;
class NavigationBar;
class SaveFailureBar;
class ToastView;

// The signed-in face of the main window: command bar, navigation bar and the
// detail area with the screen of the store's section in a centred column at
// most 1180 wide; the toast banner at the bottom; one sheet slot that follows
// the store's sheet. The shell owns no data: it reflects the store.
// Keyboard: Tab runs through the command bar, the navigation bar and the
// screen; Ctrl+1 … Ctrl+8 open the tabs' sections; Ctrl+F finds the search.
class AppShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 1180;
    static constexpr int detailPadding = 20;
    static constexpr int toastBottom = 28;

    explicit AppShell(DataStore &store, QWidget *parent = nullptr, int avatarSize = 36);
    ~AppShell() override;

    DataStore &store() const { return m_store; }
    int avatarSize() const { return m_avatarSize; }

    // The bars' rows; their content (brand, badges, search, tabs, month
    // stepper, avatar) is laid into these layouts.
    QWidget *commandBar() const { return m_commandBar; }
    QWidget *navigationBar() const { return m_navigationBar; }
    QHBoxLayout *commandBarLayout() const { return m_commandBarLayout; }
    QHBoxLayout *navigationBarLayout() const { return m_navigationBarLayout; }
    // What fills the two bars: brand, badges, search and avatar; tabs and month stepper.
    CommandBar *commandBarContent() const { return m_commandBarContent; }
    NavigationBar *navigationBarContent() const { return m_navigationBarContent; }

    // Shown while saves fail.
    SaveFailureBar *saveFailureBar() const { return m_saveFailureBar; }
    QScrollArea *detailArea() const { return m_detailArea; }
    // The screen of the current section.
    QWidget *currentScreen() const { return m_screen; }
    // The open sheet, if any, and the id it was opened for.
    QDialog *currentSheet() const { return m_sheet; }
    QString currentSheetId() const { return m_sheetId; }
    ToastView *toastView() const;

    // The bars' controls in Tab order (some may be hidden or disabled).
    QList<QWidget *> barFocusOrder() const;

public slots:
    // Ctrl+F: the current screen's own search, else the command bar's.
    void focusSearch();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setKeyboardPath();
    void showSection();
    // The ledger could not be opened and the section is not Settings.
    bool showsUnreadableLedger() const;
    void followSheet();
    void closeSheet();
    void followToast();
    void placeToast();

    DataStore &m_store;
    int m_avatarSize;
    QWidget *m_commandBar = nullptr;
    QWidget *m_navigationBar = nullptr;
    QHBoxLayout *m_commandBarLayout = nullptr;
    QHBoxLayout *m_navigationBarLayout = nullptr;
    CommandBar *m_commandBarContent = nullptr;
    NavigationBar *m_navigationBarContent = nullptr;
    SaveFailureBar *m_saveFailureBar = nullptr;
    QScrollArea *m_detailArea = nullptr;
    QWidget *m_column = nullptr;
    QPointer<QWidget> m_screen;
    bool m_unreadableShown = false;
    QPointer<QDialog> m_sheet;
    QString m_sheetId;
    QPointer<ToastView> m_toast;
    QPointer<QPropertyAnimation> m_toastSlide;
};

} // namespace kestova
