#include "kestova/reading/NumberShapes.h"

#include <gtest/gtest.h>

using namespace kestova::ReceiptFieldMapper;
using namespace Qt::StringLiterals;

namespace {

struct Shaped {
    const char *text;
    bool expected;
};

} // namespace

// A shop's registration number in the forms it is printed in: bare, in
// brackets, with the letters of its register before it, or closing a
// sentence with a point. None of them is a document's number.
TEST(NumberShapes, RegistrationNumbersInTheirPrintedForms)
{
    for (const Shaped &s : {
             Shaped{"654321-K", true},
             Shaped{"(654321 K)", true},
             Shaped{"000654321-K", true},
             Shaped{"654321-K.", true},
             Shaped{"(654321-K).", true},
             Shaped{"JM0654321-T", true},
             Shaped{"(CA0012345-V)", true},
             Shaped{"SA0098765-W.", true},
             Shaped{"LLP0012345-LGN", true},
             Shaped{"88-1024", false},
             Shaped{"INV-2024-001", false},
             Shaped{"AB2207/15530", false},
             Shaped{"CS00042817", false},
             Shaped{"TD02293318", false},
             Shaped{"K-654321", false},
         }) {
        EXPECT_EQ(isCompanyRegistrationNumber(QString::fromUtf8(s.text)), s.expected) << s.text;
        EXPECT_EQ(looksLikeDocumentNumber(QString::fromUtf8(s.text)), !s.expected) << s.text;
    }
}

// Phone numbers as the regions print them, grouped by blanks, hyphens, dots
// or brackets, with or without the country's code and a trunk zero in
// brackets; and what is not one: a document's number under its label, a
// date, a code, a row of figures.
TEST(NumberShapes, GroupedPhonesAndWhatIsNoPhone)
{
    for (const Shaped &s : {
             Shaped{"+60 3-1234 5678", true},
             Shaped{"(+60) 3-1234 5678", true},
             Shaped{"+60 (0)3-1234 5678", true},
             Shaped{"03-7788 9900", true},
             Shaped{"012-345 6789", true},
             Shaped{"(02) 9876 5432", true},
             Shaped{"+61 2 9876 5432", true},
             Shaped{"030 1234 5678", true},
             Shaped{"+49 (0)30 1234 5678", true},
             Shaped{"+91 98765 43210", true},
             Shaped{"(+91) 80 2345 6789", true},
             Shaped{"+33 (0)1 23 45 67 89", true},
             Shaped{"01.23.45.67.89", true},
             Shaped{"+1 (555) 010-4242", true},
             Shaped{"+81 3-1234-5678", true},
             Shaped{"+62 21 1234 5678", true},
             Shaped{"1-300-88-1234", true},
             Shaped{"Tel No: 03-1234 5678", true},
             Shaped{"No. Tel: 03-1234 5678", true},
             Shaped{"Contact No. 012-345 6789", true},
             Shaped{"03-2233 4455 / 03-2233 4466", true},
             // Numbers of the document, the sale or the card under their labels.
             Shaped{"BILL NO: 0123 4567", false},
             Shaped{"INVOICE NO 2207 15530", false},
             Shaped{"Invoice 2207-155-30", false},
             Shaped{"Receipt # 0012 3456", false},
             Shaped{"Order No. 555 010 4242", false},
             Shaped{"Ref: 12-3456-789", false},
             Shaped{"Table 12 Pax 4", false},
             Shaped{"Member No 8801 2345 6789", false},
             // The shapes that were never phones stay so.
             Shaped{"GST ID: 010-7788-9900", false},
             Shaped{"20- 11- 2019", false},
             Shaped{"8801002003007", false},
             Shaped{"0312345678", false},
             Shaped{"1 8.90 8.90", false},
             Shaped{"2 1 2.50", false},
             Shaped{"1 2 3 4 5 6 7", false},
         }) {
        EXPECT_EQ(looksLikePhoneNumber(QString::fromUtf8(s.text)), s.expected) << s.text;
    }
}

// Labels that name a document's or another record's number, and those that
// name a phone even with a number word.
TEST(NumberShapes, LabelsOfDocumentNumbers)
{
    for (const Shaped &s : {
             Shaped{"BILL NO:", true},
             Shaped{"Invoice No.", true},
             Shaped{"INV#", true},
             Shaped{"Receipt", true},
             Shaped{"Order ID", true},
             Shaped{"Trans No", true},
             Shaped{"Customer No", true},
             Shaped{"Tel No:", false},
             Shaped{"Phone", false},
             Shaped{"HP No.", false},
             Shaped{"Fax No", false},
             Shaped{"Contact No:", false},
             Shaped{"Hotline", false},
             Shaped{"", false},
         }) {
        EXPECT_EQ(namesDocumentNumber(QString::fromUtf8(s.text)), s.expected) << s.text;
    }
}
