// The import's second readers: the language model's job and how its answer
// is applied, the learned parser's pass with graduation, and the teaching of
// the model's identity fields.
#include "kestova/store/DataStore.h"

#include "kestova/import/ModelAnswer.h"
#include "kestova/import/ReceiptInterpreter.h"
#include "kestova/language_model/FoundationModelsParser.h"
#include "kestova/learning/NelkaGraduation.h"
#include "kestova/learning/NelkaLearning.h"
#include "kestova/learning/NelkaTraceStore.h"
#include "kestova/metrics/MoneyFormat.h"
#include "kestova/ocr/VisionOCRService.h"
#include "kestova/store/GraduationLearning.h"

#include "nelka/Nelka.h"
#include "nelka/Tokenizer.h"

#include <QPointer>

#include "kestova/reading/TextNormalizers.h"

#include <cmath>
#include <tuple>

namespace kestova {

namespace {

namespace MA = ModelAnswer;
// Scans the ledger from the front and returns the index of the first transaction with this id, or
// nullopt when none has it.
std::optional<qsizetype> indexOfTxn(const AppData &data, const QString &id)
{
    for (qsizetype i = 0; i < data.txns.size(); ++i) {
        if (data.txns[i].id == id)
            return i;
    }
    return std::nullopt;
}

// The queue row of `rid`, only while it still speaks for `txId`: a re-scan
// may have moved it on to a newer transaction.
ImportRecord *linkedRow(AppData &data, const QString &rid, const QString &txId)
{
    // Only the first row with this id is looked at: if that row links to a different transaction,
    // the result is null even if a later row would match.
    for (ImportRecord &row : data.imports) {
        if (row.id == rid)
            return row.linkedTxnId == txId ? &row : nullptr;
    }
    return nullptr;
}

// Builds a set holding every family that allFMFamilies lists, for the whole-receipt answers that
// speak for all of them.
FMFamilies allFamilies()
{
    const QList<FMFamily> &all = allFMFamilies();
    return FMFamilies(all.cbegin(), all.cend());
}

} // namespace

// Teaches one value as the user's: learned rows from the receipt's tokens, a
// confirmed label of the receipt, and a retrain when one became due.
void teachConfirmedValue(const QString &field, const QString &text, std::optional<double> number,
                         const QString &ocrText)
{
    // The correction pairs the value the user confirmed with the tokens of the receipt's text.
    nelka::NelkaCorrection correction;
    correction.field = field;
    correction.correctedText = text;
    correction.correctedNumber = number;
    // Tokens cached under this OCR text are reused; without them the text is tokenized again.
    const std::optional<QList<nelka::NelkaToken>> cached = VisionOCRService::cachedTokens(ocrText);
    correction.input = cached ? *cached : nelka::Tokenizer::tokenize(ocrText);
    const QList<nelka::NelkaExample> rows = NelkaLearning::engine().learnDetailed(correction, true).rows;
    NelkaLearning::recordRealLabel(field, text, number, ocrText);
    // A retrain starts only when learning produced rows and recordLearnedRows reports that one is
    // due; no rows means no retrain.
    if (!rows.isEmpty() && NelkaLearning::recordLearnedRows(rows))
        NelkaLearning::startRetrain();
}

// Works on a copy of the set and hands the whole set back through setRefiningTxIds, instead of
// changing the member in place.
void DataStore::markRefining(const QString &txId, bool working)
{
    QSet<QString> refining = m_refiningTxIds;
    if (working)
        refining.insert(txId);
    else
        refining.remove(txId);
    setRefiningTxIds(std::move(refining));
}

void DataStore::updateRegionalContext()
{
    FoundationModelsParser::setRegionalContext(MA::regionalContextSentence(m_data.settings.defaultTaxRegion));
}

// The families asked of the model come from the graduated keys, so the request changes as fields
// graduate; an empty result makes runLanguageModelJob skip the receipt.
FMFamilies DataStore::fmFamiliesToRequest() const
{
    return MA::familiesToRequest(NelkaGraduation::graduatedKeys());
}

// Takes jobs until the stream ends (next yields nothing) or the store is gone, and returns the
// jobs the model gave no answer for, so languageModelPasses can try them again.
QCoro::Task<QList<DataStore::FMJob>> DataStore::consumeLanguageModelJobs(std::shared_ptr<FMJobStream> jobs)
{
    QPointer<DataStore> self(this);
    QList<FMJob> unanswered;
    while (true) {
        const std::optional<FMJob> job = co_await jobs->next();
        if (!self || !job)
            co_return unanswered;
        // Per job the order is: model answer, money teaching, learned parser values, duplicate
        // parking, then progress; each later step sees what the earlier ones wrote.
        markRefining(job->txId, true);
        bool answered = true;
        // A job that fails (a learning file that cannot be written, say)
        // ends alone; the run goes on with the next.
        try {
            answered = co_await runLanguageModelJob(job->txId, job->rid, false);
        } catch (...) {
            // A job that threw counts as answered, so it is not queued for another pass and cannot
            // throw again there.
            answered = true;
        }
        if (!self)
            co_return unanswered;
        try {
            // Runs after the model's answer is written, so the money taught is the amount,
            // subtotal and tax that answer left; it teaches nothing unless they add up.
            teachConsistentMoney(job->txId);
        } catch (...) {
        }
        try {
            // Runs after the model, and its own fill and rename rules, kept in
            // ModelAnswer::fillFromNelka, decide which model values it touches.
            applyNelkaValues(job->txId, job->rid);
        } catch (...) {
        }
        parkPossibleDuplicate(job->txId, job->rid);
        if (!answered)
            unanswered.append(*job);
        // Every job counts here, answered or not; runImport takes this run's total off refineDone
        // when the consumer returns.
        setRefineDone(m_refineDone + 1);
        m_lastImportProgressAt = m_clock.now();
        markRefining(job->txId, false);
    }
}

// Up to three passes, each over the jobs the previous one left unanswered; the third asks for a
// full parse. A job still unanswered after the third is dropped.
QCoro::Task<> DataStore::languageModelPasses(QList<FMJob> jobs)
{
    QPointer<DataStore> self(this);
    for (int pass = 1; pass <= 3 && !jobs.isEmpty(); ++pass) {
        QList<FMJob> next;
        for (const FMJob &job : std::as_const(jobs)) {
            markRefining(job.txId, true);
            bool answered = true;
            try {
                answered = co_await runLanguageModelJob(job.txId, job.rid, pass == 3);
            } catch (...) {
                answered = true;
            }
            if (!self)
                co_return;
            // Only a missing answer carries a job to the next pass; a thrown job counts as
            // answered, as in the consumer.
            if (!answered)
                next.append(job);
            parkPossibleDuplicate(job.txId, job.rid);
            m_lastImportProgressAt = m_clock.now();
            markRefining(job.txId, false);
        }
        jobs = std::move(next);
    }
}

// Returns false only when the model returned no answer; a vanished transaction, empty text,
// nothing to request or a store gone all return true, since retrying would not help.
QCoro::Task<bool> DataStore::runLanguageModelJob(QString txId, QString rid, bool fullParse)
{
    QPointer<DataStore> self(this);
    const std::optional<qsizetype> index = indexOfTxn(m_data, txId);
    if (!index)
        co_return true;
    const QString text = m_data.txns.at(*index).rawOCRText.value_or(QString());
    if (text.isEmpty())
        co_return true;
    const FMFamilies families = fmFamiliesToRequest();
    if (families.isEmpty())
        co_return true;
    std::optional<ParsedReceipt> answer;
    FMFamilies applied;
    FMFamilies answered;
    // More than two families, or a forced full parse, asks for the whole receipt. A forced parse
    // applies only the requested families; otherwise every family is applied. Both cases observe
    // all families for graduation. Two or fewer families get a targeted request.
    if (families.size() > 2 || fullParse) {
        answer = co_await FoundationModelsParser::parse(text);
        applied = fullParse ? families : allFamilies();
        answered = allFamilies();
    } else {
        answer = co_await FoundationModelsParser::parse(text, families);
        applied = families;
        answered = families;
    }
    // With the store gone there is nothing to write; true keeps the job out of the retry list.
    if (!self)
        co_return true;
    if (!answer)
        co_return false;
    // The pass returned by the apply step carries the graduated and recalled keys, so teaching
    // skips the same fields the apply step refused.
    const LearnedParserPass guards = applyLanguageModelAnswer(txId, rid, *answer, applied, answered);
    teachIdentityFields(txId, *answer, guards);
    co_return true;
}

// Works on a copy of the transaction and writes it back in one replace. `families` decides which
// fields may change; `answered` decides which fields the graduation observes.
DataStore::LearnedParserPass DataStore::applyLanguageModelAnswer(const QString &txId, const QString &rid,
                                                                 const ParsedReceipt &answer,
                                                                 const FMFamilies &families,
                                                                 const FMFamilies &answered)
{
    const std::optional<qsizetype> index = indexOfTxn(m_data, txId);
    if (!index)
        return {};
    Transaction t = m_data.txns.at(*index);
    const QSet<QString> pinned = t.pinnedFields;
    const QString text = t.rawOCRText.value_or(QString());
    const QString paymentText = ReceiptInterpreter::paymentMethodText(answer);
    LearnedParserPass pass;
    // Without OCR text no learned parser pass runs, and only pins guard the fields.
    if (!text.isEmpty())
        pass = runLearnedParserPass(answer, paymentText, text, answered, t.currencyCode);
    // A pin is looked up under the transaction's key, graduation and recall under the learned
    // parser's key; the two differ for tax ("taxAmount" and "tax") and for the method ("method"
    // and "paymentMethod").
    const auto guarded = [&](const QString &pinKey, const QString &nelkaKey) {
        return pinned.contains(pinKey) || pass.graduated.contains(nelkaKey) ||
               pass.recalled.contains(nelkaKey);
    };

    std::optional<QString> rowMerchant;
    std::optional<QString> rowAmount;
    std::optional<QString> renamedFrom;
    // Writes the same value into the original-parse snapshot through a pointer to member, but only
    // when the transaction has a snapshot.
    const auto setSnapshot = [&](auto member, auto value) {
        if (t.originalParsedFields)
            (*t.originalParsedFields).*member = value;
    };

    // Merchant.
    const QString m = MA::trimBlanks(answer.merchant);
    // A merchant already recognised from the text by canonicalMerchant is never replaced by the
    // model's; neither is a blank or unknownMerchant answer.
    if (!canonicalMerchant(text) && families.contains(FMFamily::identity) &&
        !guarded(QStringLiteral("merchant"), QStringLiteral("merchant")) && !m.isEmpty() &&
        m != ReceiptInterpreter::unknownMerchant) {
        // Case alone is no rename: "ACME" against "Acme" changes nothing, but the confidence is
        // still raised.
        if (t.merchant.toLower() != m.toLower()) {
            // The old name is kept so the vendor card can be relinked once the write has been
            // made.
            renamedFrom = t.merchant;
            t.merchant = m;
            setSnapshot(&ParsedFieldSnapshot::merchant, std::optional<QString>(m));
            rowMerchant = m;
        }
        MA::raiseParsedConfidence(t, QStringLiteral("merchant"));
    }

    // Category: the user's taught category wins over the model's.
    if (!pinned.contains(QStringLiteral("category"))) {
        // The model's category comes first, and a category learned for the merchant (the new name
        // after a rename) overwrites it.
        if (families.contains(FMFamily::identity) && !answer.category.isEmpty()) {
            t.category = answer.category;
            setSnapshot(&ParsedFieldSnapshot::category, std::optional<QString>(answer.category));
        }
        if (const std::optional<QString> learned = learnedCategory(t.merchant)) {
            t.category = *learned;
            setSnapshot(&ParsedFieldSnapshot::category, learned);
        }
    }

    if (families.contains(FMFamily::documentMeta)) {
        // Only a real day is written: any other date text would drop the
        // transaction out of every month, and one later than tomorrow is a
        // misread year.
        if (!guarded(QStringLiteral("date"), QStringLiteral("date")) && answer.date) {
            // Example: a date read as a year ahead fails datedAhead against today's day key and
            // leaves the stored date as it was.
            if (const std::optional<QString> day = MA::validDay(answer.date->trimmed());
                day && !ReceiptInterpreter::datedAhead(*day, dayKey(m_clock.now()))) {
                t.date = *day;
                setSnapshot(&ParsedFieldSnapshot::date, day);
                MA::raiseParsedConfidence(t, QStringLiteral("date"));
            }
        }
        if (!guarded(QStringLiteral("receiptNumber"), QStringLiteral("receiptNumber"))) {
            // The answer's value replaces the field even when the answer has none; confidence
            // rises only when it has one. The same holds for the invoice number.
            t.receiptNumber = answer.receiptNumber;
            setSnapshot(&ParsedFieldSnapshot::receiptNumber, answer.receiptNumber);
            if (answer.receiptNumber)
                MA::raiseParsedConfidence(t, QStringLiteral("receiptNumber"));
        }
        if (!guarded(QStringLiteral("invoiceNumber"), QStringLiteral("invoiceNumber"))) {
            t.invoiceNumber = answer.invoiceNumber;
            setSnapshot(&ParsedFieldSnapshot::invoiceNumber, answer.invoiceNumber);
            if (answer.invoiceNumber)
                MA::raiseParsedConfidence(t, QStringLiteral("invoiceNumber"));
        }
    }

    if (families.contains(FMFamily::financials)) {
        // Only finite amounts above zero count; the flags are taken before
        // any money field changes.
        const double a = std::abs(t.amount);
        const std::optional<double> T = MA::usableMoney(answer.amount);
        const std::optional<double> S = MA::usableMoney(answer.subtotal);
        const std::optional<double> X = MA::usableMoney(answer.taxAmount);
        // The stored split counts as inconsistent when subtotal or tax is missing, the subtotal
        // exceeds the total, or the parts miss the total by 0.02 or more. Example: total 10.00,
        // subtotal 9.00, tax 0.50 gives 9.50, off by 0.50, so inconsistent.
        const bool currentInconsistent = !t.subtotal || !t.taxAmount || *t.subtotal > a ||
                                         !(std::abs(*t.subtotal + *t.taxAmount - a) < 0.02);
        const bool answerConsistent = currentInconsistent && MA::moneyAddsUp(T, S, X);
        // The total changes only when the stored one is effectively zero (below 0.005) or the
        // answer repairs an inconsistent split; otherwise the rule stage's total stands.
        if (!pinned.contains(QStringLiteral("amount")) && !pass.graduated.contains(QStringLiteral("total")) &&
            !pass.recalled.contains(QStringLiteral("total")) && T && (a < 0.005 || answerConsistent)) {
            // Rounded to cents; a positive stored amount stays positive and any other takes the
            // negative. The row shows the same value in the transaction's currency.
            const double r = ReceiptInterpreter::round2(*T);
            t.amount = t.amount > 0 ? r : -r;
            setSnapshot(&ParsedFieldSnapshot::amount, std::optional<double>(r));
            rowAmount = formatMoney(r, t.currencyCode);
            MA::raiseParsedConfidence(t, QStringLiteral("amount"));
        }
        // A subtotal or tax is filled when missing, or overwritten when the answer's three values
        // add up where the stored ones did not.
        if (!guarded(QStringLiteral("subtotal"), QStringLiteral("subtotal")) && S &&
            (!t.subtotal || answerConsistent)) {
            t.subtotal = S;
            setSnapshot(&ParsedFieldSnapshot::subtotal, S);
            MA::raiseParsedConfidence(t, QStringLiteral("subtotal"));
        }
        if (!guarded(QStringLiteral("taxAmount"), QStringLiteral("tax")) && X &&
            (!t.taxAmount || answerConsistent)) {
            t.taxAmount = X;
            setSnapshot(&ParsedFieldSnapshot::taxAmount, X);
            MA::raiseParsedConfidence(t, QStringLiteral("taxAmount"));
        }
    }

    // A split payment keeps its method text.
    if (families.contains(FMFamily::payment) &&
        !guarded(QStringLiteral("method"), QStringLiteral("paymentMethod")) && t.payments.size() <= 1 &&
        !paymentText.isEmpty()) {
        t.method = paymentText;
        setSnapshot(&ParsedFieldSnapshot::method, std::optional<QString>(paymentText));
        MA::raiseParsedConfidence(t, QStringLiteral("paymentMethod"));
    }

    MA::checkMoneySubfields(t);
    // The duplicate link is cleared and searched again from the fields as they now stand.
    t.potentialDuplicateOf.reset();
    t.potentialDuplicateOf = findPossibleDuplicate(t);

    // A copy is kept because the transaction itself is moved into the write; the vendor steps
    // below read the new merchant from it.
    const Transaction written = t;
    writeTransaction({TxnWrite::Kind::replace, *index, std::move(t)}, [&](AppData &data) {
        // The queue row's merchant and amount change in the same write, and only while the row
        // still links to this transaction.
        if (ImportRecord *row = linkedRow(data, rid, txId)) {
            if (rowMerchant)
                row->merchant = *rowMerchant;
            if (rowAmount)
                row->amount = *rowAmount;
        }
    });
    if (renamedFrom)
        relinkVendor(*renamedFrom, written.merchant);

    // Vendor card: confirmed memory first, then the learned parser's own value
    // where it is recalled or owns the field, then the model's.
    const NelkaLearning::FieldValues memory = NelkaLearning::confirmedVendorFields(written.merchant);
    // Example: an address in the confirmed memory wins; without one, the learned parser's address
    // if it fits and is recalled or "vendor.address" graduated; otherwise the model's.
    const auto contact = [&](const QString &key, const std::optional<QString> &fromModel) {
        if (const auto it = memory.constFind(key); it != memory.cend()) {
            if (const std::optional<QString> s = it->string(); s && !s->isEmpty())
                return std::optional<QString>(*s);
        }
        const QString nelka = pass.nelkaValues.value(key);
        if (MA::contactTextFits(key, nelka) &&
            (pass.recalled.contains(key) || pass.graduated.contains(QStringLiteral("vendor.") + key)))
            return std::optional<QString>(nelka);
        return fromModel;
    };
    findOrCreateVendor(written.merchant, contact(QStringLiteral("address"), answer.merchantAddress),
                       contact(QStringLiteral("phone"), answer.merchantPhone),
                       contact(QStringLiteral("email"), answer.merchantEmail),
                       contact(QStringLiteral("website"), answer.merchantWebsite), txId);
    scheduleCommit();
    return pass;
}

DataStore::LearnedParserPass DataStore::runLearnedParserPass(const ParsedReceipt &answer,
                                                             const QString &paymentText,
                                                             const QString &ocrText,
                                                             const FMFamilies &answered,
                                                             const std::optional<QString> &currencyCode)
{
    // Extracts with the learned parser, compares its values with the model's field by field for
    // graduation, then teaches the fields where the model disagrees.
    LearnedParserPass pass;
    const nelka::NelkaResult result = NelkaLearning::extract(ocrText);
    pass.nelkaValues = NelkaLearning::valueStrings(result);
    // A recall that does not fit its field (an address recalled as the
    // merchant) neither guards the field nor is kept from being taught.
    pass.recalled = MA::fittingRecalls(result, m_data.settings.defaultTaxRegion, currencyCode);
    const QMap<QString, QString> fmValues = MA::fmValueStrings(answer, paymentText);
    const QList<NelkaGraduation::Descriptor> descriptors = NelkaGraduation::allDescriptors();

    // A family answer is blank outside its families, and a blank model value
    // counts as agreement: only fields the answer speaks for are observed.
    QList<NelkaGraduation::Observation> observations;
    for (const NelkaGraduation::Descriptor &d : descriptors) {
        // Vendor-scope descriptors map to a different value key than receipt-scope ones, so both
        // sides are looked up under the same key.
        const QString valueKey = MA::valueKeyOfDescriptor(d.key, d.scope == NelkaGraduation::Scope::vendor);
        const std::optional<FMFamily> family = MA::familyOfValueKey(valueKey);
        // A descriptor with no family is always observed; one whose family the answer did not
        // cover is skipped.
        if (family && !answered.contains(*family))
            continue;
        NelkaGraduation::Observation o;
        o.key = d.key;
        o.kind = d.kind;
        // A value missing on either side stays unset in the observation.
        if (const auto it = pass.nelkaValues.constFind(valueKey); it != pass.nelkaValues.cend())
            o.nelkaValue = *it;
        if (const auto it = fmValues.constFind(valueKey); it != fmValues.cend())
            o.fmValue = *it;
        observations.append(o);
    }
    const NelkaGraduation::ObserveResult observed = NelkaGraduation::observe(observations);
    pass.graduated = observed.graduated;
    // Every state change is traced, with true only when the key moved into the graduated state.
    for (const nelka::NelkaGradTransition &change : observed.transitions)
        recordGraduationTrace(change.key, change.to == nelka::NelkaGradState::graduated);

    // Each receipt-scope key is taught at most once per pass, even if descriptors repeat it.
    QSet<QString> taught;
    for (const NelkaGraduation::Descriptor &d : descriptors) {
        if (d.scope != NelkaGraduation::Scope::receipt || pass.graduated.contains(d.key) ||
            pass.recalled.contains(d.key) || taught.contains(d.key))
            continue;
        const auto fm = fmValues.constFind(d.key);
        // A field with no model value is not taught.
        if (fm == fmValues.cend())
            continue;
        // Only disagreement teaches: where the learned parser already gives the model's value,
        // there is nothing to learn.
        if (!NelkaGraduation::agrees(pass.nelkaValues.value(d.key), *fm, d.kind)) {
            taught.insert(d.key);
            NelkaLearning::learnFromFM(d.key, *fm, d.kind, ocrText);
        }
    }
    return pass;
}

void DataStore::recordGraduationTrace(const QString &key, bool graduated)
{
    // Appended once the current work is done, in the order of the changes.
    NelkaTraceStore::post(MA::graduationTrace(key, graduated, m_clock.now()));
}

// Teaches the model's merchant, contact and payment values as corrections with no number, for the
// transaction's OCR text.
void DataStore::teachIdentityFields(const QString &txId, const ParsedReceipt &answer,
                                    const LearnedParserPass &guards)
{
    const std::optional<qsizetype> index = indexOfTxn(m_data, txId);
    if (!index)
        return;
    const Transaction &t = m_data.txns.at(*index);
    const QString text = t.rawOCRText.value_or(QString());
    if (text.isEmpty())
        return;
    const QSet<QString> pinned = t.pinnedFields;
    // A field the apply step refused (the learned parser owns it, or the
    // user's own correction recalled it) is not taught from the model: that
    // would override the user.
    const auto teach = [&](const QString &field, const QString &pinKey, const QString &graduatedKey,
                           const std::optional<QString> &value) {
        // The recall is checked under the field name, the graduation under the key given for it,
        // such as "vendor.phone" for phone.
        if (pinned.contains(pinKey) || guards.recalled.contains(field) ||
            guards.graduated.contains(graduatedKey))
            return;
        if (!value)
            return;
        // Missing values, and values blank after trimming, teach nothing.
        const QString v = MA::trimBlanks(*value);
        if (v.isEmpty())
            return;
        m_learning->teachCorrection(field, v, std::nullopt, text);
    };
    // A merchant recognised from the text wins over the model's, matching the apply step, which
    // does not replace it either.
    QString merchant = canonicalMerchant(text).value_or(MA::trimBlanks(answer.merchant));
    if (!merchant.isEmpty() && merchant != ReceiptInterpreter::unknownMerchant)
        teach(QStringLiteral("merchant"), QStringLiteral("merchant"), QStringLiteral("merchant"), merchant);
    teach(QStringLiteral("phone"), QStringLiteral("phone"), QStringLiteral("vendor.phone"),
          answer.merchantPhone);
    teach(QStringLiteral("email"), QStringLiteral("email"), QStringLiteral("vendor.email"),
          answer.merchantEmail);
    teach(QStringLiteral("website"), QStringLiteral("website"), QStringLiteral("vendor.website"),
          answer.merchantWebsite);
    teach(QStringLiteral("address"), QStringLiteral("address"), QStringLiteral("vendor.address"),
          answer.merchantAddress);
    teach(QStringLiteral("paymentMethod"), QStringLiteral("method"), QStringLiteral("paymentMethod"),
          ReceiptInterpreter::paymentMethodText(answer));
}

// Teaches total, subtotal and tax together only when they form a consistent split; pinned fields
// are skipped.
void DataStore::teachConsistentMoney(const QString &txId)
{
    const std::optional<qsizetype> index = indexOfTxn(m_data, txId);
    if (!index)
        return;
    const Transaction &t = m_data.txns.at(*index);
    const QString text = t.rawOCRText.value_or(QString());
    if (text.isEmpty())
        return;
    // A negative or non-finite part would teach nonsense (a tax above the
    // total): all three must be real amounts that add up.
    const double total = std::abs(t.amount);
    if (!MA::moneyAddsUp(total, t.subtotal, t.taxAmount))
        return;
    const QSet<QString> pinned = t.pinnedFields;
    const std::optional<double> subtotal = t.subtotal;
    const std::optional<double> tax = t.taxAmount;
    // Each entry pairs the learned field with the pin key it answers to ("total" with "amount",
    // "tax" with "taxAmount") and the value to teach.
    for (const auto &[field, pinKey, value] :
         {std::tuple{QStringLiteral("total"), QStringLiteral("amount"), total},
          std::tuple{QStringLiteral("subtotal"), QStringLiteral("subtotal"), *subtotal},
          std::tuple{QStringLiteral("tax"), QStringLiteral("taxAmount"), *tax}}) {
        if (pinned.contains(pinKey))
            continue;
        // The value is taught both as text with two decimals and as a number; 10.8 becomes
        // "10.80".
        m_learning->teachCorrection(field, QString::asprintf("%.2f", value), value, text);
    }
}

void DataStore::applyNelkaValues(const QString &txId, const QString &rid)
{
    const std::optional<qsizetype> index = indexOfTxn(m_data, txId);
    if (!index)
        return;
    Transaction t = m_data.txns.at(*index);
    const QString text = t.rawOCRText.value_or(QString());
    if (text.isEmpty())
        return;
    nelka::NelkaResult result;
    // The stored OCR tokens are converted and used when present; otherwise the learned parser
    // reads the plain text.
    if (t.rawOCRTokens && !t.rawOCRTokens->isEmpty()) {
        QList<nelka::NelkaToken> tokens;
        tokens.reserve(t.rawOCRTokens->size());
        for (const OCRToken &token : std::as_const(*t.rawOCRTokens))
            tokens.append(MA::nelkaToken(token));
        result = NelkaLearning::engine().extract(tokens);
    } else {
        result = NelkaLearning::extract(text);
    }
    // fillFromNelka changes the copy and reports the row texts to update and any rename.
    const MA::NelkaFill fill = MA::fillFromNelka(t, result, m_data.settings.defaultTaxRegion);
    const std::optional<QString> &rowMerchant = fill.rowMerchant;
    const std::optional<QString> &rowAmount = fill.rowAmount;
    const std::optional<QString> &renamedFrom = fill.renamedFrom;
    // Taken after the fill, so it holds the name the learned parser may have given.
    const QString merchant = t.merchant;
    // Nothing is written unless the fill changed the transaction or has row text to show.
    if (t != m_data.txns.at(*index) || rowMerchant || rowAmount) {
        writeTransaction({TxnWrite::Kind::replace, *index, std::move(t)}, [&](AppData &data) {
            if (ImportRecord *row = linkedRow(data, rid, txId)) {
                if (rowMerchant)
                    row->merchant = *rowMerchant;
                if (rowAmount)
                    row->amount = *rowAmount;
            }
        });
    }
    if (renamedFrom)
        relinkVendor(*renamedFrom, merchant);

    // Contact values come from the same result the fill used.
    const std::optional<QString> address = MA::nelkaContactText(QStringLiteral("address"), result);
    const std::optional<QString> phone = MA::nelkaContactText(QStringLiteral("phone"), result);
    const std::optional<QString> email = MA::nelkaContactText(QStringLiteral("email"), result);
    const std::optional<QString> website = MA::nelkaContactText(QStringLiteral("website"), result);
    // A name the learned parser gave is filed even without contact details:
    // the placeholder it replaces has no card to follow it, and a card the
    // old name shares with other receipts stays theirs.
    if (address || phone || email || website || renamedFrom)
        findOrCreateVendor(merchant, address, phone, email, website, txId);
    // Scheduled even when nothing was written or filed.
    scheduleCommit();
}

} // namespace kestova
