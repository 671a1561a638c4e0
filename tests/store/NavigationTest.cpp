/*
 * Checks the navigation value types and the store's section and month handling. Raw values must
 * match exactly and survive a round trip, and each sheet id joins a kind prefix to its record's
 * key. On the store, navigate() writes the section under lastSectionKey while setSection() does
 * not, and a stored section is restored only from an exact raw value. Month stepping stops at the
 * current month. The store-backed tests use the StoreTest fixture, whose manual clock sets the
 * current month.
 */
#include "StoreFakes.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

TEST(NavigationTypes, SectionRawValuesTitlesAndParsing)
{
    // Eleven sections are expected, and the loop below then round-trips each of them through
    // rawValue and fromRawValue.
    ASSERT_EQ(allSections.size(), 11u);
    EXPECT_EQ(rawValue(Section::duplicates), QStringLiteral("duplicates"));
    EXPECT_EQ(title(Section::duplicates), QStringLiteral("Possible Duplicates"));
    EXPECT_EQ(title(Section::overview), QStringLiteral("Overview"));
    EXPECT_EQ(title(Section::settings), QStringLiteral("Settings"));
    EXPECT_EQ(id(Section::taxes), QStringLiteral("taxes"));
    for (Section section : allSections)
        EXPECT_EQ(fromRawValue<Section>(rawValue(section)), section);
    // Titles, a leading blank, an unknown word and the empty string all fail, so parsing accepts
    // only the exact raw value, with no trimming and no match on titles.
    for (const char *bad : {"Possible Duplicates", "Overview", " overview", "foo", ""})
        EXPECT_FALSE(fromRawValue<Section>(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(NavigationTypes, FilterAndTabRawValuesAreExact)
{
    EXPECT_EQ(fromRawValue<TxFilter>(u"review"), TxFilter::review);
    // Matching is case-sensitive both ways: TxFilter raw values are lower case, RevenueTab raw
    // values are capitalised, so each fails in the other case.
    EXPECT_FALSE(fromRawValue<TxFilter>(u"Review").has_value());
    EXPECT_EQ(rawValue(TxFilter::expense), QStringLiteral("expense"));
    EXPECT_EQ(fromRawValue<RevenueTab>(u"Products"), RevenueTab::products);
    EXPECT_FALSE(fromRawValue<RevenueTab>(u"products").has_value());
    // The RevenueTab id keeps its capital letter.
    EXPECT_EQ(id(RevenueTab::invoices), QStringLiteral("Invoices"));
}

TEST(NavigationTypes, SheetIdsPrefixTheRecordId)
{
    Transaction txn;
    txn.id = QStringLiteral("t-1");
    Budget budget;
    budget.category = QStringLiteral("Travel");
    Invoice invoice;
    invoice.id = QStringLiteral("inv-9");
    Vendor vendor;
    vendor.id = QStringLiteral("v-2");
    Subscription sub;
    sub.id = QStringLiteral("s-3");
    Product product;
    product.id = QStringLiteral("p-4");
    // Record sheets join a kind prefix to the record's id (the budget uses its category instead,
    // as it has no id); sheets without a record have a fixed id.
    const std::pair<AppSheet, const char *> cases[] = {
        {AppSheet::txnEdit(txn), "txn-t-1"},
        {AppSheet::detail(txn), "detail-t-1"},
        {AppSheet::subEdit(sub), "sub-s-3"},
        {AppSheet::budgetEdit(budget), "budget-Travel"},
        {AppSheet::productEdit(product), "product-p-4"},
        {AppSheet::invoiceEdit(invoice), "invoice-inv-9"},
        {AppSheet::invoicePreview(invoice), "preview-inv-9"},
        {AppSheet::vendorEdit(vendor), "vendor-edit-v-2"},
        {AppSheet::vendorDetail(vendor), "vendor-detail-v-2"},
        {AppSheet::mergeVendor(vendor), "merge-vendor-v-2"},
        {AppSheet::txnNew(), "txn-new"},
        {AppSheet::subNew(), "sub-new"},
        {AppSheet::budgetNew(), "budget-new"},
        {AppSheet::productNew(), "product-new"},
        {AppSheet::invoiceNew(), "invoice-new"},
        {AppSheet::vendorNew(), "vendor-new"},
        {AppSheet::reports(), "reports"},
    };
    for (const auto &[sheet, expected] : cases)
        EXPECT_EQ(sheet.id(), QString::fromUtf8(expected));
    // The payload is a copy taken when the sheet opened.
    const AppSheet sheet = AppSheet::txnEdit(txn);
    // Changing the source record after the sheet was made must not reach the sheet's copy.
    txn.id = QStringLiteral("changed");
    EXPECT_EQ(sheet.transaction()->id, QStringLiteral("t-1"));
    // An accessor for another record kind returns null.
    EXPECT_EQ(sheet.vendor(), nullptr);
}

TEST_F(StoreTest, NavigateRemembersTheSectionAndCountsAsActivity)
{
    DataStore &s = startStore();
    // Moving the clock first makes the activity time differ from the start time, so the check
    // below proves that navigate() set it.
    manualClock.advance(std::chrono::seconds(90));
    s.navigate(Section::duplicates);
    EXPECT_EQ(s.section(), Section::duplicates);
    EXPECT_EQ(QSettings().value(DataStore::lastSectionKey).toString(), QStringLiteral("duplicates"));
    EXPECT_EQ(s.lastActivityDate(), manualClock.now());

    // The same section again still stores and refreshes the activity time.
    manualClock.advance(std::chrono::seconds(5));
    s.navigate(Section::duplicates);
    EXPECT_EQ(s.lastActivityDate(), manualClock.now());

    // A direct switch (as the import start does) is not remembered.
    s.setSection(Section::receipts);
    // Still the value written by navigate(), not receipts.
    EXPECT_EQ(QSettings().value(DataStore::lastSectionKey).toString(), QStringLiteral("duplicates"));
}

TEST_F(StoreTest, StoredSectionIsRestoredOnlyWhenItIsARawValue)
{
    // A title-cased or unknown stored value falls back to overview. Resetting the store after each
    // case lets the next makeStore() read the setting again.
    for (const auto &[stored, expected] :
         {std::pair{"settings", Section::settings}, std::pair{"Settings", Section::overview},
          std::pair{"foo", Section::overview}, std::pair{"duplicates", Section::duplicates}}) {
        QSettings().setValue(DataStore::lastSectionKey, QString::fromUtf8(stored));
        EXPECT_EQ(makeStore().section(), expected) << stored;
        store.reset();
    }
}

TEST_F(StoreTest, MonthSelectionNeverPassesTheCurrentMonth)
{
    DataStore &s = startStore();
    // The store starts in January 2026, the fixture clock's month, so stepping forward is refused.
    s.showNextMonth();
    EXPECT_EQ(s.selectedMonth(), QStringLiteral("2026-01"));
    s.showPreviousMonth();
    EXPECT_EQ(s.selectedMonth(), QStringLiteral("2025-12"));
    s.showNextMonth(); // December of last year to January of this one
    EXPECT_EQ(s.selectedMonth(), QStringLiteral("2026-01"));
    // Thirty steps back from January 2026 give July 2023: 24 steps reach January 2024 and six more
    // reach July 2023.
    for (int i = 0; i < 30; ++i)
        s.showPreviousMonth();
    EXPECT_EQ(s.selectedMonth(), QStringLiteral("2023-07"));
    s.goToCurrentMonth();
    EXPECT_EQ(s.selectedMonth(), QStringLiteral("2026-01"));
}
