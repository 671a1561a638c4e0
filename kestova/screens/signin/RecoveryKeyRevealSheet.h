#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace kestova {

// Shows the recovery key of a workspace just created, once. It has no close
// control: "Continue to my workspace" is the only way on.
class RecoveryKeyRevealSheet : public QDialog {
    Q_OBJECT
public:
    // Clipboard managers that honour this hint keep no copy of the key.
    static inline const QString passwordManagerHintFormat = QStringLiteral("x-kde-passwordManagerHint");

    RecoveryKeyRevealSheet(QString recoveryKey, QString username, std::function<void()> onContinue,
                           QWidget *parent = nullptr);

    const QString &recoveryKey() const { return m_recoveryKey; }
    // Clears the clipboard, then puts the key on it as plain text, marked secret.
    void copyKey();
    // A message above the button (none hides it).
    void setMessage(const std::optional<QString> &message);
    std::optional<QString> message() const;

    QPushButton *continueButton() const { return m_continue; }
    QPushButton *copyButton() const { return m_copy; }
    QLabel *keyLabel() const { return m_key; }
    QLabel *usernameLabel() const { return m_username; }

    // Escape and the window's close button do nothing.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_recoveryKey;
    std::function<void()> m_onContinue;
    QLabel *m_key;
    QLabel *m_username;
    QLabel *m_message;
    QPushButton *m_copy;
    QPushButton *m_continue;
};

} // namespace kestova
