#pragma once

#include "kestova/model/Budget.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace kestova {

class DataStore;

// The budget editor without its widgets: adds a budget for a chosen or typed
// category, sets an existing budget's monthly limit, or removes a budget
// alone or with the category's expenses. Every way out clears the store's
// sheet slot.
class BudgetEditorModel : public QObject {
    Q_OBJECT
public:
    BudgetEditorModel(DataStore &store, std::optional<Budget> existing, QObject *parent = nullptr);

    DataStore &store() const { return m_store; }
    bool isNew() const { return !m_existing.has_value(); }
    const std::optional<Budget> &existing() const { return m_existing; }

    // ---- form ----
    const QStringList &categoryList() const { return m_categoryList; }
    void setCategoryList(const QStringList &list) { m_categoryList = list; }
    const QString &category() const { return m_category; }
    void setCategory(const QString &category) { m_category = category; }
    const QString &limit() const { return m_limit; }
    void setLimit(const QString &limit) { m_limit = limit; }

    // ---- texts ----
    QString title() const;
    QString saveLabel() const;
    // Remove "Travel"
    QString removeLabel() const;
    // Remove "Travel" and spent amount
    QString removeWithSpendLabel() const;
    QString removeTitle() const { return removeLabel() + QLatin1Char('?'); }
    QString removeWithSpendTitle() const { return removeWithSpendLabel() + QLatin1Char('?'); }
    static inline const QString removeMessage =
        QStringLiteral("This removes the budget and its spending limit. Existing transactions in this "
                       "category are not affected.");
    static inline const QString removeWithSpendMessage =
        QStringLiteral("This permanently removes the budget category and all expense transactions tagged "
                       "to it. This cannot be undone.");
    static inline const QString removeButton = QStringLiteral("Remove");
    static inline const QString removeWithSpendButton = QStringLiteral("Remove Budget and Expenses");

    // A limit as the field shows it: empty for none, else "450.00" (point
    // decimal, no grouping, whatever the user's locale).
    static QString limitText(double limit);
    // The limit a typed text saves: its magnitude, 0 when it does not read.
    static double limitFrom(const QString &text);

    // ---- intents ----
    void save();
    void removeBudget();
    void removeBudgetAndExpenses();
    void cancel();

signals:
    // The category list changed with the ledger's budgets.
    void changed();
    // The sheet is about to close.
    void closing();

private:
    void load();
    void refresh();
    void close();

    DataStore &m_store;
    std::optional<Budget> m_existing;
    QStringList m_categoryList;
    QString m_category;
    QString m_limit;
};

} // namespace kestova
