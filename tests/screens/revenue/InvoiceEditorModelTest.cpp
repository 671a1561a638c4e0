/*
 * Checks the invoice editor model against a store on a fixed clock and a US English locale. It
 * covers the defaults a new invoice is saved with, numbers made from the company's initial,
 * tax-rate text parsing and the totals it drives, cent rounding per line, and how unreadable
 * quantities and rates are handled. It also covers dropping blank lines and loading a stored
 * invoice, where the paid date follows the status. Each test edits a form through its setters,
 * then reads record(), the displayed texts or the store after save() or remove().
 */
#include "RevenueTestSupport.h"

#include "kestova/screens/revenue/InvoiceEditorModel.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kestova::test {
namespace {

class InvoiceEditorModelTest : public RevenueTest {
protected:
    void SetUp() override
    {
        RevenueTest::SetUp();
        // Parsing of "1,234.5" and the "$3,703.50" texts expected below depend on this locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        // Restores the C locale so later tests do not inherit US number formats.
        QLocale::setDefault(QLocale::c());
        RevenueTest::TearDown();
    }

    static bool isNumber(const QString &number, const QString &prefix)
    {
        // Matches the escaped prefix, a hyphen and exactly nine uppercase letters or digits; for
        // example "K-AB12CD34E" matches prefix "K".
        return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix) +
                                  QStringLiteral("-[A-Z0-9]{9}$"))
            .match(number)
            .hasMatch();
    }
};

TEST_F(InvoiceEditorModelTest, SavingANewInvoiceAtOnceStoresItsDefaults)
{
    store->setSheet(AppSheet::invoiceNew());
    InvoiceEditorModel form(*store, std::nullopt);
    EXPECT_EQ(form.title(), "New invoice");
    EXPECT_FALSE(form.deleteLabel());
    EXPECT_TRUE(isNumber(form.number(), "K")) << form.number().toStdString();
    ASSERT_EQ(form.lines().size(), 1);
    EXPECT_FALSE(form.canRemoveLines());
    // The form's single line is blank, so it is dropped and the stored invoice has no items; issue
    // and due dates both default to the fixture's today.
    form.save();
    EXPECT_FALSE(store->sheet());
    EXPECT_EQ(toast(), "Invoice created");
    ASSERT_EQ(store->data().invoices.size(), 1);
    const Invoice &inv = store->data().invoices.first();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^inv-[0-9A-F]{8}$")).match(inv.id).hasMatch());
    EXPECT_EQ(inv.number, form.number());
    EXPECT_EQ(inv.client, "Untitled client");
    EXPECT_TRUE(inv.email.isEmpty() && inv.note.isEmpty());
    EXPECT_EQ(inv.issueDate, "2026-01-15");
    EXPECT_EQ(inv.dueDate, "2026-01-15");
    EXPECT_EQ(inv.status, Invoice::Status::Draft);
    EXPECT_FALSE(inv.paidDate);
    EXPECT_EQ(inv.taxRate, 0);
    EXPECT_TRUE(inv.items.isEmpty());

    // New invoices go first.
    InvoiceEditorModel second(*store, std::nullopt);
    second.setClient(QStringLiteral("Northwind Labs"));
    // The second invoice is saved after the first yet is expected at index 0.
    second.save();
    EXPECT_EQ(store->data().invoices.first().client, "Northwind Labs");
}

TEST_F(InvoiceEditorModelTest, NumbersTakeTheCompanysInitial)
{
    const std::pair<const char *, const char *> cases[] = {
        {"linden works", "L"}, {"", "K"}, {"Östra AB", "Ö"}, {"ßeta", "SS"}, {" spaced", " "}};
    for (const auto &[company, prefix] : cases) {
        const QString number = InvoiceEditorModel::makeInvoiceNumber(QString::fromUtf8(company));
        EXPECT_TRUE(isNumber(number, QString::fromUtf8(prefix))) << company << " -> " << number.toStdString();
    }
    // An emptied number gets a fresh one on save; blanks are kept as typed.
    plant([](AppData &d) { d.settings.company = QStringLiteral("acme"); });
    Invoice stored = invoice("inv-1", "A-1", "2026-01-02", Invoice::Status::Sent, {});
    plant([&](AppData &d) { d.invoices = {stored}; });
    InvoiceEditorModel form(*store, stored);
    // An empty number is replaced by a fresh one built from the stored company, so its prefix is
    // "A".
    form.setNumber(QString());
    EXPECT_TRUE(isNumber(form.record().number, "A"));
    form.setNumber(QStringLiteral("  "));
    EXPECT_EQ(form.record().number, "  ");
}

TEST_F(InvoiceEditorModelTest, TaxRateTextsAndTotals)
{
    InvoiceEditorModel form(*store, std::nullopt);
    const QString first = form.lines().first().id;
    form.setDesc(first, QStringLiteral("Design"));
    form.setQty(first, QStringLiteral("3"));
    // With the US locale, the comma is read as a thousands separator, so the rate is 1234.5 and
    // the line is 3 × 1234.5 = 3703.50.
    form.setRate(first, QStringLiteral("1,234.5"));
    form.addLine();
    const QString second = form.lines().last().id;
    form.setDesc(second, QStringLiteral("Hosting"));
    form.setQty(second, QStringLiteral("2"));
    form.setRate(second, QStringLiteral("10"));
    EXPECT_EQ(form.lineAmount(first), "$3,703.50");
    EXPECT_EQ(form.subtotalText(), "$3,723.50");

    struct Case {
        const char *text;
        bool shown;
        double stored;
        const char *tax;
        const char *total;
    };
    // Each case runs against a subtotal of 3723.50; for example, 8.25% gives 307.18875, rounded to
    // 307.19, for a total of 4030.69. Texts that are not a plain finite number, including a comma
    // decimal, a leading space or a percent sign, store 0 and leave the total unchanged.
    const Case cases[] = {
        {"8.25", true, 8.25, "$307.19", "$4,030.69"},
        {"8.5", true, 8.5, "$316.50", "$4,040.00"},
        // A negative rate lowers the total but shows no tax row.
        {"-10", false, -10, "-$372.35", "$3,351.15"},
        {"+5", true, 5, "$186.18", "$3,909.68"},
        {"8,5", false, 0, "$0.00", "$3,723.50"},
        {" 8", false, 0, "$0.00", "$3,723.50"},
        {"8%", false, 0, "$0.00", "$3,723.50"},
        {"nan", false, 0, "$0.00", "$3,723.50"},
        {"inf", false, 0, "$0.00", "$3,723.50"},
        {"1e400", false, 0, "$0.00", "$3,723.50"},
        {"0", false, 0, "$0.00", "$3,723.50"},
        {"", false, 0, "$0.00", "$3,723.50"},
    };
    for (const Case &c : cases) {
        form.setTaxRate(QString::fromUtf8(c.text));
        EXPECT_EQ(form.taxShown(), c.shown) << c.text;
        EXPECT_EQ(form.record().taxRate, c.stored) << c.text;
        if (c.shown) {
            QString tax = QString::fromUtf8(c.tax);
            // Where the minus sign is placed differs between formats, so "$-" is rewritten to "-$"
            // before comparing.
            EXPECT_EQ(form.taxText().replace(QStringLiteral("$-"), QStringLiteral("-$")), tax) << c.text;
        }
        EXPECT_EQ(form.totalText(), QString::fromUtf8(c.total)) << c.text;
    }
}

TEST_F(InvoiceEditorModelTest, LinesRoundToTheCentAndAddUp)
{
    InvoiceEditorModel form(*store, std::nullopt);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            form.addLine();
        const QString id = form.lines().last().id;
        form.setQty(id, QStringLiteral("3"));
        // 3 × 0.125 = 0.375 rounds to 0.38 for each line.
        form.setRate(id, QStringLiteral("0.125"));
        EXPECT_EQ(form.lineAmount(id), "$0.38");
    }
    // Lines are rounded before they are added: 3 × 0.38 = 1.14, whereas summing unrounded lines
    // would give 1.125.
    EXPECT_EQ(form.subtotalText(), "$1.14");
    EXPECT_EQ(form.totalText(), "$1.14");
}

TEST_F(InvoiceEditorModelTest, UnreadableQuantityOrRateKeepsTheLastGoodValue)
{
    InvoiceEditorModel form(*store, std::nullopt);
    const QString id = form.lines().first().id;
    form.setRate(id, QStringLiteral("12"));
    form.setQty(id, QStringLiteral("1.5"));
    EXPECT_EQ(form.lineAmount(id), "$18.00");
    // Each bad text sets the invalid flag but keeps the last parsed value, so the amount stays 1.5
    // × 12 = 18.00.
    for (const char *bad : {"abc", "nan", "inf", "1e400", ""}) {
        form.setQty(id, QString::fromUtf8(bad));
        EXPECT_TRUE(form.line(id)->qtyInvalid) << bad;
        EXPECT_EQ(form.line(id)->qty, 1.5) << bad;
        form.setRate(id, QString::fromUtf8(bad));
        EXPECT_TRUE(form.line(id)->rateInvalid) << bad;
        EXPECT_EQ(form.line(id)->rate, 12) << bad;
    }
    EXPECT_EQ(form.lineAmount(id), "$18.00");
    form.setQty(id, QStringLiteral("2"));
    // A readable value clears the flag and reaches record().
    EXPECT_FALSE(form.line(id)->qtyInvalid);
    EXPECT_EQ(form.record().items.first().qty, 2);
    EXPECT_EQ(form.record().items.first().rate, 12);
}

TEST_F(InvoiceEditorModelTest, BlankLinesAreDroppedOnSave)
{
    InvoiceEditorModel form(*store, std::nullopt);
    const QString blank = form.lines().first().id;
    // A line is dropped only when it has both no description and a zero rate; a quantity alone
    // does not keep it.
    form.setQty(blank, QStringLiteral("5")); // no description, rate 0: dropped
    form.addLine();
    const QString noDesc = form.lines().last().id;
    form.setRate(noDesc, QStringLiteral("12"));
    form.addLine();
    const QString noRate = form.lines().last().id;
    form.setDesc(noRate, QStringLiteral("Goodwill"));
    EXPECT_TRUE(form.canRemoveLines());
    const Invoice inv = form.record();
    ASSERT_EQ(inv.items.size(), 2);
    EXPECT_EQ(inv.items[0].rate, 12);
    EXPECT_EQ(inv.items[1].desc, "Goodwill");

    form.removeLine(blank);
    form.removeLine(noDesc);
    ASSERT_EQ(form.lines().size(), 1);
    EXPECT_FALSE(form.canRemoveLines());
    // Removing the only remaining line does nothing, so the form always keeps at least one line.
    form.removeLine(noRate); // the last line stays
    EXPECT_EQ(form.lines().size(), 1);
}

TEST_F(InvoiceEditorModelTest, EditingLoadsTheStoredInvoiceAndKeepsThePaidDate)
{
    Invoice stored =
        invoice("inv-1", "A-1", "2025-12-01", Invoice::Status::Paid, {item("Design", 2, 50)}, 8.1234567);
    // An unparseable due date is expected to load and save as the fixture's today.
    stored.dueDate = QStringLiteral("not a day");
    stored.paidDate = QStringLiteral("2025-12-20");
    plant([&](AppData &d) { d.invoices = {stored}; });
    store->setSheet(AppSheet::invoiceEdit(stored));
    InvoiceEditorModel form(*store, stored);
    EXPECT_EQ(form.title(), "Edit invoice");
    EXPECT_EQ(form.deleteLabel(), "Delete invoice");
    EXPECT_EQ(form.taxRate(), "8.12346");
    EXPECT_EQ(form.lines().first().qtyText, "2");
    EXPECT_EQ(form.lines().first().rateText, "50");
    EXPECT_EQ(form.record().taxRate, 8.12346);
    // An unreadable stored day is shown and saved as today.
    EXPECT_EQ(form.record().dueDate, "2026-01-15");
    EXPECT_EQ(form.record().issueDate, "2025-12-01");
    EXPECT_EQ(form.record().paidDate, "2025-12-20");
    // Leaving Paid clears the paid date, both in record() and in the saved invoice.
    form.setStatus(Invoice::Status::Sent);
    EXPECT_FALSE(form.record().paidDate);
    form.save();
    EXPECT_EQ(toast(), "Invoice updated");
    EXPECT_FALSE(store->data().invoices.first().paidDate);

    // Paid again later: the day of that save.
    InvoiceEditorModel again(*store, store->data().invoices.first());
    // Becoming Paid again stamps the fixture's today, not the earlier paid date.
    again.setStatus(Invoice::Status::Paid);
    EXPECT_EQ(again.record().paidDate, "2026-01-15");

    // A zero rate shows as empty text; whole rates show without decimals.
    const std::pair<double, const char *> rates[] = {{0, ""}, {7, "7"}, {8.25, "8.25"}};
    for (const auto &[rate, text] : rates) {
        Invoice other = stored;
        other.taxRate = rate;
        EXPECT_EQ(InvoiceEditorModel(*store, other).taxRate(), QString::fromUtf8(text)) << rate;
    }

    // remove() deletes the stored invoice this form was opened on.
    again.remove();
    EXPECT_EQ(toast(), "Invoice deleted");
    EXPECT_TRUE(store->data().invoices.isEmpty());
}

} // namespace
} // namespace kestova::test
