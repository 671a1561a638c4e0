/*
 * Exercises RecordTableModel, a table over plain structs built from column definitions and an id
 * function, through RecordFilterProxy, which sorts, applies a screen's row condition and searches
 * the shown text. The fixture's Amount column shows two-decimal text but sorts by the number. The
 * tests check the proxy's order, the filter combined with search, that updateRow changes one row
 * in place with a single dataChanged, and that setRows resets the model and its id lookup.
 */
#include "kestova/screens/common/RecordTableModel.h"
#include "kestova/screens/common/RecordFilterProxy.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kestova::test {
namespace {

// amount defaults to 0 and expense to true, so three-field row literals below are expenses.
struct Entry {
    QString id;
    QString merchant;
    double amount = 0;
    bool expense = true;
};

using EntryModel = RecordTableModel<Entry>;

// Rows keep the order given, t1 to t4, which the index checks below rely on.
std::unique_ptr<EntryModel> entryModel()
{
    // Each column has a header and a display function; Amount adds a sort function and an
    // alignment.
    QList<EntryModel::Column> columns = {
        {QStringLiteral("Merchant"), [](const Entry &e) { return QVariant(e.merchant); }},
        // Shown as text, sorted as a number.
        {QStringLiteral("Amount"), [](const Entry &e) { return QVariant(QString::number(e.amount, 'f', 2)); },
         [](const Entry &e) { return QVariant(e.amount); }, Qt::AlignRight | Qt::AlignVCenter},
    };
    // The second argument maps a row to its id, which IdRole, rowOf and updateRow use.
    auto model = std::make_unique<EntryModel>(columns, [](const Entry &e) { return e.id; });
    model->setRows({
        {QStringLiteral("t1"), QStringLiteral("Figma"), 9.5},
        {QStringLiteral("t2"), QStringLiteral("acme cloud"), 100},
        {QStringLiteral("t3"), QStringLiteral("Client payment"), 2500, false},
        {QStringLiteral("t4"), QStringLiteral("Bakery"), 12},
    });
    return model;
}

// Reads column 0's shown text in the model's current row order; on the proxy this reflects sorting
// and filtering.
QStringList column0(const QAbstractItemModel &model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.index(row, 0).data().toString();
    return shown;
}

TEST(RecordTableModel, SortsByKeyFiltersAndSearchesBehindTheProxy)
{
    auto model = entryModel();
    RecordFilterProxy proxy;
    proxy.setSourceModel(model.get());
    // Fatal mode stops the test at the first model rule broken by any change below.
    QAbstractItemModelTester conformance(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Amount"));
    EXPECT_EQ(model->index(1, 0).data(IdRole).toString(), QStringLiteral("t2"));

    // Amounts sort as numbers ("9.50" before "100.00"); names ignore case.
    proxy.sort(1, Qt::AscendingOrder);
    // Sorted as text, "100.00" would come before "9.50"; the order 9.5, 12, 100, 2500 shows the
    // sort function is used.
    EXPECT_EQ(column0(proxy), (QStringList{QStringLiteral("Figma"), QStringLiteral("Bakery"),
                                           QStringLiteral("acme cloud"), QStringLiteral("Client payment")}));
    proxy.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(column0(proxy), (QStringList{QStringLiteral("acme cloud"), QStringLiteral("Bakery"),
                                           QStringLiteral("Client payment"), QStringLiteral("Figma")}));

    // The screen's own condition and the search text both apply.
    proxy.setFilter([&](int row) { return model->row(row).expense; });
    // The padding is trimmed and case ignored: "Client payment" contains "c" but is filtered out
    // as income, and "Figma" and "Bakery" lack it.
    proxy.setSearchText(QStringLiteral("  C "));
    EXPECT_EQ(column0(proxy), (QStringList{QStringLiteral("acme cloud")}));
    // The search reaches every column's shown text.
    proxy.setSearchText(QStringLiteral("9.50"));
    // "9.50" appears only in the Amount column's text, so a match proves search goes beyond column
    // 0.
    EXPECT_EQ(column0(proxy), (QStringList{QStringLiteral("Figma")}));
    proxy.setSearchText(QString());
    // With the search cleared, only the expense filter remains: three rows.
    EXPECT_EQ(proxy.rowCount(), 3);
}

TEST(RecordTableModel, AnUpdatedRowChangesInPlaceAndIsSortedAndFilteredAgain)
{
    auto model = entryModel();
    RecordFilterProxy proxy;
    proxy.setSourceModel(model.get());
    proxy.sort(1, Qt::AscendingOrder);
    // Sorting and search are set before the update, so the last check shows the proxy re-sorting
    // and re-filtering on dataChanged.
    proxy.setSearchText(QStringLiteral("a"));
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    // An unknown id returns false; the counts below show it emitted nothing either.
    EXPECT_FALSE(model->updateRow({QStringLiteral("missing"), QStringLiteral("x"), 1}));
    ASSERT_TRUE(model->updateRow({QStringLiteral("t1"), QStringLiteral("Figma Pro"), 5000}));
    EXPECT_EQ(reset.count(), 0);
    // One dataChanged and no reset; it spans row 0 from the first column to the last (1).
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.first().at(1).toModelIndex().column(), 1);
    EXPECT_EQ(model->rowOf(QStringLiteral("t1")), 0);
    // Now the largest amount, and it matches the search by its new name.
    EXPECT_EQ(column0(proxy).last(), QStringLiteral("Figma Pro"));

    // setRows replaces everything with one modelReset and rebuilds the id lookup, so t1 is no
    // longer found.
    model->setRows({{QStringLiteral("n1"), QStringLiteral("Only"), 1}});
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model->rowOf(QStringLiteral("t1")), -1);
    EXPECT_EQ(model->rowOf(QStringLiteral("n1")), 0);
}

} // namespace
} // namespace kestova::test
