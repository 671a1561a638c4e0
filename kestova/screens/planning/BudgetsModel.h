#pragma once

#include "kestova/components/ChipTone.h"
#include "kestova/metrics/BudgetRow.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

namespace kestova {

class DataStore;

// The budgets screen without its widgets: one card per budget of the ledger
// for the store's selected month, in ledger order, and the intents of the
// screen (add, open, set a limit, reorder, seed the defaults).
class BudgetsModel : public QObject {
    Q_OBJECT
public:
    // Where a card without a limit shows its "Set limit" button.
    enum class SetLimit { hidden, leading, trailing };

    // Everything one card shows.
    struct Card {
        QString category;
        double limit = 0;
        bool hasLimit = false; // chip and bar shown
        QString chipText;      // "92%"
        ChipTone chipTone = ChipTone::success;
        double barFraction = 0;
        QColor barColor;
        QString spentText; // "$1,234 spent"; empty when nothing is shown on the left
        QString limitText; // "of $2,500"; empty without a limit
        SetLimit setLimit = SetLimit::hidden;
    };

    explicit BudgetsModel(DataStore &store, QObject *parent = nullptr);

    DataStore &store() const { return m_store; }
    const QList<Card> &cards() const { return m_cards; }
    qsizetype indexOf(const QString &category) const;

    static inline const QString title = QStringLiteral("Budgets");
    static inline const QString subtitle =
        QStringLiteral("Set a monthly cap per category \u2014 Nelka tracks you against it in real time.");
    static inline const QString addText = QStringLiteral("Add category");
    static inline const QString setLimitText = QStringLiteral("Set limit");

    // ---- intents ----
    // The screen came into view: the default budgets when there are none.
    void shown();
    void addCategory();
    // A click on the card (or Return on it): the editor at the stored limit.
    void openCard(const QString &category);
    // "Set limit": the editor at limit 0.
    void setLimitFor(const QString &category);
    // A plain text dropped on the card of `target`. Refused (false, nothing
    // changes) when nothing was dropped or the text is the target itself;
    // otherwise the two budgets swap places (a text naming no budget changes
    // nothing) and the drop is taken.
    bool drop(const QStringList &texts, const QString &target);
    // Alt+Left/Right: swaps the card with its neighbour `step` places away
    // through the same operation as a drop; false when there is none.
    bool moveBy(const QString &category, int step);

    // ---- rules, public for the tests ----
    static Card cardFor(const BudgetRow &row);

signals:
    void changed();

private:
    void refresh();

    DataStore &m_store;
    QList<Card> m_cards;
};

} // namespace kestova
