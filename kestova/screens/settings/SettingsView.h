/*
 * Declares the settings screen widget, which owns a SettingsModel through a unique pointer and
 * exposes its child widgets through const accessors so tests can drive them. Three constructors
 * cover a store with explicit account and context services, a store alone, and a ready-made model.
 * Private build, bind and render groups keep the making of the card widgets apart from their
 * wiring and from refreshing them. Dialogs and sheets are held in guarded pointers that clear
 * themselves when those objects are destroyed.
 */
#pragma once

#include "kestova/screens/settings/AvatarCropSheet.h"
#include "kestova/screens/settings/BackupPasswordSheet.h"

#include <QPointer>
#include <QWidget>

#include <memory>

// Forward declarations are enough here because the class holds only pointers and references to
// these types.
class QAbstractButton;
class QFrame;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kestova {

class AuthService;
class AvatarCropSheet;
class BackupPasswordSheet;
class ElidedLabel;
class DataStore;
class MenuButton;
class PillToggle;
class ScreenContext;
class SettingsModel;
class StyledButton;

// The settings screen: three columns of cards under the header, and the
// "About Kestova" link. Column 1 holds the profile card; column 2 the "Data &
// Security" card (fingerprint, auto-lock, password, backup) and "Reset App"; column 3
// the sync folder, updates (when the application runs an updater) and
// language model cards. A thin widget over
// SettingsModel.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    // The store, account service and context arrive as references, so none of them can be null.
    SettingsView(DataStore &store, AuthService &auth, ScreenContext &context, QWidget *parent = nullptr);
    // The application's: the store's account service and the desktop.
    explicit SettingsView(DataStore &store, QWidget *parent = nullptr);
    // The view takes ownership of the model, so callers must std::move a unique_ptr in. Passing an
    // empty one leaves model() with nothing to dereference.
    SettingsView(std::unique_ptr<SettingsModel> model, QWidget *parent = nullptr);
    // Declared here and defined out of line because SettingsModel is only forward-declared, and
    // the unique_ptr's deleter needs the complete type where the destructor is defined.
    ~SettingsView() override;

    // Returns a reference without a null check, so it assumes m_model holds a model.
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
    // This accessor and those for the alert, crop sheet and backup sheets turn guarded pointers
    // into raw ones. They return null once the widget behind them has been destroyed.
    QWidget *biometricHelp() const { return m_help; }
    MenuButton *autoLockMenu() const { return m_autoLock; }
    QWidget *customLockRow() const { return m_customRow; }
    MenuButton *customMinutesMenu() const { return m_minutes; }
    MenuButton *customSecondsMenu() const { return m_seconds; }
    QPushButton *resetDataButton() const { return m_resetData; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *aboutLink() const { return m_about; }
    StyledButton *importDataButton() const { return m_importData; }
    StyledButton *exportDataButton() const { return m_exportData; }
    BackupPasswordSheet *exportSheet() const { return m_exportSheet; }
    BackupPasswordSheet *importSheet() const { return m_importSheet; }
    QWidget *accuracyLine() const { return m_accuracy; }
    QLabel *accuracyText() const { return m_accuracyText; }
    ElidedLabel *syncFolderLabel() const { return m_syncFolder; }
    StyledButton *chooseFolderButton() const { return m_chooseFolder; }
    PillToggle *syncSwitch() const { return m_syncSwitch; }
    QLabel *syncStatusText() const { return m_syncStatus; }
    QLabel *lastSyncText() const { return m_lastSync; }
    QLabel *syncExplanationText() const { return m_syncExplanation; }
    StyledButton *syncNowButton() const { return m_syncNow; }
    QLineEdit *languageModelEndpointField() const { return m_lmEndpoint; }
    QLineEdit *languageModelField() const { return m_lmModel; }
    QLabel *languageModelRefusalText() const { return m_lmRefusal; }
    QLabel *languageModelStatusText() const { return m_lmStatus; }
    QMessageBox *openAlert() const { return m_alert; }
    AvatarCropSheet *cropSheet() const { return m_crop; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void bind();
    void render();
    // Fields show the stored settings unless the user is typing in them.
    void renderProfileFields();
    void renderAccuracy();
    void renderBackupSheets();
    // Each builder returns one card as a widget for its caller to place.
    QWidget *buildProfileCard();
    QWidget *buildSecurityCard();
    QWidget *buildResetCard();
    QWidget *buildSyncCard();
    QWidget *buildLanguageModelCard();
    void renderSync();
    void renderLanguageModel();
    void showHelp();
    void showPhotoOptions();
    void showCrop();
    void present(QMessageBox *alert);
    // run is a std::function taken by value, so whatever it captures is copied or moved into the
    // parameter.
    void confirm(const QString &title, const QString &text, const QString &action, std::function<void()> run);

    // Sole owner of the model, which is destroyed together with the view.
    std::unique_ptr<SettingsModel> m_model;

    // Child widget handles start null and are plain raw pointers, so unlike the QPointer fields
    // below they do not reset when their widget is destroyed.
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
    // QPointer resets to null when its QObject is destroyed, so the view can test whether the help
    // panel still exists before touching it.
    QPointer<QWidget> m_help;
    MenuButton *m_autoLock = nullptr;
    QWidget *m_customRow = nullptr;
    MenuButton *m_minutes = nullptr;
    MenuButton *m_seconds = nullptr;
    QPushButton *m_resetData = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_about = nullptr;
    // Guarded for the same reason: a deleted alert or crop sheet reads as null here rather than
    // leaving a dangling pointer.
    QPointer<QMessageBox> m_alert;
    QPointer<AvatarCropSheet> m_crop;
    StyledButton *m_importData = nullptr;
    StyledButton *m_exportData = nullptr;
    QWidget *m_accuracyRule = nullptr;
    QWidget *m_accuracy = nullptr;
    QLabel *m_accuracyText = nullptr;
    ElidedLabel *m_syncFolder = nullptr;
    StyledButton *m_chooseFolder = nullptr;
    QLabel *m_syncTitle = nullptr;
    QLabel *m_syncExplanation = nullptr;
    PillToggle *m_syncSwitch = nullptr;
    QWidget *m_syncDot = nullptr;
    QLabel *m_syncStatus = nullptr;
    QLabel *m_lastSync = nullptr;
    StyledButton *m_syncNow = nullptr;
    QTimer *m_syncTicker = nullptr;
    QLineEdit *m_lmEndpoint = nullptr;
    QLineEdit *m_lmModel = nullptr;
    QLabel *m_lmRefusal = nullptr;
    QWidget *m_lmDot = nullptr;
    QLabel *m_lmStatus = nullptr;
    // Both backup sheets are guarded too, so exportSheet() and importSheet() return null after the
    // sheet object is gone.
    QPointer<BackupPasswordSheet> m_exportSheet;
    QPointer<BackupPasswordSheet> m_importSheet;
};

} // namespace kestova
