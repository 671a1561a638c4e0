#pragma once

#include "kestova/services/Clock.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QWidget;

namespace kestova {

class DataStore;

// Locks the workspace after the auto-lock interval of the settings passes
// without input (keys, clicks, pointer moves, wheel or touch) anywhere in
// the application. Locking closes every sheet, dialog and popup, signs out
// (the pending save is written first; the ledger stays in memory), gives the
// keyboard back to the window those sat on, and waits for the queued saves.
// Time comes from the store's clock.
class IdleLock : public QObject {
    Q_OBJECT
public:
    explicit IdleLock(DataStore &store, QObject *parent = nullptr);
    ~IdleLock() override;

    // The interval now in force; none for "Never".
    std::optional<std::chrono::seconds> interval() const;
    QDateTime lastInput() const { return m_lastInput; }
    bool armed() const { return m_check.isActive(); }

signals:
    // The workspace was locked and every queued save has finished.
    void locked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rearm();
    void check();
    QCoro::Task<> lock();
    static void closeEveryPresentation();
    // The window under a sheet, dialog or popup (the window itself otherwise).
    static QWidget *windowBeneath(QWidget *window);

    DataStore &m_store;
    QDateTime m_lastInput;
    Clock::Handle m_check;
    // The wait for the ledger writes queued at sign-out; the store must
    // outlive it.
    QFuture<void> m_drain;
};

} // namespace kestova
