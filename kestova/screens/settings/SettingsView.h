#pragma once

#include "kestova/components/CameraCaptureSheet.h"
#include "kestova/screens/settings/AvatarCropSheet.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QFrame;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;

namespace kestova {

class AuthService;
class AvatarCropSheet;
class DataStore;
class MenuButton;
class PillToggle;
class ScreenContext;
class SettingsModel;

// The settings screen: three columns of cards under the header, and the
// "About Kestova" link. Column 1 holds the profile card; column 2 the "Data &
// Security" card (fingerprint, auto-lock, password) and "Reset App"; column 3
// is kept for the sync, updates and logo cards. A thin widget over
// SettingsModel.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    SettingsView(DataStore &store, AuthService &auth, ScreenContext &context, QWidget *parent = nullptr);
    // The application's: the store's account service and the desktop.
    explicit SettingsView(DataStore &store, QWidget *parent = nullptr);
    SettingsView(std::unique_ptr<SettingsModel> model, QWidget *parent = nullptr);
    ~SettingsView() override;

    SettingsModel &model() const { return *m_model; }

    // Widgets the tests drive.
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *companyField() const { return m_company; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *phoneField() const { return m_phone; }
    QPlainTextEdit *addressField() const { return m_address; }
    QLineEdit *startBalanceField() const { return m_startBalance; }
    QAbstractButton *avatarButton() const { return m_avatar; }
    QLabel *recoveryKeyLabel() const { return m_keyText; }
    QAbstractButton *revealButton() const { return m_reveal; }
    QAbstractButton *copyButton() const { return m_copy; }
    QLineEdit *oldPasswordField() const { return m_oldPassword; }
    QLineEdit *newPasswordField() const { return m_newPassword; }
    QLineEdit *confirmPasswordField() const { return m_confirmPassword; }
    QLabel *passwordMessage() const { return m_passwordMessage; }
    QPushButton *updatePasswordButton() const { return m_updatePassword; }
    QLabel *biometricTitle() const { return m_biometricTitle; }
    PillToggle *biometricSwitch() const { return m_biometricSwitch; }
    QAbstractButton *biometricHelpButton() const { return m_helpButton; }
    QWidget *biometricHelp() const { return m_help; }
    MenuButton *autoLockMenu() const { return m_autoLock; }
    QWidget *customLockRow() const { return m_customRow; }
    MenuButton *customMinutesMenu() const { return m_minutes; }
    MenuButton *customSecondsMenu() const { return m_seconds; }
    QPushButton *resetDataButton() const { return m_resetData; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *aboutLink() const { return m_about; }
    QMessageBox *openAlert() const { return m_alert; }
    AvatarCropSheet *cropSheet() const { return m_crop; }
    CameraCaptureSheet *cameraSheet() const { return m_camera; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void bind();
    void render();
    // Fields show the stored settings unless the user is typing in them.
    void renderProfileFields();
    QWidget *buildProfileCard();
    QWidget *buildSecurityCard();
    QWidget *buildResetCard();
    void showHelp();
    void showPhotoOptions();
    void showCrop();
    void showCamera();
    void present(QMessageBox *alert);
    void confirm(const QString &title, const QString &text, const QString &action, std::function<void()> run);

    std::unique_ptr<SettingsModel> m_model;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_company = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_phone = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLineEdit *m_startBalance = nullptr;
    QAbstractButton *m_avatar = nullptr;
    QLabel *m_keyText = nullptr;
    QAbstractButton *m_reveal = nullptr;
    QWidget *m_copyRule = nullptr;
    QAbstractButton *m_copy = nullptr;
    QLineEdit *m_oldPassword = nullptr;
    QLineEdit *m_newPassword = nullptr;
    QLineEdit *m_confirmPassword = nullptr;
    QLabel *m_passwordMessage = nullptr;
    QPushButton *m_updatePassword = nullptr;
    QLabel *m_biometricTitle = nullptr;
    PillToggle *m_biometricSwitch = nullptr;
    QAbstractButton *m_helpButton = nullptr;
    QPointer<QWidget> m_help;
    MenuButton *m_autoLock = nullptr;
    QWidget *m_customRow = nullptr;
    MenuButton *m_minutes = nullptr;
    MenuButton *m_seconds = nullptr;
    QPushButton *m_resetData = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_about = nullptr;
    QPointer<QMessageBox> m_alert;
    QPointer<AvatarCropSheet> m_crop;
    QPointer<CameraCaptureSheet> m_camera;
};

} // namespace kestova
