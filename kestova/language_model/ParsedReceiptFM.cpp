/*
 * Describes every receipt field the language model fills, with the guide text the model reads for
 * each, and turns the model's answer back into a ParsedReceiptFM. The full schema is built once
 * and cached by `schema()`. `subsetSchema` copies chosen properties out of that cached schema, so
 * a smaller request uses the same types and guides. `fromContent` reads each field back by the
 * same name the schema gives it. It fails only when one of the two required text fields is absent.
 */
#include "kestova/language_model/ParsedReceiptFM.h"

namespace kestova {

namespace {

// Builds one text property. The name is read as Latin-1 and the guide as UTF-8, because the guides
// contain non-ASCII characters such as the em dash and the '····' card mask. Properties are
// optional unless `optional` is passed as false.
GenerationSchema::Property text(const char *name, const char *guide, bool optional = true)
{
    return {QString::fromLatin1(name), QString::fromUtf8(guide), GenerationSchema::ValueType::Text, optional};
}

// Numeric properties are always optional, so the model may leave amount, subtotal or any tax line
// unset.
GenerationSchema::Property numberProperty(const char *name, const char *guide)
{
    return {QString::fromLatin1(name), QString::fromUtf8(guide), GenerationSchema::ValueType::Double, true};
}

// Called only from `schema()`. Properties appear in the order listed here.
GenerationSchema buildSchema()
{
    GenerationSchema s;
    s.typeName = QStringLiteral("ParsedReceiptFM");
    s.description = QStringLiteral("Structured financial data extracted from a receipt or invoice");
    // Only merchant and category pass `false` for optional, which matches the two fields
    // `fromContent` requires.
    s.properties = {
        text("merchant",
             "The vendor or seller's business name — the company issuing the document, NOT the "
             "buyer. Examples: 'Halvorsen Supply, Inc.', 'Greenleaf Market', 'Bluecrest "
             "Airlines'. Never a date, never 'Receipt' or 'Invoice'.",
             false),
        numberProperty("amount",
                       "The single grand-total amount paid — use ONLY the line labeled 'Order Total', "
                       "'Grand Total', 'Total Due', 'Amount Due', or plain 'Total'. This value MUST be >= "
                       "the subtotal (it includes tax). It is NEVER a tax line, NEVER 'Estimated Tax', "
                       "and NEVER a subtotal. If no clearly-labeled total line exists, return nil."),
        text("date", "Payment date in YYYY-MM-DD format. Example: '2026-06-07'. Nil if not present."),
        text("category",
             "Best-fit expense category. Must be exactly one of: Food, Travel, Software, "
             "Utilities, Entertainment, Healthcare, Shopping, Housing, Professional Services, "
             "Revenue, Other",
             false),
        text("paymentMethod",
             "Payment method. Format card payments as 'Brand ····XXXX' (e.g. 'Mastercard "
             "····7939', 'Visa ····4321'). Other accepted values: 'Apple Pay', 'Google Pay', "
             "'PayPal', 'Venmo', 'Cash', 'Check', 'Wire'. Nil if not present."),
        text("invoiceNumber",
             "Invoice number exactly as shown. Look for any field labeled 'Invoice #', 'Invoice "
             "No', 'Invoice Number', 'Invoice:', or 'INV-' prefix (e.g. 'A-6AURSFU5B', "
             "'2AXNACD3-0006', 'INV-2024-001'). Nil if not present."),
        text("receiptNumber",
             "Receipt or order identifier exactly as shown. Captures any field labeled 'Receipt "
             "#', 'Order #', 'Order Number', 'Reference #', 'Ref #', 'Confirmation #', "
             "'Transaction ID', 'Auth #', 'Tracking #', or similar vendor-specific aliases (e.g. "
             "'2922-7210-4095', 'ORD-12345'). Nil if not present."),
        text("merchantAddress",
             "Vendor's complete street address including city and state/province. Combine "
             "multiple address lines if needed (e.g. '123 Main Street, Suite 500, New York, NY "
             "10001'). This is the SENDER's address, not the billing/ship-to address. Nil if not "
             "present."),
        text("merchantPhone",
             "Vendor's phone number exactly as shown (e.g. '(415) 555-1234', '1-800-555-0100'). "
             "This is the SELLER's contact number, not the buyer's. Nil if not present."),
        text("merchantEmail",
             "Vendor's email address exactly as shown (e.g. 'billing@halvorsen-supply.com'). This "
             "is the SELLER's email, not the buyer's. Nil if not present."),
        text("merchantWebsite", "Vendor's website URL exactly as shown (e.g. 'www.halvorsen-supply.com', "
                                "'https://halvorsen-supply.com'). Nil if not present."),
        text("documentNotes",
             "Any notes, memo, message, comments, or special instructions written on the "
             "document (e.g. field labeled 'Notes:', 'Memo:', 'Message:', 'Comments:', 'Terms:', "
             "'Remarks:'). Nil if not present."),
        text("billedTo", "Name or organization being billed (the buyer/customer). Look for labels: 'Billed "
                         "To', 'Bill To', 'Sold To', 'Customer', 'Client', 'Attn', 'Ship To'. Combine name "
                         "and org into one string if both are present (e.g. 'Maria Lindqvist, Fjordline "
                         "Design'). Nil if not present."),
        numberProperty("subtotal", "Subtotal before tax as a positive number. Nil if not present."),
        numberProperty("taxAmount", "Total tax as a positive number — sum of all tax lines if multiple "
                                    "are present. Nil if not present."),
        numberProperty("cityTax", "City, local, municipal, or county tax line as a positive number. Nil "
                                  "if not present."),
        numberProperty("stateTax",
                       "State or provincial tax line — only if EXPLICITLY labeled 'State Tax', 'State "
                       "Sales Tax', or 'Provincial Tax'. Do NOT use for 'Sales Tax', 'Estimated Tax', GST, "
                       "HST, PST, or VAT — those go to taxAmount only. Nil if not present."),
        numberProperty("federalTax", "Federal or excise tax line as a positive number. Nil if not present."),
    };
    return s;
}

} // namespace

// The function-local static is initialised once, and that initialisation is thread-safe in C++.
// The returned reference, and pointers to its properties, stay valid for the rest of the program,
// which is what `subsetSchema` relies on.
const GenerationSchema &ParsedReceiptFM::schema()
{
    static const GenerationSchema s = buildSchema();
    return s;
}

// The typeName and description belong to the new schema only. Each property is copied whole from
// the full schema, guide included.
GenerationSchema ParsedReceiptFM::subsetSchema(const QString &typeName, const QString &description,
                                               const QStringList &fields)
{
    GenerationSchema s;
    s.typeName = typeName;
    s.description = description;
    // Fields keep the caller's order. A name listed twice is appended twice.
    for (const QString &name : fields) {
        const GenerationSchema::Property *p = schema().property(name);
        // An unknown name stops a debug build here. In a release build the `if` below skips it
        // silently, so the subset just has fewer properties.
        Q_ASSERT(p);
        if (p)
            s.properties.append(*p);
    }
    return s;
}

// Each optional field is taken straight from the content, so a field the model left out stays
// empty here rather than defaulting.
std::optional<ParsedReceiptFM> ParsedReceiptFM::fromContent(const GeneratedContent &c)
{
    const auto merchant = c.text(QStringLiteral("merchant"));
    const auto category = c.text(QStringLiteral("category"));
    // If either required text is missing, no partial receipt is built.
    if (!merchant || !category)
        return std::nullopt;
    ParsedReceiptFM r;
    r.merchant = *merchant;
    // Amount is read with `number`, like the other numeric fields, matching the Double type given
    // in the schema.
    r.amount = c.number(QStringLiteral("amount"));
    r.date = c.text(QStringLiteral("date"));
    r.category = *category;
    r.paymentMethod = c.text(QStringLiteral("paymentMethod"));
    r.invoiceNumber = c.text(QStringLiteral("invoiceNumber"));
    r.receiptNumber = c.text(QStringLiteral("receiptNumber"));
    r.merchantAddress = c.text(QStringLiteral("merchantAddress"));
    r.merchantPhone = c.text(QStringLiteral("merchantPhone"));
    r.merchantEmail = c.text(QStringLiteral("merchantEmail"));
    r.merchantWebsite = c.text(QStringLiteral("merchantWebsite"));
    r.documentNotes = c.text(QStringLiteral("documentNotes"));
    r.billedTo = c.text(QStringLiteral("billedTo"));
    r.subtotal = c.number(QStringLiteral("subtotal"));
    r.taxAmount = c.number(QStringLiteral("taxAmount"));
    r.cityTax = c.number(QStringLiteral("cityTax"));
    r.stateTax = c.number(QStringLiteral("stateTax"));
    r.federalTax = c.number(QStringLiteral("federalTax"));
    return r;
}

} // namespace kestova
