#pragma once

#include <QPointer>
#include <QWidget>

#include <QMessageBox>
class QVBoxLayout;

namespace kestova {

class AppShell;
class DataStore;

// The main window's content: the sign-in screens while nobody is signed in,
// the shell otherwise, and the "Restore from the sync folder?" prompt above either.
class RootView : public QWidget {
    Q_OBJECT
public:
    static const QString restoreTitle;
    static const QString restoreMessage;
    static const QString restoreButton;
    static const QString keepLocalButton;
    static const QString keepLocalToast;

    explicit RootView(DataStore &store, QWidget *parent = nullptr);

    // The shell while signed in, else null.
    AppShell *shell() const;
    // The sign-in view while signed out, else null.
    QWidget *loginView() const;
    // The restore prompt while it shows.
    QMessageBox *restoreAlert() const { return m_alert; }

    void restoreFromCloudAction();
    void keepLocalAction();

private:
    void showContent();
    void followRestorePrompt();
    void applyTint();

    DataStore &m_store;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    QPointer<QMessageBox> m_alert;
};

} // namespace kestova
