/*
 * Reads one transaction's stored OCR text with three extractors and lays their fields side by side
 * for comparison, and turns the user's confirmations into Nelka training and merchant memory. The
 * pure statics (field table, agreement, tones, widths, drag shares, loading) take all their input
 * as arguments, so loadValues can run on a worker thread. Instance state follows the transaction
 * through DataStore signals. load starts runLoad, which fills the rule parser and Nelka columns
 * and then starts runModel for the language model. commit leads to rememberCategory or lock, and
 * each ends in a changed signal.
 */
#include "kestova/screens/transactions/OCRInspectorModel.h"

#include "kestova/language_model/FoundationModelsParser.h"
#include "kestova/learning/NelkaLearning.h"
#include "kestova/metrics/MoneyInput.h"
#include "kestova/ocr/VisionOCRService.h"
#include "kestova/reading/QuickParse.h"
#include "kestova/store/DataStore.h"

#include "nelka/Nelka.h"
#include "nelka/NelkaCorrection.h"
#include "nelka/Tokenizer.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestova {

namespace {

QString textOrEmpty(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

QString money(const std::optional<double> &value)
{
    return value ? QString::asprintf("%.2f", *value) : QString();
}

// Digits with at most one point, at least one digit: a plain decimal number.
std::optional<double> plainNumber(const QString &value)
{
    // Keeps only ASCII digits and points, so "$1,234.50" becomes "1234.50" and a phone number such
    // as "555-1234" becomes "5551234".
    QByteArray kept;
    for (QChar c : value) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            kept.append(char(c.unicode()));
    }
    // Rejects two or more points, and also a string made only of points. The empty string falls
    // here too, because a count of 0 equals its size of 0.
    if (kept.count('.') > 1 || kept.count('.') == kept.size())
        return std::nullopt;
    // from_chars does not take a leading point; a trailing one it stops at.
    if (kept.startsWith('.'))
        kept.prepend('0');
    // "5." becomes "5". A leading point was already turned into "0.5" above.
    if (kept.endsWith('.'))
        kept.chop(1);
    double number = 0;
    const char *end = kept.constData() + kept.size();
    const auto [at, error] = std::from_chars(kept.constData(), end, number, std::chars_format::fixed);
    // The whole kept string must be read. With chars_format::fixed, an exponent is never taken.
    if (error != std::errc() || at != end || !std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace

QString OCRInspectorModel::sourceTitle(Source source)
{
    switch (source) {
    case Source::regex:
        return QStringLiteral("regex");
    case Source::fm:
        return QStringLiteral("FM");
    case Source::nelka:
        return QStringLiteral("nelka");
    }
    return {};
}

const QList<OCRInspectorModel::FieldSpec> &OCRInspectorModel::fields()
{
    // Built once on first use and returned by reference, so the pointers that field() hands out
    // stay valid. Category has no nelka key, so Nelka neither reads it nor is taught it.
    static const QList<FieldSpec> table{
        {QStringLiteral("Merchant"), [](const ParsedReceipt &r) { return r.merchant; },
         QStringLiteral("merchant"), false},
        {QStringLiteral("Amount"), [](const ParsedReceipt &r) { return money(r.amount); },
         QStringLiteral("total"), true},
        {QStringLiteral("Subtotal"), [](const ParsedReceipt &r) { return money(r.subtotal); },
         QStringLiteral("subtotal"), true},
        {QStringLiteral("Tax"), [](const ParsedReceipt &r) { return money(r.taxAmount); },
         QStringLiteral("tax"), true},
        {QStringLiteral("Date"), [](const ParsedReceipt &r) { return textOrEmpty(r.date); },
         QStringLiteral("date"), false},
        {QStringLiteral("Category"), [](const ParsedReceipt &r) { return r.category; }, std::nullopt, false},
        {QStringLiteral("Method"), [](const ParsedReceipt &r) { return textOrEmpty(r.paymentMethod); },
         QStringLiteral("paymentMethod"), false},
        {QStringLiteral("Invoice #"), [](const ParsedReceipt &r) { return textOrEmpty(r.invoiceNumber); },
         QStringLiteral("invoiceNumber"), false},
        {QStringLiteral("Receipt #"), [](const ParsedReceipt &r) { return textOrEmpty(r.receiptNumber); },
         QStringLiteral("receiptNumber"), false},
        {QStringLiteral("Address"), [](const ParsedReceipt &r) { return textOrEmpty(r.merchantAddress); },
         QStringLiteral("address"), false},
        {QStringLiteral("Phone"), [](const ParsedReceipt &r) { return textOrEmpty(r.merchantPhone); },
         QStringLiteral("phone"), false},
        {QStringLiteral("Email"), [](const ParsedReceipt &r) { return textOrEmpty(r.merchantEmail); },
         QStringLiteral("email"), false},
        {QStringLiteral("Website"), [](const ParsedReceipt &r) { return textOrEmpty(r.merchantWebsite); },
         QStringLiteral("website"), false},
    };
    return table;
}

// A linear search by display label over the thirteen entries. Returns nullptr for a label that is
// not in the table.
const OCRInspectorModel::FieldSpec *OCRInspectorModel::field(const QString &label)
{
    for (const FieldSpec &spec : fields()) {
        if (spec.label == label)
            return &spec;
    }
    return nullptr;
}

// ---- comparison ---------------------------------------------------------------

bool OCRInspectorModel::valuesAgree(const QString &value, const QString &truth)
{
    const QString u = value.trimmed().toLower();
    const QString v = truth.trimmed().toLower();
    if (u == v)
        return true;
    // Only one side can be empty here, because two empty sides already matched as equal strings.
    if (u.isEmpty() || v.isEmpty())
        return false;
    const std::optional<double> a = plainNumber(u);
    const std::optional<double> b = plainNumber(v);
    // For example, "Total 12.40" against "12.41" reduces to 12.40 and 12.41. They differ by about
    // 0.01, so they agree.
    if (a && b)
        return std::abs(*a - *b) < 0.02;
    // Reached when either side has no digits. So "acme 2" against "acme" agrees by containment.
    return u.contains(v) || v.contains(u);
}

OCRInspectorModel::Tone OCRInspectorModel::tone(Source source, Source truth, const QString &value,
                                                const QString &truthValue)
{
    if (source == truth)
        return Tone::truth;
    // A truth that is blank after trimmedBlanks gives nothing to judge against, so the value is
    // drawn muted rather than red.
    if (trimmedBlanks(truthValue).isEmpty())
        return Tone::muted;
    return valuesAgree(value, truthValue) ? Tone::agree : Tone::disagree;
}

std::optional<OCRInspectorModel::Agreement>
OCRInspectorModel::agreement(Source source, Source truth, const Values &values, const Values &truthValues)
{
    if (source == truth)
        return std::nullopt;
    Agreement out;
    for (const FieldSpec &spec : fields()) {
        const QString t = truthValues.value(spec.label);
        // Fields the truth leaves blank are left out of the count, so an extractor is not
        // penalised for them.
        if (trimmedBlanks(t).isEmpty())
            continue;
        ++out.compared;
        if (valuesAgree(values.value(spec.label), t))
            ++out.agreeing;
    }
    return out;
}

int OCRInspectorModel::percent(Agreement agreement)
{
    if (agreement.compared <= 0)
        return 0;
    // For example, 9 agreeing of 11 compared is 81.8, which rounds to 82.
    return int(std::lround(double(agreement.agreeing) * 100.0 / double(agreement.compared)));
}

QString OCRInspectorModel::agreementText(Agreement agreement)
{
    return QStringLiteral("%1/%2 \u00b7 %3%")
        .arg(agreement.agreeing)
        .arg(agreement.compared)
        .arg(percent(agreement));
}

QColor OCRInspectorModel::agreementColor(Agreement agreement)
{
    // Grey when nothing was compared. Otherwise 80% or more is green, 50% to 79% is amber, and
    // below 50% is red.
    if (agreement.compared == 0)
        return QColor(0x93, 0x9a, 0xa6);
    const int p = percent(agreement);
    if (p >= 80)
        return green;
    return p >= 50 ? amber : red;
}

QColor OCRInspectorModel::toneColor(Tone tone)
{
    switch (tone) {
    case Tone::truth:
        return QColor(0x1b, 0x1f, 0x27);
    case Tone::muted:
        return QColor(0x93, 0x9a, 0xa6);
    case Tone::agree:
        return green;
    case Tone::disagree:
        return red;
    }
    return {};
}

// ---- column widths ------------------------------------------------------------

double OCRInspectorModel::availableWidth(double width, bool showReceipt)
{
    // For example, a width of 1000 with the receipt shown loses four 8-pixel handles and leaves
    // 968. Without the receipt it loses three handles and leaves 976.
    return width - (showReceipt ? 4 : 3) * handleWidth;
}

QList<double> OCRInspectorModel::columnWidths(double width, const std::array<double, 5> &shares,
                                              bool showReceipt)
{
    const double available = availableWidth(width, showReceipt);
    // Hiding the receipt drops share 0. The remaining shares are then divided by their own sum.
    const size_t first = showReceipt ? 0 : 1;
    double total = 0;
    for (size_t i = first; i < shares.size(); ++i)
        total += shares[i];
    QList<double> out;
    for (size_t i = first; i < shares.size(); ++i)
        out.append(std::max(double(minColumnWidth), total > 0 ? available * shares[i] / total : 0.0));
    return out;
}

std::array<double, 5> OCRInspectorModel::draggedShares(const std::array<double, 5> &base, int handle,
                                                       double dx, double available)
{
    // Only handles 0 to 3 exist, one between each pair of neighbouring columns. Any other index
    // leaves the shares unchanged.
    if (handle < 0 || handle >= int(base.size()) - 1)
        return base;
    const size_t i = size_t(handle);
    // The floor of 1.0 keeps a zero or negative width from dividing by zero or flipping the drag
    // direction.
    const double share = dx / std::max(available, 1.0);
    // Clamps the move so neither neighbour drops below minShare. For example, with shares 0.20 and
    // 0.17 and a width of 968, a drag of +100 asks for 0.103 but is held to 0.07, giving 0.27 and
    // 0.10. Their sum is kept.
    const double delta = std::min(base[i + 1] - minShare, std::max(share, minShare - base[i]));
    std::array<double, 5> out = base;
    out[i] = base[i] + delta;
    out[i + 1] = base[i + 1] - delta;
    return out;
}

// ---- loading ------------------------------------------------------------------

qsizetype OCRInspectorModel::perceivedLength(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // Counts grapheme clusters rather than UTF-16 units, so an accent written as a combining mark,
    // or a flag emoji, counts as one.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each step lands on the end of one cluster. Past the last cluster the finder returns -1.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

OCRInspectorModel::Loaded OCRInspectorModel::nelkaValues(const QString &raw, const QString &merchant)
{
    Loaded out;
    // The layers below are applied in order, and a later layer replaces an earlier value for the
    // same label. The merchant's remembered value also replaces the fresh reading, but never a
    // confirmed one.
    const QMap<QString, QString> read = NelkaLearning::valueStrings(NelkaLearning::extract(raw));
    for (const FieldSpec &spec : fields()) {
        if (spec.nelkaKey && read.contains(*spec.nelkaKey))
            out.nelka.insert(spec.label, read.value(*spec.nelkaKey));
    }
    // Values the user confirmed for exactly this text come first ...
    const QMap<QString, QString> confirmed = NelkaLearning::realLabelStrings(raw);
    for (const FieldSpec &spec : fields()) {
        const QString v = spec.nelkaKey ? confirmed.value(*spec.nelkaKey) : QString();
        if (!v.isEmpty()) {
            out.nelka.insert(spec.label, v);
            out.confirmed.insert(spec.label);
        }
    }
    // ... then what the merchant's other receipts taught.
    if (!merchant.isEmpty()) {
        const QMap<QString, QString> remembered = NelkaLearning::confirmedVendorStrings(merchant);
        for (const FieldSpec &spec : fields()) {
            const QString v = spec.nelkaKey ? remembered.value(*spec.nelkaKey) : QString();
            if (!v.isEmpty() && !out.confirmed.contains(spec.label)) {
                out.nelka.insert(spec.label, v);
                out.familiar.insert(spec.label);
            }
        }
    }
    return out;
}

OCRInspectorModel::Loaded OCRInspectorModel::loadValues(const QString &raw, const QString &region,
                                                        const QString &merchant)
{
    // Static and touching no instance state, which is why runLoad can hand it to
    // QtConcurrent::run.
    Loaded out = nelkaValues(raw, merchant);
    out.regex = ReceiptFieldMapper::quickParse(raw, ReceiptFieldMapper::ParseHints::empty(), region);
    out.characters = perceivedLength(raw);
    return out;
}

OCRInspectorModel::OCRInspectorModel(DataStore &store, QString txnId, ModelParse parse, QObject *parent)
    : QObject(parent), m_store(store), m_txnId(std::move(txnId)), m_parse(std::move(parse))
{
    // Without an injected parser, the default FoundationModelsParser call is used.
    if (!m_parse)
        m_parse = [](QString text) { return FoundationModelsParser::parse(std::move(text)); };
    // Followed once before connecting, so m_exists and m_merchant are set before the first signal
    // arrives.
    followLedger();
    connect(&store, &DataStore::transactionsChanged, this, [this] {
        followLedger();
        emit changed();
    });
    // The queue holds the import rows that receiptPath reads, so any change there is passed on as
    // changed.
    connect(&store, &DataStore::queueChanged, this, &OCRInspectorModel::changed);
}

OCRInspectorModel::~OCRInspectorModel() = default;

void OCRInspectorModel::followLedger()
{
    const QList<Transaction> &txns = m_store.data().txns;
    const auto it =
        std::find_if(txns.cbegin(), txns.cend(), [this](const Transaction &t) { return t.id == m_txnId; });
    m_exists = it != txns.cend();
    // Picks up a renamed merchant. A deleted transaction leaves the merchant empty, and title
    // falls back to the plain text.
    m_merchant = m_exists ? it->merchant : QString();
}

QString OCRInspectorModel::title() const
{
    const QString base = QStringLiteral("Extraction inspector");
    // For example, "Extraction inspector · Acme".
    return m_exists && !m_merchant.isEmpty() ? base + QStringLiteral(" \u00b7 ") + m_merchant : base;
}

QString OCRInspectorModel::receiptPath() const
{
    for (const ImportRecord &r : m_store.data().imports) {
        if (r.linkedTxnId != m_txnId)
            continue;
        // Only the first row counts; its path comes from the ledger, which
        // may come from elsewhere: only our own receipt copies are shown.
        if (!r.storedPath || !QFileInfo(*r.storedPath).isFile() ||
            !DataStore::isInsideReceiptsFolder(*r.storedPath))
            return {};
        return *r.storedPath;
    }
    return {};
}

void OCRInspectorModel::load()
{
    if (m_didLoad)
        return;
    // Set before the lookup, so a missing transaction still counts as loaded and a later call does
    // nothing.
    m_didLoad = true;
    const QList<Transaction> &txns = m_store.data().txns;
    const auto it =
        std::find_if(txns.cbegin(), txns.cend(), [this](const Transaction &t) { return t.id == m_txnId; });
    if (it == txns.cend())
        return;
    // A transaction without OCR text loads with an empty m_raw. The extractors still run on it.
    m_raw = it->rawOCRText.value_or(QString());
    // Returns at the coroutine's first co_await. The rest continues when the worker finishes.
    runLoad();
}

QCoro::Task<> OCRInspectorModel::runLoad()
{
    // Guards the code after the co_await: the model may be destroyed while the worker runs.
    QPointer<OCRInspectorModel> self(this);
    // A long text must not hold up the window: the readers run on a worker.
    Loaded loaded = co_await QtConcurrent::run(&OCRInspectorModel::loadValues, m_raw,
                                               m_store.data().settings.defaultTaxRegion, m_merchant);
    if (!self)
        co_return;
    m_regex = std::move(loaded.regex);
    m_characters = loaded.characters;
    applyNelka(loaded);
    m_loaded = true;
    emit changed();
    // The language model starts only after the other two columns are filled. m_fmLoading stays
    // true until its answer arrives.
    runModel();
}

QCoro::Task<> OCRInspectorModel::runModel()
{
    QPointer<OCRInspectorModel> self(this);
    const std::optional<ParsedReceipt> answer = co_await m_parse(m_raw);
    // A closed window drops the answer.
    if (!self)
        co_return;
    // A missing answer leaves m_fm empty but still ends loading. Otherwise every label is
    // inserted, blank values included.
    if (answer) {
        for (const FieldSpec &spec : fields())
            m_fm.insert(spec.label, spec.get(*answer));
    }
    m_fmLoading = false;
    emit changed();
}

void OCRInspectorModel::applyNelka(const Loaded &loaded)
{
    m_nelka = loaded.nelka;
    // m_familiar is rebuilt from scratch each time, while m_confirmed only grows. So the Category
    // confirmation, which never comes back from Nelka, survives a reload.
    m_familiar.clear();
    for (const QString &label : loaded.confirmed)
        m_confirmed.insert(label);
    // A value confirmed in this window stays confirmed over the merchant's.
    for (const QString &label : loaded.familiar) {
        if (!m_confirmed.contains(label))
            m_familiar.insert(label);
    }
}

QString OCRInspectorModel::characterCountText() const
{
    return QStringLiteral("%1 chars").arg(m_characters);
}

// ---- values -------------------------------------------------------------------

void OCRInspectorModel::setTruth(Source truth)
{
    if (m_truth == truth)
        return;
    m_truth = truth;
    emit changed();
}

QString OCRInspectorModel::value(const QString &label, Source source) const
{
    switch (source) {
    case Source::regex: {
        const FieldSpec *spec = field(label);
        // Reads are computed from the stored parse on each call. Before loading finishes, every
        // regex value is empty.
        return spec && m_regex ? spec->get(*m_regex) : QString();
    }
    case Source::fm:
        return m_fm.value(label);
    case Source::nelka:
        return m_nelka.value(label);
    }
    return {};
}

OCRInspectorModel::Values OCRInspectorModel::values(Source source) const
{
    if (source == Source::fm)
        return m_fm;
    if (source == Source::nelka)
        return m_nelka;
    Values out;
    if (m_regex) {
        for (const FieldSpec &spec : fields())
            out.insert(spec.label, spec.get(*m_regex));
    }
    return out;
}

OCRInspectorModel::Tone OCRInspectorModel::tone(const QString &label, Source source) const
{
    return tone(source, m_truth, value(label, source), value(label, m_truth));
}

std::optional<OCRInspectorModel::Agreement> OCRInspectorModel::agreement(Source source) const
{
    return agreement(source, m_truth, values(source), values(m_truth));
}

void OCRInspectorModel::setFmValue(const QString &label, const QString &value)
{
    // The contains check tells an empty value that is absent from one that is stored. Typing
    // therefore inserts a key even when the text is empty.
    if (m_fm.value(label) == value && m_fm.contains(label))
        return;
    m_fm.insert(label, value);
    // Emits valuesChanged rather than changed, so only the comparison is redrawn while the user
    // types.
    emit valuesChanged();
}

// ---- columns ------------------------------------------------------------------

void OCRInspectorModel::toggleReceipt()
{
    m_showReceipt = !m_showReceipt;
    emit changed();
}

void OCRInspectorModel::dragHandle(int handle, double dx, double available)
{
    // The first move of a drag takes a snapshot of the shares. dx is the total travel since the
    // press, so each move is applied to that snapshot and earlier moves are not added twice.
    if (!m_dragStart)
        m_dragStart = m_shares;
    m_shares = draggedShares(*m_dragStart, handle, dx, available);
    emit changed();
}

void OCRInspectorModel::endDrag()
{
    // Ends the drag, so the next drag snapshots the shares as they now stand.
    m_dragStart.reset();
}

// ---- confirmations ------------------------------------------------------------

bool OCRInspectorModel::confirmable(const QString &label)
{
    const FieldSpec *spec = field(label);
    // Category has no nelka key but is still confirmable, because it goes to merchant memory
    // instead. Every other field in the table has a key, so all thirteen labels pass.
    return spec && (spec->nelkaKey || label == QStringLiteral("Category"));
}

bool OCRInspectorModel::canConfirm(const QString &label) const
{
    // The button stays disabled until the language model has answered and has a non-blank value
    // for the row.
    return confirmable(label) && !m_fmLoading && !trimmedBlanks(m_fm.value(label)).isEmpty();
}

QString OCRInspectorModel::confirmTip(const QString &label) const
{
    const bool category = label == QStringLiteral("Category");
    const QString m = m_exists ? m_merchant : QStringLiteral("this merchant");
    const QString c = m_fm.value(QStringLiteral("Category"));
    if (!isConfirmed(label)) {
        // For example: "Confirm — remember Acme ⇒ Groceries for future receipts".
        return category ? QStringLiteral("Confirm \u2014 remember %1 \u21d2 %2 for future receipts").arg(m, c)
                        : QStringLiteral("Confirm \u2014 lock this as the final %1 for this receipt")
                              .arg(label.toLower());
    }
    return category
               ? QStringLiteral("Confirmed: %1 \u2192 %2").arg(m, c)
               : QStringLiteral("Confirmed \u2014 this %1 is final for this receipt (overrides re-scans)")
                     .arg(label.toLower());
}

void OCRInspectorModel::commit(const QString &label)
{
    const FieldSpec *spec = field(label);
    // Ignored until both loading stages finish, because confirmations read m_fm and m_raw.
    if (!spec || !m_loaded || m_fmLoading)
        return;
    // Cleared first, so a confirmation that succeeds leaves no earlier notice behind.
    m_notice.clear();
    if (label == QStringLiteral("Category"))
        rememberCategory();
    else if (spec->nelkaKey)
        lock(*spec);
    // Emitted even when nothing was stored, so the notice and the badges are redrawn.
    emit changed();
}

void OCRInspectorModel::rememberCategory()
{
    const QString c = m_fm.value(QStringLiteral("Category")).trimmed();
    if (c.isEmpty() || !m_exists || m_merchant.isEmpty())
        return;
    m_store.learnMerchantCategory(m_merchant, c);
    // A refused ledger change leaves nothing to show as remembered.
    if (m_store.learnedCategory(m_merchant) == trimmedBlanks(c))
        m_confirmed.insert(QStringLiteral("Category"));
}

void OCRInspectorModel::lock(const FieldSpec &spec)
{
    const QString key = *spec.nelkaKey;
    const QString v = m_fm.value(spec.label).trimmed();
    if (v.isEmpty())
        return;
    // The value as the user's locale writes money ("12,40" in German is
    // 12.4); unreadable money is taught as text alone.
    std::optional<double> n;
    if (spec.money) {
        if (const std::optional<double> read = parseMoneyInput(v))
            n = std::abs(*read);
    }
    // Merchant memory is written even when there is no OCR text. The notice below relies on this.
    if (m_exists)
        NelkaLearning::confirmVendorField(m_merchant, key, v);

    bool written = false;
    if (!m_raw.isEmpty()) {
        nelka::NelkaCorrection correction;
        correction.field = key;
        correction.correctedText = v;
        correction.correctedNumber = n;
        const std::optional<QList<nelka::NelkaToken>> cached = VisionOCRService::cachedTokens(m_raw);
        // Tokens cached from the OCR run are preferred. A missing or empty cache falls back to
        // tokenizing the stored text.
        correction.input = cached && !cached->isEmpty() ? *cached : nelka::Tokenizer::tokenize(m_raw);
        const QList<nelka::NelkaExample> rows = NelkaLearning::engine().learnDetailed(correction, true).rows;
        // Whether the confirmation counts as final rests on this record, not on the training rows.
        written = NelkaLearning::recordRealLabel(key, v, n, m_raw);
        // A retrain is started only when there are new rows and they were recorded.
        if (!rows.isEmpty() && NelkaLearning::recordLearnedRows(rows))
            NelkaLearning::startRetrain();
    }

    // Reads Nelka again on the GUI thread, so the column shows the confirmed value at once. This
    // also adds the label to m_confirmed when it reads back.
    applyNelka(nelkaValues(m_raw, m_exists ? m_merchant : QString()));
    // Final for this receipt only when the label was stored and reads back.
    const QString what = spec.label.toLower();
    if (m_raw.isEmpty()) {
        m_notice =
            m_familiar.contains(spec.label)
                ? QStringLiteral("No OCR text is stored for this receipt \u2014 the %1 was kept for "
                                 "this merchant only")
                      .arg(what)
                : QStringLiteral("No OCR text is stored for this receipt \u2014 the %1 could not be locked")
                      .arg(what);
    } else if (!written) {
        m_notice = QStringLiteral("Couldn't save the confirmed %1 \u2014 it is not final for this receipt")
                       .arg(what);
    } else if (!m_confirmed.contains(spec.label)) {
        m_notice =
            QStringLiteral("The confirmed %1 could not be read back \u2014 it is not final for this receipt")
                .arg(what);
    }
}

} // namespace kestova
