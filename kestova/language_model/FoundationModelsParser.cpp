/*
 * Turns the recognised text of a receipt into a ParsedReceipt by asking LanguageModelBackend for
 * records that match a schema. Both parse operations first check availability, then hold the
 * process-wide one-permit semaphore around their requests, and turn any exception into an empty
 * result. Each request joins the instructions (the system prompt plus a regional context that any
 * thread may replace under a mutex) with requestPrefix and the text. Every amount passes through
 * applyAmountRule in writeAmounts before it lands in the receipt, whether it came from the whole
 * shape or the financials family.
 */
#include "kestova/language_model/FoundationModelsParser.h"

#include "kestova/language_model/DocumentMetaFM.h"
#include "kestova/language_model/IdentityFM.h"
#include "kestova/language_model/LanguageModelBackend.h"
#include "kestova/language_model/PaymentFM.h"
#include "kestova/services/AsyncSemaphore.h"

#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <utility>

namespace kestova {

namespace {

// Guards g_regionalContext, which setRegionalContext may replace on another thread while a request
// is reading the instructions.
QMutex g_contextMutex;
QString g_regionalContext;

// One request for record shape R. Nothing when the model gave no usable
// answer in time; the backend aborts the request at the time-out.
template <typename R> QCoro::Task<std::optional<R>> infer(LanguageModelBackend &backend, QString text)
{
    // Read again for each request, so a context change reaches the next request but not one
    // already sent.
    const QString instructions = FoundationModelsParser::instructions();
    const QString prompt = FoundationModelsParser::requestPrefix() + text;
    const std::optional<GeneratedContent> content =
        co_await backend.respond(instructions, prompt, R::schema(), FoundationModelsParser::inferenceTimeout);
    // The backend can give nothing, and R::fromContent can too; for example, IdentityFM gives
    // nothing without a merchant or a category.
    if (!content)
        co_return std::nullopt;
    co_return R::fromContent(*content);
}

} // namespace

QString FoundationModelsParser::systemPrompt()
{
    return QStringLiteral(
        "You are a precise receipt and invoice data extractor.\n"
        "Extract only information explicitly present in the text — never invent or guess "
        "values.\n"
        "The merchant is the SELLER — the store or business issuing the receipt — never the "
        "buyer and never a purchased ITEM. Product/brand names appear in the itemized list next "
        "to prices and item codes (e.g. a grocery brand such as a flour, snack, or canned good); "
        "never treat a line item as the merchant. When the store name is not a clear header, "
        "identify it from the address, the loyalty program, or the website (e.g. \"Greenleaf "
        "Rewards\" or \"greenleafmarket.com\" ⇒ Greenleaf Market).\n"
        "Report amounts as positive decimal numbers.\n"
        "Report dates in YYYY-MM-DD format.\n"
        "Your primary purpose to set the extracted data into the right transactions and vendor "
        "fields.");
}

QString FoundationModelsParser::requestPrefix()
{
    return QStringLiteral("Extract the financial data from this receipt:\n\n");
}

// Returns a copy taken under the lock, so the caller never shares the string with a writer.
QString FoundationModelsParser::regionalContext()
{
    QMutexLocker lock(&g_contextMutex);
    return g_regionalContext;
}

void FoundationModelsParser::setRegionalContext(const QString &context)
{
    QMutexLocker lock(&g_contextMutex);
    g_regionalContext = context;
}

QString FoundationModelsParser::instructions()
{
    const QString context = regionalContext();
    // With no context the system prompt stands alone; with a context C the result is the system
    // prompt, "\n\n", then C.
    if (context.isEmpty())
        return systemPrompt();
    return systemPrompt() + QStringLiteral("\n\n") + context;
}

AsyncSemaphore &FoundationModelsParser::semaphore()
{
    // A static local created on the first call; with one permit, a second parse waits in wait()
    // until the first one signals.
    static AsyncSemaphore instance(1);
    return instance;
}

FinancialsFM FoundationModelsParser::applyAmountRule(FinancialsFM f)
{
    // Pointers let one check cover all six fields; !(v > 0) is true for zero, negatives and NaN
    // alike, matching the prompt's request for positive amounts.
    for (std::optional<double> *v :
         {&f.amount, &f.subtotal, &f.taxAmount, &f.cityTax, &f.stateTax, &f.federalTax})
        if (*v && !(**v > 0)) // also drops NaN
            v->reset();
    // Example: amount 10.80, subtotal 0.80, tax 10.00. The subtotal is below the tax and 0.80 +
    // 10.00 is within 0.02 of 10.80, so the two swap to subtotal 10.00 and tax 0.80. The second
    // test catches a swap whose sum does not match, when the tax would exceed 40% of the total.
    if (f.amount && f.subtotal && f.taxAmount && *f.subtotal < *f.taxAmount &&
        (std::fabs(*f.subtotal + *f.taxAmount - *f.amount) < 0.02 || 0.4 * *f.amount < *f.taxAmount))
        std::swap(f.subtotal, f.taxAmount);
    return f;
}

namespace {

void writeAmounts(ParsedReceipt &r, const FinancialsFM &raw)
{
    // Running the rule here means the whole shape and the family path store amounts the same way.
    const FinancialsFM f = FoundationModelsParser::applyAmountRule(raw);
    r.amount = f.amount;
    r.subtotal = f.subtotal;
    r.taxAmount = f.taxAmount;
    r.cityTax = f.cityTax;
    r.stateTax = f.stateTax;
    r.federalTax = f.federalTax;
}

} // namespace

ParsedReceipt FoundationModelsParser::receipt(const ParsedReceiptFM &m)
{
    // Texts are kept exactly as the model gave them; the rest of the
    // pipeline decides what to trust.
    ParsedReceipt r;
    r.documentType = QStringLiteral("receipt");
    r.merchant = m.merchant;
    r.merchantAddress = m.merchantAddress;
    r.merchantPhone = m.merchantPhone;
    r.merchantEmail = m.merchantEmail;
    r.merchantWebsite = m.merchantWebsite;
    r.documentNotes = m.documentNotes;
    r.invoiceNumber = m.invoiceNumber;
    r.receiptNumber = m.receiptNumber;
    // Amounts are routed through writeAmounts so the amount rule applies to this path too.
    writeAmounts(r, FinancialsFM{m.amount, m.subtotal, m.taxAmount, m.cityTax, m.stateTax, m.federalTax});
    r.date = m.date;
    r.category = m.category;
    // The shape has a single billedTo, so it fills both the name and the organisation.
    r.billedToName = m.billedTo;
    r.billedToOrg = m.billedTo;
    r.paymentMethod = m.paymentMethod;
    return r;
}

namespace {

QCoro::Task<std::optional<ParsedReceipt>> inferWhole(LanguageModelBackend &backend, QString text)
{
    const std::optional<ParsedReceiptFM> record = co_await infer<ParsedReceiptFM>(backend, text);
    if (!record)
        co_return std::nullopt;
    co_return FoundationModelsParser::receipt(*record);
}

QCoro::Task<std::optional<ParsedReceipt>> inferFamilies(LanguageModelBackend &backend, QString text,
                                                        FMFamilies families)
{
    ParsedReceipt r; // blank: empty merchant and category, nothing else
    // Set by any family that gives a record; a receipt built only of blanks is reported as
    // nothing.
    bool produced = false;
    // A family that fails leaves its fields blank; the next one still runs.
    if (families.contains(FMFamily::financials)) {
        const std::optional<FinancialsFM> f = co_await infer<FinancialsFM>(backend, text);
        if (f) {
            writeAmounts(r, *f);
            produced = true;
        }
    }
    if (families.contains(FMFamily::identity)) {
        const std::optional<IdentityFM> f = co_await infer<IdentityFM>(backend, text);
        if (f) {
            r.merchant = f->merchant;
            r.category = f->category;
            r.merchantAddress = f->merchantAddress;
            r.merchantPhone = f->merchantPhone;
            r.merchantEmail = f->merchantEmail;
            r.merchantWebsite = f->merchantWebsite;
            produced = true;
        }
    }
    if (families.contains(FMFamily::documentMeta)) {
        const std::optional<DocumentMetaFM> f = co_await infer<DocumentMetaFM>(backend, text);
        if (f) {
            r.date = f->date;
            r.invoiceNumber = f->invoiceNumber;
            r.receiptNumber = f->receiptNumber;
            r.documentNotes = f->documentNotes;
            r.billedToName = f->billedTo;
            r.billedToOrg = f->billedTo;
            produced = true;
        }
    }
    if (families.contains(FMFamily::payment)) {
        const std::optional<PaymentFM> f = co_await infer<PaymentFM>(backend, text);
        if (f) {
            r.paymentMethod = f->paymentMethod;
            produced = true;
        }
    }
    if (!produced)
        co_return std::nullopt;
    co_return r;
}

} // namespace

QCoro::Task<std::optional<ParsedReceipt>> FoundationModelsParser::parse(QString text)
{
    LanguageModelBackend &backend = LanguageModelBackend::shared();
    // An unavailable model never queues a caller behind the permit.
    if (co_await backend.currentAvailability() != LanguageModelBackend::Availability::available)
        co_return std::nullopt;
    AsyncSemaphore &permit = semaphore();
    // The permit is held for the whole call: up to four requests, each with its own time-out, in
    // the family overload.
    co_await permit.wait();
    std::optional<ParsedReceipt> result;
    try {
        result = co_await inferWhole(backend, text);
    } catch (...) {
        result.reset(); // nothing escapes to the caller, and the permit goes back
    }
    // Reached on both paths; a return between wait() and here would leave every later parse
    // waiting for the permit.
    permit.signal();
    co_return result;
}

QCoro::Task<std::optional<ParsedReceipt>> FoundationModelsParser::parse(QString text, FMFamilies families)
{
    // An empty request returns before the availability check and never takes the permit.
    if (families.isEmpty())
        co_return std::nullopt;
    LanguageModelBackend &backend = LanguageModelBackend::shared();
    if (co_await backend.currentAvailability() != LanguageModelBackend::Availability::available)
        co_return std::nullopt;
    AsyncSemaphore &permit = semaphore();
    co_await permit.wait();
    std::optional<ParsedReceipt> result;
    try {
        result = co_await inferFamilies(backend, text, families);
    } catch (...) {
        result.reset();
    }
    permit.signal();
    co_return result;
}

void FoundationModelsParser::prewarm()
{
    // Passes the instructions function itself rather than its current text.
    LanguageModelBackend::shared().prewarm(&FoundationModelsParser::instructions, inferenceTimeout);
}

QString FoundationModelsParser::availabilityStatus()
{
    return LanguageModelBackend::shared().availabilityText();
}

} // namespace kestova
