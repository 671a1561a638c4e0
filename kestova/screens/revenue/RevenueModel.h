#pragma once

#include "kestova/model/Invoice.h"
#include "kestova/screens/common/RecordTableModel.h"
#include "kestova/store/RevenueTab.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace kestova {

class DataStore;
struct Metrics;
struct ProdSeriesPoint;
struct ProductRow;

// The revenue screen without its widgets: the tab shown, the products tab's
// key figures, six-month chart and product rows, the invoices tab's key
// figures and invoice rows (newest issue date first). Opens the editors and
// the preview through the store's sheet slot; marking an invoice paid is the
// only ledger change it makes.
class RevenueModel : public QObject {
    Q_OBJECT
public:
    // One product row as shown.
    struct ProductLine {
        QString id;
        QString name;
        QString initial;
        QString colorHex;
        QString kind; // the kind pill's label
        QString sku;
        QString price;      // "$4.99"
        QString units;      // "12,345" in the user's locale
        QString gross;      // "$1,250"
        QString commission; // "−15%", or "—" without commission
        bool hasCommission = false;
        QString net; // "$1,063"
    };
    // One invoice row as shown.
    struct InvoiceLine {
        QString id;
        QString number;
        QString client;
        QString issued; // "Mar 5"
        QString due;
        QString amount; // "$4,030.69"
        Invoice::Status status = Invoice::Status::Draft;
        QString statusText;
        // The check-mark button shows for every invoice not yet paid.
        bool canMarkPaid = true;
        // Made from a receipt: a purchase, shown as such and never marked
        // paid (no client pays it); its amount is in the receipt's currency.
        bool purchase = false;
    };
    // One month of the net-revenue chart.
    struct Bar {
        QString ym;
        QString label; // "Mar"
        QString value; // "$1,234"
        qreal height = 4;
        bool selected = false; // the selected month, drawn dark
    };

    static inline const QString title = QStringLiteral("Revenue");
    static inline const QString subtitle =
        QStringLiteral("Product sales and client invoices \u2014 proceeds shown net of any commission.");

    explicit RevenueModel(DataStore &store, QObject *parent = nullptr);

    DataStore &store() const { return m_store; }

    // ---- frame ----
    RevenueTab tab() const;
    QString primaryButtonText() const;

    // ---- products tab ----
    const QString &netValue() const { return m_netValue; }
    const QString &deltaLabel() const { return m_deltaLabel; }
    const QString &deltaArrow() const { return m_deltaArrow; }
    bool deltaPositive() const { return m_deltaPositive; }
    const QString &unitsValue() const { return m_unitsValue; }
    // The commission card shows only while some of the month's gross went to fees.
    bool commissionShown() const { return m_commissionShown; }
    const QString &commissionValue() const { return m_commissionValue; }
    const QString &commissionSub() const { return m_commissionSub; }
    // "last 6 months · $4,210 total"
    const QString &chartSubtitle() const { return m_chartSubtitle; }
    const QList<Bar> &bars() const { return m_bars; }
    RecordTableModel<ProductLine> *products() { return &m_products; }

    // ---- invoices tab ----
    const QString &outstanding() const { return m_outstanding; }
    const QString &paidThisMonth() const { return m_paidThisMonth; }
    const QString &overdue() const { return m_overdue; }
    RecordTableModel<InvoiceLine> *invoices() { return &m_invoices; }

    // ---- intents ----
    void selectTab(RevenueTab tab);
    // "Add product" or "New invoice", by the tab shown.
    void primaryAction();
    // The product editor on the stored product of that id (the first product
    // when none has it; nothing in an empty ledger).
    void openProduct(const QString &id);
    // The invoice editor, the preview, or marking paid, on the stored invoice
    // of that id; nothing when none has it.
    void openInvoice(const QString &id);
    void previewInvoice(const QString &id);
    void markPaid(const QString &id);

    // ---- rules, public for the tests ----
    // "−12%" for 12.5 (the fraction dropped), "—" for none.
    static QString commissionText(double commissionPct);
    // The chart's scale: the largest net, or 1 when that is 1 or less.
    static double chartScale(const QList<ProdSeriesPoint> &series);
    // The bar of a month: net ÷ scale × 120, never under 4 points.
    static qreal barHeight(double net, double scale);
    // Newest issue date first by the stored text; equal dates keep ledger order.
    static QList<Invoice> sortedByIssueDate(QList<Invoice> invoices);
    static ProductLine productLine(const ProductRow &row);
    // `currency`: what the invoice's amounts are in (none: dollars).
    static InvoiceLine invoiceLine(const Invoice &invoice,
                                   const std::optional<QString> &currency = std::nullopt);
    static inline const QString purchaseText = QStringLiteral("Purchase");

    static constexpr qreal maxBarHeight = 120;
    static constexpr qreal minBarHeight = 4;

signals:
    // Figures, rows or the tab changed.
    void changed();

private:
    void refresh();
    const Invoice *storedInvoice(const QString &id) const;

    DataStore &m_store;
    QString m_netValue;
    QString m_deltaLabel;
    QString m_deltaArrow;
    bool m_deltaPositive = true;
    QString m_unitsValue;
    bool m_commissionShown = false;
    QString m_commissionValue;
    QString m_commissionSub;
    QString m_chartSubtitle;
    QList<Bar> m_bars;
    RecordTableModel<ProductLine> m_products;
    QString m_outstanding;
    QString m_paidThisMonth;
    QString m_overdue;
    RecordTableModel<InvoiceLine> m_invoices;
};

} // namespace kestova
