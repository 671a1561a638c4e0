/*
 * Swaps the window's single child between the app shell and the login view to follow the store's
 * signed-in flag. It also shows a window-modal question box while the store flags a pending cloud
 * restore. Both follow store signals and also run once at construction. The content is rebuilt
 * only when the wanted kind differs. The prompt is held in a guarded pointer, and closing by
 * button, by other dismissal or by the store lowering the flag each leaves m_alert null. applyTint
 * copies the theme accent into the palette's highlight and link roles.
 */
#include "kestova/app/RootView.h"

#include "kestova/app/AppShell.h"
#include "kestova/app/ShellRegistry.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Theme.h"

#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestova {

const QString RootView::restoreTitle = QStringLiteral("Restore from iCloud?");
const QString RootView::restoreMessage =
    QStringLiteral("An encrypted Kestova backup was found in your iCloud "
                   "account. Restore it and turn on iCloud "
                   "sync?\n\nChoose \u201CKeep This Device Local\u201D to "
                   "start fresh here without syncing \u2014 "
                   "the iCloud backup is left untouched.");
const QString RootView::restoreButton = QStringLiteral("Restore & Turn On Sync");
const QString RootView::keepLocalButton = QStringLiteral("Keep This Device Local");
const QString RootView::keepLocalToast =
    QStringLiteral("Starting fresh on this device \u2014 iCloud backup left untouched");

RootView::RootView(DataStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("rootView"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_store, &DataStore::loggedInChanged, this, &RootView::showContent);
    connect(&m_store, &DataStore::pendingCloudRestoreChanged, this, &RootView::followRestorePrompt);
    connect(&Theme::current(), &Theme::accentChanged, this, &RootView::applyTint);
    applyTint();
    showContent();
    followRestorePrompt();
}

AppShell *RootView::shell() const
{
    // qobject_cast tells which kind the current content is; with no content this gives null.
    return qobject_cast<AppShell *>(m_content.data());
}

QWidget *RootView::loginView() const
{
    // Any content that is not an AppShell counts as the login view, including the placeholder
    // ShellRegistry makes.
    return shell() ? nullptr : m_content.data();
}

void RootView::applyTint()
{
    // Standard controls that follow the highlight take the accent of the day.
    QPalette p = palette();
    const QColor accent = Theme::current().accentColor();
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::Link, accent);
    setPalette(p);
}

void RootView::showContent()
{
    const bool wantShell = m_store.loggedIn();
    // Skips the rebuild when the current content already matches the signed-in state, so repeated
    // loggedInChanged signals keep the existing view.
    if (m_content && (shell() != nullptr) == wantShell)
        return;
    // A fresh view each time: the shell's and the sign-in screen's own state
    // start afresh after every sign-in and sign-out.
    delete m_content;
    // Deleting the old widget also takes it out of m_layout before the new one is added.
    QWidget *content = wantShell ? static_cast<QWidget *>(new AppShell(m_store, this, 36))
                                 : ShellRegistry::makeLogin(m_store);
    // setParent covers a login view created without a parent.
    content->setParent(this);
    m_layout->addWidget(content);
    content->show();
    m_content = content;
    // Keeps an open prompt above the newly added content.
    if (m_alert)
        m_alert->raise();
}

void RootView::followRestorePrompt()
{
    // When the flag drops, an open prompt is closed quietly. m_alert is cleared and the prompt's
    // connections to this view are cut first, so none of its handlers run during the close.
    if (!m_store.pendingCloudRestore()) {
        if (QMessageBox *alert = m_alert) {
            m_alert = nullptr;
            alert->disconnect(this);
            alert->close();
            alert->deleteLater();
        }
        return;
    }
    // Only one prompt exists at a time; a repeated signal while it shows does nothing.
    if (m_alert)
        return;
    auto *alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("restoreAlert"));
    // Deleted after any close; m_alert, being a QPointer, turns null when that happens.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Question);
    alert->setWindowTitle(restoreTitle);
    alert->setText(restoreTitle);
    alert->setInformativeText(restoreMessage);
    // The "&" of the title is shown, not taken as a keyboard mnemonic.
    QPushButton *restore =
        alert->addButton(QString(restoreButton).replace(u'&', QStringLiteral("&&")), QMessageBox::AcceptRole);
    restore->setObjectName(QStringLiteral("restoreButton"));
    QPushButton *keep = alert->addButton(keepLocalButton, QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepLocalButton"));
    // Return picks the restore, and Escape takes the keep-local path.
    alert->setDefaultButton(restore);
    alert->setEscapeButton(keep);
    // Only the two buttons added here trigger an action. The captured pointers live as long as the
    // box, and the connection ends with it.
    connect(alert, &QMessageBox::buttonClicked, this, [this, restore, keep](QAbstractButton *button) {
        if (button == restore)
            restoreFromCloudAction();
        else if (button == keep)
            keepLocalAction();
    });
    // Dismissed any other way: the prompt's flag goes down, nothing else happens.
    connect(alert, &QDialog::finished, this, [this, alert] {
        // The identity check ignores a box that was already detached or replaced, so a late
        // finished signal cannot act for a newer prompt.
        if (m_alert == alert) {
            m_alert = nullptr;
            if (m_store.pendingCloudRestore())
                m_store.setPendingCloudRestore(false);
        }
    });
    m_alert = alert;
    // open, unlike exec, returns at once; the window-modal prompt then works only through the
    // signals above.
    alert->open();
}

void RootView::restoreFromCloudAction()
{
    // Closing the prompt is left to its finished handler and to followRestorePrompt.
    m_store.restoreFromCloud();
}

void RootView::keepLocalAction()
{
    // Lowers the flag first, which through pendingCloudRestoreChanged can close the prompt, then
    // marks the load resolved and shows the toast.
    m_store.setPendingCloudRestore(false);
    m_store.setLoadResolved(true);
    m_store.showToast(keepLocalToast);
}

} // namespace kestova
