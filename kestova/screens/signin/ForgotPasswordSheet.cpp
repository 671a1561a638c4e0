/*
 * Builds the recovery dialog as three step widgets stacked in one fixed-size column, and lets
 * ForgotPasswordModel drive them. The line edits push their text into the model on every change,
 * the buttons call the model's actions, and the model's changed signal runs render. render shows
 * only the current step's widget, the matching badge, title and error, and moves the focus once
 * per step. Cancel rejects the dialog and the last step's Sign in accepts it; the model itself
 * never closes it.
 */
#include "kestova/screens/signin/ForgotPasswordSheet.h"

#include "kestova/components/StyledButton.h"
#include "kestova/screens/signin/InputBox.h"
#include "kestova/screens/signin/SignInStyle.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestova {

namespace {

constexpr int sheetWidth = 430;
// The 430-point sheet less 36 points of margin on each side leaves 358 points for each step's
// content.
constexpr int contentWidth = sheetWidth - 72;

// The quiet rounded ground of the username row.
class QuietRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole widget with a borderless rounded canvas shape; the row's layout margins keep
    // its contents inside the rounding.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::canvas());
        painter.drawRoundedRect(QRectF(rect()), 11, 11);
    }
};

// The column has no margins or spacing, so only the explicit addSpacing calls separate a step's
// parts.
QVBoxLayout *stepColumn(QWidget *step)
{
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

ForgotPasswordSheet::ForgotPasswordSheet(AuthService &auth, QWidget *parent) : QDialog(parent), m_model(auth)
{
    setObjectName(QStringLiteral("forgotPasswordSheet"));
    setWindowTitle(QStringLiteral("Recover account"));
    // Window-modal: while open it blocks input only to its parent window.
    setWindowModality(Qt::WindowModal);
    // The white window colour is filled behind the children, whatever palette was inherited.
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, Qt::white);
    setPalette(bg);

    const Theme &theme = Theme::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(36, 36, 36, 36);
    column->setSpacing(0);
    // With SetFixedSize the dialog takes the layout's size hint, so it resizes itself as steps and
    // error labels are shown and hidden.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_badge = signin::symbolBadge(QStringLiteral("lock.rotation"), 44, 17, theme.accentTint(),
                                  theme.accentTextColor(), this);
    m_successBadge = signin::symbolBadge(QStringLiteral("checkmark"), 44, 17, Palette::successTint(),
                                         Palette::successInk(), this);
    // Both badges sit in the header; render keeps exactly one of them visible.
    header->addWidget(m_badge);
    header->addWidget(m_successBadge);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_title = signin::text(QString(), 18, QFont::Bold, Palette::ink(), this);
    m_title->setObjectName(QStringLiteral("forgotTitle"));
    m_subtitle = signin::text(QString(), 12, QFont::Normal, Palette::inkSecondary(), this);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(20);

    // Gives a step an error label and a 20-point gap at the same spot. render shows the label when
    // there is an error and the gap otherwise, so one of the two always fills the slot.
    const auto errorSlot = [this](QVBoxLayout *into, QLabel *&label, QWidget *&space) {
        label = signin::text(QString(), 12, QFont::Normal, Palette::cautionInk(), this, true);
        label->setFixedWidth(contentWidth);
        label->setContentsMargins(0, 0, 0, 8);
        space = signin::gap(20, this);
        into->addWidget(label);
        into->addWidget(space);
    };

    // Step 1: the recovery key.
    m_enterCode = new QWidget(this);
    m_enterCode->setFixedWidth(contentWidth);
    QVBoxLayout *code = stepColumn(m_enterCode);
    code->addWidget(signin::text(
        QStringLiteral("Enter the recovery key you saved when you first created your workspace."), 13,
        QFont::Normal, Palette::inkSecondary(), m_enterCode, true));
    code->addSpacing(16);
    auto *codeBox = new InputBox;
    // Here 13 points instead of the box's default size; the fixed-width system font set just after
    // replaces it.
    m_code = codeBox->addInput(new QLineEdit, 13);
    m_code->setObjectName(QStringLiteral("recoveryCode"));
    m_code->setPlaceholderText(QStringLiteral("XXXXX-XXXXX-XXXXX-XXXXX"));
    m_code->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    code->addWidget(InputBox::labelled(QStringLiteral("Recovery key"), codeBox, m_enterCode));
    code->addSpacing(12);
    errorSlot(code, m_codeError, m_codeErrorSpace);
    m_continue = StyledButton::accent(QStringLiteral("Continue"), true, m_enterCode);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    code->addWidget(m_continue);
    code->addSpacing(10);
    m_cancel = StyledButton::secondary(QStringLiteral("Cancel"), true, m_enterCode);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    code->addWidget(m_cancel);
    column->addWidget(m_enterCode);

    // Step 2: the new password.
    m_setPassword = new QWidget(this);
    m_setPassword->setFixedWidth(contentWidth);
    QVBoxLayout *password = stepColumn(m_setPassword);
    auto *userRow = new QuietRow(m_setPassword);
    auto *userLayout = new QHBoxLayout(userRow);
    userLayout->setContentsMargins(12, 10, 12, 10);
    userLayout->setSpacing(8);
    userLayout->addWidget(
        signin::symbolLabel(QStringLiteral("person.fill"), 12, Palette::inkMuted(), userRow));
    m_username = new QLabel(userRow);
    m_username->setObjectName(QStringLiteral("recoveredUsername"));
    // Rich text so render can set the username in bold; render escapes the name first.
    m_username->setTextFormat(Qt::RichText);
    m_username->setFont(Fonts::text(13));
    signin::setTextColor(m_username, Palette::inkSecondary());
    userLayout->addWidget(m_username, 1);
    password->addWidget(userRow);
    password->addSpacing(16);
    auto *newBox = new InputBox;
    m_newPassword = newBox->addInput(new QLineEdit);
    m_newPassword->setObjectName(QStringLiteral("newPassword"));
    m_newPassword->setEchoMode(QLineEdit::Password);
    // The Show button is parented to the new-password box and added to its row, so it sits inside
    // the frame beside the input.
    m_show = signin::textButton(QStringLiteral("Show"), 12, QFont::DemiBold, theme.accentTextColor(), newBox);
    m_show->setObjectName(QStringLiteral("showButton"));
    newBox->row()->addWidget(m_show);
    password->addWidget(InputBox::labelled(QStringLiteral("New password"), newBox, m_setPassword));
    password->addSpacing(10);
    auto *confirmBox = new InputBox;
    m_confirm = confirmBox->addInput(new QLineEdit);
    m_confirm->setObjectName(QStringLiteral("confirmPassword"));
    m_confirm->setEchoMode(QLineEdit::Password);
    password->addWidget(InputBox::labelled(QStringLiteral("Confirm password"), confirmBox, m_setPassword));
    password->addSpacing(12);
    errorSlot(password, m_passwordError, m_passwordErrorSpace);
    m_reset = StyledButton::accent(QStringLiteral("Reset password"), true, m_setPassword);
    m_reset->setObjectName(QStringLiteral("resetButton"));
    password->addWidget(m_reset);
    column->addWidget(m_setPassword);

    // Step 3: done.
    m_success = new QWidget(this);
    m_success->setFixedWidth(contentWidth);
    QVBoxLayout *done = stepColumn(m_success);
    done->addWidget(signin::text(QStringLiteral("Your password has been reset. You can now sign in with your "
                                                "username and new password."),
                                 13, QFont::Normal, Palette::inkSecondary(), m_success, true));
    done->addSpacing(28);
    m_signIn = StyledButton::accent(QStringLiteral("Sign in"), true, m_success);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    done->addWidget(m_signIn);
    column->addWidget(m_success);

    // No input submits on Return and no button is a default button; the
    // buttons themselves press on Return once focused.
    for (QPushButton *button : {m_continue, m_cancel, m_reset, m_signIn, m_show})
        button->setAutoDefault(false);
    // textChanged carries the whole text and also fires on programmatic changes, so the model
    // always holds what the field shows.
    connect(m_code, &QLineEdit::textChanged, &m_model, &ForgotPasswordModel::setRecoveryCode);
    connect(m_newPassword, &QLineEdit::textChanged, &m_model, &ForgotPasswordModel::setNewPassword);
    connect(m_confirm, &QLineEdit::textChanged, &m_model, &ForgotPasswordModel::setConfirmPassword);
    connect(m_continue, &QPushButton::clicked, &m_model, &ForgotPasswordModel::verifyRecoveryCode);
    connect(m_reset, &QPushButton::clicked, &m_model, &ForgotPasswordModel::submitNewPassword);
    // Connected before the first render, so every later model change redraws the sheet.
    connect(&m_model, &ForgotPasswordModel::changed, this, &ForgotPasswordSheet::render);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_signIn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_show, &QPushButton::clicked, &m_model, &ForgotPasswordModel::toggleShowPassword);
    // The first render shows the key step, fills the titles and puts the keyboard on the key
    // input.
    render();
}

void ForgotPasswordSheet::render()
{
    using Step = ForgotPasswordModel::Step;
    const Step step = m_model.step();
    const bool done = step == Step::success;
    m_badge->setVisible(!done);
    m_successBadge->setVisible(done);
    m_title->setText(m_model.title());
    m_subtitle->setText(m_model.subtitle());
    m_enterCode->setVisible(step == Step::enterCode);
    m_setPassword->setVisible(step == Step::setPassword);
    m_success->setVisible(done);
    const std::optional<QString> &error = m_model.errorText();

    // Both steps' slots get the same message; only the one in the visible step is seen.
    for (auto [label, space] :
         {std::pair{m_codeError, m_codeErrorSpace}, {m_passwordError, m_passwordErrorSpace}}) {
        label->setText(error.value_or(QString()));
        label->setVisible(error.has_value());
        space->setVisible(!error.has_value());
    }
    // Escaped because the label reads rich text; a name containing < or & shows as typed.
    m_username->setText(
        QStringLiteral("Username: <b>%1</b>").arg(m_model.recoveredUsername().toHtmlEscaped()));
    // Only the new-password field follows Show/Hide; the confirmation stays masked.
    m_newPassword->setEchoMode(m_model.showPassword() ? QLineEdit::Normal : QLineEdit::Password);
    m_show->setText(m_model.showPassword() ? QStringLiteral("Hide") : QStringLiteral("Show"));

    // Each step opens with the keyboard on its first input (the last step on
    // its one button).
    if (!m_focusedStep || *m_focusedStep != step) {
        // The focus moves only when the step changes, so a redraw after a wrong key or a Show
        // toggle leaves the keyboard where the user put it.
        m_focusedStep = step;
        QWidget *first = step == Step::enterCode     ? static_cast<QWidget *>(m_code)
                         : step == Step::setPassword ? static_cast<QWidget *>(m_newPassword)
                                                     : static_cast<QWidget *>(m_signIn);
        first->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace kestova
