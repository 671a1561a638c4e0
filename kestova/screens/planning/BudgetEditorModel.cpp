/*
 * Holds the form state for adding or editing one budget, as the strings the widgets edit in place,
 * and turns intents into DataStore calls. load seeds the category list from the store's budgets.
 * refresh rebuilds that list on each budgetsChanged while keeping the current category in it.
 * Every intent ends in close, which emits closing and then clears the store's sheet slot. Save and
 * both removals return early, without closing, while the store does not accept edits.
 */
#include "kestova/screens/planning/BudgetEditorModel.h"

#include "kestova/metrics/MoneyInput.h"
#include "kestova/store/DataStore.h"

#include <cmath>

namespace kestova {

namespace {

// Categories in the store's budget order, with duplicates kept as they come.
QStringList budgetCategories(const DataStore &store)
{
    QStringList list;
    for (const Budget &budget : store.data().budgets)
        list.append(budget.category);
    return list;
}

} // namespace

BudgetEditorModel::BudgetEditorModel(DataStore &store, std::optional<Budget> existing, QObject *parent)
    : QObject(parent), m_store(store), m_existing(std::move(existing))
{
    load();
    connect(&store, &DataStore::budgetsChanged, this, &BudgetEditorModel::refresh);
}

void BudgetEditorModel::load()
{
    QStringList list = budgetCategories(m_store);
    if (m_existing) {
        // The edited category is added when no budget holds it yet, so the picker can still show
        // it.
        if (!list.contains(m_existing->category))
            list.append(m_existing->category);
        m_category = m_existing->category;
        // A limit of 0 shows as an empty field, through limitText.
        m_limit = limitText(m_existing->limit);
    } else {
        // A new budget starts on the first existing category, or on none when there are no
        // budgets.
        m_category = list.isEmpty() ? QString() : list.first();
    }
    m_categoryList = list;
}

void BudgetEditorModel::refresh()
{
    QStringList list = budgetCategories(m_store);
    // Keeps a typed category that is not yet a budget through the rebuild; an empty current
    // category is not added.
    if (!m_category.isEmpty() && !list.contains(m_category))
        list.append(m_category);
    m_categoryList = list;
    emit changed();
}

QString BudgetEditorModel::title() const
{
    return m_existing ? QStringLiteral("Edit ") + m_existing->category + QStringLiteral(" budget")
                      : QStringLiteral("Add category");
}

QString BudgetEditorModel::saveLabel() const
{
    return m_existing ? QStringLiteral("Save changes") : QStringLiteral("Add");
}

QString BudgetEditorModel::removeLabel() const
{
    return QStringLiteral("Remove \"") + m_category + QLatin1Char('"');
}

QString BudgetEditorModel::removeWithSpendLabel() const
{
    return removeLabel() + QStringLiteral(" and spent amount");
}

QString BudgetEditorModel::limitText(double limit)
{
    // Never through printf: the C locale follows the user's, and "450,00"
    // would read back as 45000.
    return limit > 0 ? QString::number(limit, 'f', 2) : QString();
}

double BudgetEditorModel::limitFrom(const QString &text)
{
    const std::optional<double> value = parseMoneyInput(text);
    // A typed "-450" saves as 450. Text that parseMoneyInput cannot read saves as 0.
    return value ? std::fabs(*value) : 0.0;
}

void BudgetEditorModel::save()
{
    // Refused while the ledger is not open: the form stays, with the reason.
    if (!m_store.acceptsEdits())
        return;
    m_store.saveBudget(m_category, limitFrom(m_limit));
    close();
}

void BudgetEditorModel::removeBudget()
{
    // Refused while the ledger is not open: the form stays, with the reason.
    if (!m_store.acceptsEdits())
        return;
    // When adding there is no budget to remove, so the store is left alone, but the sheet still
    // closes.
    if (m_existing)
        m_store.removeBudget(m_existing->category);
    close();
}

void BudgetEditorModel::removeBudgetAndExpenses()
{
    // Refused while the ledger is not open: the form stays, with the reason.
    if (!m_store.acceptsEdits())
        return;
    if (m_existing)
        m_store.removeBudgetAndExpenses(m_existing->category);
    close();
}

void BudgetEditorModel::cancel()
{
    close();
}

void BudgetEditorModel::close()
{
    // The view hears closing before the store's sheet slot is cleared.
    emit closing();
    m_store.setSheet(std::nullopt);
}

} // namespace kestova
