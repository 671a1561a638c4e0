/*
 * Builds and drives the sign-in screen's widgets from a LoginModel: a fixed-width rounded card,
 * with a brand panel on the left and a form column on the right, centered on a backdrop inside a
 * scroll area. The model's changed signal runs render(), which sets every section's visibility,
 * text and enabled state from the model, and settingsChanged rebuilds the brand header. Each input
 * pushes its text into the model as it is typed, and each button calls a model intent. The model
 * asks for presentations through signals, which open the recovery-key sheet, the forgot-password
 * sheet, the restore choice, the file picker and the backup-password dialog. Keyboard focus goes
 * to the first empty input once the keyring has answered.
 */
#include "kestova/screens/signin/LoginView.h"

#include "kestova/components/NelkaLogo.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/screens/signin/CardShadow.h"
#include "kestova/screens/signin/ForgotPasswordSheet.h"
#include "kestova/screens/signin/InputBox.h"
#include "kestova/screens/signin/RecoveryKeyRevealSheet.h"
#include "kestova/screens/signin/SignInStyle.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace kestova {

namespace {

constexpr int brandWidth = 320;
constexpr int formWidth = 420;
constexpr qreal cardRadius = signin::CardShadow::cardRadius;
// The form column's width less the 36-point left and right margins that buildFormCard gives it:
// 420 - 72 = 348. Wrapped labels that are fixed to this width get a definite width to wrap at.
constexpr int formContentWidth = formWidth - 72;

const QString chooseBackupText = QStringLiteral("Choose a backup file (.qlx) to restore from.");
const QString browseFilesText = QStringLiteral("Browse Files\u2026");
const QString backupPasswordPrompt = QStringLiteral("Enter the password used when this backup was exported.");
// Shown in place of every form while the model's accountKnown() is still false.
const QString lookingText = QStringLiteral("Looking for your workspace\u2026");

// The card: the accent brand ground with its two glows on the left, white on
// the right, clipped to rounded corners.
class CardGround : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The clip path is set first, so the white fill, the accent column and both glows all stay
    // inside the rounded corners. The brand column is the left 320 points, filled with the current
    // accent color. A white glow fades from its top-left corner over a radius of 260, and a gold
    // glow fades from its bottom-right corner over a radius of 200.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cardRadius, cardRadius);
        painter.setClipPath(shape);
        painter.fillRect(rect(), Qt::white);
        const QRectF brand(0, 0, brandWidth, height());
        painter.fillRect(brand, colorFromHex(Theme::current().accentHex()));
        QRadialGradient top(brand.topLeft(), 260);
        top.setColorAt(0, withAlpha(Qt::white, 0.22));
        top.setColorAt(1, withAlpha(Qt::white, 0));
        painter.fillRect(brand, top);
        QRadialGradient bottom(brand.bottomRight(), 200);
        bottom.setColorAt(0, withAlpha(Palette::gold(), 0.18));
        bottom.setColorAt(1, withAlpha(Palette::gold(), 0));
        painter.fillRect(brand, bottom);
    }
};

// Nelka's emblem as a faint watermark in the brand panel's corner; it never
// takes clicks.
class Watermark : public QWidget {
public:
    // BrandPanel raises this widget above the header and taglines. Without transparency for mouse
    // events, it would catch the clicks meant for anything beneath it.
    explicit Watermark(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(0.11);
        const qreal size = 230;
        // A 230-point square that hangs 50 points past the right edge and 44 past the bottom, so
        // only part of it shows. For a 320-wide panel, x = 320 - 230 + 50 = 140, and the square
        // spans 140 to 370, with the widget clipping the last 50.
        const QRectF bounds(width() - size + 50, height() - size + 44, size, size);
        NelkaLogo::paint(painter, bounds, Qt::white, Qt::white);
    }
};

// The restore symbol in the footer: pulses between scale 1 at 45 % opacity
// and scale 1.25 at full opacity, 1.1 s each way, a few times each time it
// comes on display, then rests at scale 1: a pulse that never ended kept
// the window drawing sixty frames a second for as long as the first-run
// screen stayed open.
class PulsingIconButton : public QAbstractButton {
public:
    // Out and back is one pulse.
    static constexpr int pulses = 3;

    PulsingIconButton(const QString &symbol, std::function<void()> started, QWidget *parent)
        : QAbstractButton(parent), m_symbol(symbol), m_started(std::move(started))
    {
        setCursor(Qt::PointingHandCursor);
        // 13 points of icon plus 12 of room: at the peak scale of 1.25 the icon is about 16.25
        // points, which still fits inside the 25-point square.
        setFixedSize(13 + 12, 13 + 12);
        // One run takes the phase from 0 to 1 over 1100 ms with an ease-in-out curve. paintEvent
        // turns the phase into opacity and scale.
        m_pulse = new QVariantAnimation(this);
        m_pulse->setStartValue(0.0);
        m_pulse->setEndValue(1.0);
        m_pulse->setDuration(1100);
        m_pulse->setEasingCurve(QEasingCurve::InOutQuad);
        // Every animation step stores the phase and schedules a repaint; nothing else reads
        // m_phase.
        QObject::connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_phase = value.toReal();
            update();
        });
        // When a run finishes, the direction flips so the next run goes back the way it came. A
        // run starts again only while fewer than 6 halves have run and the button is visible. With
        // pulses = 3, runs go Forward, Backward, Forward, Backward, Forward, Backward, and the
        // sixth ends at phase 0, so the icon rests at scale 1 with 45 % opacity.
        QObject::connect(m_pulse, &QAbstractAnimation::finished, this, [this] {
            m_pulse->setDirection(m_pulse->direction() == QAbstractAnimation::Forward
                                      ? QAbstractAnimation::Backward
                                      : QAbstractAnimation::Forward);
            // Each way is half a pulse; the last one ends back at rest.
            if (++m_halves < 2 * pulses && isVisible())
                m_pulse->start();
        });
    }

protected:
    // The model is told each time the button shows. The count and direction are reset only when no
    // run is going, so a show that comes during a pulse does not restart it partway through.
    void showEvent(QShowEvent *event) override
    {
        QAbstractButton::showEvent(event);
        if (m_started)
            m_started();
        if (m_pulse->state() != QAbstractAnimation::Running) {
            m_halves = 0;
            m_pulse->setDirection(QAbstractAnimation::Forward);
            m_pulse->start();
        }
    }
    void hideEvent(QHideEvent *event) override
    {
        // Hidden halfway, it shows at rest the next time before pulsing.
        m_pulse->stop();
        // Resetting the phase here makes the next paint draw the resting state, whatever point the
        // pulse had reached.
        m_phase = 0;
        QAbstractButton::hideEvent(event);
    }
    // Phase 0 draws at 0.45 opacity and scale 1. Phase 1 draws at 0.45 + 0.55 = 1.0 opacity and
    // scale 1.25. The origin is moved to the button's center before scaling, and the 13-point
    // pixmap is drawn at -6.5 on each axis, so it grows about its center and not from its top-left
    // corner.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(0.45 + 0.55 * m_phase);
        const qreal scale = 1.0 + 0.25 * m_phase;
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(scale, scale);
        const QPixmap icon = IconRegistry::pixmap(m_symbol, Palette::inkMuted(), 13, devicePixelRatioF());
        painter.drawPixmap(QPointF(-6.5, -6.5), icon);
    }

private:
    QString m_symbol;
    std::function<void()> m_started;
    QVariantAnimation *m_pulse;
    qreal m_phase = 0;
    int m_halves = 0;
};

// The brand panel: the watermark lies over the brand column and is kept the
// panel's size outside its layout.
class BrandPanel : public QWidget {
public:
    // The watermark is a child of the panel but is never added to its layout; resizeEvent places
    // it by hand.
    explicit BrandPanel(QWidget *parent) : QWidget(parent), m_mark(new Watermark(this))
    {
        m_mark->setObjectName(QStringLiteral("watermark"));
    }

protected:
    // The watermark is created before buildBrandPanel adds the header and taglines. Those later
    // children would stack above it, so it is raised again on every resize while being stretched
    // to the panel's full rect.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_mark->setGeometry(rect());
        m_mark->raise();
    }

private:
    Watermark *m_mark;
};

// The quiet ground of the screen with the card's shadow.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;
    // The card whose geometry the shadow follows. While this is unset, only the canvas color is
    // painted.
    void setCard(QWidget *card) { m_card = card; }

protected:
    // The card is a direct child of the backdrop, so its geometry() is already in the backdrop's
    // coordinates, which is where the shadow is painted.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::canvas());
        if (m_card)
            signin::CardShadow::paint(painter, QRectF(m_card->geometry()), Palette::canvas());
    }

private:
    QWidget *m_card = nullptr;
};

// A row of a 1-point line, "or" and another line.
QWidget *orDivider(QWidget *parent)
{
    // Top and bottom margins of 12 set the space above and below the divider inside the biometric
    // section.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 12, 0, 12);
    // Each rule is a 1-point-high widget that fills its background from the palette's Window role.
    // Both rules get a stretch factor of 1, so "or" stays centered between two equal lines.
    const auto line = [row] {
        auto *rule = new QWidget(row);
        rule->setFixedHeight(1);
        rule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        rule->setAutoFillBackground(true);
        QPalette p = rule->palette();
        p.setColor(QPalette::Window, Palette::line());
        rule->setPalette(p);
        return rule;
    };
    layout->addWidget(line(), 1);
    layout->addWidget(signin::text(QStringLiteral("or"), 11.5, QFont::Normal, Palette::inkMuted(), row));
    layout->addWidget(line(), 1);
    return row;
}

// A small indeterminate progress ring at `angle`.
QPixmap spinnerFrame(qreal angle, int size, qreal dpr)
{
    // The pixmap is size × dpr device pixels, with its device pixel ratio set so that painting
    // happens in logical points. Qt takes arc angles in sixteenths of a degree and counts positive
    // angles counterclockwise. Negating the angle therefore moves the 270-degree arc's 90-degree
    // gap clockwise as the spinner's value grows. The ring is inset by 1.5 so the 1.8-point pen is
    // not cut off: at size 12 the ring is 9 × 9 at (1.5, 1.5).
    QPixmap frame(QSize(size, size) * dpr);
    frame.setDevicePixelRatio(dpr);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF ring(1.5, 1.5, size - 3, size - 3);
    painter.drawArc(ring, int(-angle * 16), 270 * 16);
    return frame;
}

// The capsule of the badge at the top of the form.
class Capsule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A corner radius of half the height gives fully round ends, whatever text width the badge
    // ends up with.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::current().accentTint());
        const qreal r = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), r, r);
    }
};

} // namespace

// ---------------------------------------------------------------------------

LoginView::LoginView(DataStore &store, AuthService &auth, ScreenContext &context, QWidget *parent)
    : LoginView(std::make_unique<LoginModel>(store, auth), context, parent)
{
}

// Uses the system ScreenContext, which is the one that supplies the file picker in
// openImportPicker.
LoginView::LoginView(DataStore &store, AuthService &auth, QWidget *parent)
    : LoginView(store, auth, ScreenContext::system(), parent)
{
}

// The view owns the model through the unique_ptr. build() runs once, and it connects every model
// signal before the first render.
LoginView::LoginView(std::unique_ptr<LoginModel> model, ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_context(context)
{
    build();
}

LoginView::~LoginView() = default;

// The widget tree is scroll area > backdrop > centered card > brand panel and form column. The
// card has a fixed size, and the stretches around it in both directions center it in the window.
void LoginView::build()
{
    setObjectName(QStringLiteral("loginView"));

    // A window too small for the card scrolls rather than squeezing the form.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // A click beside the inputs leaves the keyboard where it was: taken by
    // the scroll area, what is typed next would reach no input.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scroll);
    // The backdrop is the scroll area's content. Its outer layout's top and bottom stretches
    // center the card vertically, and the bottom margin is 48 against 24 on the other sides.
    auto *backdrop = new Backdrop(scroll);
    auto *outer = new QVBoxLayout(backdrop);
    outer->setContentsMargins(24, 24, 24, 48);
    outer->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addStretch(1);
    m_card = new CardGround(backdrop);
    backdrop->setCard(m_card);
    m_card->setObjectName(QStringLiteral("loginCard"));
    // 320 + 420 = 740 points wide. The fixed size policy keeps the card from growing with the
    // window, so extra space goes to the stretches and the backdrop's canvas.
    m_card->setFixedWidth(brandWidth + formWidth);
    m_card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(m_card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *brand = new BrandPanel(m_card);
    brand->setObjectName(QStringLiteral("brandPanel"));
    brand->setFixedWidth(brandWidth);
    buildBrandPanel(brand);
    row->addWidget(brand);
    auto *form = new QWidget(m_card);
    form->setObjectName(QStringLiteral("formColumn"));
    form->setFixedWidth(formWidth);
    buildFormCard(form);
    // Top alignment keeps the form at the top of the card when the brand panel is the taller
    // column.
    row->addWidget(form, 0, Qt::AlignTop);
    middle->addWidget(m_card);
    middle->addStretch(1);
    outer->addLayout(middle);
    outer->addStretch(1);

    // A loop count of -1 makes the spinner repeat forever, one turn every 900 ms. render() is what
    // starts and stops it, following the model's loading(). Each step redraws the primary button's
    // icon at the new angle.
    m_spinner = new QVariantAnimation(this);
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    m_spinner->setDuration(900);
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_spinnerAngle = value.toReal();
        updatePrimaryLabel();
    });

    LoginModel *model = m_model.get();
    // All drawing goes through render(): intents change the model, and the model emits changed.
    connect(model, &LoginModel::changed, this, &LoginView::render);
    connect(model, &LoginModel::settingsChanged, this, &LoginView::updateBrandHeader);
    connect(model, &LoginModel::recoveryKeyRevealRequested, this, &LoginView::openRecoverySheet);
    connect(model, &LoginModel::recoveryKeyRevealClosed, this, &LoginView::closeRecoverySheet);
    connect(model, &LoginModel::forgotPasswordRequested, this, &LoginView::openForgotSheet);
    connect(model, &LoginModel::restoreOptionsRequested, this, &LoginView::openImportOptions);
    connect(model, &LoginModel::backupFileRequested, this, &LoginView::openImportPicker);
    connect(model, &LoginModel::backupPasswordRequested, this, &LoginView::openImportPassword);
    // A change of accent color schedules a repaint of the view.
    connect(&Theme::current(), &Theme::accentChanged, this, qOverload<>(&QWidget::update));
    // Both run before the scroll area takes the backdrop (see the comment below), so the first
    // mode's hidden sections are already hidden.
    updateBrandHeader();
    render();
    // Last: the scroll area measures its content when it takes it, and by
    // now the sections the first mode hides are hidden and left unmeasured.
    scroll->setWidget(backdrop);
}

// The header host is an empty container whose only content updateBrandHeader() replaces. The two
// stretches split the free height around the tagline, between the header above and the feature
// list below.
void LoginView::buildBrandPanel(QWidget *panel)
{
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(36, 23, 36, 23);
    column->setSpacing(0);
    m_brandHeaderHost = new QWidget(panel);
    auto *hostLayout = new QVBoxLayout(m_brandHeaderHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_brandHeaderHost);
    column->addStretch(1);

    auto *tagline = new QVBoxLayout;
    tagline->setSpacing(12);
    tagline->addWidget(signin::text(QStringLiteral("Your money,\nclearly understood."), 26, QFont::Bold,
                                    Qt::white, panel, true));
    tagline->addWidget(
        signin::text(QStringLiteral("Receipts in, decisions out. Nelka reads every expense and "
                                    "turns your ledger into a live financial picture."),
                     13, QFont::Normal, withAlpha(Qt::white, 0.72), panel, true));
    column->addLayout(tagline);
    column->addStretch(1);

    auto *features = new QVBoxLayout;
    features->setSpacing(10);
    // Symbol names are looked up by signin::symbolLabel, and each icon is centered in a
    // 17-point-wide slot so the captions line up.
    const std::pair<const char *, const char *> rows[] = {
        {"shield.fill", "AES-256 encrypted ledger"},
        {"checkmark", "Zero-knowledge \u2014 only you hold the key"},
        {"checkmark", "On-device receipt parsing"},
    };
    for (const auto &[symbol, caption] : rows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        QLabel *icon = signin::symbolLabel(QString::fromUtf8(symbol), 13, Palette::gold(), panel);
        icon->setFixedWidth(17);
        icon->setAlignment(Qt::AlignCenter);
        line->addWidget(icon);
        line->addWidget(signin::text(QString::fromUtf8(caption), 13.5, QFont::Normal,
                                     colorFromHex(QStringLiteral("#cdddf0")), panel, true),
                        1);
        features->addLayout(line);
    }
    column->addLayout(features);
}

// Every call tears down the previous header and builds a new one from the model's brandHeader().
// takeAt(0) is repeated until the layout is empty, and each widget and its layout item are deleted
// at once, so an old and a new header never sit in the host together.
void LoginView::updateBrandHeader()
{
    QLayout *host = m_brandHeaderHost->layout();
    while (QLayoutItem *item = host->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const LoginModel::BrandHeader brand = m_model->brandHeader();
    const QImage &logo = brand.logo;
    auto *header = new QWidget(m_brandHeaderHost);
    header->setObjectName(QStringLiteral("brandHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    // A logo that loaded gets the image layout. A null image falls through to the product mark.
    if (!logo.isNull()) {
        row->setSpacing(10);
        auto *image = new QLabel(header);
        image->setObjectName(QStringLiteral("brandLogo"));
        const qreal dpr = devicePixelRatioF();
        // The image is scaled to 72 points in device pixels and then tagged with the ratio, so it
        // shows 72 points tall at full sharpness. For example, with dpr 2 the pixmap is 144 pixels
        // tall and displays at 72.
        QPixmap scaled = QPixmap::fromImage(logo.scaledToHeight(int(72 * dpr), Qt::SmoothTransformation));
        scaled.setDevicePixelRatio(dpr);
        image->setPixmap(scaled);
        // With no name beside it, stretches on both sides center the logo in the panel.
        if (brand.logoName.isEmpty()) {
            row->addStretch(1);
            row->addWidget(image);
            row->addStretch(1);
        } else {
            // Leading-aligned and moved 14 points to the left.
            row->setContentsMargins(-14, 0, 0, 0);
            row->addWidget(image);
            QFont font = brand.fontFamily.isEmpty() ? Fonts::text(brand.fontSize, QFont::Bold)
                                                    : QFont(brand.fontFamily);
            // setPixelSize overrides any point size given when the font was made. The size is
            // fontSize rounded, with a floor of 1: 18 gives 18 px, and 0.3 gives 1 rather than an
            // invalid 0.
            font.setPixelSize(std::max(1, int(std::lround(brand.fontSize))));
            font.setBold(true);
            auto *name = new QLabel(brand.logoName, header);
            name->setObjectName(QStringLiteral("brandName"));
            name->setTextFormat(Qt::PlainText);
            name->setWordWrap(true);
            name->setFont(font);
            signin::setTextColor(name, Qt::white);
            const QFontMetrics metrics(font);
            // At most two lines tall: a long name wraps onto a second line, and whatever would
            // need a third is cut off.
            name->setMaximumHeight(metrics.lineSpacing() * 2);
            row->addWidget(name, 1);
        }
    } else {
        // No usable logo: the 26-point product mark and the product name sit at the leading edge,
        // with a trailing stretch.
        row->setSpacing(9);
        row->addWidget(new NelkaLogo(26, Qt::white, Palette::gold(), header));
        QLabel *product = signin::text(QStringLiteral("Kestova"), 17, QFont::Bold, Qt::white, header);
        product->setObjectName(QStringLiteral("brandName"));
        row->addWidget(product);
        row->addStretch(1);
    }
    host->addWidget(header);
}

// Sections are added top to bottom in display order. The looking text, the keyring-unavailable
// section, the unopenable-ledger section and the form all sit in one column, and render() shows at
// most one of them. Widgets that belong to a single mode are collected in m_createOnly and
// m_signInOnly so render() can toggle them as groups.
void LoginView::buildFormCard(QWidget *column)
{
    const Theme &theme = Theme::current();
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(36, 42, 36, 42);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop);

    // 1. Badge.
    m_badge = new Capsule(column);
    auto *badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(10, 5, 10, 5);
    badgeRow->setSpacing(6);
    m_badgeIcon = signin::symbolLabel(QStringLiteral("lock.fill"), 11, theme.accentTextColor(), m_badge);
    // The badge text starts empty; render() fills it from the model's badgeText().
    m_badgeText = signin::text(QString(), 11.5, QFont::DemiBold, theme.accentTextColor(), m_badge);
    m_badgeText->setObjectName(QStringLiteral("badgeText"));
    badgeRow->addWidget(m_badgeIcon);
    badgeRow->addWidget(m_badgeText);
    layout->addWidget(m_badge, 0, Qt::AlignLeft);
    layout->addSpacing(10);

    // 2, 3. Title and subtitle.
    m_title = signin::text(QString(), 24, QFont::Bold, Palette::ink(), column, true);
    m_title->setObjectName(QStringLiteral("loginTitle"));
    layout->addWidget(m_title);
    layout->addSpacing(4);
    m_subtitle = signin::text(QString(), 13, QFont::Normal, Palette::inkSecondary(), column, true);
    m_subtitle->setObjectName(QStringLiteral("loginSubtitle"));
    layout->addWidget(m_subtitle);
    layout->addSpacing(14);

    // Until the keyring answers: which form belongs here is not known yet.
    m_looking = signin::text(lookingText, 13, QFont::Normal, Palette::inkMuted(), column, true);
    m_looking->setObjectName(QStringLiteral("lookingForAccount"));
    // As tall as the sign-in form, the answer most launches get: the card
    // keeps its size when the form comes.
    m_looking->setMinimumHeight(292);
    m_looking->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_looking);

    // The keyring cannot be reached: an explanation and a retry instead of the form.
    m_unavailable = new QWidget(column);
    m_unavailable->setObjectName(QStringLiteral("keyringUnavailable"));
    auto *unavailable = new QVBoxLayout(m_unavailable);
    unavailable->setContentsMargins(0, 0, 0, 0);
    unavailable->setSpacing(0);
    QLabel *explain = signin::text(LoginModel::keyringUnavailableText, 13, QFont::Normal,
                                   Palette::cautionInk(), m_unavailable, true);
    explain->setObjectName(QStringLiteral("keyringUnavailableText"));
    unavailable->addWidget(explain);
    unavailable->addSpacing(16);
    m_retry = StyledButton::secondary(QStringLiteral("Try again"), true, m_unavailable);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    connect(m_retry, &QPushButton::clicked, m_model.get(), &LoginModel::refreshMode);
    unavailable->addWidget(m_retry);
    layout->addWidget(m_unavailable);

    // A ledger is here that the keyring cannot open: what that means, where
    // the file is, and the ways to it, instead of the form.
    m_unopenable = new QWidget(column);
    m_unopenable->setObjectName(QStringLiteral("ledgerUnopenable"));
    auto *unopenable = new QVBoxLayout(m_unopenable);
    unopenable->setContentsMargins(0, 0, 0, 0);
    unopenable->setSpacing(0);
    QLabel *unopenableText = signin::text(LoginModel::ledgerUnopenableText, 13, QFont::Normal,
                                          Palette::cautionInk(), m_unopenable, true);
    unopenableText->setObjectName(QStringLiteral("ledgerUnopenableText"));
    // Wrapped texts take the column's width, so the card grows to hold them.
    unopenableText->setFixedWidth(formContentWidth);
    unopenable->addWidget(unopenableText);
    unopenable->addSpacing(10);
    m_ledgerLocation =
        signin::text(QString(), 11.5, QFont::Normal, Palette::inkSecondary(), m_unopenable, true);
    m_ledgerLocation->setObjectName(QStringLiteral("ledgerLocation"));
    // A monospaced, selectable label, so the path of the unopenable file can be read exactly and
    // copied.
    m_ledgerLocation->setFont(Fonts::mono(11.5));
    m_ledgerLocation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_ledgerLocation->setFixedWidth(formContentWidth);
    unopenable->addWidget(m_ledgerLocation);
    unopenable->addSpacing(12);
    QLabel *ways = signin::text(LoginModel::ledgerUnopenableWays, 12.5, QFont::Normal, Palette::inkBody(),
                                m_unopenable, true);
    ways->setObjectName(QStringLiteral("ledgerUnopenableWays"));
    ways->setFixedWidth(formContentWidth);
    unopenable->addWidget(ways);
    unopenable->addSpacing(12);
    // Filled and shown only while the model holds an unopenableStatus, that is, after a Try Again
    // that did not open the ledger.
    m_unopenableStatus =
        signin::text(QString(), 12, QFont::Normal, Palette::cautionInk(), m_unopenable, true);
    m_unopenableStatus->setObjectName(QStringLiteral("ledgerUnopenableStatus"));
    m_unopenableStatus->setContentsMargins(0, 0, 0, 8);
    m_unopenableStatus->setFixedWidth(formContentWidth);
    unopenable->addWidget(m_unopenableStatus);
    m_restoreBackup = StyledButton::accent(LoginModel::restoreBackupLabel, true, m_unopenable);
    m_restoreBackup->setObjectName(QStringLiteral("restoreBackupButton"));
    m_restoreBackup->setAutoDefault(false);
    connect(m_restoreBackup, &QPushButton::clicked, m_model.get(), &LoginModel::requestRestore);
    unopenable->addWidget(m_restoreBackup);
    unopenable->addSpacing(10);
    m_tryAgain = StyledButton::secondary(LoginModel::tryAgainLabel, true, m_unopenable);
    m_tryAgain->setObjectName(QStringLiteral("tryAgainButton"));
    m_tryAgain->setAutoDefault(false);
    LoginModel *model = m_model.get();
    // The lambda calls tryOpeningAgain and drops the task it returns.
    connect(m_tryAgain, &QPushButton::clicked, model, [model] { model->tryOpeningAgain(); });
    unopenable->addWidget(m_tryAgain);
    layout->addWidget(m_unopenable);

    m_form = new QWidget(column);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    layout->addWidget(m_form);

    // The InputBox is created without a parent; it gets one when InputBox::labelled() or a layout
    // places it. The pair hands back both the box, for labelling, and the line edit, for binding
    // and focus.
    const auto input = [](const QString &objectName) {
        auto *box = new InputBox;
        QLineEdit *edit = box->addInput(new QLineEdit);
        edit->setObjectName(objectName);
        return std::pair{box, edit};
    };

    // Typing goes straight to the model; it never clears the message.
    const auto bind = [this](QLineEdit *edit, void (LoginModel::*set)(const QString &)) {
        connect(edit, &QLineEdit::textChanged, m_model.get(),
                [this, set](const QString &text) { (m_model.get()->*set)(text); });
    };

    // 4. Full name and company (create mode).
    auto [nameBox, name] = input(QStringLiteral("nameInput"));
    m_name = name;
    QWidget *nameRow = InputBox::labelled(QStringLiteral("Full name"), nameBox, m_form);
    auto [companyBox, company] = input(QStringLiteral("companyInput"));
    m_company = company;
    QWidget *companyGap = signin::gap(10, m_form);
    QWidget *companyRow = InputBox::labelled(QStringLiteral("Company"), companyBox, m_form);
    QWidget *usernameGap = signin::gap(10, m_form);
    form->addWidget(nameRow);
    form->addWidget(companyGap);
    form->addWidget(companyRow);
    form->addWidget(usernameGap);
    // The spacer gaps are in the create-only group too, so sign-in mode collapses this whole block
    // and leaves no blank space above Username.
    m_createOnly << nameRow << companyGap << companyRow << usernameGap;

    // 5. Username.
    auto [usernameBox, username] = input(QStringLiteral("usernameInput"));
    m_username = username;
    form->addWidget(InputBox::labelled(QStringLiteral("Username"), usernameBox, m_form));

    // 6. Password with Show/Hide.
    form->addWidget(signin::gap(10, m_form));
    auto [passwordBox, password] = input(QStringLiteral("passwordInput"));
    m_password = password;
    // Starts hidden. render() switches the echo mode from the model's showPass() each time.
    m_password->setEchoMode(QLineEdit::Password);
    m_show =
        signin::textButton(QStringLiteral("Show"), 12, QFont::DemiBold, theme.accentTextColor(), passwordBox);
    m_show->setObjectName(QStringLiteral("showButton"));
    m_show->setAutoDefault(false);
    passwordBox->row()->addWidget(m_show);
    form->addWidget(InputBox::labelled(QStringLiteral("Password"), passwordBox, m_form));
    connect(m_show, &QPushButton::clicked, m_model.get(), &LoginModel::toggleShowPass);
    // Return in the password field runs submit, which sees the current mode. Return in the
    // confirmation field (below) calls createWorkspace directly, since that field only shows in
    // create mode.
    connect(m_password, &QLineEdit::returnPressed, m_model.get(), &LoginModel::submit);

    // 7. Confirmation (create mode) or a 12-point space (sign-in mode).
    QWidget *confirmGap = signin::gap(10, m_form);
    auto [confirmBox, confirm] = input(QStringLiteral("confirmInput"));
    m_confirm = confirm;
    m_confirm->setEchoMode(QLineEdit::Password);
    QWidget *confirmRow = InputBox::labelled(QStringLiteral("Confirm password"), confirmBox, m_form);
    connect(m_confirm, &QLineEdit::returnPressed, m_model.get(), &LoginModel::createWorkspace);
    // In sign-in mode this 12-point gap takes the place of the 10-point gap and the confirmation
    // row.
    QWidget *signInGap = signin::gap(12, m_form);
    form->addWidget(confirmGap);
    form->addWidget(confirmRow);
    form->addWidget(signInGap);
    m_createOnly << confirmGap << confirmRow;
    m_signInOnly << signInGap;

    // 8. Message area.
    m_message = signin::text(QString(), 12, QFont::Normal, Palette::cautionInk(), m_form, true);
    m_message->setObjectName(QStringLiteral("authError"));
    m_message->setContentsMargins(0, 0, 0, 8);
    // A fixed width gives the wrapped message a width to wrap at, so a long message grows the form
    // in height rather than widening the card.
    m_message->setFixedWidth(formContentWidth);
    form->addWidget(m_message);
    m_banner = new QWidget(m_form);
    m_banner->setObjectName(QStringLiteral("restoreBanner"));
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(0, 0, 0, 8);
    banner->setSpacing(6);
    banner->addWidget(
        signin::symbolLabel(QStringLiteral("checkmark.circle.fill"), 12, Palette::successInk(), m_banner));
    m_bannerText = signin::text(QString(), 12, QFont::Normal, Palette::successInk(), m_banner);
    m_bannerText->setWordWrap(true);
    banner->addWidget(m_bannerText, 1);
    form->addWidget(m_banner);
    // Shown only in create mode when neither a message nor the restore banner shows, so the space
    // before the button is the same either way.
    m_createMessageSpace = signin::gap(10, m_form);
    form->addWidget(m_createMessageSpace);

    // 9. Primary button.
    m_primary = StyledButton::accent(m_model->primaryButtonText(), true, m_form);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    m_primary->setAutoDefault(false);
    connect(m_primary, &QPushButton::clicked, m_model.get(), &LoginModel::submit);
    form->addWidget(m_primary);

    // 10. Biometric section.
    m_biometricSection = new QWidget(m_form);
    m_biometricSection->setObjectName(QStringLiteral("biometricSection"));
    auto *bio = new QVBoxLayout(m_biometricSection);
    bio->setContentsMargins(0, 0, 0, 0);
    bio->setSpacing(0);
    bio->addWidget(orDivider(m_biometricSection));
    m_biometric = StyledButton::secondary(QString(), true, m_biometricSection);
    m_biometric->setObjectName(QStringLiteral("biometricButton"));
    m_biometric->setAutoDefault(false);
    m_biometric->setIconSize(QSize(14, 14));
    connect(m_biometric, &QPushButton::clicked, m_model.get(), &LoginModel::unlockWithBiometrics);
    bio->addWidget(m_biometric);
    form->addWidget(m_biometricSection);

    // 11. Forgot link.
    QWidget *forgotGap = signin::gap(6, m_form);
    form->addWidget(forgotGap);
    m_forgot = signin::textButton(QStringLiteral("Forgot username or password?"), 12, QFont::Normal,
                                  withAlpha(theme.accentTextColor(), 0.75), m_form);
    m_forgot->setObjectName(QStringLiteral("forgotButton"));
    m_forgot->setAutoDefault(false);
    form->addWidget(m_forgot, 0, Qt::AlignHCenter);
    connect(m_forgot, &QPushButton::clicked, m_model.get(), &LoginModel::requestForgotPassword);
    m_signInOnly << forgotGap << m_forgot;

    // Each edit is bound to its model setter here. From then on, every text change, including the
    // setText calls render() makes, reaches the model.
    bind(m_name, &LoginModel::setName);
    bind(m_company, &LoginModel::setCompany);
    bind(m_username, &LoginModel::setUsername);
    bind(m_password, &LoginModel::setPassword);
    bind(m_confirm, &LoginModel::setConfirmPass);

    // 12. Footer: the security note, and the restore icon at its trailing edge.
    layout->addSpacing(14);
    auto *footer = new QWidget(column);
    // The note and the restore icon share grid cell (0, 0): the note is centered over the full
    // width, and the icon sits at the right edge of that same cell, so it does not push the note
    // off center.
    auto *grid = new QGridLayout(footer);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *note = new QWidget(footer);
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(5);
    noteRow->addWidget(signin::symbolLabel(QStringLiteral("shield.fill"), 11, Palette::inkMuted(), note));
    noteRow->addWidget(signin::text(QStringLiteral("AES-256 encrypted \u00b7 zero-knowledge architecture"),
                                    11, QFont::Normal, Palette::inkMuted(), note));
    grid->addWidget(note, 0, 0, Qt::AlignCenter);
    // The callback runs on every show of the icon and marks the model's import icon as pulsing.
    m_restoreIcon = new PulsingIconButton(
        QStringLiteral("square.and.arrow.down"), [this] { m_model->startImportIconPulse(); }, footer);
    m_restoreIcon->setObjectName(QStringLiteral("restoreButton"));
    m_restoreIcon->setToolTip(QStringLiteral("Restore from backup"));
    connect(m_restoreIcon, &QAbstractButton::clicked, m_model.get(), &LoginModel::requestRestore);
    grid->addWidget(m_restoreIcon, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(footer);
}

// ---------------------------------------------------------------------------

QPushButton *LoginView::primaryButton() const
{
    return m_primary;
}

QPushButton *LoginView::biometricButton() const
{
    return m_biometric;
}

QPushButton *LoginView::restoreBackupButton() const
{
    return m_restoreBackup;
}

QPushButton *LoginView::tryAgainButton() const
{
    return m_tryAgain;
}

// Only non-spontaneous shows count, that is, shows made by the application and not by the window
// system, such as restoring a minimized window. m_focusOnAnswer asks for focus once per such show.
// If appear() already left the account known, focus is given here and the flag cleared. Otherwise
// render() gives it when the keyring's answer arrives.
void LoginView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        m_focusOnAnswer = true;
        m_model->appear();
        if (m_model->accountKnown() && std::exchange(m_focusOnAnswer, false))
            focusFirstEmptyInput();
    }
}

// Example: in create mode with the name typed and the company empty, the company field gets focus.
// If all five fields are filled, the full-name field does. In the unopenable state, the Restore a
// Backup button takes focus, since no input shows.
void LoginView::focusFirstEmptyInput()
{
    // Typing goes where it is needed: the first input of the mode still
    // empty, else the first input.
    if (m_model->keyringUnavailable())
        return;
    if (m_model->ledgerUnopenable()) {
        m_restoreBackup->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QList<QLineEdit *> inputs =
        m_model->isRegistering() ? QList<QLineEdit *>{m_name, m_company, m_username, m_password, m_confirm}
                                 : QList<QLineEdit *>{m_username, m_password};
    QLineEdit *target = inputs.first();
    for (QLineEdit *input : inputs) {
        if (input->text().isEmpty()) {
            target = input;
            break;
        }
    }
    target->setFocus(Qt::OtherFocusReason);
}

// Nothing shows but the looking text until accountKnown() is true. Only then do the
// keyring-unavailable and unopenable states count, and either one hides the badge, the subtitle
// and the form. Texts are set whether or not their widgets show, so a widget that appears later
// already holds the current text.
void LoginView::render()
{
    const LoginModel &model = *m_model;
    const bool known = model.accountKnown();
    const bool unavailable = known && model.keyringUnavailable();
    const bool unopenable = known && model.ledgerUnopenable();
    const bool creating = model.isRegistering();
    m_looking->setVisible(!known);
    m_title->setVisible(known);
    m_badge->setVisible(known && !unavailable && !unopenable);
    // The lock icon is part of the badge only in sign-in mode.
    m_badgeIcon->setVisible(!creating);
    m_badgeText->setText(model.badgeText());
    m_title->setText(model.title());
    m_subtitle->setVisible(known && !unavailable && !unopenable);
    m_subtitle->setText(model.subtitle());
    m_unavailable->setVisible(unavailable);
    m_unopenable->setVisible(unopenable);
    m_ledgerLocation->setText(model.ledgerLocation());
    // A location label with no text is hidden and takes no space.
    m_ledgerLocation->setVisible(!model.ledgerLocation().isEmpty());
    m_unopenableStatus->setText(model.unopenableStatus().value_or(QString()));
    m_unopenableStatus->setVisible(model.unopenableStatus().has_value());
    // While a retry runs, the button is disabled and shows as busy, so a second click cannot start
    // an overlapping retry.
    m_tryAgain->setEnabled(!model.tryingAgain());
    m_tryAgain->setBusy(model.tryingAgain());
    m_form->setVisible(known && !unavailable && !unopenable);
    for (QWidget *w : std::as_const(m_createOnly))
        w->setVisible(creating);
    for (QWidget *w : std::as_const(m_signInOnly))
        w->setVisible(!creating);

    // The model may have emptied inputs (a restore does); typed text is not set back.
    const std::pair<QLineEdit *, const QString *> inputs[] = {
        {m_name, &model.name()},         {m_company, &model.company()},     {m_username, &model.username()},
        {m_password, &model.password()}, {m_confirm, &model.confirmPass()},
    };
    // Comparing first leaves alone an edit that already matches, so its cursor stays where it is
    // and no textChanged is sent.
    for (const auto &[edit, text] : inputs) {
        if (edit->text() != *text)
            edit->setText(*text);
    }
    m_password->setEchoMode(model.showPass() ? QLineEdit::Normal : QLineEdit::Password);
    m_show->setText(model.showPass() ? QStringLiteral("Hide") : QStringLiteral("Show"));

    // A message wins over the restore banner: with importSuccess() true and a message set, only
    // the message shows.
    const std::optional<QString> &error = model.authError();
    m_message->setText(error.value_or(QString()));
    m_message->setVisible(error.has_value());
    m_banner->setVisible(!error && model.importSuccess());
    if (model.importSuccess())
        m_bannerText->setText(model.restoredBanner());
    m_createMessageSpace->setVisible(!error && !model.importSuccess() && creating);

    // The state check keeps each render from restarting a running spinner, which would jump its
    // angle back to 0.
    if (!model.loading())
        m_spinner->stop();
    else if (m_spinner->state() != QAbstractAnimation::Running)
        m_spinner->start();
    m_primary->setEnabled(!model.loading());
    updatePrimaryLabel();

    m_biometricSection->setVisible(model.biometricSectionShown());
    m_biometric->setText(model.biometricButtonText());
    m_biometric->setIcon(IconRegistry::tinted(model.biometricSymbol(), Palette::inkBody(), 14));

    // In the unopenable state the footer icon is hidden, because that section has its own Restore
    // a Backup button.
    m_restoreIcon->setVisible(model.restoreOffered() && !unopenable);
    // An open recovery-key sheet gets the model's latest message, for instance when continuing
    // could not be done.
    if (m_recoverySheet)
        m_recoverySheet->setMessage(model.recoveryKeyMessage());
    update();
    // The keyring answered after the screen came on display: the form it
    // chose takes the keyboard now.
    if (known && isVisible() && std::exchange(m_focusOnAnswer, false))
        focusFirstEmptyInput();
}

// The spinner and the lock are drawn into one pixmap used as the button's icon. Widths: sign-in
// while loading is 12 + 8 + 13 = 33, sign-in at rest is 13, create while loading is 12, and create
// at rest has no icon. The height is always 13, with the 12-point spinner placed at y = 0.5 to
// center it.
void LoginView::updatePrimaryLabel()
{
    m_primary->setText(m_model->primaryButtonText());
    const bool lock = !m_model->isRegistering();
    const bool loading = m_model->loading();
    if (!loading && !lock) {
        m_primary->setIcon(QIcon());
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const int spinner = 12;
    const int lockSize = 13;
    const int width = (loading ? spinner : 0) + (loading && lock ? 8 : 0) + (lock ? lockSize : 0);
    QPixmap label(QSize(width, lockSize) * dpr);
    label.setDevicePixelRatio(dpr);
    label.fill(Qt::transparent);
    {
        QPainter painter(&label);
        int x = 0;
        if (loading) {
            painter.drawPixmap(QPointF(x, (lockSize - spinner) / 2.0),
                               spinnerFrame(m_spinnerAngle, spinner, dpr));
            x += spinner + 8;
        }
        if (lock)
            painter.drawPixmap(QPointF(x, 0),
                               IconRegistry::pixmap(QStringLiteral("lock.fill"), Qt::white, lockSize, dpr));
    }
    // The icon size is set to the pixmap's logical size. Without this, the button would scale a
    // 33-point-wide label to its default icon size.
    m_primary->setIcon(QIcon(label));
    m_primary->setIconSize(QSize(width, lockSize));
}

// ---------------------------------------------------------------------------
// Sheets and panels the model asks for.

void LoginView::openRecoverySheet()
{
    const std::optional<AppSettings> &pending = m_model->pendingSettings();
    if (!pending)
        return;
    if (m_recoverySheet)
        m_recoverySheet->deleteLater();
    // The continue callback holds its own copy of the settings, so it passes these exact settings
    // to enterNewWorkspace even if the model's pending value is later emptied or replaced.
    const AppSettings settings = *pending;
    auto *sheet = new RecoveryKeyRevealSheet(
        m_model->recoveryKeyToShow(), m_model->username(),
        [this, settings] { m_model->enterNewWorkspace(settings); }, this);
    m_recoverySheet = sheet;
    sheet->open();
}

void LoginView::closeRecoverySheet()
{
    // The pointer is cleared before the sheet is hidden and deleted, so a render() running in
    // between does not send a message to a sheet that is on its way out.
    if (RecoveryKeyRevealSheet *sheet = m_recoverySheet) {
        m_recoverySheet = nullptr;
        sheet->hide();
        sheet->deleteLater();
    }
}

void LoginView::openForgotSheet()
{
    // While m_forgotSheet is set, a second request does nothing, so one sheet is open at a time.
    if (m_forgotSheet)
        return;
    auto *sheet = new ForgotPasswordSheet(m_model->auth(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Only a sheet that finished on its success step moves the keyboard, sending it to the first
    // empty input of the sign-in form.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (sheet->model().step() != ForgotPasswordModel::Step::success)
            return;
        focusFirstEmptyInput();
    });
    m_forgotSheet = sheet;
    sheet->open();
}

// The options box is window-modal and deleted when closed. Cancel is also the escape button, so
// Escape closes the box and no file panel follows.
void LoginView::openImportOptions()
{
    if (m_importOptions)
        return;
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("restoreOptions"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(LoginModel::restoreTitle);
    box->setText(LoginModel::restoreTitle);
    box->setInformativeText(chooseBackupText);
    QPushButton *browse = box->addButton(browseFilesText, QMessageBox::AcceptRole);
    browse->setObjectName(QStringLiteral("browseButton"));
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    box->setEscapeButton(cancel);
    // Browse runs the model's browseBackupFiles through a queued call, so the file panel opens on
    // a later turn of the event loop, after the box has finished handling the click.
    connect(box, &QMessageBox::buttonClicked, this, [this, browse](QAbstractButton *button) {
        if (button == browse)
            QMetaObject::invokeMethod(m_model.get(), &LoginModel::browseBackupFiles, Qt::QueuedConnection);
    });
    m_importOptions = box;
    box->open();
}

void LoginView::openImportPicker()
{
    // The answer can come after the model is gone. The QPointer is null then, and the answer is
    // dropped instead of reaching a destroyed model.
    QPointer<LoginModel> model(m_model.get());
    m_context.chooseFile(this, {LoginModel::restoreTitle, {}, {}}, [model](std::optional<QString> path) {
        if (model)
            model->handlePickedBackup(path);
    });
}

// Any earlier password dialog is deleted later, and a new window-modal one takes its place. Typing
// goes straight to setImportPassword. Restore is the default button, so Return in the field
// accepts.
void LoginView::openImportPassword()
{
    if (m_importPasswordDialog)
        m_importPasswordDialog->deleteLater();
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("restorePassword"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(LoginModel::restoreTitle);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(10);
    QLabel *heading = signin::text(LoginModel::restoreTitle, 13, QFont::Bold, Palette::ink(), dialog);
    column->addWidget(heading);
    QLabel *message = signin::text(backupPasswordPrompt, 12, QFont::Normal, Palette::inkBody(), dialog, true);
    column->addWidget(message);
    auto *password = new QLineEdit(dialog);
    password->setObjectName(QStringLiteral("backupPassword"));
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(QStringLiteral("Backup password"));
    column->addWidget(password);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    auto *restore = new QPushButton(QStringLiteral("Restore"), dialog);
    restore->setObjectName(QStringLiteral("restoreButton"));
    restore->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(restore);
    column->addLayout(buttons);
    connect(restore, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(password, &QLineEdit::textChanged, m_model.get(), &LoginModel::setImportPassword);
    // Any finish other than Accepted, whether Cancel, Escape or closing the window, runs
    // cancelRestore. So each dialog ends in exactly one of restoreBackup and cancelRestore.
    connect(dialog, &QDialog::finished, m_model.get(), [this](int result) {
        if (result == QDialog::Accepted)
            m_model->restoreBackup();
        else
            m_model->cancelRestore();
    });
    m_importPasswordDialog = dialog;
    m_importPassword = password;
    dialog->open();
}

} // namespace kestova
