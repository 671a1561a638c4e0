#pragma once

#include "kestova/app/Updater.h"

#include <QObject>

#include <memory>

namespace kestova {

// The application's one handle on the updater: starts it, mirrors whether a
// check can start into `canCheck`, and gives the menu command and the
// updates card the check, the automatic-check switch and the last-check date.
// Results of a check the user started, and any verified package, are shown
// in small windows of their own.
class UpdateManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
public:
    explicit UpdateManager(QObject *parent = nullptr);
    // Takes a prepared updater (tests) and starts it.
    explicit UpdateManager(std::unique_ptr<Updater> updater, QObject *parent = nullptr);
    ~UpdateManager() override;

    bool canCheck() const { return m_canCheck; }
    Updater &controller() const { return *m_updater; }

    void checkForUpdates();
    bool automaticallyChecksForUpdates() const;
    // Announces the change first, so views redraw although the value lives
    // in the updater.
    void setAutomaticallyChecksForUpdates(bool on);
    std::optional<QDateTime> lastUpdateCheckDate() const;

    // The application's manager (the first one made), for views that show
    // the updates card; null when none exists.
    static UpdateManager *current();

    // Whether results open windows (on by default; tests turn it off).
    void setPresentsResults(bool on) { m_presentsResults = on; }

signals:
    void canCheckChanged();
    // Something the views show is about to change.
    void willChange();
    void checkFinished(const kestova::Updater::CheckResult &result);

private:
    void setCanCheck(bool value);
    void present(const Updater::CheckResult &result);

    std::unique_ptr<Updater> m_updater;
    bool m_canCheck = false;
    bool m_presentsResults = true;
};

} // namespace kestova
