#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;

namespace kestova {

class DataStore;
class InspectorWindows;
class RootView;
class Theme;
class UpdateManager;

// The main window: 1280 × 860, the root view as its content. Closing it
// saves what is pending before it goes.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(DataStore &store, UpdateManager &updater, QWidget *parent = nullptr);

    RootView *rootView() const { return m_root; }
    QAction *updateCheckAction() const { return m_updateCheck; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    DataStore &m_store;
    RootView *m_root;
    QAction *m_updateCheck;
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

    // Called when the application becomes active or leaves the foreground.
    void applicationStateChanged(Qt::ApplicationState state);
    // Writes a pending save and waits for the save worker to finish.
    static void flushAndWait(DataStore &store);

private:
    std::unique_ptr<DataStore> m_store;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<UpdateManager> m_updater;
    std::unique_ptr<InspectorWindows> m_inspectors;
    std::unique_ptr<MainWindow> m_window;
    Qt::ApplicationState m_state = Qt::ApplicationInactive;
};

} // namespace kestova
