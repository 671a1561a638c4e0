#pragma once

#include "kestova/language_model/FMFamily.h"
#include "kestova/learning/NelkaTraceStore.h"
#include "kestova/model/OCRToken.h"
#include "kestova/model/Transaction.h"
#include "kestova/services/ParsedReceipt.h"

#include "nelka/NelkaResult.h"
#include "nelka/NelkaToken.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The pure half of the import's second readers (the language model and the
// learned parser): what their answers may write, decided without the ledger.
namespace kestova::ModelAnswer {

// A money value a reader may write: finite and above zero. NaN, infinities,
// zero and negative amounts are none.
std::optional<double> usableMoney(std::optional<double> value);

// `text` when it is a real "yyyy-MM-dd" day, else none: a transaction with
// any other date falls out of every month.
std::optional<QString> validDay(const QString &text);

// A date text in any printed shape as a day key, read as the region prints
// dates; none when it is no date.
std::optional<QString> dayFromPrintedDate(const QString &text, const QString &region);

// Without leading and trailing spaces and tabs (line breaks stay).
QString trimBlanks(const QString &text);

// Without white space at both ends; none when nothing is left.
std::optional<QString> trimmedOrNil(const std::optional<QString> &text);

// S + X equals T within two cents, and the subtotal does not exceed the
// total; every value finite and above zero.
bool moneyAddsUp(std::optional<double> total, std::optional<double> subtotal, std::optional<double> tax);

// The model's answer as the learned parser's field strings: texts trimmed,
// money as "%.2f", nothing for an absent, blank or unusable value.
QMap<QString, QString> fmValueStrings(const ParsedReceipt &answer, const QString &paymentText);

// The lead field of each family; the model is asked for a family only while
// its lead has not graduated.
QString leadFieldKey(FMFamily family);
FMFamilies familiesToRequest(const QSet<QString> &graduatedKeys);

// The family whose answer carries the value read under `valueKey`, or none
// for a field no family asks for.
std::optional<FMFamily> familyOfValueKey(const QString &valueKey);

// The key under which a graduation descriptor's values are read
// ("vendor.name" reads "merchant", "vendor.phone" reads "phone").
QString valueKeyOfDescriptor(const QString &descriptorKey, bool vendorScope);

// "total: GRADUATED ▲ — …" or "total: demoted ▼ — …".
QString graduationMessage(const QString &key, bool graduated);

// The sentence telling the model the user's tax region, its tax label and
// its currency.
QString regionalContextSentence(const QString &region);

// The retry sweep's summary toast, first letter upper-cased; empty when
// there is nothing to say.
QString retrySummary(int recovered, const QStringList &gaveUp, const QStringList &notReceipts);

// The trace entry of one graduation change, stamped `now`.
NelkaTraceRecord graduationTrace(const QString &key, bool graduated, const QDateTime &now);

// Clears a subtotal above the total and tax parts that reach the total or
// the subtotal, and any negative or non-finite part; pinned "subtotal" and
// "taxAmount" guard their fields. Whether anything changed.
bool checkMoneySubfields(Transaction &txn);

// Raises a field's confidence to at least 0.9.
void raiseParsedConfidence(Transaction &txn, const QString &field);

// Whether the learned parser's contact text has its field's shape: not
// empty, and a phone number that looks like one (not a date, an item code or
// a tax or registration number the parser took for it).
bool contactTextFits(const QString &key, const QString &text);

// The learned parser's contact value: text of its field's shape and
// confidence 0.4 or more.
std::optional<QString> nelkaContactText(const QString &key, const nelka::NelkaResult &result);

// Whether a value the learned parser recalled from the user's corrections has
// its field's shape, and so may stand in for a value already read and guard
// the field: a merchant is a name (digits allowed), not an address, phone,
// date or amount; a total, subtotal or tax an amount as its currency prints
// it (with cents, or whole for a currency printed without them: the
// transaction's `currencyCode`, else the region's, or a mark in the text);
// a date a real day; a receipt or invoice number holds a digit and is not a
// date or a company registration number; a phone looks like one. Recall
// matches candidates by position and form, and on a
// receipt laid out alike it can land on the neighbouring line. The test
// guards recalls only: confident readings fill missing fields as before.
bool recallFitsField(const QString &key, const nelka::NelkaValue &value, const QString &region,
                     const std::optional<QString> &currencyCode = std::nullopt);

// The keys of the learned parser's recalled values that fit their fields.
QSet<QString> fittingRecalls(const nelka::NelkaResult &result, const QString &region,
                             const std::optional<QString> &currencyCode = std::nullopt);

// What filling from the learned parser changed beyond the transaction.
struct NelkaFill {
    std::optional<QString> rowMerchant; // the queue row shows the new merchant
    std::optional<QString> rowAmount;   // and the new amount text
    std::optional<QString> renamedFrom; // the merchant replaced
};

// Fills missing or placeholder fields from the learned parser's reading
// where it is confident enough; recalled values (the user's own earlier
// corrections) that fit their fields override and are pinned. Then checks
// the money sub-fields and sets the attention flag. Money must be finite and
// above zero, and a date a real day.
NelkaFill fillFromNelka(Transaction &txn, const nelka::NelkaResult &result, const QString &region);

// A stored recognition token in the learned parser's form.
nelka::NelkaToken nelkaToken(const OCRToken &token);

} // namespace kestova::ModelAnswer
