// Whether the receipt a vendor card came from bears out the user's correction
// of the card's contact fields: read again in the background, then stamped.
#include "kestova/store/DataStore.h"

#include "kestova/language_model/FoundationModelsParser.h"
#include "kestova/model/LedgerDate.h"
#include "kestova/model/VendorNames.h"
#include "kestova/ocr/OCRService.h"
#include "kestova/reading/QuickParse.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace kestova {

void DataStore::setReceiptModelReader(ReceiptModelReader reader)
{
    m_modelReader = std::move(reader);
}

void DataStore::validateVendorCorrection(const VendorCorrection &correction)
{
    if (correction.sourceTxId.isEmpty())
        return;
    const auto row = std::find_if(m_data.imports.cbegin(), m_data.imports.cend(), [&](const ImportRecord &r) {
        return r.linkedTxnId && *r.linkedTxnId == correction.sourceTxId;
    });
    if (row == m_data.imports.cend() || !row->storedPath)
        return;
    // Started once the caller has returned: a task runs at once up to its
    // first wait.
    QMetaObject::invokeMethod(
        this,
        [this, path = *row->storedPath, correction] { runVendorCorrectionValidation(path, correction); },
        Qt::QueuedConnection);
}

QCoro::Task<> DataStore::runVendorCorrectionValidation(QString storedPath, VendorCorrection correction)
{
    // Only our own copies of receipts are read, whatever the ledger says.
    if (!isInsideReceiptsFolder(storedPath))
        co_return;
    QPointer<DataStore> self(this);
    const QString region = m_data.settings.defaultTaxRegion;
    // The model reads the receipt with the workspace's tax region as it is
    // now, not as an earlier import left it.
    updateRegionalContext();
    // The recognition service works off the GUI thread; the store may be
    // gone (the application quit) when it answers.
    std::shared_ptr<OCRService> ocr = m_ocr;
    const QString text = co_await ocr->recognizeText(QUrl::fromLocalFile(storedPath), region);
    if (!self || text.isEmpty())
        co_return;

    ReceiptModelReader modelReader = m_modelReader;
    std::optional<ParsedReceipt> parsed;
    // Two plain statements: an await inside a conditional expression is
    // miscompiled by the compiler we build with.
    if (modelReader)
        parsed = co_await modelReader(text);
    else
        parsed = co_await FoundationModelsParser::parse(text);
    if (!self)
        co_return;
    if (!parsed)
        parsed = ReceiptFieldMapper::quickParse(text, ReceiptFieldMapper::ParseHints::empty(), region);

    const std::pair<const std::optional<QString> &, const QString &> fields[] = {
        {parsed->merchantEmail, correction.corrected.email},
        {parsed->merchantPhone, correction.corrected.phone},
        {parsed->merchantAddress, correction.corrected.address},
        {parsed->merchantWebsite, correction.corrected.website},
    };
    const bool agrees = std::all_of(std::begin(fields), std::end(fields), [](const auto &field) {
        return namesMatchNormalized(field.first.value_or(QString()), field.second);
    });
    finishVendorCorrectionValidation(correction, agrees);
}

void DataStore::finishVendorCorrectionValidation(const VendorCorrection &correction, bool agrees)
{
    const auto stored = std::find_if(m_data.vendorCorrections.cbegin(), m_data.vendorCorrections.cend(),
                                     [&](const VendorCorrection &c) { return c.id == correction.id; });
    if (stored == m_data.vendorCorrections.cend())
        return;
    const qsizetype at = stored - m_data.vendorCorrections.cbegin();
    const TimeStamp now = toTimeStamp(m_clock.now());
    if (!mutateData([&](AppData &data) {
            VendorCorrection &c = data.vendorCorrections[at];
            c.lastValidatedAt = now;
            if (agrees) {
                if (!c.confirmedAt)
                    c.confirmedAt = now;
                c.confidence += 1;
            }
        }))
        return;
    saveNow();
}

} // namespace kestova
