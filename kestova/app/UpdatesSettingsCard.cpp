/*
 * Builds the settings card showing the application version, the time of the last update check, a
 * Check Now button and an automatic-check switch, all backed by an UpdateManager. The constructor
 * lays out the widgets and connects the button and switch directly to the manager. The manager's
 * signals, and each showing of the card, call refresh, which reads every displayed value from the
 * manager again. The manager is held through a QPointer, so refresh and the switch handler do
 * nothing once it is destroyed. relativeDateText turns the gap between two times into words by
 * trying units from largest to smallest.
 */
#include "kestova/app/UpdatesSettingsCard.h"

#include "kestova/app/UpdateManager.h"
#include "kestova/components/StyledButton.h"
#include "kestova/services/Clock.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Theme.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestova {

namespace {

// The label is created as a child of parent, so parent owns it. Its text colour goes through the
// palette's WindowText role, and the hex string is read as Latin-1 before colorFromHex parses it.
QLabel *label(const QString &text, qreal size, QFont::Weight weight, const char *hex, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(Fonts::text(size, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colorFromHex(QString::fromLatin1(hex)));
    l->setPalette(p);
    return l;
}

// A switch: a capsule track with a round knob, accent-filled when on.
class SwitchButton : public QAbstractButton {
public:
    explicit SwitchButton(QWidget *parent) : QAbstractButton(parent)
    {
        // Being checkable makes a click flip the checked state before clicked is emitted, so
        // clicked(bool) carries the new state that the constructor's handler passes on.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return {38, 22}; }

protected:
    // The track is inset one pixel on each side and rounded by half its height, which makes its
    // ends semicircles. The knob is two pixels inside the track. At the 38 by 22 size hint the
    // track is 36 by 20 and the knob is 16 across, drawn at x 3 when off and x 19 when on.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? Theme::current().accentColor()
                                     : colorFromHex(QStringLiteral("#d5d9e0")));
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const qreal d = track.height() - 4;
        const qreal x = isChecked() ? track.right() - 2 - d : track.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, track.top() + 2, d, d));
    }
};

// The check row's soft background: "#eef1f6" in a rounded rectangle.
class CheckRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole widget with a borderless rounded rectangle of radius 11, which is smaller
    // than the row layout's margins of 14.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorFromHex(QStringLiteral("#eef1f6")));
        painter.drawRoundedRect(QRectF(rect()), 11, 11);
    }
};

} // namespace

UpdatesSettingsCard::UpdatesSettingsCard(UpdateManager &updater, QWidget *parent)
    : CardFrame(CardSurface::ordinaryRadius, parent), m_updater(&updater)
{
    setObjectName(QStringLiteral("updatesSettingsCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(13);

    column->addWidget(label(QStringLiteral("Updates"), 16, QFont::Bold, "#1b1f27", this));

    auto *row = new CheckRow(this);
    row->setObjectName(QStringLiteral("updatesCheckRow"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(14, 14, 14, 14);
    rowLayout->setSpacing(12);
    auto *icon = new QLabel(row);
    icon->setFixedWidth(30);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("arrow.down.circle"),
                                         colorFromHex(QStringLiteral("#2a4d74")), 22, devicePixelRatioF()));
    rowLayout->addWidget(icon);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    // The version line is filled here, and the last-check line starts empty until the refresh at
    // the end of the constructor fills it.
    m_version = label(versionText(), 13.5, QFont::DemiBold, "#1b1f27", row);
    m_version->setObjectName(QStringLiteral("updatesVersionLine"));
    m_lastCheck = label(QString(), 11.5, QFont::Normal, "#6a6f7a", row);
    m_lastCheck->setObjectName(QStringLiteral("updatesLastCheckLine"));
    // Both lines wrap in a narrow column rather than widening the page.
    m_version->setWordWrap(true);
    m_lastCheck->setWordWrap(true);
    lines->addWidget(m_version);
    lines->addWidget(m_lastCheck);
    // Stretch factor 1 gives the two text lines all the spare width, which keeps the Check Now
    // button at the row's right edge.
    rowLayout->addLayout(lines, 1);
    m_checkNow = StyledButton::secondary(QStringLiteral("Check Now"), false, row);
    m_checkNow->setObjectName(QStringLiteral("updatesCheckNow"));
    rowLayout->addWidget(m_checkNow);
    column->addWidget(row);

    auto *switchRow = new QHBoxLayout;
    switchRow->setSpacing(10);
    auto *switchLabel =
        label(QStringLiteral("Check for updates automatically"), 12.5, QFont::Medium, "#1b1f27", this);
    m_switch = new SwitchButton(this);
    m_switch->setObjectName(QStringLiteral("updatesAutomaticSwitch"));
    switchRow->addWidget(switchLabel);
    switchRow->addStretch(1);
    switchRow->addWidget(m_switch);
    column->addLayout(switchRow);

    auto *note =
        label(QStringLiteral("Updates are downloaded from the update server named in Kestova's settings and "
                             "verified against its signing key before they are offered for installation."),
              10.5, QFont::Normal, "#939aa6", this);
    note->setWordWrap(true);
    column->addWidget(note);

    // The card never enables or disables this button on its own; refresh sets that from canCheck
    // whenever canCheckChanged fires.
    connect(m_checkNow, &QAbstractButton::clicked, &updater, &UpdateManager::checkForUpdates);
    // This reacts to clicked rather than toggled, so the setChecked call in refresh, which emits
    // no clicked signal, never writes back into the manager.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        if (m_updater)
            m_updater->setAutomaticallyChecksForUpdates(on);
    });
    // The manager announces a change before it happens: read it afterwards.
    connect(&updater, &UpdateManager::willChange, this, &UpdatesSettingsCard::refresh, Qt::QueuedConnection);
    connect(&updater, &UpdateManager::canCheckChanged, this, &UpdatesSettingsCard::refresh);
    connect(&updater, &UpdateManager::checkFinished, this, &UpdatesSettingsCard::refresh);
    // The card shows the manager's state at once, without waiting for the first signal.
    refresh();
}

void UpdatesSettingsCard::refresh()
{
    // Once the manager is gone, the widgets keep whatever they last showed.
    if (!m_updater)
        return;
    m_version->setText(versionText());
    // The relative text is computed against the clock at this moment, so it goes stale until the
    // next refresh.
    m_lastCheck->setText(lastCheckText(m_updater->lastUpdateCheckDate(), Clock::shared().now()));
    m_checkNow->setEnabled(m_updater->canCheck());
    m_switch->setChecked(m_updater->automaticallyChecksForUpdates());
}

void UpdatesSettingsCard::showEvent(QShowEvent *event)
{
    // The base class handles the event first; refreshing afterwards makes the relative time
    // current whenever the card comes back into view.
    CardFrame::showEvent(event);
    refresh();
}

QString UpdatesSettingsCard::versionText()
{
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("Kestova ") + (version.isEmpty() ? QStringLiteral("\u2014") : version);
}

QString UpdatesSettingsCard::lastCheckText(const std::optional<QDateTime> &lastCheck, const QDateTime &now)
{
    if (!lastCheck)
        return QStringLiteral("Not checked yet.");
    return QStringLiteral("Last checked ") + relativeDateText(*lastCheck, now) + QLatin1Char('.');
}

QString UpdatesSettingsCard::relativeDateText(const QDateTime &date, const QDateTime &now)
{
    // secsTo is negative when date lies after now. The sign chooses between the "ago" and "in"
    // wording, and the magnitude alone chooses the unit.
    const qint64 seconds = date.secsTo(now); // positive: in the past
    const bool past = seconds >= 0;
    const qint64 s = past ? seconds : -seconds;
    // Gaps under one second in either direction read as "now".
    if (s < 1)
        return QStringLiteral("now");
    struct Unit {
        qint64 seconds;
        const char *name;
        const char *lastName; // named form of one unit back, if any
        const char *nextName;
    };
    // The units run from largest to smallest, and the first unit that fits at least once is used.
    // Months count as 30 days and years as 365, so long spans are approximate.
    static constexpr Unit units[] = {
        {365 * 86400, "year", "last year", "next year"},
        {30 * 86400, "month", "last month", "next month"},
        {7 * 86400, "week", "last week", "next week"},
        {86400, "day", "yesterday", "tomorrow"},
        {3600, "hour", nullptr, nullptr},
        {60, "minute", nullptr, nullptr},
        {1, "second", nullptr, nullptr},
    };
    for (const Unit &unit : units) {
        // Integer division truncates. For example, 176400 seconds ago gives zero years, months and
        // weeks, then 2 days, which reads "2 days ago".
        const qint64 count = s / unit.seconds;
        if (count < 1)
            continue;
        // Only a count of exactly one in a unit that has named forms reads as a word. For example,
        // 90000 seconds back reads "yesterday", while 5400 seconds ahead reads "in 1 hour",
        // because hours have no named form.
        if (count == 1 && unit.lastName)
            return QString::fromLatin1(past ? unit.lastName : unit.nextName);
        const QString amount =
            QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(unit.name)).arg(count == 1 ? "" : "s");
        return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    return QStringLiteral("now");
}

} // namespace kestova
