/*
 * Keeps process-wide factory tables that the register functions fill: one per section screen, one
 * per sheet kind and a single login factory. Each make function looks up its factory, calls it,
 * and falls back to a titled placeholder when none is registered or the factory returns null, so
 * callers always receive a widget. The view-name functions map each enum value to a fixed name;
 * the placeholder sheet uses it as its title and heading.
 */
#include "kestova/app/ShellRegistry.h"

#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace kestova {

namespace {

// Function-local statics are created on first use, so a table exists before any register call
// reaches it.
QHash<int, ShellRegistry::ScreenFactory> &screens()
{
    static QHash<int, ShellRegistry::ScreenFactory> table;
    return table;
}

QHash<int, ShellRegistry::SheetFactory> &sheets()
{
    static QHash<int, ShellRegistry::SheetFactory> table;
    return table;
}

// Starts default-constructed and tests false until registerLogin stores one; makeLogin checks this
// before calling it.
ShellRegistry::LoginFactory &login()
{
    static ShellRegistry::LoginFactory factory;
    return factory;
}

QLabel *shellLabel(const QString &text, qreal size, QFont::Weight weight, const QColor &color,
                   QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(Fonts::text(size, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

// Returns an unparented widget the caller owns: a bold heading, a secondary line and a stretch
// beneath, with a 240 px minimum height.
QWidget *placeholder(const QString &objectName, const QString &title, const QString &detail)
{
    auto *widget = new QWidget;
    widget->setObjectName(objectName);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *heading = shellLabel(title, 24, QFont::Bold, Palette::ink(), widget);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    layout->addWidget(heading);
    layout->addWidget(shellLabel(detail, 13.5, QFont::Normal, Palette::inkSecondary(), widget));
    layout->addStretch(1);
    widget->setMinimumHeight(240);
    return widget;
}

} // namespace

void ShellRegistry::registerScreen(Section section, ScreenFactory factory)
{
    // Keys are the enum's integer values; registering the same section again replaces the earlier
    // factory.
    screens().insert(int(section), std::move(factory));
}

void ShellRegistry::registerSheet(AppSheet::Kind kind, SheetFactory factory)
{
    sheets().insert(int(kind), std::move(factory));
}

void ShellRegistry::registerLogin(LoginFactory factory)
{
    // A later registration replaces the earlier one.
    login() = std::move(factory);
}

QString ShellRegistry::screenViewName(Section section)
{
    switch (section) {
    case Section::overview:
        return QStringLiteral("OverviewView");
    case Section::revenue:
        return QStringLiteral("RevenueView");
    case Section::transactions:
        return QStringLiteral("TransactionsView");
    case Section::subscriptions:
        return QStringLiteral("SubscriptionsView");
    case Section::receipts:
        return QStringLiteral("ReceiptsView");
    case Section::duplicates:
        return QStringLiteral("DuplicatesView");
    case Section::vendors:
        return QStringLiteral("VendorsView");
    case Section::insights:
        return QStringLiteral("InsightsView");
    case Section::taxes:
        return QStringLiteral("TaxesView");
    case Section::budgets:
        return QStringLiteral("BudgetsView");
    case Section::settings:
        return QStringLiteral("SettingsView");
    }
    // Reached only for a value that no case lists.
    return {};
}

QString ShellRegistry::sheetViewName(AppSheet::Kind kind)
{
    using K = AppSheet::Kind;
    // Each new/edit pair shares one name; for example, both txnNew and txnEdit give
    // TransactionEditor.
    switch (kind) {
    case K::txnNew:
    case K::txnEdit:
        return QStringLiteral("TransactionEditor");
    case K::subNew:
    case K::subEdit:
        return QStringLiteral("SubscriptionEditor");
    case K::budgetNew:
    case K::budgetEdit:
        return QStringLiteral("BudgetEditor");
    case K::productNew:
    case K::productEdit:
        return QStringLiteral("ProductEditor");
    case K::invoiceNew:
    case K::invoiceEdit:
        return QStringLiteral("InvoiceEditor");
    case K::invoicePreview:
        return QStringLiteral("InvoicePreviewView");
    case K::detail:
        return QStringLiteral("TransactionDetailView");
    case K::vendorNew:
    case K::vendorEdit:
        return QStringLiteral("VendorEditor");
    case K::vendorDetail:
        return QStringLiteral("VendorDetailView");
    case K::mergeVendor:
        return QStringLiteral("VendorMergeSheet");
    case K::reports:
        return QStringLiteral("ReportsView");
    }
    return {};
}

QWidget *ShellRegistry::makeScreen(Section section, DataStore &store)
{
    const auto it = screens().constFind(int(section));
    // A registered but empty factory and a factory that returns null both fall through to the
    // placeholder.
    if (it != screens().cend() && *it) {
        if (QWidget *screen = (*it)(store))
            return screen;
    }
    // The placeholder carries the section's title and, like a factory's screen, goes to the caller
    // unparented.
    return placeholder(QStringLiteral("sectionPlaceholder"), title(section),
                       QStringLiteral("This screen is not available yet."));
}

QDialog *ShellRegistry::makeSheet(const AppSheet &sheet, DataStore &store, QWidget *parent)
{
    const auto it = sheets().constFind(int(sheet.kind()));
    if (it != sheets().cend() && *it) {
        if (QDialog *dialog = (*it)(store, sheet, parent))
            return dialog;
    }
    // The fallback dialog is parented to parent and titled with the sheet's view name. Its Close
    // button rejects it.
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("sheetPlaceholder"));
    dialog->setWindowTitle(sheetViewName(sheet.kind()));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 24);
    // Adding it to the dialog's layout makes the dialog its parent.
    layout->addWidget(placeholder(QStringLiteral("sheetPlaceholderBody"), sheetViewName(sheet.kind()),
                                  QStringLiteral("This sheet is not available yet.")));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *close = StyledButton::secondary(QStringLiteral("Close"), false, dialog);
    close->setObjectName(QStringLiteral("sheetClose"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(close);
    layout->addLayout(row);
    dialog->resize(520, 320);
    return dialog;
}

QWidget *ShellRegistry::makeLogin(DataStore &store)
{
    if (login()) {
        if (QWidget *view = login()(store))
            return view;
    }
    QWidget *view = placeholder(QStringLiteral("loginPlaceholder"), QStringLiteral("Sign in to Kestova"),
                                QStringLiteral("The sign-in screens are not available yet."));
    // placeholder builds its layout with zero margins; RootView fills the window with the login
    // view, so the fallback gets 40 px on every side.
    view->layout()->setContentsMargins(40, 40, 40, 40);
    return view;
}

} // namespace kestova
