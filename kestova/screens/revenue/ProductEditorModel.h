#pragma once

#include "kestova/model/Product.h"

#include <QObject>
#include <QString>

#include <optional>

namespace kestova {

class DataStore;

// The product editor without its widgets: six inputs and the type, turned
// into a product whose monthly series carries this month's units on save.
// Nothing is validated: unreadable numbers count as 0. Every way out clears
// the store's sheet slot.
class ProductEditorModel : public QObject {
    Q_OBJECT
public:
    static inline const QString helpText =
        QStringLiteral("Net proceeds = price \u00d7 units \u00d7 (1 \u2212 commission %). Set to 0 for "
                       "products with no fee. "
                       "App Store rates are 15% (small business) or 30% (standard).");
    static inline const QString newColor = QStringLiteral("#3f6ea3");

    ProductEditorModel(DataStore &store, std::optional<Product> existing, QObject *parent = nullptr);

    DataStore &store() const { return m_store; }
    bool isNew() const { return !m_existing.has_value(); }

    // ---- form ----
    const QString &name() const { return m_name; }
    void setName(const QString &text) { m_name = text; }
    const QString &sku() const { return m_sku; }
    void setSku(const QString &text) { m_sku = text; }
    const QString &platform() const { return m_platform; }
    void setPlatform(const QString &text) { m_platform = text; }
    Product::Kind kind() const { return m_kind; }
    void setKind(Product::Kind kind) { m_kind = kind; }
    const QString &price() const { return m_price; }
    void setPrice(const QString &text) { m_price = text; }
    const QString &commission() const { return m_commission; }
    void setCommission(const QString &text) { m_commission = text; }
    const QString &units() const { return m_units; }
    void setUnits(const QString &text) { m_units = text; }

    // ---- texts ----
    QString title() const;
    QString saveLabel() const;
    std::optional<QString> deleteLabel() const;

    // ---- rules, public for the tests ----
    // |parseMoneyInput(text)|; 0 when it does not read.
    static double priceValue(const QString &text);
    // A plain number clamped to 0…100; 0 when it does not read ("15%", " 15").
    static double commissionValue(const QString &text);
    // An optional sign and digits only; 0 when it does not read or is negative.
    static qint64 unitsValue(const QString &text);
    // price × units rounded to the cent, halves away from zero.
    static double grossFor(double price, qint64 units);
    // The name lower-cased, keeping only letters, numbers and "-".
    static QString skuSlug(const QString &name);
    // What Save would store (a new product without its id).
    Product record() const;

    // ---- intents ----
    void save();
    void remove();
    void close();

signals:
    // The sheet is about to close.
    void closing();

private:
    QString currentMonth() const;

    DataStore &m_store;
    std::optional<Product> m_existing;
    QString m_name;
    QString m_sku;
    QString m_platform;
    Product::Kind m_kind = Product::Kind::PaidApp;
    QString m_price;
    QString m_commission = QStringLiteral("0");
    QString m_units;
};

} // namespace kestova
