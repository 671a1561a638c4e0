#pragma once

#include "kestova/screens/signin/ForgotPasswordSheet.h"
#include "kestova/screens/signin/LoginModel.h"
#include "kestova/screens/signin/RecoveryKeyRevealSheet.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVariantAnimation;

namespace kestova {

class AuthService;
class DataStore;
class ScreenContext;
class StyledButton;

// The screen shown while nobody is signed in: draws the two-panel card over
// LoginModel, which holds the state and runs the flows (creating the
// workspace, signing in by password or biometrics, restoring a backup, the
// forgotten password). This class only lays out, binds inputs and opens the
// sheets and panels the model asks for.
class LoginView : public QWidget {
    Q_OBJECT
public:
    LoginView(DataStore &store, AuthService &auth, ScreenContext &context, QWidget *parent = nullptr);
    // The desktop's own panels.
    LoginView(DataStore &store, AuthService &auth, QWidget *parent = nullptr);
    // Over a model made by the caller (tests give it their own checks).
    LoginView(std::unique_ptr<LoginModel> model, ScreenContext &context, QWidget *parent = nullptr);
    ~LoginView() override;

    LoginModel &model() const { return *m_model; }

    // ---- parts, for tests and the shell ----
    QLineEdit *nameInput() const { return m_name; }
    QLineEdit *companyInput() const { return m_company; }
    QLineEdit *usernameInput() const { return m_username; }
    QLineEdit *passwordInput() const { return m_password; }
    QLineEdit *confirmInput() const { return m_confirm; }
    QPushButton *primaryButton() const;
    QPushButton *showButton() const { return m_show; }
    QPushButton *biometricButton() const;
    QPushButton *forgotButton() const { return m_forgot; }
    QAbstractButton *restoreButton() const { return m_restoreIcon; }
    QPushButton *retryButton() const { return m_retry; }
    // The panel shown while a ledger is here that the keyring cannot open.
    QWidget *unopenablePanel() const { return m_unopenable; }
    QPushButton *restoreBackupButton() const;
    QPushButton *tryAgainButton() const;
    QLabel *ledgerLocationLabel() const { return m_ledgerLocation; }
    QLabel *unopenableStatusLabel() const { return m_unopenableStatus; }
    QLabel *titleLabel() const { return m_title; }
    // Shown alone in the form column until the keyring has said whether an
    // account exists.
    QLabel *lookingLabel() const { return m_looking; }
    QLabel *messageLabel() const { return m_message; }
    QWidget *bannerRow() const { return m_banner; }
    RecoveryKeyRevealSheet *recoveryKeySheet() const { return m_recoverySheet; }
    ForgotPasswordSheet *forgotSheet() const { return m_forgotSheet; }
    QMessageBox *importOptionsDialog() const { return m_importOptions; }
    QDialog *importPasswordDialog() const { return m_importPasswordDialog; }
    QLineEdit *importPasswordInput() const { return m_importPassword; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void buildBrandPanel(QWidget *panel);
    void updateBrandHeader();
    void buildFormCard(QWidget *column);
    void render();
    void updatePrimaryLabel();
    void focusFirstEmptyInput();

    void openRecoverySheet();
    void closeRecoverySheet();
    void openForgotSheet();
    void openImportOptions();
    void openImportPicker();
    void openImportPassword();

    std::unique_ptr<LoginModel> m_model;
    ScreenContext &m_context;

    QWidget *m_card = nullptr;
    QWidget *m_badge = nullptr;
    QLabel *m_badgeIcon = nullptr;
    QLabel *m_badgeText = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_looking = nullptr;
    // The first input takes the keyboard once the form is known.
    bool m_focusOnAnswer = false;
    QLabel *m_subtitle = nullptr;
    QWidget *m_form = nullptr;
    QList<QWidget *> m_createOnly;
    QList<QWidget *> m_signInOnly;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_company = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
    QPushButton *m_show = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QWidget *m_createMessageSpace = nullptr;
    StyledButton *m_primary = nullptr;
    QWidget *m_biometricSection = nullptr;
    StyledButton *m_biometric = nullptr;
    QPushButton *m_forgot = nullptr;
    QAbstractButton *m_restoreIcon = nullptr;
    QWidget *m_brandHeaderHost = nullptr;
    QWidget *m_unavailable = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_unopenable = nullptr;
    QLabel *m_ledgerLocation = nullptr;
    QLabel *m_unopenableStatus = nullptr;
    StyledButton *m_restoreBackup = nullptr;
    StyledButton *m_tryAgain = nullptr;
    QVariantAnimation *m_spinner = nullptr;
    qreal m_spinnerAngle = 0;

    QPointer<RecoveryKeyRevealSheet> m_recoverySheet;
    QPointer<ForgotPasswordSheet> m_forgotSheet;
    QPointer<QMessageBox> m_importOptions;
    QPointer<QDialog> m_importPasswordDialog;
    QPointer<QLineEdit> m_importPassword;
};

} // namespace kestova
