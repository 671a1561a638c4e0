/*
 * Fills the shell's registries with factories and builds nothing itself; the registries call these
 * factories later. Each Section gets a function that builds its screen from the DataStore. Each
 * AppSheet kind listed gets a function that builds a dialog from the store, the sheet and a parent
 * widget. The sign-in view and the OCR inspector window get one factory each. New and edit kinds
 * share one editor factory, and factories that need an item from the sheet return null when the
 * sheet carries none.
 */
#include "kestova/app/ViewRegistration.h"

#include "kestova/app/InspectorWindows.h"
#include "kestova/app/ShellRegistry.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/screens/overview/InsightsView.h"
#include "kestova/screens/overview/OverviewView.h"
#include "kestova/screens/overview/ReportsView.h"
#include "kestova/screens/planning/BudgetEditor.h"
#include "kestova/screens/planning/BudgetsView.h"
#include "kestova/screens/planning/SubscriptionEditor.h"
#include "kestova/screens/planning/SubscriptionsView.h"
#include "kestova/screens/planning/TaxesView.h"
#include "kestova/screens/receipts/DuplicatesView.h"
#include "kestova/screens/receipts/ReceiptsView.h"
#include "kestova/screens/revenue/InvoiceEditor.h"
#include "kestova/screens/revenue/InvoicePreviewView.h"
#include "kestova/screens/revenue/ProductEditor.h"
#include "kestova/screens/revenue/RevenueView.h"
#include "kestova/screens/settings/SettingsView.h"
#include "kestova/screens/signin/LoginView.h"
#include "kestova/screens/transactions/OCRInspectorWindow.h"
#include "kestova/screens/transactions/TransactionDetailView.h"
#include "kestova/screens/transactions/TransactionEditor.h"
#include "kestova/screens/transactions/TransactionsView.h"
#include "kestova/screens/vendors/VendorDetailView.h"
#include "kestova/screens/vendors/VendorEditor.h"
#include "kestova/screens/vendors/VendorMergeSheet.h"
#include "kestova/screens/vendors/VendorsView.h"
#include "kestova/store/DataStore.h"

namespace kestova {

void registerViews()
{
    // One line per screen family as it arrives, e.g.
    // ShellRegistry::registerLogin([](DataStore &store) { return new LoginView(store); });
    ShellRegistry::registerLogin([](DataStore &store) { return new LoginView(store, store.auth()); });
    // The sheet's item is copied into a local optional, so a sheet without a transaction gives the
    // editor an empty optional rather than a null dereference.
    const auto editor = [](DataStore &store, const AppSheet &sheet, QWidget *parent) -> QDialog * {
        std::optional<Transaction> existing;
        if (const Transaction *txn = sheet.transaction())
            existing = *txn;
        // Every transaction editor gets the system screen context along with the store and parent.
        return new TransactionEditor(store, existing, ScreenContext::system(), parent);
    };
    // Both kinds share this factory: whether the sheet carries a transaction decides what the
    // editor receives, not the kind itself.
    ShellRegistry::registerSheet(AppSheet::Kind::txnNew, editor);
    ShellRegistry::registerSheet(AppSheet::Kind::txnEdit, editor);
    // The reports sheet ignores the sheet argument and needs only the store and the system
    // context.
    ShellRegistry::registerSheet(AppSheet::Kind::reports,
                                 [](DataStore &store, const AppSheet &, QWidget *parent) {
                                     return new ReportsView(store, ScreenContext::system(), parent);
                                 });
    ShellRegistry::registerSheet(AppSheet::Kind::detail,
                                 [](DataStore &store, const AppSheet &sheet, QWidget *parent) -> QDialog * {
                                     const Transaction *txn = sheet.transaction();
                                     // A detail sheet with no transaction produces no dialog at
                                     // all.
                                     return txn ? new TransactionDetailView(store, *txn, parent) : nullptr;
                                 });
    // Screen factories take only the store and receive no parent widget.
    ShellRegistry::registerScreen(Section::overview,
                                  [](DataStore &store) { return new OverviewView(store); });
    ShellRegistry::registerScreen(Section::transactions,
                                  [](DataStore &store) { return new TransactionsView(store); });
    ShellRegistry::registerScreen(Section::insights,
                                  [](DataStore &store) { return new InsightsView(store); });
    ShellRegistry::registerScreen(Section::settings,
                                  [](DataStore &store) { return new SettingsView(store); });
    ShellRegistry::registerScreen(Section::budgets, [](DataStore &store) { return new BudgetsView(store); });
    // Follows the same pattern as the transaction editor: an empty optional when the sheet has no
    // budget, and a copy of the budget otherwise. Unlike the transaction editor, it gets no screen
    // context.
    const auto budgetEditor = [](DataStore &store, const AppSheet &sheet, QWidget *parent) -> QDialog * {
        std::optional<Budget> existing;
        if (const Budget *budget = sheet.budget())
            existing = *budget;
        return new BudgetEditor(store, existing, parent);
    };
    ShellRegistry::registerSheet(AppSheet::Kind::budgetNew, budgetEditor);
    ShellRegistry::registerSheet(AppSheet::Kind::budgetEdit, budgetEditor);
    ShellRegistry::registerScreen(Section::subscriptions,
                                  [](DataStore &store) { return new SubscriptionsView(store); });
    // Follows the same copy-into-optional pattern for subscriptions, shared by the new and edit
    // kinds below.
    const auto subscriptionEditor = [](DataStore &store, const AppSheet &sheet,
                                       QWidget *parent) -> QDialog * {
        std::optional<Subscription> existing;
        if (const Subscription *sub = sheet.subscription())
            existing = *sub;
        return new SubscriptionEditor(store, existing, parent);
    };
    ShellRegistry::registerSheet(AppSheet::Kind::subNew, subscriptionEditor);
    ShellRegistry::registerSheet(AppSheet::Kind::subEdit, subscriptionEditor);
    ShellRegistry::registerScreen(Section::revenue, [](DataStore &store) { return new RevenueView(store); });
    // Follows the same pattern for products; the new and edit product kinds both use it.
    const auto productEditor = [](DataStore &store, const AppSheet &sheet, QWidget *parent) -> QDialog * {
        std::optional<Product> existing;
        if (const Product *product = sheet.product())
            existing = *product;
        return new ProductEditor(store, existing, parent);
    };
    ShellRegistry::registerSheet(AppSheet::Kind::productNew, productEditor);
    ShellRegistry::registerSheet(AppSheet::Kind::productEdit, productEditor);
    // Follows the same pattern for invoices; the preview below is a separate factory that requires
    // an invoice.
    const auto invoiceEditor = [](DataStore &store, const AppSheet &sheet, QWidget *parent) -> QDialog * {
        std::optional<Invoice> existing;
        if (const Invoice *invoice = sheet.invoice())
            existing = *invoice;
        return new InvoiceEditor(store, existing, parent);
    };
    ShellRegistry::registerSheet(AppSheet::Kind::invoiceNew, invoiceEditor);
    ShellRegistry::registerSheet(AppSheet::Kind::invoiceEdit, invoiceEditor);
    // The preview returns null when the sheet has no invoice and, unlike the invoice editor, also
    // receives the system context.
    ShellRegistry::registerSheet(AppSheet::Kind::invoicePreview,
                                 [](DataStore &store, const AppSheet &sheet, QWidget *parent) -> QDialog * {
                                     const Invoice *invoice = sheet.invoice();
                                     return invoice ? new InvoicePreviewView(store, *invoice,
                                                                             ScreenContext::system(), parent)
                                                    : nullptr;
                                 });
    ShellRegistry::registerScreen(Section::receipts,
                                  [](DataStore &store) { return new ReceiptsView(store); });
    ShellRegistry::registerScreen(Section::duplicates,
                                  [](DataStore &store) { return new DuplicatesView(store); });
    ShellRegistry::registerScreen(Section::taxes, [](DataStore &store) { return new TaxesView(store, 8); });
    ShellRegistry::registerScreen(Section::vendors, [](DataStore &store) { return new VendorsView(store); });
    // The vendor detail view receives only the vendor's id, while the merge sheet further down
    // receives the whole vendor.
    ShellRegistry::registerSheet(AppSheet::Kind::vendorDetail,
                                 [](DataStore &store, const AppSheet &sheet, QWidget *parent) -> QDialog * {
                                     const Vendor *vendor = sheet.vendor();
                                     return vendor ? new VendorDetailView(store, vendor->id, parent)
                                                   : nullptr;
                                 });
    // Follows the same copy-into-optional pattern for vendors, shared by the vendor new and edit
    // kinds.
    const auto vendorEditor = [](DataStore &store, const AppSheet &sheet, QWidget *parent) -> QDialog * {
        std::optional<Vendor> existing;
        if (const Vendor *vendor = sheet.vendor())
            existing = *vendor;
        return new VendorEditor(store, existing, parent);
    };
    ShellRegistry::registerSheet(AppSheet::Kind::vendorNew, vendorEditor);
    ShellRegistry::registerSheet(AppSheet::Kind::vendorEdit, vendorEditor);
    ShellRegistry::registerSheet(AppSheet::Kind::mergeVendor,
                                 [](DataStore &store, const AppSheet &sheet, QWidget *parent) -> QDialog * {
                                     const Vendor *vendor = sheet.vendor();
                                     // A merge sheet without a vendor produces no dialog.
                                     return vendor ? new VendorMergeSheet(store, *vendor, parent) : nullptr;
                                 });
    // This content factory goes to InspectorWindows rather than ShellRegistry and is keyed by a
    // transaction id string instead of a sheet.
    InspectorWindows::registerContent(
        [](DataStore &store, const QString &txnId) { return new OCRInspectorWindow(store, txnId); });
}

} // namespace kestova
