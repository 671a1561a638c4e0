#include "kestova/app/IdleLock.h"

#include "kestova/model/AutoLock.h"
#include "kestova/services/PersistenceService.h"
#include "kestova/store/DataStore.h"
#include "kestova/store/LedgerFileAccess.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace kestova {

IdleLock::IdleLock(DataStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    m_lastInput = m_store.clock().now();
    qApp->installEventFilter(this);
    connect(&m_store, &DataStore::loggedInChanged, this, [this] {
        // A new session starts idle time afresh.
        m_lastInput = m_store.clock().now();
        rearm();
    });
    connect(&m_store, &DataStore::settingsChanged, this, &IdleLock::rearm);
    rearm();
}

IdleLock::~IdleLock()
{
    m_check.cancel();
    // The worker still waiting on the store's save queue must be done before
    // the store (destroyed after this) takes the queue down.
    m_drain.waitForFinished();
}

std::optional<std::chrono::seconds> IdleLock::interval() const
{
    return AutoLock::interval(m_store.data().settings.autoLock);
}

bool IdleLock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        // Presses also hold off the store's background work on receipts.
        m_store.noteUserActivity();
        [[fallthrough]];
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::NativeGesture:
        // Only noted here; the check works out what is left when it runs.
        m_lastInput = m_store.clock().now();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void IdleLock::rearm()
{
    m_check.cancel();
    m_check = {};
    const std::optional<std::chrono::seconds> idle = interval();
    if (!idle || !m_store.loggedIn())
        return;
    const qint64 elapsed = std::max<qint64>(0, m_lastInput.msecsTo(m_store.clock().now()));
    const qint64 left = std::max<qint64>(0, std::chrono::milliseconds(*idle).count() - elapsed);
    m_check = m_store.clock().after(Clock::Duration(left), this, [this] {
        m_check = {};
        check();
    });
}

void IdleLock::check()
{
    const std::optional<std::chrono::seconds> idle = interval();
    if (!idle || !m_store.loggedIn())
        return;
    const qint64 elapsed = m_lastInput.msecsTo(m_store.clock().now());
    if (elapsed < std::chrono::milliseconds(*idle).count()) {
        rearm();
        return;
    }
    lock();
}

void IdleLock::closeEveryPresentation()
{
    // Sheets of the shell, the settings screen's own dialogs, file panels,
    // menus and popovers: nothing stays on screen over the sign-in screen.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (auto *dialog = qobject_cast<QDialog *>(top))
            dialog->reject();
        else if (top->windowType() == Qt::Popup)
            top->close();
    }
}

QWidget *IdleLock::windowBeneath(QWidget *window)
{
    // A sheet, dialog or popup sits on the window it was opened from.
    while (window && (qobject_cast<QDialog *>(window) || window->windowType() == Qt::Popup))
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    return window;
}

QCoro::Task<> IdleLock::lock()
{
    QPointer<IdleLock> self(this);
    // Where the keyboard goes once the sheet or dialog that holds it is
    // closed: otherwise it would stay with no window, and what is typed next
    // on the sign-in screen would reach no input.
    const QPointer<QWidget> keyboardHome = windowBeneath(QApplication::activeWindow());
    m_store.setSheet(std::nullopt);
    closeEveryPresentation();
    m_store.signOut();
    if (keyboardHome && keyboardHome->isVisible() && !keyboardHome->isActiveWindow())
        keyboardHome->activateWindow();
    if (auto *files = dynamic_cast<LedgerFileAccess *>(&m_store.persistence())) {
        m_drain = QtConcurrent::run([files] { files->waitForQueuedSaves(); });
        QFuture<void> drained = m_drain;
        co_await drained;
    }
    if (self)
        emit self->locked();
}

} // namespace kestova
