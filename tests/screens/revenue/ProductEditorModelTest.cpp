/*
 * Tests ProductEditorModel's static text parsers and the form's add, edit, remove and cancel paths
 * against a started store. The parsers turn typed price, commission and unit texts into numbers,
 * reading anything they cannot parse as zero, and skuSlug derives a SKU from the name. The form
 * takes its starting texts from the stored product or from defaults; save either appends a new
 * product or rewrites the existing one, then closes the sheet and shows a toast.
 */
#include "RevenueTestSupport.h"

#include "kestova/screens/revenue/ProductEditorModel.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kestova::test {
namespace {

class ProductEditorModelTest : public RevenueTest {
protected:
    void SetUp() override
    {
        RevenueTest::SetUp();
        // Typed numbers are read with the default locale, so it is fixed to US English for the
        // grouping comma and decimal point, and set back to C afterwards so no other test inherits
        // it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        RevenueTest::TearDown();
    }
};

TEST_F(ProductEditorModelTest, TypedNumbersReadOrCountAsZero)
{
    // Price reading trims spaces and drops the currency sign and the minus sign; in a US locale
    // "4,99" is a grouped 499. Non-numbers, non-finite or overflowing values and the over-large
    // 2e12 all read as zero.
    const std::pair<const char *, double> prices[] = {{"$1,299.50", 1299.5},
                                                      {" 4.99 ", 4.99},
                                                      {"4,99", 499},
                                                      {"-5", 5},
                                                      {"abc", 0},
                                                      {"", 0},
                                                      {"nan", 0},
                                                      {"inf", 0},
                                                      {"1e400", 0},
                                                      {"2e12", 0}};
    for (const auto &[text, value] : prices)
        EXPECT_EQ(ProductEditorModel::priceValue(QString::fromUtf8(text)), value) << text;

    // Commission is stricter: spaces, a percent sign or a comma make it 0, a leading plus is
    // accepted, negatives become 0 and values above 100 are clamped to 100.
    const std::pair<const char *, double> commissions[] = {
        {"150", 100}, {"-5", 0},  {"15%", 0},   {" 15", 0}, {"15.5", 15.5}, {"+30", 30},
        {"nan", 0},   {"inf", 0}, {"1e400", 0}, {"8,5", 0}, {"", 0}};
    for (const auto &[text, value] : commissions)
        EXPECT_EQ(ProductEditorModel::commissionValue(QString::fromUtf8(text)), value) << text;

    // Units must be a whole, non-negative integer without spaces; a value too large to fit reads
    // as 0.
    const std::pair<const char *, qint64> units[] = {
        {"-3", 0}, {"2.5", 0}, {"+4", 4}, {"12", 12}, {"", 0}, {" 4", 0}, {"99999999999999999999", 0}};
    for (const auto &[text, value] : units)
        EXPECT_EQ(ProductEditorModel::unitsValue(QString::fromUtf8(text)), value) << text;

    EXPECT_EQ(ProductEditorModel::grossFor(2.5, 3), 7.5);
    // Gross is rounded to cents: 0.125 × 1 gives 0.13.
    EXPECT_EQ(ProductEditorModel::grossFor(0.125, 1), 0.13);

    // The slug lowercases and keeps letters of any script, digits and hyphens while dropping
    // spaces and punctuation; a name of only punctuation yields an empty slug, while an empty name
    // yields the default.
    const std::pair<const char *, const char *> slugs[] = {
        {"My App 2!", "myapp2"}, {"Pro-Tool", "pro-tool"}, {"Café Ñandú", "caféñandú"}, {"Счёт 7", "счёт7"},
        {"!!! ?", ""},           {"", "new-product"}};
    for (const auto &[name, slug] : slugs)
        EXPECT_EQ(ProductEditorModel::skuSlug(QString::fromUtf8(name)), QString::fromUtf8(slug)) << name;
}

TEST_F(ProductEditorModelTest, AddingUntouchedMakesANamedProductWithSixEmptyMonths)
{
    store->setSheet(AppSheet::productNew());
    // An empty optional means a new product.
    ProductEditorModel form(*store, std::nullopt);
    EXPECT_EQ(form.title(), "Add product");
    EXPECT_EQ(form.saveLabel(), "Add");
    EXPECT_FALSE(form.deleteLabel());
    EXPECT_EQ(form.commission(), "0");
    form.save();
    EXPECT_FALSE(store->sheet());
    EXPECT_EQ(toast(), "Product added");
    ASSERT_EQ(store->data().products.size(), 1);
    const Product &p = store->data().products.first();
    // New ids are "p-" followed by eight uppercase hexadecimal digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^p-[0-9A-F]{8}$")).match(p.id).hasMatch())
        << p.id.toStdString();
    EXPECT_EQ(p.name, "New product");
    EXPECT_EQ(p.sku, "new-product");
    EXPECT_TRUE(p.platform.isEmpty());
    EXPECT_EQ(p.kind, Product::Kind::PaidApp);
    EXPECT_EQ(p.price, 0);
    EXPECT_EQ(p.commissionPct, 0);
    EXPECT_EQ(p.color, "#3f6ea3");
    ASSERT_EQ(p.series.size(), 6);
    // The six months end at the selected month, January 2026, and start five months earlier.
    EXPECT_EQ(p.series.first().ym, "2025-08");
    EXPECT_EQ(p.series.last().ym, "2026-01");
    for (const Product::Point &point : p.series)
        EXPECT_TRUE(point.units == 0 && point.gross == 0);
}

TEST_F(ProductEditorModelTest, AddingPutsTheUnitsInThisMonth)
{
    ProductEditorModel form(*store, std::nullopt);
    form.setName(QStringLiteral("My App 2!"));
    form.setPrice(QStringLiteral("$2.50"));
    form.setUnits(QStringLiteral("3"));
    // 150 is clamped to 100 when the record is built.
    form.setCommission(QStringLiteral("150"));
    form.setKind(Product::Kind::Service);
    const Product p = form.record();
    EXPECT_EQ(p.name, "My App 2!");
    EXPECT_EQ(p.sku, "myapp2");
    EXPECT_EQ(p.kind, Product::Kind::Service);
    EXPECT_EQ(p.commissionPct, 100);
    EXPECT_EQ(p.series.last().units, 3);
    // Only the selected month gets the units; its gross is price × units, 2.50 × 3 = 7.50, and
    // earlier months stay at zero.
    EXPECT_EQ(p.series.last().gross, 7.5);
    EXPECT_EQ(p.series.first().gross, 0);
}

TEST_F(ProductEditorModelTest, EditingRevaluesEveryMonthAndKeepsClearedTexts)
{
    Product stored = product("p-1", "Ledgerly", 2, 15.5, {{"2025-12", 5, 10}, {"2026-01", 3, 6}});
    plant([&](AppData &d) { d.products = {stored}; });
    ProductEditorModel form(*store, stored);
    EXPECT_EQ(form.title(), "Edit product");
    EXPECT_EQ(form.saveLabel(), "Save changes");
    EXPECT_EQ(form.deleteLabel(), "Remove product");
    // Reopened: two decimals for the price, no trailing zeros for the fee.
    EXPECT_EQ(form.price(), "2.00");
    EXPECT_EQ(form.commission(), "15.5");
    // The units field shows the selected month's units, here January's 3.
    EXPECT_EQ(form.units(), "3");

    // A cleared name and SKU fall back to the stored values, while the platform keeps its spaces
    // exactly as typed.
    form.setName(QString());
    form.setSku(QString());
    form.setPlatform(QStringLiteral("  "));
    form.setPrice(QStringLiteral("4"));
    form.setUnits(QStringLiteral("7"));
    form.save();
    EXPECT_EQ(toast(), "Product updated");
    const Product &p = store->data().products.first();
    EXPECT_EQ(p.id, "p-1");
    EXPECT_EQ(p.name, "Ledgerly");
    EXPECT_EQ(p.sku, "com.example.p-1");
    EXPECT_EQ(p.platform, "  ");
    EXPECT_EQ(p.price, 4);
    // The new price revalues every month: December 5 × 4 = 20, January 7 × 4 = 28.
    EXPECT_EQ(p.series, (QList<Product::Point>{{"2025-12", 5, 20}, {"2026-01", 7, 28}}));
}

TEST_F(ProductEditorModelTest, EditingAProductFromAnEarlierMonthKeepsThisMonthsUnits)
{
    Product stored = product("p-1", "Old", 3, 0, {{"2025-11", 2, 6}});
    plant([&](AppData &d) { d.products = {stored}; });
    ProductEditorModel form(*store, stored);
    // No point exists for January, so the field shows 0.
    EXPECT_EQ(form.units(), "0");
    form.setUnits(QStringLiteral("6"));
    form.save();
    EXPECT_EQ(store->data().products.first().series,
              (QList<Product::Point>{{"2025-11", 2, 6}, {"2026-01", 6, 18}}));
    ProductEditorModel reopened(*store, store->data().products.first());
    EXPECT_EQ(reopened.units(), "6");
}

TEST_F(ProductEditorModelTest, RemovingDeletesAndCancelChangesNothing)
{
    Product stored = product("p-1", "Gone", 1, 0, {});
    plant([&](AppData &d) { d.products = {stored, product("p-2", "Stays", 1, 0, {})}; });
    store->setSheet(AppSheet::productEdit(stored));
    ProductEditorModel cancelled(*store, stored);
    cancelled.setName(QStringLiteral("Changed"));
    // close drops the sheet without writing the edited name.
    cancelled.close();
    EXPECT_FALSE(store->sheet());
    EXPECT_EQ(store->data().products.first().name, "Gone");

    ProductEditorModel form(*store, stored);
    // remove deletes only the matching id and leaves the other product.
    form.remove();
    EXPECT_EQ(toast(), "Product removed");
    ASSERT_EQ(store->data().products.size(), 1);
    EXPECT_EQ(store->data().products.first().id, "p-2");
}

} // namespace
} // namespace kestova::test
