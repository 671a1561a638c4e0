/*
 * Builds the settings screen as a header over three equal columns of cards, and keeps every widget
 * in step with a SettingsModel that holds the state. The constructor runs build, bind and render
 * in that order: build creates the widgets and keeps pointers to them in members, bind connects
 * user input to model setters and model signals back to render methods, and render copies the
 * model's state into the widgets. The model's changed signal redraws the whole screen, while
 * settingsChanged rewrites only the profile text fields, so typing is not disturbed by unrelated
 * updates. Sheets, alerts and the help popup are created on demand and tracked in members: opening
 * one first closes an earlier one of the same kind, except the camera sheet, which refuses to open
 * twice.
 */
#include "kestova/screens/settings/SettingsView.h"

#include "kestova/app/AvatarView.h"
#include "kestova/app/UpdateManager.h"
#include "kestova/app/UpdatesSettingsCard.h"
#include "kestova/components/CameraSource.h"
#include "kestova/components/CardSurface.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/Divider.h"
#include "kestova/components/ElidedLabel.h"
#include "kestova/components/FieldBox.h"
#include "kestova/components/LabeledField.h"
#include "kestova/components/LinkButton.h"
#include "kestova/components/MenuButton.h"
#include "kestova/components/PillToggle.h"
#include "kestova/components/ScreenHeader.h"
#include "kestova/components/SideBySideRow.h"
#include "kestova/components/StyledButton.h"
#include "kestova/language_model/LanguageModelBackend.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/screens/settings/AboutSheet.h"
#include "kestova/screens/settings/AvatarCropSheet.h"
#include "kestova/screens/settings/BackupPasswordSheet.h"
#include "kestova/screens/settings/FontPickerSheet.h"
#include "kestova/screens/settings/LogoDropZone.h"
#include "kestova/screens/settings/LogoFontTarget.h"
#include "kestova/screens/settings/SettingsModel.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRadialGradient>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kestova {

namespace {

// Side of the profile photo button in the Account card's header row.
constexpr int avatarSize = 38;

// The label's colour goes through a style sheet, with the string inserted as given, so callers
// pass a CSS colour such as a hex code. The parent takes ownership of the label.
QLabel *makeText(const QString &text, qreal size, QFont::Weight weight, const char *color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Fonts::text(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
    return label;
}

// A titled card of the screen: 22 inside, 13 between its items.
CardFrame *makeCard(QVBoxLayout *&content, QWidget *parent, const QString &title = {})
{
    // content is an out-parameter: the caller gets the card's own vertical layout back and adds
    // its rows after the optional title.
    auto *card = new CardFrame(CardSurface::ordinaryRadius, parent);
    content = new QVBoxLayout(card);
    content->setContentsMargins(22, 22, 22, 22);
    content->setSpacing(13);
    // With the default empty title no heading is added; buildProfileCard relies on this to lay out
    // its own title beside the avatar.
    if (!title.isEmpty())
        content->addWidget(makeText(title, 16, QFont::Bold, "#1b1f27", card));
    return card;
}

// "**bold**" spans as rich text, the rest escaped.
QString styled(const QString &text)
{
    // Splitting on the marker makes plain and bold parts alternate, so every odd index is bold.
    // Example: "Open **Settings** now" gives ["Open ", "Settings", " now"] and so "Open
    // <b>Settings</b> now". An unpaired marker makes the rest bold: "a**b" gives "a<b>b</b>". Each
    // part is escaped before tags are added, so a "<" in the text stays literal.
    const QStringList parts = text.split(QStringLiteral("**"));
    QString html;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString escaped = parts[i].toHtmlEscaped();
        html += (i % 2 == 1) ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped;
    }
    return html;
}

// A borderless symbol button of the key row and the help button.
QToolButton *makeSymbolButton(const QString &symbol, int size, QWidget *parent)
{
    // Auto-raise draws no frame until hover; strong focus keeps the button in the tab chain set up
    // at the end of bind.
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(IconRegistry::tinted(symbol, Palette::inkMuted(), size));
    button->setIconSize(QSize(size, size));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QWidget *makeRule(QWidget *parent)
{
    // A 1 × 38 vertical line, as tall as the 40 × 38 reveal and copy buttons it separates in the
    // key row.
    auto *rule = new QFrame(parent);
    rule->setFixedSize(1, 38);
    rule->setStyleSheet(QStringLiteral("background: #e4e7ee;"));
    return rule;
}

// With no separate label, the placeholder also serves as the accessible name. The accent colour
// for the focus border is read once, when the field is made.
QLineEdit *makePasswordField(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setFont(Fonts::text(13.5));
    field->setTextMargins(13, 11, 13, 11);
    field->setStyleSheet(QStringLiteral("QLineEdit { color: #1b1f27; background: #eef1f6; border: 1px solid "
                                        "#dadee7; border-radius: 11px; }"
                                        "QLineEdit:focus { border: 2px solid %1; }")
                             .arg(Theme::current().accentColor().name()));
    return field;
}

// The status dot: 8 × 8 with a soft glow of its own colour.
class StatusDot : public QWidget {
public:
    // 16 × 16 leaves room for the glow, which reaches 8 from the centre; the solid core drawn last
    // has radius 4.
    explicit StatusDot(QWidget *parent) : QWidget(parent) { setFixedSize(16, 16); }
    void setColor(const QColor &color)
    {
        // Skips the repaint when nothing changed, which matters because renderSync sets the colour
        // every second.
        if (color == m_color)
            return;
        m_color = color;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The halo takes 70% of the colour's own alpha: a status colour with alpha 0.75 gives a
        // halo of 0.525. Before its first stop at 0.45 the gradient pads with that colour, so the
        // halo is even out to 3.6 and then fades to nothing at 8.
        const QPointF centre = QRectF(rect()).center();
        QRadialGradient glow(centre, 8);
        QColor halo = m_color;
        halo.setAlphaF(0.7f * m_color.alphaF());
        glow.setColorAt(0.45, halo);
        halo.setAlpha(0);
        glow.setColorAt(1, halo);
        painter.setBrush(glow);
        painter.drawEllipse(centre, 8, 8);
        painter.setBrush(m_color);
        painter.drawEllipse(centre, 4, 4);
    }

private:
    // Shown until the first render gives the dot a real colour.
    QColor m_color = Qt::gray;
};

// setText clears the undo history and moves the cursor to the end, so it is called only when the
// text really differs. It emits textChanged, not textEdited, so model setters bound to textEdited
// are not triggered by it.
void setTextIfDifferent(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

// Makes the model from the store, auth service and context, then hands it to the constructor that
// owns it.
SettingsView::SettingsView(DataStore &store, AuthService &auth, ScreenContext &context, QWidget *parent)
    : SettingsView(std::make_unique<SettingsModel>(store, auth, context), parent)
{
}

// Uses the store's own auth service and the system screen context.
SettingsView::SettingsView(DataStore &store, QWidget *parent)
    : SettingsView(store, store.auth(), ScreenContext::system(), parent)
{
}

// The order matters: bind connects widgets that build has just created, and render fills them only
// once their signals are wired. renderProfileFields runs as well because render never touches the
// profile text fields.
SettingsView::SettingsView(std::unique_ptr<SettingsModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    build();
    bind();
    render();
    renderProfileFields();
}

// Deletes the help popup if one is still tracked in m_help.
SettingsView::~SettingsView()
{
    if (m_help)
        delete m_help;
}

// Spontaneous show events come from the window system, such as a window being restored; only shows
// caused by the application itself tell the model the screen appeared.
void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_model->appear();
}

// ---------------------------------------------------------------------------
// Layout

void SettingsView::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);
    outer->addWidget(new ScreenHeader(SettingsModel::title, SettingsModel::subtitle, nullptr, this));

    auto *columns = new QHBoxLayout;
    columns->setSpacing(16);
    // Each column gets stretch factor 1, so the three share the width equally, and the trailing
    // stretch keeps its cards at the top.
    const auto column = [&](QList<QWidget *> cards) {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(16);
        for (QWidget *card : cards)
            stack->addWidget(card);
        stack->addStretch();
        columns->addLayout(stack, 1);
    };
    column({buildProfileCard()});
    column({buildSecurityCard(), buildResetCard()});
    QList<QWidget *> third{buildSyncCard()};
    // The updates card is added only when UpdateManager::current() returns a manager.
    if (UpdateManager *updates = UpdateManager::current())
        third.append(new UpdatesSettingsCard(*updates, this));
    third.append(buildLogoCard());
    third.append(buildLanguageModelCard());
    column(third);
    outer->addLayout(columns);

    // Stretches on both sides centre the About link below the columns.
    auto *aboutRow = new QHBoxLayout;
    aboutRow->setContentsMargins(0, 4, 0, 0);
    auto *about = new LinkButton(QStringLiteral("About Kestova"), 12.5, this);
    about->setFont(Fonts::text(12.5));
    about->setFixedColor(Palette::inkMuted());
    about->setSymbol(QStringLiteral("info.circle"), 12);
    m_about = about;
    aboutRow->addStretch();
    aboutRow->addWidget(m_about);
    aboutRow->addStretch();
    outer->addLayout(aboutRow);
    // The final stretch keeps the whole screen packed at the top of a tall window.
    outer->addStretch();
}

// Untitled card: its header row puts the "Account" title on the left and the photo button on the
// right.
QWidget *SettingsView::buildProfileCard()
{
    QVBoxLayout *content = nullptr;
    CardFrame *card = makeCard(content, this);
    auto *header = new QHBoxLayout;
    header->addWidget(makeText(QStringLiteral("Account"), 16, QFont::Bold, "#1b1f27", card));
    header->addStretch();
    auto *avatar = new AvatarView(avatarSize, card);
    avatar->setProfileLook(true);
    avatar->setFocusPolicy(Qt::StrongFocus);
    avatar->setCursor(Qt::PointingHandCursor);
    avatar->setAccessibleName(QStringLiteral("Profile photo"));
    m_avatar = avatar;
    header->addWidget(m_avatar);
    content->addLayout(header);

    // field is a reference to a member pointer, so each call stores the new edit in m_name,
    // m_company and so on for bind and render to use.
    const auto lineField = [&](const QString &label, QLineEdit *&field) {
        field = new QLineEdit(card);
        field->setAccessibleName(label);
        content->addWidget(new LabeledField(label, field, card));
    };
    lineField(QStringLiteral("Full name"), m_name);
    lineField(QStringLiteral("Company"), m_company);
    lineField(QStringLiteral("Email"), m_email);
    lineField(QStringLiteral("Phone"), m_phone);
    m_address = new QPlainTextEdit(card);
    m_address->setAccessibleName(QStringLiteral("Address"));
    m_address->setMinimumHeight(64);
    m_address->setMaximumHeight(88);
    // Tab moves on to the next field instead of typing a tab character into the address.
    m_address->setTabChangesFocus(true);
    content->addWidget(new LabeledField(QStringLiteral("Address"), m_address, card));
    lineField(QStringLiteral("Starting cash on hand"), m_startBalance);
    m_startBalance->setPlaceholderText(QStringLiteral("0.00"));

    // Label, then one box holding the key text, a rule, the reveal button, a second rule and the
    // copy button. The second rule is kept in m_copyRule so render can hide it together with the
    // copy button.
    auto *keyGroup = new QVBoxLayout;
    keyGroup->setSpacing(6);
    keyGroup->addWidget(makeText(QStringLiteral("Login recovery key"), 13, QFont::DemiBold, "#363b45", card));
    auto *keyBox = new FieldBox(card);
    auto *keyRow = new QHBoxLayout(keyBox);
    keyRow->setContentsMargins(0, 0, 0, 0);
    keyRow->setSpacing(0);
    m_keyText = new QLabel(keyBox);
    // The key can be selected with the mouse but never edited.
    m_keyText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_keyText->setContentsMargins(13, 11, 13, 11);
    keyRow->addWidget(m_keyText, 1);
    keyRow->addWidget(makeRule(keyBox));
    m_reveal = makeSymbolButton(QStringLiteral("eye"), 15, keyBox);
    m_reveal->setFixedSize(40, 38);
    keyRow->addWidget(m_reveal);
    m_copyRule = makeRule(keyBox);
    keyRow->addWidget(m_copyRule);
    m_copy = makeSymbolButton(QStringLiteral("doc.on.doc"), 15, keyBox);
    m_copy->setFixedSize(40, 38);
    m_copy->setToolTip(QStringLiteral("Copy to clipboard"));
    m_copy->setAccessibleName(QStringLiteral("Copy to clipboard"));
    keyRow->addWidget(m_copy);
    keyGroup->addWidget(keyBox);
    content->addLayout(keyGroup);
    return card;
}

QWidget *SettingsView::buildSecurityCard()
{
    QVBoxLayout *content = nullptr;
    // Holds biometrics, auto-lock, password change, backup and the optional accuracy line,
    // separated by dividers.
    CardFrame *card = makeCard(content, this, QStringLiteral("Data & Security"));

    auto *biometricRow = new QHBoxLayout;
    biometricRow->setContentsMargins(0, 4, 0, 4);
    biometricRow->setSpacing(5);
    m_biometricTitle = makeText(QString(), 14, QFont::DemiBold, "#1b1f27", card);
    biometricRow->addWidget(m_biometricTitle);
    m_helpButton = makeSymbolButton(QStringLiteral("questionmark.circle"), 14, card);
    m_helpButton->setToolTip(QStringLiteral("How to set up fingerprint unlock"));
    m_helpButton->setAccessibleName(QStringLiteral("Fingerprint setup help"));
    biometricRow->addWidget(m_helpButton);
    biometricRow->addStretch();
    m_biometricSwitch = new PillToggle(card);
    // render dims the switch through this effect, reaching it by casting graphicsEffect back to
    // QGraphicsOpacityEffect, so the switch must keep exactly this effect.
    m_biometricSwitch->setGraphicsEffect(new QGraphicsOpacityEffect(m_biometricSwitch));
    biometricRow->addWidget(m_biometricSwitch);
    content->addLayout(biometricRow);
    content->addWidget(makeDivider(card));

    auto *lockRow = new QHBoxLayout;
    lockRow->setContentsMargins(0, 2, 0, 0);
    auto *lockText = new QVBoxLayout;
    lockText->setSpacing(2);
    lockText->addWidget(makeText(QStringLiteral("Auto-lock"), 14, QFont::DemiBold, "#1b1f27", card));
    QLabel *lockNote =
        makeText(QStringLiteral("Lock the workspace when idle"), 12, QFont::Normal, "#939aa6", card);
    // Wraps in a narrow column rather than widening the page.
    lockNote->setWordWrap(true);
    lockText->addWidget(lockNote);
    lockRow->addLayout(lockText, 1);
    // The menu's items and their handler are set in bind, after all widgets exist.
    m_autoLock = new MenuButton(MenuButton::Look::boxedWithChevron, card);
    m_autoLock->setAccessibleName(QStringLiteral("Auto-lock"));
    lockRow->addWidget(m_autoLock);
    content->addLayout(lockRow);
    // Holds the minutes and seconds menus; render shows the row only while the custom auto-lock
    // choice is selected.
    m_customRow = new QWidget(card);
    auto *customLayout = new QHBoxLayout(m_customRow);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customLayout->setSpacing(8);
    customLayout->addStretch();
    m_minutes = new MenuButton(MenuButton::Look::boxedWithChevron, m_customRow);
    m_minutes->setAccessibleName(QStringLiteral("Minutes"));
    m_seconds = new MenuButton(MenuButton::Look::boxedWithChevron, m_customRow);
    m_seconds->setAccessibleName(QStringLiteral("Seconds"));
    customLayout->addWidget(m_minutes);
    customLayout->addWidget(m_seconds);
    content->addWidget(m_customRow);
    content->addWidget(makeDivider(card));

    content->addWidget(makeText(QStringLiteral("Change Password"), 14, QFont::DemiBold, "#1b1f27", card));
    auto *form = new QVBoxLayout;
    form->setContentsMargins(0, 2, 0, 0);
    form->setSpacing(8);
    m_oldPassword = makePasswordField(QStringLiteral("Current password"), card);
    m_newPassword = makePasswordField(QStringLiteral("New password (min. 8 characters)"), card);
    m_confirmPassword = makePasswordField(QStringLiteral("Confirm new password"), card);
    form->addWidget(m_oldPassword);
    form->addWidget(m_newPassword);
    form->addWidget(m_confirmPassword);
    // One label serves both the error and the success message; render hides it when there is
    // neither.
    m_passwordMessage = new QLabel(card);
    m_passwordMessage->setFont(Fonts::text(12));
    m_passwordMessage->setWordWrap(true);
    form->addWidget(m_passwordMessage);
    m_updatePassword = StyledButton::accent(QStringLiteral("Update Password"), false, card);
    form->addWidget(m_updatePassword, 0, Qt::AlignLeft);
    content->addLayout(form);

    content->addWidget(makeDivider(card));
    content->addWidget(makeText(QStringLiteral("Backup"), 14, QFont::DemiBold, "#1b1f27", card));
    auto *backup = new QVBoxLayout;
    backup->setContentsMargins(0, 2, 0, 0);
    backup->setSpacing(8);
    m_importData = StyledButton::secondary(QStringLiteral("Import data"), true, card);
    m_importData->setIcon(
        IconRegistry::tinted(QStringLiteral("arrow.up.to.line"), m_importData->textColor(), 13));
    m_exportData = StyledButton::accent(QStringLiteral("Export data"), true, card);
    m_exportData->setIcon(
        IconRegistry::tinted(QStringLiteral("arrow.down.to.line"), m_exportData->textColor(), 13));
    // Both backup buttons take the full width of the card, one above the other.
    for (StyledButton *button : {m_importData, m_exportData}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        backup->addWidget(button);
    }
    content->addLayout(backup);

    // The rule and the accuracy row are shown and hidden together by renderAccuracy.
    m_accuracyRule = makeDivider(card);
    content->addWidget(m_accuracyRule);
    m_accuracy = new QWidget(card);
    auto *accuracyRow = new QHBoxLayout(m_accuracy);
    accuracyRow->setContentsMargins(0, 2, 0, 0);
    accuracyRow->setSpacing(6);
    auto *accuracyIcon = new QLabel(m_accuracy);
    accuracyIcon->setPixmap(IconRegistry::pixmap(QStringLiteral("doc.text.viewfinder"), Palette::inkMuted(),
                                                 12, devicePixelRatioF()));
    accuracyRow->addWidget(accuracyIcon);
    m_accuracyText = makeText(QString(), 12, QFont::Normal, "#939aa6", m_accuracy);
    m_accuracyText->setWordWrap(true);
    accuracyRow->addWidget(m_accuracyText, 1);
    content->addWidget(m_accuracy);
    return card;
}

QWidget *SettingsView::buildSyncCard()
{
    QVBoxLayout *content = nullptr;
    CardFrame *card = makeCard(content, this, QStringLiteral("Sync folder"));

    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    // Middle elision keeps both the start and the end of a long path in view, and the ignored
    // horizontal policy means a long path never widens the column.
    m_syncFolder = new ElidedLabel(QString(), Fonts::text(12), Palette::inkMuted(), Qt::ElideMiddle, card);
    m_syncFolder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    folderRow->addWidget(m_syncFolder, 1);
    m_chooseFolder = StyledButton::secondary(QStringLiteral("Choose Folder\u2026"), false, card);
    m_chooseFolder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    folderRow->addWidget(m_chooseFolder);
    content->addLayout(folderRow);

    auto *switchRow = new QHBoxLayout;
    switchRow->setContentsMargins(0, 4, 0, 4);
    auto *switchText = new QVBoxLayout;
    switchText->setSpacing(2);
    // renderSync greys the title whenever sync cannot be switched on.
    m_syncTitle = makeText(SettingsModel::syncSwitchTitle, 14, QFont::DemiBold, "#1b1f27", card);
    m_syncExplanation = makeText(QString(), 12, QFont::Normal, "#939aa6", card);
    m_syncExplanation->setWordWrap(true);
    switchText->addWidget(m_syncTitle);
    switchText->addWidget(m_syncExplanation);
    switchRow->addLayout(switchText, 1);
    m_syncSwitch = new PillToggle(card);
    m_syncSwitch->setAccessibleName(SettingsModel::syncSwitchTitle);
    // As with the biometric switch, renderSync reaches this effect by a cast to dim the switch.
    m_syncSwitch->setGraphicsEffect(new QGraphicsOpacityEffect(m_syncSwitch));
    switchRow->addWidget(m_syncSwitch, 0, Qt::AlignVCenter);
    content->addLayout(switchRow);

    auto *statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(2, 0, 0, 0);
    statusRow->setSpacing(6);
    auto *dot = new StatusDot(card);
    // The member keeps the dot as a plain widget; renderSync casts it back to StatusDot, which
    // holds because of this assignment.
    m_syncDot = dot;
    statusRow->addWidget(dot, 0, Qt::AlignVCenter);
    auto *statusText = new QVBoxLayout;
    statusText->setSpacing(1);
    m_syncStatus = makeText(QString(), 12, QFont::Normal, "#939aa6", card);
    m_lastSync = makeText(QString(), 11, QFont::Normal, "#939aa6", card);
    statusText->addWidget(m_syncStatus);
    statusText->addWidget(m_lastSync);
    statusRow->addLayout(statusText);
    statusRow->addStretch();
    m_syncNow = StyledButton::secondary(QStringLiteral("Sync Now"), false, card);
    m_syncNow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    statusRow->addWidget(m_syncNow);
    content->addLayout(statusRow);

    // The last-sync line moves on by itself.
    m_syncTicker = new QTimer(this);
    // The text only changes at minute or hour steps, so a tick each second shows a new step within
    // a second of it; each tick redraws the whole sync card.
    m_syncTicker->setInterval(1000);
    connect(m_syncTicker, &QTimer::timeout, this, &SettingsView::renderSync);
    m_syncTicker->start();
    return card;
}

QWidget *SettingsView::buildLogoCard()
{
    QVBoxLayout *outer = nullptr;
    // The card's layout gets a nested layout of its own, so the logo items sit 10 apart rather
    // than the card's 13.
    CardFrame *card = makeCard(outer, this, QStringLiteral("Business Logo"));
    auto *content = new QVBoxLayout;
    content->setSpacing(10);
    outer->addLayout(content);
    QLabel *explanation = makeText(SettingsModel::logoExplanation, 12.5, QFont::Normal, "#6a6f7a", card);
    explanation->setWordWrap(true);
    content->addWidget(explanation);
    m_logoZone = new LogoDropZone(card);
    // The first handler decides whether a drag is accepted at all; the second passes the drop to
    // this view's model.
    m_logoZone->setHandlers([](const QMimeData *mime) { return SettingsModel::dropOffersLogo(mime); },
                            [this](const QMimeData *mime) { return m_model->handleLogoDrop(mime); });
    content->addWidget(m_logoZone);

    // Slider row for the logo height, shown by renderLogo only while a logo is present.
    m_logoSizeRow = new QWidget(card);
    auto *sizeRow = new QHBoxLayout(m_logoSizeRow);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->setSpacing(8);
    const auto photo = [&](int size) {
        auto *icon = new QLabel(m_logoSizeRow);
        icon->setPixmap(
            IconRegistry::pixmap(QStringLiteral("photo"), Palette::inkMuted(), size, devicePixelRatioF()));
        return icon;
    };
    sizeRow->addWidget(photo(10));
    m_logoHeight = new QSlider(Qt::Horizontal, m_logoSizeRow);
    // Whole steps from 16 to 72 of the stored logo display height, which renderLogo rounds to fit
    // the slider.
    m_logoHeight->setRange(16, 72);
    m_logoHeight->setSingleStep(1);
    m_logoHeight->setAccessibleName(QStringLiteral("Logo size"));
    sizeRow->addWidget(m_logoHeight, 1);
    sizeRow->addWidget(photo(14));
    content->addWidget(m_logoSizeRow);

    m_chooseLogo = StyledButton::secondary(QStringLiteral("Choose image\u2026"), true, card);
    m_chooseLogo->setIcon(IconRegistry::tinted(QStringLiteral("folder"), m_chooseLogo->textColor(), 13));
    m_chooseLogo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_removeLogo = StyledButton::destructive(QStringLiteral("Remove"), card);
    m_removeLogo->setIcon(IconRegistry::tinted(QStringLiteral("trash"), m_removeLogo->textColor(), 13));
    // In the narrow column of a small window the two buttons do not fit
    // side by side; stacked, they keep the column (and the page) from
    // growing wider than the window.
    content->addLayout(new SideBySideRow(m_chooseLogo, m_removeLogo, m_removeLogo->sizeHint().width(), 8));

    // Everything below the divider: display name, appearance target, font and font size. It is
    // hidden while there is no logo.
    m_appearance = new QWidget(card);
    auto *appearance = new QVBoxLayout(m_appearance);
    appearance->setContentsMargins(0, 0, 0, 0);
    appearance->setSpacing(10);
    auto *divider = makeDivider(m_appearance);
    appearance->addSpacing(2);
    appearance->addWidget(divider);
    appearance->addSpacing(2);
    m_logoName = new QLineEdit(m_appearance);
    m_logoName->setPlaceholderText(QStringLiteral("e.g. Acme Corp"));
    m_logoName->setAccessibleName(QStringLiteral("Display name"));
    appearance->addWidget(
        new LabeledField(QStringLiteral("Display name (optional)"), m_logoName, m_appearance));

    m_fontTarget = new MenuButton(MenuButton::Look::plain, m_appearance);
    m_fontTarget->setAccessibleName(QStringLiteral("Appearance"));
    m_fontTarget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *targetHolder = new QWidget(m_appearance);
    auto *targetRow = new QHBoxLayout(targetHolder);
    targetRow->setContentsMargins(0, 0, 0, 0);
    targetRow->addWidget(m_fontTarget);
    targetRow->addStretch();
    auto *targetField = new QVBoxLayout;
    targetField->setSpacing(FieldBox::captionSpacing);
    targetField->addWidget(FieldBox::makeCaption(QStringLiteral("Appearance"), m_appearance));
    targetField->addWidget(targetHolder);
    appearance->addLayout(targetField);

    // A push button with its own layout of a name label and a chevron; both labels let mouse
    // events through, so any click on them reaches the button.
    m_fontButton = new QPushButton(m_appearance);
    m_fontButton->setAccessibleName(QStringLiteral("Font"));
    m_fontButton->setCursor(Qt::PointingHandCursor);
    m_fontButton->setMinimumHeight(36);
    m_fontButton->setStyleSheet(
        QStringLiteral("QPushButton { background: #ffffff; border: 1px solid #dadee7; "
                       "border-radius: 11px; }"
                       "QPushButton:focus { border: 2px solid %1; }")
            .arg(Theme::current().accentColor().name()));
    auto *fontRow = new QHBoxLayout(m_fontButton);
    fontRow->setContentsMargins(11, 8, 11, 8);
    m_fontName = new QLabel(m_fontButton);
    m_fontName->setStyleSheet(QStringLiteral("color: #1b1f27; background: transparent; border: none;"));
    m_fontName->setAttribute(Qt::WA_TransparentForMouseEvents);
    fontRow->addWidget(m_fontName, 1);
    auto *chevron = new QLabel(m_fontButton);
    chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("chevron.up.chevron.down"), Palette::inkMuted(),
                                            10, devicePixelRatioF()));
    chevron->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    fontRow->addWidget(chevron);
    auto *fontField = new QVBoxLayout;
    fontField->setSpacing(FieldBox::captionSpacing);
    fontField->addWidget(FieldBox::makeCaption(QStringLiteral("Font"), m_appearance));
    fontField->addWidget(m_fontButton);
    appearance->addLayout(fontField);

    auto *sizeHolder = new QWidget(m_appearance);
    auto *fontSizeRow = new QHBoxLayout(sizeHolder);
    fontSizeRow->setContentsMargins(0, 0, 0, 0);
    fontSizeRow->setSpacing(8);
    m_fontSize = new QSlider(Qt::Horizontal, sizeHolder);
    // Half points from 10 to 36.
    m_fontSize->setRange(20, 72);
    m_fontSize->setAccessibleName(QStringLiteral("Font size"));
    fontSizeRow->addWidget(m_fontSize, 1);
    m_fontSizeText = makeText(QString(), 12, QFont::Normal, "#939aa6", sizeHolder);
    // Digits of one width, so the slider does not shift as the number changes.
    m_fontSizeText->setFont(Fonts::mono(12));
    // A minimum width of 36 keeps room for the widest size text, so the slider's length stays put.
    m_fontSizeText->setMinimumWidth(36);
    m_fontSizeText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fontSizeRow->addWidget(m_fontSizeText);
    auto *sizeField = new QVBoxLayout;
    sizeField->setSpacing(FieldBox::captionSpacing);
    sizeField->addWidget(FieldBox::makeCaption(QStringLiteral("Font size"), m_appearance));
    sizeField->addWidget(sizeHolder);
    appearance->addLayout(sizeField);
    content->addWidget(m_appearance);
    return card;
}

QWidget *SettingsView::buildLanguageModelCard()
{
    QVBoxLayout *content = nullptr;
    CardFrame *card = makeCard(content, this, QStringLiteral("Language model"));
    QLabel *note = makeText(SettingsModel::languageModelNote, 12, QFont::Normal, "#6a6f7a", card);
    note->setWordWrap(true);
    content->addWidget(note);
    m_lmEndpoint = new QLineEdit(card);
    m_lmEndpoint->setAccessibleName(QStringLiteral("Server address"));
    // The placeholder shows the backend's default endpoint, the one in use while the field is
    // empty.
    m_lmEndpoint->setPlaceholderText(LanguageModelBackend::defaultEndpoint());
    content->addWidget(new LabeledField(QStringLiteral("Server address"), m_lmEndpoint, card));
    // Shows the reason an endpoint was refused; renderLanguageModel hides it when the model holds
    // no refusal.
    m_lmRefusal = makeText(QString(), 12, QFont::Normal, "#9a4f30", card);
    m_lmRefusal->setWordWrap(true);
    content->addWidget(m_lmRefusal);
    m_lmModel = new QLineEdit(card);
    m_lmModel->setAccessibleName(QStringLiteral("Model"));
    m_lmModel->setPlaceholderText(QStringLiteral("e.g. qwen2.5-7b-instruct"));
    content->addWidget(new LabeledField(QStringLiteral("Model"), m_lmModel, card));
    auto *statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(2, 0, 0, 0);
    statusRow->setSpacing(6);
    auto *dot = new StatusDot(card);
    // As with the sync dot, the member keeps the dot as a plain widget and renderLanguageModel
    // casts it back.
    m_lmDot = dot;
    statusRow->addWidget(dot, 0, Qt::AlignVCenter);
    m_lmStatus = makeText(QString(), 12, QFont::Normal, "#939aa6", card);
    m_lmStatus->setWordWrap(true);
    statusRow->addWidget(m_lmStatus, 1);
    content->addLayout(statusRow);
    return card;
}

QWidget *SettingsView::buildResetCard()
{
    QVBoxLayout *content = nullptr;
    CardFrame *card = makeCard(content, this, QStringLiteral("Reset App"));
    auto *resetData = StyledButton::destructive(QStringLiteral("Reset Data"), card);
    resetData->setIcon(IconRegistry::tinted(QStringLiteral("trash"), resetData->textColor(), 14));
    auto *deleteAll = StyledButton::destructive(QStringLiteral("Reset Kestova"), card);
    deleteAll->setIcon(
        IconRegistry::tinted(QStringLiteral("person.crop.circle.badge.minus"), deleteAll->textColor(), 14));
    m_resetData = resetData;
    m_delete = deleteAll;
    // Both buttons expand so the row can give them equal halves.
    for (QPushButton *button : {m_resetData, m_delete})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Halves of the row; one above the other in a column too narrow for both
    // labels, as the columns are in a small window.
    auto *inset = new QVBoxLayout;
    inset->setContentsMargins(0, 2, 0, 0);
    inset->addLayout(new SideBySideRow(m_resetData, m_delete, SideBySideRow::equalHalves, 8));
    content->addLayout(inset);
    return card;
}

// ---------------------------------------------------------------------------
// Bindings

void SettingsView::bind()
{
    SettingsModel *m = m_model.get();
    // changed redraws the screen without the profile fields, and settingsChanged rewrites only
    // those fields, so a field being typed in is not replaced on every model change.
    connect(m, &SettingsModel::changed, this, &SettingsView::render);
    connect(m, &SettingsModel::settingsChanged, this, &SettingsView::renderProfileFields);

    // textEdited fires only for user edits, so render and renderProfileFields writing these fields
    // never feed back into the model.
    connect(m_name, &QLineEdit::textEdited, m, &SettingsModel::setName);
    connect(m_company, &QLineEdit::textEdited, m, &SettingsModel::setCompany);
    connect(m_email, &QLineEdit::textEdited, m, &SettingsModel::setEmail);
    connect(m_phone, &QLineEdit::textEdited, m, &SettingsModel::setPhone);
    // QPlainTextEdit has no textEdited, and textChanged also fires when renderProfileFields sets
    // the text; comparing with the stored address keeps that from calling setAddress again.
    connect(m_address, &QPlainTextEdit::textChanged, this, [this] {
        if (m_address->toPlainText() != m_model->settings().address)
            m_model->setAddress(m_address->toPlainText());
    });
    connect(m_startBalance, &QLineEdit::textEdited, m, &SettingsModel::setStartBalanceText);
    // Once the user leaves it, the field shows the amount as stored.
    connect(m_startBalance, &QLineEdit::editingFinished, this,
            [this] { m_startBalance->setText(m_model->startBalanceText()); });

    // The click goes to the model, which answers with photoOptionsRequested, and only then does
    // the view show the options.
    connect(m_avatar, &QAbstractButton::clicked, m, &SettingsModel::requestPhotoOptions);
    connect(m, &SettingsModel::photoOptionsRequested, this, &SettingsView::showPhotoOptions);
    connect(m, &SettingsModel::cropRequested, this, &SettingsView::showCrop);
    connect(m, &SettingsModel::cameraRequested, this, &SettingsView::showCamera);

    connect(m_reveal, &QAbstractButton::clicked, m, &SettingsModel::toggleRecoveryKey);
    connect(m_copy, &QAbstractButton::clicked, m, &SettingsModel::copyRecoveryKey);

    connect(m_oldPassword, &QLineEdit::textEdited, m, &SettingsModel::setOldPassword);
    connect(m_newPassword, &QLineEdit::textEdited, m, &SettingsModel::setNewPassword);
    connect(m_confirmPassword, &QLineEdit::textEdited, m, &SettingsModel::setConfirmPassword);
    // Return submits the change from the new or the confirm field, but not from the
    // current-password field.
    connect(m_newPassword, &QLineEdit::returnPressed, m, &SettingsModel::updatePassword);
    connect(m_confirmPassword, &QLineEdit::returnPressed, m, &SettingsModel::updatePassword);
    connect(m_updatePassword, &QPushButton::clicked, m, &SettingsModel::updatePassword);

    connect(m_biometricSwitch, &QAbstractButton::clicked, m, &SettingsModel::toggleBiometric);
    // The model's flag is flipped first and then decides whether to show or close the popup; when
    // the popup is destroyed, showHelp's handler sets the flag back to false.
    connect(m_helpButton, &QAbstractButton::clicked, this, [this] {
        m_model->setShowBiometricHelp(!m_model->showBiometricHelp());
        if (m_model->showBiometricHelp())
            showHelp();
        else if (m_help)
            m_help->close();
    });

    connect(m_resetData, &QPushButton::clicked, m, &SettingsModel::requestReset);
    connect(m_delete, &QPushButton::clicked, m, &SettingsModel::requestDelete);
    // The model asks for confirmation with a signal; the view shows an alert, and only its
    // destructive button calls back into confirmReset.
    connect(m, &SettingsModel::resetConfirmRequested, this, [this] {
        confirm(SettingsModel::resetTitle, SettingsModel::resetMessage, QStringLiteral("Reset Data"),
                [this] { m_model->confirmReset(); });
    });
    connect(m, &SettingsModel::deleteConfirmRequested, this, [this] {
        confirm(SettingsModel::deleteTitle, SettingsModel::deleteMessage, QStringLiteral("Delete everything"),
                [this] { m_model->confirmDelete(); });
    });
    connect(m_about, &QPushButton::clicked, m, [m] { m->requestAbout(); });
    connect(m_chooseFolder, &QPushButton::clicked, m, &SettingsModel::chooseSyncFolder);
    connect(m_syncSwitch, &QAbstractButton::clicked, m, &SettingsModel::toggleCloudSync);
    connect(m_syncNow, &QPushButton::clicked, m, &SettingsModel::syncNow);
    // Endpoint and model name are applied on editingFinished, on Return or focus loss, not on
    // every keystroke, so a half-typed address is never sent to the backend.
    connect(m_lmEndpoint, &QLineEdit::editingFinished, this,
            [this] { m_model->setLanguageModelEndpoint(m_lmEndpoint->text()); });
    connect(m_lmModel, &QLineEdit::editingFinished, this,
            [this] { m_model->setLanguageModelName(m_lmModel->text()); });
    connect(m_chooseLogo, &QPushButton::clicked, m, &SettingsModel::chooseLogoFile);
    connect(m_removeLogo, &QPushButton::clicked, m, &SettingsModel::removeLogo);
    // renderLogo sets the slider, which emits valueChanged; m_rendering keeps that echo from being
    // written back into the model as a user change.
    connect(m_logoHeight, &QSlider::valueChanged, this, [this](int value) {
        if (!m_rendering)
            m_model->setLogoDisplayHeight(value);
    });
    connect(m_logoName, &QLineEdit::textEdited, m, &SettingsModel::setLogoName);
    // The slider counts half points: 27 becomes 13.5. renderLogo turns 13.5 back into 27, and a
    // stored 13.3 into lround(26.6) = 27.
    connect(m_fontSize, &QSlider::valueChanged, this, [this](int halfPoints) {
        if (!m_rendering)
            m_model->setTargetFontSize(halfPoints / 2.0);
    });
    connect(m_fontButton, &QPushButton::clicked, this, &SettingsView::showFontPicker);
    QStringList targets;
    for (LogoFontTarget target : LogoFontTargets::all())
        targets.append(LogoFontTargets::rawValue(target));
    // Items follow the order of LogoFontTargets::all(), so an index maps back through the same
    // list; the bounds check ignores -1 and any index outside it.
    m_fontTarget->setItems(targets, -1, [this](int i) {
        if (i >= 0 && i < LogoFontTargets::all().size())
            m_model->setFontTarget(LogoFontTargets::all()[i]);
    });
    connect(m, &SettingsModel::aboutRequested, this, &SettingsView::showAbout);
    connect(m, &SettingsModel::graduationRequested, this, &SettingsView::showGraduation);
    connect(m_importData, &QPushButton::clicked, m, &SettingsModel::requestImport);
    connect(m_exportData, &QPushButton::clicked, m, &SettingsModel::requestExport);
    // The accuracy line follows the store's data directly, so it updates even when the model emits
    // nothing.
    connect(&m->store(), &DataStore::dataChanged, this, &SettingsView::renderAccuracy);

    // QList::value returns a default item for an out-of-range index instead of failing.
    m_autoLock->setItems(SettingsModel::autoLockItems(), -1,
                         [this](int i) { m_model->chooseAutoLock(SettingsModel::autoLockItems().value(i)); });
    QStringList minutes;
    QStringList seconds;
    // Index i is i minutes or i seconds, so each menu's index goes to the setter unchanged, from 0
    // to 59.
    for (int i = 0; i < 60; ++i) {
        minutes.append(QString::number(i) + QStringLiteral(" min"));
        seconds.append(QString::number(i) + QStringLiteral(" sec"));
    }
    m_minutes->setItems(minutes, -1, [this](int i) { m_model->setCustomLockMinutes(i); });
    m_seconds->setItems(seconds, -1, [this](int i) { m_model->setCustomLockSeconds(i); });
    // At their ideal size: a narrow window never cuts "5 minutes" short.
    for (MenuButton *menu : {m_autoLock, m_minutes, m_seconds})
        menu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // Keyboard order follows the columns left to right and each one top to bottom, ending at the
    // About link; widgets not named here, such as the updates card, keep Qt's default place.
    setTabOrder(m_avatar, m_name);
    setTabOrder(m_name, m_company);
    setTabOrder(m_company, m_email);
    setTabOrder(m_email, m_phone);
    setTabOrder(m_phone, m_address);
    setTabOrder(m_address, m_startBalance);
    setTabOrder(m_startBalance, m_reveal);
    setTabOrder(m_reveal, m_copy);
    setTabOrder(m_copy, m_helpButton);
    setTabOrder(m_helpButton, m_biometricSwitch);
    setTabOrder(m_biometricSwitch, m_autoLock);
    setTabOrder(m_autoLock, m_minutes);
    setTabOrder(m_minutes, m_seconds);
    setTabOrder(m_seconds, m_oldPassword);
    setTabOrder(m_oldPassword, m_newPassword);
    setTabOrder(m_newPassword, m_confirmPassword);
    setTabOrder(m_confirmPassword, m_updatePassword);
    setTabOrder(m_updatePassword, m_importData);
    setTabOrder(m_importData, m_exportData);
    setTabOrder(m_exportData, m_resetData);
    setTabOrder(m_resetData, m_delete);
    setTabOrder(m_delete, m_chooseFolder);
    setTabOrder(m_chooseFolder, m_syncSwitch);
    setTabOrder(m_syncSwitch, m_syncNow);
    setTabOrder(m_syncNow, m_chooseLogo);
    setTabOrder(m_chooseLogo, m_removeLogo);
    setTabOrder(m_removeLogo, m_logoHeight);
    setTabOrder(m_logoHeight, m_logoName);
    setTabOrder(m_logoName, m_fontTarget);
    setTabOrder(m_fontTarget, m_fontButton);
    setTabOrder(m_fontButton, m_fontSize);
    setTabOrder(m_fontSize, m_lmEndpoint);
    setTabOrder(m_lmEndpoint, m_lmModel);
    setTabOrder(m_lmModel, m_about);
}

// ---------------------------------------------------------------------------
// Rendering

void SettingsView::renderProfileFields()
{
    // Pushes the stored profile into the fields, comparing first so that an unchanged field keeps
    // its cursor and undo history.
    const AppSettings &s = m_model->settings();
    setTextIfDifferent(m_name, s.name);
    setTextIfDifferent(m_company, s.company);
    setTextIfDifferent(m_email, s.email);
    setTextIfDifferent(m_phone, s.phone);
    if (m_address->toPlainText() != s.address)
        m_address->setPlainText(s.address);
    // Not while typing: "12." or an emptied field must stay as typed.
    if (!m_startBalance->hasFocus())
        setTextIfDifferent(m_startBalance, m_model->startBalanceText());
}

void SettingsView::render()
{
    SettingsModel &m = *m_model;
    const AppSettings &s = m.settings();
    // The cast relies on m_avatar having been created as an AvatarView in buildProfileCard.
    static_cast<AvatarView *>(m_avatar)->setPerson(s.name, s.avatarData);

    m_keyText->setText(m.recoveryKeyText());
    // A revealed key is drawn larger and darker than the hidden one.
    m_keyText->setFont(m.showRecoveryKey() ? Fonts::mono(14) : Fonts::mono(12.5));
    m_keyText->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(m.showRecoveryKey() ? QStringLiteral("#1b1f27") : QStringLiteral("#939aa6")));
    m_reveal->setIcon(IconRegistry::tinted(
        m.showRecoveryKey() ? QStringLiteral("eye.slash") : QStringLiteral("eye"), Palette::inkMuted(), 15));
    m_reveal->setToolTip(m.revealToolTip());
    m_reveal->setAccessibleName(m.revealToolTip());
    // The copy button and its rule are offered or hidden together, so no rule is left dangling at
    // the end of the box.
    m_copyRule->setVisible(m.copyOffered());
    m_copy->setVisible(m.copyOffered());

    // The password fields follow the model, so when it clears them, for example after an update,
    // the fields empty too.
    if (m_oldPassword->text() != m.oldPassword())
        m_oldPassword->setText(m.oldPassword());
    if (m_newPassword->text() != m.newPassword())
        m_newPassword->setText(m.newPassword());
    if (m_confirmPassword->text() != m.confirmPassword())
        m_confirmPassword->setText(m.confirmPassword());
    // An error takes precedence over a success message; with neither, the label is hidden.
    if (m.passwordChangeError()) {
        m_passwordMessage->setText(*m.passwordChangeError());
        m_passwordMessage->setStyleSheet(QStringLiteral("color: #9a4f30;"));
        m_passwordMessage->show();
    } else if (m.passwordChangeSuccess()) {
        m_passwordMessage->setText(SettingsModel::passwordUpdated);
        m_passwordMessage->setStyleSheet(QStringLiteral("color: #22C55E;"));
        m_passwordMessage->show();
    } else {
        m_passwordMessage->hide();
    }
    m_updatePassword->setEnabled(m.updatePasswordEnabled());

    m_biometricTitle->setText(m.biometricLabel());
    m_biometricTitle->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(m.biometricAvailable() ? QStringLiteral("#1b1f27") : QStringLiteral("#939aa6")));
    m_biometricSwitch->setOn(m.biometricSwitchOn());
    // An unavailable switch keeps its on or off look but is drawn at 40% opacity.
    static_cast<QGraphicsOpacityEffect *>(m_biometricSwitch->graphicsEffect())
        ->setOpacity(m.biometricAvailable() ? 1.0 : 0.4);
    // Unusable: shown, but inert to the mouse and the keyboard.
    m_biometricSwitch->setAttribute(Qt::WA_TransparentForMouseEvents, !m.biometricAvailable());
    m_biometricSwitch->setFocusPolicy(m.biometricAvailable() ? Qt::StrongFocus : Qt::NoFocus);

    m_autoLock->setText(m.autoLockLabel());
    m_customRow->setVisible(m.isCustomAutoLock());
    m_minutes->setText(QString::number(m.customLockMinutes()) + QStringLiteral(" min"));
    m_seconds->setText(QString::number(m.customLockSeconds()) + QStringLiteral(" sec"));
    // These menus have a fixed size policy, so after their text changes the layout must be told to
    // ask for a new size hint.
    for (MenuButton *menu : {m_autoLock, m_minutes, m_seconds})
        menu->updateGeometry();

    const SettingsModel::BackupWork work = m.backupWork();
    m_importData->setText(work == SettingsModel::BackupWork::importing ? SettingsModel::importingText
                                                                       : QStringLiteral("Import data"));
    m_exportData->setText(work == SettingsModel::BackupWork::exporting ? SettingsModel::exportingText
                                                                       : QStringLiteral("Export data"));
    // Both backup buttons are disabled while either import or export runs, and only the one at
    // work shows the working text.
    m_importData->setEnabled(work == SettingsModel::BackupWork::none);
    m_exportData->setEnabled(work == SettingsModel::BackupWork::none);
    // The parts of the screen with their own render method are redrawn after the rest, each from
    // the model's current state.
    renderBackupSheets();
    renderAccuracy();
    renderSync();
    renderLanguageModel();
    renderLogo();
    // An open About sheet is refreshed with the model's current identity.
    if (m_aboutSheet)
        m_aboutSheet->setIdentity(m.nelkaIdentity());
}

void SettingsView::renderLogo()
{
    SettingsModel &m = *m_model;
    const AppSettings &s = m.settings();
    // Set for the whole method so the slider handlers in bind ignore values set here.
    m_rendering = true;
    const bool present = m.logoPresent();
    m_logoZone->setLogo(m.logoImage(), s.logoDisplayHeight);
    m_logoSizeRow->setVisible(present);
    m_removeLogo->setVisible(present);
    m_appearance->setVisible(present);
    // The stored height may be fractional; lround maps 40.6 to 41 on the slider.
    m_logoHeight->setValue(int(std::lround(s.logoDisplayHeight)));
    if (m_logoName->text() != s.logoName)
        m_logoName->setText(s.logoName);
    m_fontTarget->setText(LogoFontTargets::rawValue(m.fontTarget()));
    m_fontTarget->updateGeometry();
    const QString family = m.targetFontName();
    m_fontName->setText(family);
    // "System" shows in the app's own text font at 13.5 bold; any other family is shown in itself
    // at 14 pixels bold, as a preview of the choice.
    QFont face = family == QStringLiteral("System") ? Fonts::text(13.5, QFont::Bold) : QFont(family);
    if (family != QStringLiteral("System")) {
        face.setPixelSize(14);
        face.setBold(true);
    }
    m_fontName->setFont(face);
    m_fontSize->setValue(int(std::lround(m.targetFontSize() * 2)));
    m_fontSizeText->setText(SettingsModel::fontSizeText(m.targetFontSize()));
    m_rendering = false;
}

void SettingsView::showFontPicker()
{
    // An earlier picker is closed so only one can send a font choice.
    if (m_fontPicker)
        m_fontPicker->close();
    // The place being edited when the picker opened gets the choice.
    const LogoFontTarget target = m_model->fontTarget();
    auto *sheet = new FontPickerSheet(m_model->targetFontName(), m_model->settings().logoName, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &FontPickerSheet::fontChosen, m_model.get(),
            [model = m_model.get(), target](const QString &family) { model->setFontFamily(target, family); });
    m_fontPicker = sheet;
    sheet->open();
}

void SettingsView::showAbout()
{
    // A new About sheet replaces any that is still open.
    if (m_aboutSheet)
        m_aboutSheet->close();
    auto *sheet = new AboutSheet(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setIdentity(m_model->nelkaIdentity());
    // The sheet's request goes to the model, which answers with graduationRequested and so reaches
    // showGraduation.
    connect(sheet, &AboutSheet::graduationRequested, m_model.get(), &SettingsModel::requestGraduation);
    m_aboutSheet = sheet;
    sheet->open();
}

void SettingsView::showGraduation()
{
    if (m_graduationSheet)
        m_graduationSheet->close();
    // The graduation sheet opens over the About sheet when that is open, otherwise over the view.
    QWidget *over = m_aboutSheet ? static_cast<QWidget *>(m_aboutSheet) : this;
    QDialog *sheet = makeGraduationSheet(over);
    // When makeGraduationSheet returns nothing, no sheet opens; an earlier one has already been
    // closed just above.
    if (!sheet)
        return;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_graduationSheet = sheet;
    sheet->open();
}

// Runs from render and from the one-second ticker, so every step must be cheap and show the same
// result when nothing changed.
void SettingsView::renderSync()
{
    SettingsModel &m = *m_model;
    m_syncFolder->setText(m.syncFolderText());
    m_syncFolder->setToolTip(m.syncFolderText());
    m_chooseFolder->setEnabled(m.chooseFolderEnabled());
    // Available means the folder is set, is a writable directory, and the network is up; only then
    // can the switch be used.
    const bool available = m.syncAvailable();
    m_syncTitle->setStyleSheet(
        QStringLiteral("color: %1;").arg(available ? QStringLiteral("#1b1f27") : QStringLiteral("#939aa6")));
    m_syncExplanation->setText(m.syncExplanation());
    // The switch shows syncShownOn: a present folder and the store's sync switch, whatever the
    // network does.
    m_syncSwitch->setOn(m.syncShownOn());
    static_cast<QGraphicsOpacityEffect *>(m_syncSwitch->graphicsEffect())->setOpacity(available ? 1.0 : 0.4);
    m_syncSwitch->setAttribute(Qt::WA_TransparentForMouseEvents, !available);
    m_syncSwitch->setFocusPolicy(available ? Qt::StrongFocus : Qt::NoFocus);

    // The dot colour and status text come together from syncStatus; a connected status is drawn
    // medium weight and darker than the rest.
    const SettingsModel::SyncStatus status = m.syncStatus();
    static_cast<StatusDot *>(m_syncDot)->setColor(status.dot);
    m_syncStatus->setText(status.text);
    const bool connected = m.syncConnected();
    m_syncStatus->setFont(connected ? Fonts::text(12, QFont::Medium) : Fonts::text(12));
    m_syncStatus->setStyleSheet(
        QStringLiteral("color: %1;").arg(connected ? QStringLiteral("#363b45") : QStringLiteral("#939aa6")));
    // Present only while connected with a recorded last-sync time. From relativeSyncText, 125
    // seconds reads "Synced 2 min ago" and 7300 seconds "Synced 2h ago".
    const std::optional<QString> last = m.lastSyncLine();
    m_lastSync->setVisible(last.has_value());
    m_lastSync->setText(last.value_or(QString()));

    // The button exists only while sync is on and is enabled when no sync is running and the
    // network is up; while syncNow's busy time runs it shows the working text and no icon.
    m_syncNow->setVisible(m.syncShownOn());
    m_syncNow->setEnabled(m.syncNowEnabled());
    m_syncNow->setText(m.isSyncing() ? QStringLiteral("Syncing\u2026") : QStringLiteral("Sync Now"));
    m_syncNow->setBusy(m.isSyncing());
    m_syncNow->setIcon(m.isSyncing() ? QIcon()
                                     : IconRegistry::tinted(QStringLiteral("arrow.triangle.2.circlepath"),
                                                            m_syncNow->textColor(), 11));
}

// A field with focus is left as typed; the stored value is written back once editing has finished
// and the field has lost focus.
void SettingsView::renderLanguageModel()
{
    SettingsModel &m = *m_model;
    if (!m_lmEndpoint->hasFocus())
        setTextIfDifferent(m_lmEndpoint, m.languageModelEndpoint());
    if (!m_lmModel->hasFocus())
        setTextIfDifferent(m_lmModel, m.languageModelName());
    // The refusal is the text setLanguageModelEndpoint kept from the backend; it clears once a
    // later address is accepted or the same one is entered again.
    m_lmRefusal->setVisible(m.languageModelRefusal().has_value());
    m_lmRefusal->setText(m.languageModelRefusal().value_or(QString()));
    m_lmStatus->setText(m.languageModelStatus());
    // The status text and the dot colour both follow the backend's availability, the dot in one
    // colour for available and another for anything else.
    static_cast<StatusDot *>(m_lmDot)->setColor(
        m.languageModelAvailable() ? QColor(QStringLiteral("#22c55e")) : QColor(QStringLiteral("#f59e0b")));
}

void SettingsView::renderAccuracy()
{
    // The rule and the row share one visibility, so both go when the model has no accuracy line.
    const std::optional<QString> line = m_model->accuracyLine();
    m_accuracyRule->setVisible(line.has_value());
    m_accuracy->setVisible(line.has_value());
    m_accuracyText->setText(line.value_or(QString()));
}

void SettingsView::renderBackupSheets()
{
    SettingsModel &m = *m_model;
    // The model says which sheet is up; the sheets only carry its state.
    if (m.exportSheetShown() && !m_exportSheet) {
        // A sheet is created only when the model says it is up and none is tracked, so repeated
        // renders do not stack sheets.
        auto *sheet = new BackupPasswordSheet(BackupPasswordSheet::Purpose::exporting, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &BackupPasswordSheet::passwordEdited, &m, &SettingsModel::setExportPassword);
        connect(sheet, &BackupPasswordSheet::confirmEdited, &m, &SettingsModel::setExportConfirm);
        connect(sheet, &BackupPasswordSheet::cancelled, &m, &SettingsModel::cancelExport);
        connect(sheet, &BackupPasswordSheet::confirmed, &m, [model = &m] { model->confirmExport(); });
        // Closing a dialog emits rejected, also when the model itself asked for the close;
        // checking that the sheet is still shown keeps that from cancelling a second time.
        connect(sheet, &QDialog::rejected, &m, [model = &m] {
            if (model->exportSheetShown())
                model->cancelExport();
        });
        m_exportSheet = sheet;
        sheet->open();
    } else if (!m.exportSheetShown() && m_exportSheet) {
        // The model no longer shows this sheet, so the sheet is closed and, with delete-on-close,
        // goes away.
        m_exportSheet->close();
    }
    // Every render pushes the model's passwords, error and enabled state into the open sheet.
    if (m_exportSheet)
        m_exportSheet->showState(m.exportPassword(), m.exportConfirm(), m.exportError(), m.exportEnabled());

    if (m.importSheetShown() && !m_importSheet) {
        auto *sheet = new BackupPasswordSheet(BackupPasswordSheet::Purpose::importing, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &BackupPasswordSheet::passwordEdited, &m, &SettingsModel::setImportPassword);
        connect(sheet, &BackupPasswordSheet::cancelled, &m, &SettingsModel::cancelImport);
        connect(sheet, &BackupPasswordSheet::confirmed, &m, [model = &m] { model->confirmImport(); });
        connect(sheet, &QDialog::rejected, &m, [model = &m] {
            if (model->importSheetShown())
                model->cancelImport();
        });
        m_importSheet = sheet;
        sheet->open();
    } else if (!m.importSheetShown() && m_importSheet) {
        m_importSheet->close();
    }
    // The import sheet has a single password, so its confirm text is empty and it never shows an
    // error.
    if (m_importSheet)
        m_importSheet->showState(m.importPassword(), QString(), std::nullopt, m.importEnabled());
}

// ---------------------------------------------------------------------------
// Sheets, alerts and the help popover

void SettingsView::confirm(const QString &title, const QString &text, const QString &action,
                           std::function<void()> run)
{
    // Cancel is the default button, so Return never runs the destructive action.
    auto *alert = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, this);
    QPushButton *destructive = alert->addButton(action, QMessageBox::DestructiveRole);
    alert->addButton(QMessageBox::Cancel);
    alert->setDefaultButton(QMessageBox::Cancel);
    connect(alert, &QMessageBox::buttonClicked, this,
            [alert, destructive, run = std::move(run)](QAbstractButton *b) {
                if (b == destructive)
                    QMetaObject::invokeMethod(alert->parent(), run, Qt::QueuedConnection);
            });
    present(alert);
}

void SettingsView::present(QMessageBox *alert)
{
    // One alert at a time; it goes when it closes.
    if (m_alert)
        m_alert->close();
    // With delete-on-close, closing an alert frees it, and m_alert then tracks whichever alert
    // came last.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert = alert;
    alert->open();
}

void SettingsView::showPhotoOptions()
{
    // The dialog title is used both as the window title and as the text.
    auto *dialog = new QMessageBox(QMessageBox::NoIcon, SettingsModel::photoDialogTitle,
                                   SettingsModel::photoDialogTitle, QMessageBox::NoButton, this);
    for (const QString &option : m_model->photoOptions()) {
        // Remove photo gets the destructive role; every other option is an ordinary action.
        const QMessageBox::ButtonRole role =
            option == SettingsModel::removePhoto ? QMessageBox::DestructiveRole : QMessageBox::ActionRole;
        QPushButton *button = dialog->addButton(option, role);
        connect(button, &QPushButton::clicked, this, [this, option] {
            // The choice is queued so the message box finishes closing before the model reacts,
            // for example by asking for a crop or the camera.
            QMetaObject::invokeMethod(
                this, [this, option] { m_model->choosePhotoOption(option); }, Qt::QueuedConnection);
        });
    }
    dialog->addButton(QMessageBox::Cancel);
    present(dialog);
}

void SettingsView::showCrop()
{
    if (m_crop)
        m_crop->close();
    auto *sheet = new AvatarCropSheet(m_model->photoToCrop(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // finished reaches cropClosed whether the photo was confirmed or the sheet was cancelled.
    connect(sheet, &AvatarCropSheet::photoConfirmed, m_model.get(), &SettingsModel::usePhoto);
    connect(sheet, &QDialog::finished, m_model.get(), &SettingsModel::cropClosed);
    m_crop = sheet;
    sheet->open();
}

void SettingsView::showCamera()
{
    // While a camera sheet is open, a second request is ignored rather than replacing it.
    if (m_camera)
        return;
    SettingsModel *model = m_model.get();
    auto *sheet = new CameraCaptureSheet(
        model->context().openCamera(true), SettingsModel::cameraTitle,
        [model](const QImage &photo) { model->photoCaptured(photo); }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The crop sheet opens only once the camera sheet has gone.
    connect(sheet, &QDialog::finished, model, &SettingsModel::cameraClosed, Qt::QueuedConnection);
    m_camera = sheet;
    sheet->open();
}

void SettingsView::showHelp()
{
    // The popup is rebuilt on every opening, so steps and title always match the model's current
    // text.
    if (m_help)
        delete m_help;
    SettingsModel &m = *m_model;
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFixedWidth(340);
    popup->setStyleSheet(QStringLiteral("QFrame { background: #ffffff; }"));
    popup->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(16);
    const QColor deep = Theme::current().accentTextColor();
    const QColor tint = Theme::current().accentTint();
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *symbol = new QLabel(popup);
    symbol->setObjectName(QStringLiteral("helpSymbol"));
    symbol->setPixmap(IconRegistry::pixmap(QStringLiteral("touchid"), deep, 20, devicePixelRatioF()));
    header->addWidget(symbol);
    header->addWidget(makeText(m.biometricHelpTitle(), 14, QFont::Bold, "#1b1f27", popup), 1);
    layout->addLayout(header);
    auto *steps = new QVBoxLayout;
    steps->setSpacing(10);
    int number = 0;
    for (const SettingsModel::HelpStep &step : m.biometricHelpSteps()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        // Step discs are numbered from 1 in the order the model lists the steps.
        auto *disc = new QLabel(QString::number(++number), popup);
        disc->setFixedSize(18, 18);
        disc->setAlignment(Qt::AlignCenter);
        disc->setFont(Fonts::text(11, QFont::Bold));
        // An 18 × 18 label with a radius of 9 draws as a circle in the theme's accent colours.
        disc->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border-radius: 9px;").arg(deep.name(), tint.name()));
        row->addWidget(disc, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // Step texts go through styled and are set as rich text, so their "**" spans turn bold.
        QLabel *title = makeText(styled(step.title), 13, QFont::DemiBold, "#1b1f27", popup);
        title->setTextFormat(Qt::RichText);
        QLabel *body = makeText(styled(step.body), 12, QFont::Normal, "#6a6f7a", popup);
        body->setTextFormat(Qt::RichText);
        body->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(body);
        row->addLayout(texts, 1);
        steps->addLayout(row);
    }
    steps->addWidget(makeDivider(popup));
    auto *foot = new QHBoxLayout;
    foot->setSpacing(6);
    auto *info = new QLabel(popup);
    info->setPixmap(
        IconRegistry::pixmap(QStringLiteral("info.circle"), Palette::inkMuted(), 11, devicePixelRatioF()));
    foot->addWidget(info, 0, Qt::AlignTop);
    QLabel *note = makeText(SettingsModel::biometricHelpFootnote(), 11, QFont::Normal, "#939aa6", popup);
    note->setWordWrap(true);
    foot->addWidget(note, 1);
    steps->addLayout(foot);
    layout->addLayout(steps);
    // A popup closes on any click outside it and then deletes itself; clearing the model's flag on
    // destruction lets the next help click open it again.
    connect(popup, &QObject::destroyed, m_model.get(),
            [model = m_model.get()] { model->setShowBiometricHelp(false); });
    m_help = popup;
    // Sized before it is placed, so the popup has its final height when shown.
    popup->adjustSize();
    // 170 is half the fixed width of 340, so the popup is centred under the help button, 4 below
    // its bottom edge.
    popup->move(
        m_helpButton->mapToGlobal(QPoint(m_helpButton->width() / 2 - 170, m_helpButton->height() + 4)));
    popup->show();
}

} // namespace kestova
