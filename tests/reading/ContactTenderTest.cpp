/*
 * Checks how loose receipt lines become contact fields (address, phone, email, website, notes,
 * billed-to name and organisation) through contactDetails, and payment tenders through mapTenders.
 * It also checks how quickParse lets those tenders settle the receipt's amount. Each test passes
 * literal line lists and compares one field at a time. The tenders helper flattens each
 * ParsedPayment into a method and amount pair, so a whole result list can be compared in one
 * EXPECT_EQ.
 */
#include "kestova/reading/MappedContact.h"
#include "kestova/reading/QuickParse.h"
#include "kestova/reading/SplitPayments.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

TEST(ContactDetails, AddressPhoneMailWeb)
{
    // A street line followed by a city, state and ZIP line yields both lines, joined with ", ".
    EXPECT_EQ(contactDetails({u"123 Main Street"_s, u"Springfield, IL 62704"_s}).address,
              u"123 Main Street, Springfield, IL 62704"_s);
    // A plain shop name above the street line stays out: the address starts at the street line.
    EXPECT_EQ(contactDetails({u"Shop"_s, u"123 Main Street"_s}).address, u"123 Main Street"_s);
    // A suite line also starts an address block that runs down to the postcode line.
    EXPECT_EQ(contactDetails({u"Suite 5"_s, u"Springfield, IL 62704"_s}).address,
              u"Suite 5, Springfield, IL 62704"_s);
    // A postcode line on its own is the whole address; the filler line after it is not appended.
    EXPECT_EQ(contactDetails({u"Springfield, IL 62704"_s, u"x"_s}).address, u"Springfield, IL 62704"_s);
    QStringList late(20, u"x"_s);
    late.append(u"123 Main Street"_s);
    // The street line sits at index 20, behind twenty filler lines, which is too far down to be
    // read as the shop's address.
    EXPECT_EQ(contactDetails(late).address, std::nullopt);

    // The "Tel:" label is dropped and the brackets of the number are kept.
    EXPECT_EQ(contactDetails({u"Tel: (555) 123-4567"_s}).phone, u"(555) 123-4567"_s);
    // A web address on the same line keeps the number from being taken as the phone.
    EXPECT_EQ(contactDetails({u"www.shop.com (555) 123-4567"_s}).phone, std::nullopt);
    // Part of a longer number (an item code), or labelled as a tax or
    // registration number or as the number of a document, it is not the
    // phone; the shop's phone further down is.
    for (const QString &line :
         {u"8886001 555 010 4242 HEX BOLT M6"_s, u"SKU 555-010-4242-01"_s, u"TIN 555-010-4242"_s,
          u"GST Reg No: 555 010 4242"_s, u"Co. Reg. No. 555.010.4242"_s, u"BILL NO: 555-010-4242"_s,
          u"Invoice 555 010 4242"_s, u"Order # 555.010.4242"_s}) {
        EXPECT_EQ(contactDetails({line}).phone, std::nullopt) << line.toStdString();
        // Rejecting the first line does not end the search: the labelled TEL line after it still
        // gives the phone.
        EXPECT_EQ(contactDetails({line, u"TEL 555-010-7777"_s}).phone, u"555-010-7777"_s)
            << line.toStdString();
    }
    // The long tax id before the TEL label is skipped, and the number after the label is taken.
    EXPECT_EQ(contactDetails({u"GST ID 000123456789 TEL: 555-010-4242"_s}).phone, u"555-010-4242"_s);
    // The "+6" in front is cut, so the national form keeps its leading 0: "+6019-555 0142" gives
    // "019-555 0142".
    EXPECT_EQ(contactDetails({u"H/P +6019-555 0142"_s}).phone, u"019-555 0142"_s) << "behind a country code";
    // "TAX INVOICE" earlier on the line does not block the phone, because the number follows the
    // TEL label and not the title.
    EXPECT_EQ(contactDetails({u"TAX INVOICE TEL 555-010-4242"_s}).phone, u"555-010-4242"_s);
    EXPECT_EQ(contactDetails({u"Tel No: 555-010-4242"_s}).phone, u"555-010-4242"_s);
    EXPECT_EQ(contactDetails({u"mail info@shop.com"_s}).email, u"info@shop.com"_s);
    EXPECT_EQ(contactDetails({u"https://shop.com info@shop.com"_s}).email, std::nullopt);
    // Only presence is checked, so the exact form the website is stored in is not fixed here.
    EXPECT_TRUE(contactDetails({u"Visit www.shop.com/help today"_s}).website.has_value());
    // No lines give a default MappedContact, with every optional field empty.
    EXPECT_EQ(contactDetails({}), MappedContact{});
}

// Address blocks of the supported regions: the lines from where the street
// address starts down to the postcode line (four lines are common), and the
// line after it when the postcode line ends with a comma.
TEST(ContactDetails, RegionalAddressBlocks)
{
    // Each case holds a label that names it in failure output, the lines, and the expected
    // address; nullopt means no address is found.
    struct Case {
        const char *what;
        QStringList lines;
        std::optional<QString> address;
    };
    const QList<Case> cases = {
        {"Malaysian block of four",
         {u"KEDAI ABC SDN BHD"_s, u"(12345-W)"_s, u"NO.21, JALAN KENANGA 4,"_s, u"TAMAN SERI MUDA,"_s,
          u"86000 KLUANG,"_s, u"JOHOR."_s, u"TEL: 07-1234567"_s},
         u"NO.21, JALAN KENANGA 4, TAMAN SERI MUDA, 86000 KLUANG, JOHOR."_s},
        {"unit, floor, street and district lines",
         {u"MEGA RETAIL SDN BHD"_s, u"12-4, GROUND FLOOR,"_s, u"JLN CEMPAKA 1"_s, u"TMN CEMPAKA"_s,
          u"28700 BENTONG, PAHANG"_s, u"GST REG NO. : 000412356789"_s},
         u"12-4, GROUND FLOOR, JLN CEMPAKA 1, TMN CEMPAKA, 28700 BENTONG, PAHANG"_s},
        {"a name without legal form stays out",
         {u"PAPER STATIONERY SHOP"_s, u"NO. 14B, JALAN KENARI Y"_s, u"34000 TAIPING"_s},
         u"NO. 14B, JALAN KENARI Y, 34000 TAIPING"_s},
        {"German street and postcode",
         {u"Backhaus Klein"_s, u"Hauptstr. 12"_s, u"10115 Berlin"_s},
         u"Hauptstr. 12, 10115 Berlin"_s},
        {"French street",
         {u"Boulangerie"_s, u"12 rue de la Paix"_s, u"75002 Paris"_s},
         u"12 rue de la Paix, 75002 Paris"_s},
        {"British postcode",
         {u"Corner Cafe"_s, u"12 High Street"_s, u"London SW1A 1AA"_s},
         u"12 High Street, London SW1A 1AA"_s},
        {"Dutch postcode",
         {u"Bakkerij"_s, u"Damstraat 5"_s, u"1012 AB Amsterdam"_s},
         u"Damstraat 5, 1012 AB Amsterdam"_s},
        {"Australian state and postcode",
         {u"Cafe"_s, u"10 George St"_s, u"Sydney NSW 2000"_s},
         u"10 George St, Sydney NSW 2000"_s},
        {"Singapore",
         {u"Kopi"_s, u"1 Raffles Place"_s, u"Singapore 048616"_s},
         u"1 Raffles Place, Singapore 048616"_s},
        {"a numbered street line without a postcode",
         {u"KEDAI MAJU"_s, u"NO7,JLN MAWAR,SHAH ALAM."_s, u"TEL: 03-1234567"_s},
         u"NO7,JLN MAWAR,SHAH ALAM."_s},
        {"with the district line below it",
         {u"KEDAI MAJU"_s, u"NO 15 JALAN MAWAR 10"_s, u"BANDAR BARU MAJU"_s, u"CASH BILL"_s},
         u"NO 15 JALAN MAWAR 10, BANDAR BARU MAJU"_s},
        {"unit, building, street and district above the postcode line",
         {u"KEDAI MAJU"_s, u"L2-09 (A), LEVEL 2,"_s, u"UP2-01, MAJU MALL,"_s, u"355, JALAN BANDAR MAJU,"_s,
          u"PUSAT BANDAR MAJU,"_s, u"16100 KOTA BHARU."_s, u"TEL: 03-1234567"_s},
         u"L2-09 (A), LEVEL 2, UP2-01, MAJU MALL, 355, JALAN BANDAR MAJU, PUSAT BANDAR MAJU, 16100 KOTA BHARU."_s},
        {"the state below the postcode line",
         {u"KEDAI MAJU"_s, u"JALAN PERSIARAN MAJU"_s, u"71000 PORT DICKSON"_s, u"NEGERI SEMBILAN"_s,
          u"TEL: 03-1234567"_s},
         u"JALAN PERSIARAN MAJU, 71000 PORT DICKSON, NEGERI SEMBILAN"_s},
        {"the state with its honorific below a street line without a postcode",
         {u"KEDAI MAJU"_s, u"NO.17, JALAN SS4/11,PETALING JAYA"_s, u"SELANGOR DARUL EHSAN"_s,
          u"TEL: 012-3456789"_s},
         u"NO.17, JALAN SS4/11,PETALING JAYA, SELANGOR DARUL EHSAN"_s},
        {"a numbered line without a street word is no address",
         {u"KEDAI MAJU"_s, u"12 PCS, SMALL"_s, u"CASH BILL"_s},
         std::nullopt},
        {"phone numbers and ids are no postcode",
         {u"Shop"_s, u"Tel 03 12345 678"_s, u"INV NO 12345"_s, u"CS12345"_s},
         std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(contactDetails(c.lines).address, c.address) << c.what;
    }
}

TEST(ContactDetails, NotesAndBilledTo)
{
    // The text after the "NOTE:" label becomes the note.
    EXPECT_EQ(contactDetails({u"NOTE: Please pay within 30 days"_s}).notes, u"Please pay within 30 days"_s);
    // A bare "Notes:" label takes the line below it.
    EXPECT_EQ(contactDetails({u"Notes:"_s, u"Leave at door"_s}).notes, u"Leave at door"_s);
    // A bare label on the last line has nothing below it, so no note is produced.
    EXPECT_EQ(contactDetails({u"x"_s, u"Notes:"_s}).notes, std::nullopt);

    // Only the label is stripped; the second colon stays inside the name.
    EXPECT_EQ(contactDetails({u"Bill To: Dept: Finance"_s}).billedToName, u"Dept: Finance"_s);
    EXPECT_EQ(contactDetails({u"Customer"_s, u"Jane Roe"_s}).billedToName, u"Jane Roe"_s);
    // "Customer Copy" marks a receipt copy, not a label, so the line below it is not read as a
    // name.
    EXPECT_EQ(contactDetails({u"Customer Copy"_s, u"Jane Roe"_s}).billedToName, std::nullopt);

    EXPECT_EQ(contactDetails({u"Company:"_s, u"Acme Ltd"_s}).billedToOrg, u"Acme Ltd"_s);
    // With the label alone on its line, "Jane Roe" is not asserted here; the second line below,
    // "Acme Ltd", is the organisation.
    EXPECT_EQ(contactDetails({u"Bill To:"_s, u"Jane Roe"_s, u"Acme Ltd"_s}).billedToOrg, u"Acme Ltd"_s);
    // With the name on the label line, the line below it ("Jane Roe") is skipped, and "Acme Ltd"
    // is still the organisation.
    const MappedContact ap = contactDetails({u"Bill To: Accounts Payable"_s, u"Jane Roe"_s, u"Acme Ltd"_s});
    EXPECT_EQ(ap.billedToName, u"Accounts Payable"_s);
    EXPECT_EQ(ap.billedToOrg, u"Acme Ltd"_s);
    const MappedContact companyOnly = contactDetails({u"Company: Acme Ltd"_s});
    EXPECT_EQ(companyOnly.billedToOrg, u"Acme Ltd"_s);
    // A Company label fills only the organisation, never the person's name.
    EXPECT_EQ(companyOnly.billedToName, std::nullopt);
}

namespace {

// Reduces each ParsedPayment to its method and amount, in the order mapTenders returns them, so
// list equality checks both order and values.
QList<std::pair<QString, std::optional<double>>> tenders(const QStringList &lines)
{
    QList<std::pair<QString, std::optional<double>>> out;
    for (const ParsedPayment &p : mapTenders(lines)) {
        out.append({p.method, p.amount});
    }
    return out;
}

} // namespace

TEST(MapTenders, Examples)
{
    using T = QList<std::pair<QString, std::optional<double>>>;
    // A space and four middle dots: this is the form the four bullets of a masked card number are
    // written in, ahead of the last digits.
    const QString dots = u" \u00B7\u00B7\u00B7\u00B7"_s;
    EXPECT_EQ(tenders({u"Paid via Visa \u2022\u2022\u2022\u20224242 $25.00"_s}),
              (T{{u"Visa"_s + dots + u"4242"_s, 25.0}}));
    // Two "paid via" phrases on one line give two payments, each with the amount that follows it.
    EXPECT_EQ(tenders({u"Amount paid via Gift Card $10.00 paid via Cash $5.00"_s}),
              (T{{u"Gift Card"_s, 10.0}, {u"Cash"_s, 5.0}}));
    // The card digits and the amount may sit on the lines after the method; each "Paid via" takes
    // the amount below it before the next one starts.
    EXPECT_EQ(tenders({u"Paid via Visa"_s, u"\u2022\u2022\u2022\u20224242"_s, u"$25.00"_s,
                       u"Paid via Gift card"_s, u"$5.00"_s}),
              (T{{u"Visa"_s + dots + u"4242"_s, 25.0}, {u"Gift card"_s, 5.0}}));
    // A balance-due line ends the search for the amount, so neither $0.00 nor the $3.00 below it
    // is taken.
    EXPECT_EQ(tenders({u"Paid via Visa"_s, u"Balance due $0.00"_s, u"$3.00"_s}),
              (T{{u"Visa"_s, std::nullopt}}));
    QStringList late = {u"Paid via Mastercard"_s};
    for (int i = 0; i < 7; ++i) {
        late.append(u"line"_s);
    }
    late.append(u"$40.00"_s);
    // The amount sits eight lines below the method, past the look-ahead, so the method is kept
    // without an amount.
    EXPECT_EQ(tenders(late), (T{{u"Mastercard"_s, std::nullopt}}));
    // A method that is only digits gives no payment.
    EXPECT_EQ(tenders({u"Paid via 4242"_s}), T{});
    // An exact repeat of method and amount is collapsed into one payment, while different amounts
    // for the same method are both kept.
    EXPECT_EQ(tenders({u"Paid via Visa $10.00"_s, u"Paid via Visa $10.00"_s}), (T{{u"Visa"_s, 10.0}}));
    EXPECT_EQ(tenders({u"Paid via Visa $10.00"_s, u"Paid via Visa $12.00"_s}),
              (T{{u"Visa"_s, 10.0}, {u"Visa"_s, 12.0}}));
    // A method name of 33 characters is too long to be accepted.
    EXPECT_EQ(tenders({u"Paid via "_s + QString(33, u'a')}), T{});
    // The label matches in any case, and the method keeps its printed case.
    EXPECT_EQ(tenders({u"PAID VIA PayPal"_s}), (T{{u"PayPal"_s, std::nullopt}}));
    // Without a "paid via" label, a card name beside an amount is no tender.
    EXPECT_EQ(tenders({u"Total 12.00"_s, u"Visa 12.00"_s}), T{});
}

TEST(QuickParse, SplitPaymentsSettleTheTotal)
{
    const QString payments = u"Paid via Gift Card $20.00\nPaid via Visa $5.00\n"_s;
    const ParsedReceipt replaced =
        quickParse(u"Corner Store\nTotal 2.50\n"_s + payments, ParseHints::empty(), u"US"_s);
    EXPECT_EQ(replaced.payments.size(), 2);
    ASSERT_TRUE(replaced.amount.has_value());
    EXPECT_NEAR(*replaced.amount, 25.00, 1e-9);
    // The two payments add up to 20.00 + 5.00 = 25.00, which differs from the printed total of
    // 2.50, so the sum replaces the total at a confidence of 0.75.
    EXPECT_DOUBLE_EQ(replaced.fieldConfidence.value(u"amount"_s), 0.75);

    const ParsedReceipt kept =
        quickParse(u"Corner Store\nTotal 25.00\n"_s + payments, ParseHints::empty(), u"US"_s);
    ASSERT_TRUE(kept.amount.has_value());
    EXPECT_NEAR(*kept.amount, 25.00, 1e-9);
    // When the printed total already equals the sum of the payments, it is kept, and its
    // confidence is not the replacement value of 0.75.
    EXPECT_NE(kept.fieldConfidence.value(u"amount"_s), 0.75);

    const ParsedReceipt single =
        quickParse(u"Corner Store\nTotal 2.50\nPaid via Visa $5.00\n"_s, ParseHints::empty(), u"US"_s);
    ASSERT_TRUE(single.amount.has_value());
    // A single payment of 5.00 does not override the printed total of 2.50; only a split across
    // two or more tenders does.
    EXPECT_NEAR(*single.amount, 2.50, 1e-9);
}
