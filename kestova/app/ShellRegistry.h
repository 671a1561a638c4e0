#pragma once

#include "kestova/store/AppSheet.h"
#include "kestova/store/Section.h"

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace kestova {

class DataStore;

// Where the screens and sheets of later work plug into the shell. A section
// or sheet kind with no factory shows a plain placeholder naming it.
class ShellRegistry {
public:
    // Builds the screen of a section; the shell owns and discards it when the
    // section changes, so a screen's own state starts afresh on return.
    using ScreenFactory = std::function<QWidget *(DataStore &store)>;
    // Builds the dialog of a sheet (a copy of the case is passed). The shell
    // parents it to the main window, opens it with open() and writes absent
    // into the store's sheet slot when it finishes.
    using SheetFactory = std::function<QDialog *(DataStore &store, const AppSheet &sheet, QWidget *parent)>;
    // Builds the sign-in screen shown while nobody is signed in.
    using LoginFactory = std::function<QWidget *(DataStore &store)>;

    static void registerScreen(Section section, ScreenFactory factory);
    static void registerSheet(AppSheet::Kind kind, SheetFactory factory);
    static void registerLogin(LoginFactory factory);

    static QWidget *makeScreen(Section section, DataStore &store);
    static QDialog *makeSheet(const AppSheet &sheet, DataStore &store, QWidget *parent);
    static QWidget *makeLogin(DataStore &store);

    // The view a sheet kind stands for ("TransactionEditor", "ReportsView", ...).
    static QString sheetViewName(AppSheet::Kind kind);
    // The view a section shows ("OverviewView", ...).
    static QString screenViewName(Section section);
};

} // namespace kestova
