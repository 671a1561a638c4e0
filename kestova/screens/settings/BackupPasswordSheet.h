#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestova {

// The password sheet of a backup export or import: a title, a line of
// explanation, the masked password (twice for an export), an inline error,
// "Cancel" and the confirm button, enabled once a password is typed.
class BackupPasswordSheet : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { exporting, importing };

    BackupPasswordSheet(Purpose purpose, QWidget *parent = nullptr);

    Purpose purpose() const { return m_purpose; }
    QLineEdit *passwordField() const { return m_password; }
    // Null for an import.
    QLineEdit *confirmField() const { return m_confirm; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirmButton; }

    // Shows what the model holds: the typed texts (when they differ), the
    // error and whether confirming is possible.
    void showState(const QString &password, const QString &confirm, const std::optional<QString> &error,
                   bool confirmEnabled);

signals:
    void passwordEdited(const QString &text);
    void confirmEdited(const QString &text);
    void confirmed();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Purpose m_purpose;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirmButton = nullptr;
};

} // namespace kestova
