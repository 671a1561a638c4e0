/*
 * Turns the store's computed budget rows into display cards and maps card actions to store calls.
 * The whole card list is rebuilt, and changed emitted, whenever the budgets, transactions or
 * selected month change. Actions find their card by category name through indexOf. Opening a card
 * or setting a limit posts an editor sheet to the store, and reordering goes through moveBudget.
 */
#include "kestova/screens/planning/BudgetsModel.h"

#include "kestova/metrics/Metrics.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Color.h"

#include <algorithm>

namespace kestova {

BudgetsModel::BudgetsModel(DataStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    // The cards follow the budgets, the month's spending and the month.
    for (auto signal :
         {&DataStore::budgetsChanged, &DataStore::transactionsChanged, &DataStore::selectedMonthChanged})
        connect(&store, signal, this, &BudgetsModel::refresh);
    refresh();
}

BudgetsModel::Card BudgetsModel::cardFor(const BudgetRow &row)
{
    Card card;
    card.category = row.category;
    card.limit = row.limit;
    // Only a positive limit counts; a row with limit 0 gets one of the set-limit layouts.
    card.hasLimit = row.limit > 0;
    const QString spent = wholeDollars(row.spent) + QStringLiteral(" spent");
    if (card.hasLimit) {
        card.chipText = QString::number(row.pct) + QLatin1Char('%');
        // From the rounded percentage: 85 is success, 86 to 100 warning, 101 and above caution. At
        // 120 the chip reads "120%", the bar is full since 1.2 is capped at 1.0, and it takes the
        // fixed over-limit colour instead of the category colour.
        card.chipTone = row.pct >= 101  ? ChipTone::caution
                        : row.pct >= 86 ? ChipTone::warning
                                        : ChipTone::success;
        // From the rounded percentage, so the bar agrees with the chip.
        card.barFraction = std::min(double(row.pct) / 100.0, 1.0);
        card.barColor =
            row.pct >= 101 ? colorFromHex(QStringLiteral("#c2603f")) : categoryColor(row.category);
        card.spentText = spent;
        card.limitText = QStringLiteral("of ") + wholeDollars(row.limit);
    } else if (row.spent > 0) {
        card.spentText = spent;
        card.setLimit = SetLimit::trailing;
    } else {
        card.setLimit = SetLimit::leading;
    }
    return card;
}

void BudgetsModel::refresh()
{
    QList<Card> cards;
    const QList<BudgetRow> &rows = m_store.metrics().budgetRows;
    cards.reserve(rows.size());
    for (const BudgetRow &row : rows)
        cards.append(cardFor(row));
    // The list is swapped in whole, so listeners never see a partly built one.
    m_cards = std::move(cards);
    emit changed();
}

qsizetype BudgetsModel::indexOf(const QString &category) const
{
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (m_cards[i].category == category)
            return i;
    }
    // -1 marks an unknown category; every caller checks for it before indexing.
    return -1;
}

void BudgetsModel::shown()
{
    m_store.seedDefaultBudgets();
}

void BudgetsModel::addCategory()
{
    m_store.setSheet(AppSheet::budgetNew());
}

void BudgetsModel::openCard(const QString &category)
{
    const qsizetype i = indexOf(category);
    if (i < 0)
        return;
    // The edit sheet carries the card's current limit, so the editor field starts filled.
    m_store.setSheet(AppSheet::budgetEdit(Budget{category, m_cards[i].limit}));
}

void BudgetsModel::setLimitFor(const QString &category)
{
    // A limit of 0 makes the editor open with an empty limit field.
    m_store.setSheet(AppSheet::budgetEdit(Budget{category, 0}));
}

bool BudgetsModel::drop(const QStringList &texts, const QString &target)
{
    // Only the first dragged text counts, and dropping a card on itself is refused.
    if (texts.isEmpty() || texts.first() == target)
        return false;
    m_store.moveBudget(texts.first(), target);
    return true;
}

bool BudgetsModel::moveBy(const QString &category, int step)
{
    const qsizetype i = indexOf(category);
    const qsizetype j = i + step;
    // With three cards, the last one with step +1 gives j = 3, which is out of range and refused.
    // A step of 0, or a category not on a card, is refused too.
    if (i < 0 || j < 0 || j >= m_cards.size() || j == i)
        return false;
    return drop({category}, m_cards[j].category);
}

} // namespace kestova
