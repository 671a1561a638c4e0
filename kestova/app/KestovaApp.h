#pragma once

#include "kestova/app/UnsavedChangesPrompt.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QAction;
class QUrl;

namespace kestova {

class DataStore;
class IdleLock;
class InspectorWindows;
class RootView;
class Theme;
class UpdateManager;

// The main window: 1280 × 860 where the screen allows, else the largest
// size that fits; its size, place and maximised state are kept between runs.
// The root view is its content. Closing it quits the application.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize preferredSize{1280, 860};
    // Every screen lays out in this (and scrolls rather than clips), so the
    // window fits a 1024 × 700 screen with its decorations.
    static constexpr QSize minimumContentSize{960, 600};
    static inline const QString geometryKey = QStringLiteral("window/main");

    MainWindow(DataStore &store, UpdateManager &updater, QWidget *parent = nullptr);

    RootView *rootView() const { return m_root; }
    // The window's first frame has been painted. What that frame does not
    // show (the window's icon for the desktop) is made after it.
    bool firstFrameShown() const { return m_firstFrameShown; }
    QAction *updateCheckAction() const { return m_updateCheck; }
    QAction *quitAction() const { return m_quit; }
    // Asked before the window closes: true lets it close (and the
    // application quit); false keeps it open (a question is being asked).
    void setCloseGuard(std::function<bool()> guard) { m_mayClose = std::move(guard); }

signals:
    // The window is closing: the application quits.
    void closing();
    // Once, after the first frame of the window was painted and flushed.
    void firstFramePainted();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finishAfterFirstFrame();

    DataStore &m_store;
    bool m_firstFramePending = true;
    bool m_firstFrameShown = false;
    RootView *m_root;
    QAction *m_updateCheck;
    QAction *m_quit;
    std::function<bool()> m_mayClose;
};

// Owns the long-lived objects of the interface (store, theme, update manager,
// the inspector windows) and maps the application's state changes onto the
// store's lifecycle calls.
class KestovaApp : public QObject {
    Q_OBJECT
public:
    // Builds everything with the real services.
    KestovaApp();
    // Tests hand in their own store (and theme; a default one when null).
    explicit KestovaApp(std::unique_ptr<DataStore> store);
    KestovaApp(std::unique_ptr<DataStore> store, std::unique_ptr<Theme> theme, QObject *parent = nullptr);
    ~KestovaApp() override;

    static std::unique_ptr<DataStore> makeDataStore();
    // The Fusion style, a fixed light palette and the interface fonts.
    static void applyLookAndFeel();

    DataStore &store() const { return *m_store; }
    Theme &theme() const { return *m_theme; }
    UpdateManager &updater() const { return *m_updater; }
    InspectorWindows &inspectors() const { return *m_inspectors; }
    MainWindow &mainWindow() const { return *m_window; }
    // Locks the workspace after the auto-lock interval without input.
    IdleLock &idleLock() const { return *m_idleLock; }

    // Called when the application becomes active or leaves the foreground.
    void applicationStateChanged(Qt::ApplicationState state);
    // Writes a pending save and waits for the save worker to finish; the
    // store then knows whether its changes are on disk.
    static void flushAndWait(DataStore &store);

    // The one way out, whatever asked (window close, Ctrl+Q, a termination
    // signal, the session ending): cancels a keyring or fingerprint prompt in
    // flight, puts the pending save on disk, closes every window and leaves
    // the event loop. Runs once. While changes cannot be saved it asks first
    // (UnsavedChangesPrompt) and goes on only when the user retries saving
    // with success or chooses to quit anyway.
    void quit();
    // Whether leaving may go on now: ends prompts and puts what is pending
    // on disk; with changes still not on disk it asks, and says false.
    bool mayQuit();
    bool quitting() const { return m_quitting; }
    // The question about unsaved changes is open, or its retry is running.
    bool askingAboutUnsavedChanges() const { return m_quitQuestion != QuitQuestion::none; }
    // Asks the question about unsaved changes: the desktop's message box
    // unless replaced (tests answer it themselves).
    using UnsavedChangesQuestion = std::function<void(QWidget *window, const QString &reason, bool afterRetry,
                                                      UnsavedChangesPrompt::Answered answered)>;
    void setUnsavedChangesQuestion(UnsavedChangesQuestion question) { m_askUnsaved = std::move(question); }
    // The session is ending (logout): what is pending goes to disk now, a
    // fingerprint prompt in flight is cancelled.
    void sessionEnding();
    // Another launch handed over: the main window comes to the front, and
    // its files are imported once someone is signed in.
    void activate(const QStringList &files);
    QStringList pendingImports() const { return m_pendingImports; }
    // Where handed-over files go: the store's import unless replaced.
    using FileImporter = std::function<void(const QList<QUrl> &)>;
    void setFileImporter(FileImporter importer) { m_importer = std::move(importer); }

private:
    std::unique_ptr<DataStore> m_store;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<UpdateManager> m_updater;
    std::unique_ptr<InspectorWindows> m_inspectors;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<IdleLock> m_idleLock;
    Qt::ApplicationState m_state = Qt::ApplicationInactive;
    // Leaving was decided; m_finished once the windows were closed.
    bool m_quitting = false;
    bool m_finished = false;
    enum class QuitQuestion { none, asking, retrying };
    QuitQuestion m_quitQuestion = QuitQuestion::none;
    bool m_retryFailed = false;
    UnsavedChangesQuestion m_askUnsaved;
    QStringList m_pendingImports;
    FileImporter m_importer;

    void importPending();
    void askAboutUnsavedChanges();
    void answerUnsavedChanges(UnsavedChangesPrompt::Answer answer);
    QCoro::Task<> retryThenQuit();
};

} // namespace kestova
