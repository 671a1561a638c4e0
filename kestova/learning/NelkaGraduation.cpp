/*
 * Tracks, for each field key, whether the learned parser's value keeps agreeing with the language
 * model's, and promotes or demotes the field according to a fixed policy. The records live in one
 * in-memory Store, guarded by a process-wide mutex and read lazily from a JSON file. `observe` and
 * `recordUserFeedback` change the Store and hand a copy to a single background writer.
 * `save`/`reset` write on the calling thread, and `flush`/`close` wait for the writer to go idle.
 * Lock order is always graduationLock first, then the writer's own lock.
 */
#include "kestova/learning/NelkaGraduation.h"

#include "kestova/services/BoundedFile.h"
#include "kestova/services/Clock.h"

#include "nelka/NelkaFiles.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestova {

using nelka::NelkaFieldType;
using nelka::NelkaGradField;
using nelka::NelkaGradState;
using nelka::NelkaGradTransition;

// These values go unchanged to NelkaGradField::apply and applyUser, which alone give them meaning.
const nelka::NelkaGradPolicy NelkaGraduation::policy{50, 0.95, 30, 50, 50, 0.90, 10};

namespace {

// Guards kept() and schemaSource(). QMutex is not recursive, so nothing called while holding it
// may take it again.
QMutex &graduationLock()
{
    static QMutex lock;
    return lock;
}

// The records as last read or changed; none until first used. Guarded by
// graduationLock().
std::optional<NelkaGraduation::Store> &kept()
{
    static std::optional<NelkaGraduation::Store> store;
    return store;
}

// Writes one state to the file; an error text, empty on success.
QString writeFile(const NelkaGraduation::Store &store)
{
    // Compact JSON of the shape {"fields": {key: record}}.
    const QByteArray bytes = QJsonDocument(store.toJson()).toJson(QJsonDocument::Compact);
    // A file that does not decode is kept aside rather than overwritten.
    return nelka::NelkaFiles::replace(NelkaGraduation::filePath(), bytes, [](const QByteArray &old) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(old, &error);
        return error.error == QJsonParseError::NoError && doc.isObject() &&
               NelkaGraduation::Store::fromJson(doc.object()).has_value();
    });
}

// The one writer of the graduation file. A state handed over waits until the
// worker takes it; a newer one replaces it, so a burst of changes costs one
// or two writes. One task at a time on a pool of one thread of its own (a
// long retrain on the shared pool must not hold up a flush), so two writes
// never overlap and the newest state is the last one written.
class GraduationWriter {
public:
    // The post routine is registered only if an application object already exists when the writer
    // is first created. It runs as that object is destroyed.
    GraduationWriter()
    {
        m_pool.setMaxThreadCount(1);
        // The application object's end is the last moment a worker may
        // still write; whatever is queued then is written first.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { GraduationWriter::shared().flush(); });
    }

    // Never destroyed: a write may still be running while statics go.
    static GraduationWriter &shared()
    {
        static GraduationWriter *writer = new GraduationWriter;
        return *writer;
    }

    // Any state still pending is dropped for this newer one, and a failed state is forgotten
    // because this one supersedes it. If the worker is already running, it picks the new state up
    // in its loop.
    void hand(NelkaGraduation::Store store)
    {
        QMutexLocker l(&m_lock);
        m_pending = std::move(store);
        m_unwritten.reset();
        startLocked();
    }

    // Waits until nothing is pending or being written; a state whose write
    // failed is tried once more first. Whether the newest write succeeded.
    bool flush()
    {
        QMutexLocker l(&m_lock);
        drainLocked();
        return !m_unwritten;
    }

    // Writes `store` on the caller's thread once everything queued before it
    // is written; an error text, empty on success. The caller holds
    // graduationLock(), so nothing can be handed over meanwhile.
    QString writeNow(const NelkaGraduation::Store &store)
    {
        // While `m_lock` is held no worker can start, so this write cannot overlap a background
        // one. On failure `m_unwritten` is left as drainLocked left it.
        QMutexLocker l(&m_lock);
        drainLocked();
        const QString failure = writeFile(store);
        if (failure.isEmpty())
            m_unwritten.reset();
        return failure;
    }

private:
    // Requeues a state whose write failed, but only when nothing newer is waiting, giving it one
    // more attempt. `wait` releases `m_lock` so the worker can finish and signal `m_idle`.
    void drainLocked()
    {
        if (!m_pending && m_unwritten) {
            m_pending = std::move(m_unwritten);
            m_unwritten.reset();
            startLocked();
        }
        while (m_running)
            m_idle.wait(&m_lock);
    }

    // `m_running` is set before the task is queued, so a second `hand` before the task starts does
    // not queue another task.
    void startLocked()
    {
        if (m_running || !m_pending)
            return;
        m_running = true;
        m_pool.start([this] { run(); });
    }

    // The state is taken under the lock but written outside it, so `hand` never waits for the
    // disk. The loop ends only after seeing no pending state under the lock; then `m_running` is
    // cleared and waiters are woken in the same locked section.
    void run()
    {
        while (true) {
            NelkaGraduation::Store next;
            {
                QMutexLocker l(&m_lock);
                if (!m_pending) {
                    m_running = false;
                    m_idle.wakeAll();
                    return;
                }
                next = std::move(*m_pending);
                m_pending.reset();
            }
            const QString failure = writeFile(next);
            if (!failure.isEmpty())
                qWarning().noquote() << "Field graduation not saved:" << failure;
            QMutexLocker l(&m_lock);
            // A newer state already waiting makes this one moot.
            if (failure.isEmpty() || m_pending)
                m_unwritten.reset();
            else
                m_unwritten = std::move(next);
        }
    }

    QThreadPool m_pool;
    QMutex m_lock;
    QWaitCondition m_idle;
    // Newest state not yet taken by the worker.
    std::optional<NelkaGraduation::Store> m_pending;
    // Last state whose write failed with nothing newer behind it; retried by the next flush or
    // writeNow.
    std::optional<NelkaGraduation::Store> m_unwritten;
    // True from startLocked until run finds nothing pending.
    bool m_running = false;
};

// Empty until setSchemaSource is called; read and written under graduationLock().
std::function<nelka::NelkaSchema()> &schemaSource()
{
    static std::function<nelka::NelkaSchema()> source;
    return source;
}

// Display labels keyed by schema field name. Names not listed fall back to upperFirst, for example
// "notes" gives "Notes".
const QHash<QString, QString> &labelTable()
{
    static const QHash<QString, QString> table = {{"merchant", "Merchant"},
                                                  {"total", "Amount"},
                                                  {"subtotal", "Subtotal"},
                                                  {"tax", "Tax"},
                                                  {"date", "Date"},
                                                  {"stateTax", "State Tax"},
                                                  {"cityTax", "City Tax"},
                                                  {"address", "Address"},
                                                  {"phone", "Phone"},
                                                  {"email", "Email"},
                                                  {"website", "Website"},
                                                  {"paymentMethod", "Method"},
                                                  {"receiptNumber", "Receipt #"},
                                                  {"invoiceNumber", "Invoice #"}};
    return table;
}

// "name" and any unlisted name compare as plain text.
NelkaFieldType vendorKind(const QString &name)
{
    static const QHash<QString, NelkaFieldType> table = {{"name", NelkaFieldType::text},
                                                         {"email", NelkaFieldType::email},
                                                         {"phone", NelkaFieldType::phone},
                                                         {"address", NelkaFieldType::address},
                                                         {"website", NelkaFieldType::url}};
    return table.value(name, NelkaFieldType::text);
}

// For example "email" becomes "Email".
QString upperFirst(const QString &s)
{
    if (s.isEmpty())
        return s;
    // Full Unicode upper-casing of the first user character (it may grow, e.g. "ß" -> "SS").
    const qsizetype firstLen = s.at(0).isHighSurrogate() && s.size() > 1 ? 2 : 1;
    return s.left(firstLen).toUpper() + s.mid(firstLen);
}

// Any failure to read, parse or accept the file yields an empty store, so records start afresh.
// writeFile's check later keeps the undecodable file aside instead of replacing it.
NelkaGraduation::Store load()
{
    const std::optional<QByteArray> bytes =
        BoundedFile::readOrLog(NelkaGraduation::filePath(), BoundedFile::Kind::Model);
    if (!bytes)
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return NelkaGraduation::Store::fromJson(doc.object()).value_or(NelkaGraduation::Store{});
}

// The kept records, read from the file on first use; the caller holds
// graduationLock().
NelkaGraduation::Store &keptStore()
{
    std::optional<NelkaGraduation::Store> &store = kept();
    // An empty result is cached too, so the file is not read again until close() clears the cache.
    if (!store)
        store = load();
    return *store;
}

QSet<QString> graduatedIn(const NelkaGraduation::Store &store)
{
    QSet<QString> keys;
    for (auto it = store.fields.cbegin(); it != store.fields.cend(); ++it)
        if (it->state == NelkaGradState::graduated)
            keys.insert(it.key());
    return keys;
}

bool isWhite(QChar c)
{
    return c.isSpace();
}

// QChar::isSpace, so Unicode spaces such as no-break space are trimmed as well as ASCII ones.
QString trimmed(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isWhite(s.at(b)))
        ++b;
    while (e > b && isWhite(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// Keeps "0123456789.,-", drops commas, then reads a C-locale decimal.
std::optional<double> readSignedNumber(const QString &text)
{
    std::string kept;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || u == '.' || u == '-')
            kept.push_back(char(u));
    }
    if (kept.empty())
        return std::nullopt;
    // Optional leading minus, digits with at most one point, at least one digit.
    size_t i = kept[0] == '-' ? 1 : 0;
    int digits = 0, points = 0;
    for (size_t j = i; j < kept.size(); ++j) {
        if (kept[j] == '.')
            ++points;
        else if (kept[j] == '-')
            return std::nullopt;
        else
            ++digits;
    }
    if (digits == 0 || points > 1)
        return std::nullopt;
    // Normalises the ends: "-.5" becomes body "0.5" and yields -0.5, and "5." becomes "5".
    std::string body = kept.substr(i);
    if (body.front() == '.')
        body.insert(body.begin(), '0');
    if (body.back() == '.')
        body.pop_back();
    double value = 0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), value);
    // The whole body must be consumed and the result finite. A digit run too long for a double
    // fails here rather than being clipped.
    if (res.ec != std::errc() || res.ptr != body.data() + body.size() || !std::isfinite(value))
        return std::nullopt;
    return i == 1 ? -value : value;
}

// Lower-cases and collapses whitespace runs, so "  Main   ST " and "main st" compare equal.
QString normalisedWords(const QString &s)
{
    return s.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(u' ');
}

bool textRule(const QString &a, const QString &b)
{
    return normalisedWords(a) == normalisedWords(b);
}

// Keeps only letters and numbers, so "2024-06-07" and "2024/06/07" both become "20240607".
QString lettersAndNumbers(const QString &s)
{
    QString out;
    for (QChar c : s.toLower())
        if (c.isLetter() || c.isNumber())
            out.append(c);
    return out;
}

QString trimSlashesAndSpaces(const QString &s)
{
    qsizetype b = 0, e = s.size();
    auto strip = [](QChar c) { return c == u'/' || c == u' '; };
    while (b < e && strip(s.at(b)))
        ++b;
    while (e > b && strip(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

} // namespace

// For example "(415) 555-1234" gives "4155551234".
QString digitsOnly(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (c.isNumber())
            out.append(c);
    return out;
}

// These strings are stored in JSON and drive the report sort, where "receipt" sorts before
// "vendor".
QString NelkaGraduation::rawValue(Scope scope)
{
    return scope == Scope::vendor ? QStringLiteral("vendor") : QStringLiteral("receipt");
}

QJsonObject NelkaGraduation::Descriptor::toJson() const
{
    return QJsonObject{
        {"key", key}, {"label", label}, {"kind", nelka::rawValue(kind)}, {"scope", rawValue(scope)}};
}

// All four members must be strings. An unknown kind or a scope other than the two raw values
// rejects the whole descriptor.
std::optional<NelkaGraduation::Descriptor> NelkaGraduation::Descriptor::fromJson(const QJsonObject &json)
{
    const QJsonValue k = json.value("key"), l = json.value("label"), t = json.value("kind"),
                     s = json.value("scope");
    if (!k.isString() || !l.isString() || !t.isString() || !s.isString())
        return std::nullopt;
    const auto kind = nelka::fromRawValue<NelkaFieldType>(t.toString());
    if (!kind || (s.toString() != "receipt" && s.toString() != "vendor"))
        return std::nullopt;
    return Descriptor{k.toString(), l.toString(), *kind,
                      s.toString() == "vendor" ? Scope::vendor : Scope::receipt};
}

QJsonObject NelkaGraduation::Store::toJson() const
{
    QJsonObject map;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        map.insert(it.key(), it->toJson());
    return QJsonObject{{"fields", map}};
}

// All or nothing: one malformed record rejects the whole store, and load() then starts empty.
std::optional<NelkaGraduation::Store> NelkaGraduation::Store::fromJson(const QJsonObject &json)
{
    const QJsonValue fields = json.value("fields");
    if (!fields.isObject())
        return std::nullopt;
    Store store;
    const QJsonObject map = fields.toObject();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it->isObject())
            return std::nullopt;
        auto field = NelkaGradField::fromJson(it->toObject());
        if (!field)
            return std::nullopt;
        store.fields.insert(it.key(), *field);
    }
    return store;
}

QString NelkaGraduation::folderPath()
{
    // Computed once per process from the platform's generic data location.
    static const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                  QStringLiteral("/Kestova/Nelka");
    return folder;
}

QString NelkaGraduation::filePath()
{
    return folderPath() + QStringLiteral("/nelka_graduation.json");
}

void NelkaGraduation::setSchemaSource(std::function<nelka::NelkaSchema()> source)
{
    QMutexLocker l(&graduationLock());
    schemaSource() = std::move(source);
}

// The source is copied under the lock but called outside it, so a source that calls back into this
// class cannot deadlock on the non-recursive mutex.
QList<NelkaGraduation::Descriptor> NelkaGraduation::allDescriptors()
{
    std::function<nelka::NelkaSchema()> source;
    {
        QMutexLocker l(&graduationLock());
        source = schemaSource();
    }
    const nelka::NelkaSchema schema = source ? source() : nelka::NelkaSchema::receipts();
    QList<Descriptor> out;
    for (const nelka::NelkaField &f : schema.fields)
        out.append({f.name, labelTable().value(f.name, upperFirst(f.name)), f.type, Scope::receipt});
    // Five fixed vendor descriptors follow the receipt fields, keyed "vendor.<name>" with the
    // scope set to vendor.
    for (const QString name : {"name", "email", "phone", "address", "website"})
        out.append({QStringLiteral("vendor.") + name, QStringLiteral("Vendor · ") + upperFirst(name),
                    vendorKind(name), Scope::vendor});
    return out;
}

// Values are trimmed first, and an empty side never agrees.
bool NelkaGraduation::agrees(const QString &rawA, const QString &rawB, NelkaFieldType kind)
{
    const QString a = trimmed(rawA), b = trimmed(rawB);
    if (a.isEmpty() || b.isEmpty())
        return false;
    switch (kind) {
    case NelkaFieldType::money:
    case NelkaFieldType::quantity:
    case NelkaFieldType::percent: {
        const auto x = readSignedNumber(a), y = readSignedNumber(b);
        // Numbers agree within half a cent: "$12.50" and "12.5" agree, but 12.50 and 12.51 do not.
        // If either side does not parse as a number, the text rule is used instead.
        if (x && y)
            return std::fabs(*x - *y) < 0.005;
        return textRule(a, b);
    }
    case NelkaFieldType::text:
    case NelkaFieldType::address:
        return textRule(a, b);
    case NelkaFieldType::date:
    case NelkaFieldType::id:
        return lettersAndNumbers(a) == lettersAndNumbers(b);
    case NelkaFieldType::email:
    case NelkaFieldType::url:
        // Case-insensitive, ignoring slashes and spaces at either end.
        return trimSlashesAndSpaces(a.toLower()) == trimSlashesAndSpaces(b.toLower());
    case NelkaFieldType::phone:
        return digitsOnly(a) == digitsOnly(b);
    }
    // Reached only for a kind value outside the cases above.
    return false;
}

NelkaGraduation::ObserveResult NelkaGraduation::observe(const QList<Observation> &observations)
{
    QMutexLocker l(&graduationLock());
    Store &store = keptStore();
    ObserveResult result;
    for (const Observation &o : observations) {
        // A missing value and a blank one are treated the same.
        const QString fm = trimmed(o.fmValue.value_or(QString()));
        const QString nl = trimmed(o.nelkaValue.value_or(QString()));
        bool agree = true;
        // When both are blank, the record is left untouched. When only the model's value is blank,
        // the observation counts as agreement. When only the learned value is blank, agrees()
        // returns false.
        if (fm.isEmpty()) {
            if (nl.isEmpty())
                continue;
        } else {
            agree = agrees(nl, fm, o.kind);
        }
        // A key with no record starts from a default-constructed field.
        NelkaGradField field = store.fields.value(o.key);
        const NelkaGradState before = field.state;
        field.apply(agree, policy, Clock::shared().now());
        store.fields.insert(o.key, field);
        if (field.state != before)
            result.transitions.append({o.key, before, field.state});
    }
    // The whole store is handed over, even if every observation was skipped, as long as the list
    // was non-empty.
    if (!observations.isEmpty())
        GraduationWriter::shared().hand(store);
    // Reflects every key in the store, not just the ones observed in this call.
    result.graduated = graduatedIn(store);
    return result;
}

std::optional<NelkaGradTransition> NelkaGraduation::recordUserFeedback(const QString &key, bool confirmed)
{
    QMutexLocker l(&graduationLock());
    Store &store = keptStore();
    NelkaGradField field = store.fields.value(key);
    const NelkaGradState before = field.state;
    // The 5 goes to applyUser along with the policy; the field alone gives it meaning.
    field.applyUser(confirmed, policy, 5, Clock::shared().now());
    store.fields.insert(key, field);
    // Handed to the writer even when the state did not change, since counters inside the field may
    // have.
    GraduationWriter::shared().hand(store);
    if (field.state == before)
        return std::nullopt;
    return NelkaGradTransition{key, before, field.state};
}

QSet<QString> NelkaGraduation::graduatedKeys()
{
    QMutexLocker l(&graduationLock());
    return graduatedIn(keptStore());
}

QList<NelkaGraduation::Report> NelkaGraduation::reports()
{
    // Copies the store under the lock so building reports does not hold it. allDescriptors takes
    // the lock itself.
    Store store;
    {
        QMutexLocker l(&graduationLock());
        store = keptStore();
    }
    QList<Report> out;
    for (const Descriptor &d : allDescriptors()) {
        // Keys with no record report a default field. Records whose key has no descriptor are not
        // reported.
        const NelkaGradField f = store.fields.value(d.key);
        out.append({d, f.state, f.streak, f.promotion(policy), f.applicable, f.agreement(), f.graduatedAt,
                    f.demotions, f.userCorrections});
    }
    // Stable sort, so descriptors with equal scope and label keep the order from allDescriptors.
    std::stable_sort(out.begin(), out.end(), [](const Report &x, const Report &y) {
        const QString sx = rawValue(x.descriptor.scope), sy = rawValue(y.descriptor.scope);
        if (sx != sy)
            return sx < sy;
        // QString's operator< compares UTF-16 code units; equal to code-point
        // order outside the supplementary planes, which labels never reach.
        return x.descriptor.label < y.descriptor.label;
    });
    return out;
}

bool NelkaGraduation::reset()
{
    return save(Store{});
}

// Memory is replaced only after the file write succeeds, so a failure leaves both as they were.
bool NelkaGraduation::save(const Store &store)
{
    QMutexLocker l(&graduationLock());
    if (!GraduationWriter::shared().writeNow(store).isEmpty())
        return false;
    kept() = store;
    return true;
}

// Does not take graduationLock, so it can wait while other threads keep observing.
bool NelkaGraduation::flush()
{
    return GraduationWriter::shared().flush();
}

bool NelkaGraduation::close()
{
    // Holding graduationLock stops observe or feedback from handing over new states, or refilling
    // the cache, while the flush runs.
    QMutexLocker l(&graduationLock());
    const bool written = GraduationWriter::shared().flush();
    kept().reset();
    return written;
}

} // namespace kestova
