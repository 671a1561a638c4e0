#pragma once

#include "kestova/screens/signin/ForgotPasswordModel.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestova {

class AuthService;

// Sets a new workspace password with the recovery key, in three steps: the
// key, the new password, the confirmation. Draws ForgotPasswordModel, which
// runs the steps. It does not sign the user in.
class ForgotPasswordSheet : public QDialog {
    Q_OBJECT
public:
    explicit ForgotPasswordSheet(AuthService &auth, QWidget *parent = nullptr);

    ForgotPasswordModel &model() { return m_model; }

    QLineEdit *recoveryCodeInput() const { return m_code; }
    QLineEdit *newPasswordInput() const { return m_newPassword; }
    QLineEdit *confirmPasswordInput() const { return m_confirm; }
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *showButton() const { return m_show; }
    QPushButton *signInButton() const { return m_signIn; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *usernameLabel() const { return m_username; }

private:
    void render();

    ForgotPasswordModel m_model;

    QLabel *m_badge;
    QLabel *m_successBadge;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_enterCode;
    QWidget *m_setPassword;
    QWidget *m_success;
    QLineEdit *m_code;
    QLineEdit *m_newPassword;
    QLineEdit *m_confirm;
    QLabel *m_username;
    QPushButton *m_show;
    QPushButton *m_continue;
    QPushButton *m_cancel;
    QPushButton *m_reset;
    QPushButton *m_signIn;
    QLabel *m_codeError;
    QWidget *m_codeErrorSpace;
    QLabel *m_passwordError;
    QWidget *m_passwordErrorSpace;
    // The step whose first input last took the keyboard.
    std::optional<ForgotPasswordModel::Step> m_focusedStep;
};

} // namespace kestova
