#pragma once

#include "kestova/components/CardSurface.h"

#include <QDateTime>
#include <QPointer>

#include <optional>

class QAbstractButton;
class QLabel;

namespace kestova {

class UpdateManager;
class StyledButton;

// The "Updates" card of the settings screen: the version, the last check, a
// "Check Now" button and the automatic-check switch, all read from and
// written to the update manager; the card keeps nothing of its own.
class UpdatesSettingsCard : public CardFrame {
    Q_OBJECT
public:
    explicit UpdatesSettingsCard(UpdateManager &updater, QWidget *parent = nullptr);

    // "Last checked <relative date>." or "Not checked yet.".
    static QString lastCheckText(const std::optional<QDateTime> &lastCheck, const QDateTime &now);
    // A date relative to now in words: "now", "5 minutes ago", "yesterday", "in 2 days".
    static QString relativeDateText(const QDateTime &date, const QDateTime &now);
    // "Kestova " and the application's version, or "—" when it has none.
    static QString versionText();

    QLabel *versionLine() const { return m_version; }
    QLabel *lastCheckLine() const { return m_lastCheck; }
    StyledButton *checkNowButton() const { return m_checkNow; }
    QAbstractButton *automaticSwitch() const { return m_switch; }

public slots:
    // Reads everything shown again from the manager.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<UpdateManager> m_updater;
    QLabel *m_version = nullptr;
    QLabel *m_lastCheck = nullptr;
    StyledButton *m_checkNow = nullptr;
    QAbstractButton *m_switch = nullptr;
};

} // namespace kestova
