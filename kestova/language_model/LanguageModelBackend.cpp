/*
 * Talks to a chat-completion server over HTTP while keeping a cached availability state with the
 * time it was checked. Settings live in QSettings, and each change bumps a generation counter so
 * that answers to requests begun under older settings are not recorded. Every request goes through
 * send, which first uses leadsToThisComputer to check that the endpoint still resolves only to
 * loopback addresses, then runs one HttpExchange under a single deadline and a byte cap.
 * refreshAvailability queries /v1/models and maps the outcome to an Availability. respond posts a
 * schema-constrained completion, feeds its outcome to noteRequestOutcome and parses the message
 * with GeneratedContent::fromJson.
 */
#include "kestova/language_model/LanguageModelBackend.h"

#include "kestova/language_model/JsonText.h"
#include "kestova/services/HttpExchange.h"
#include "kestova/services/IpAddress.h"
#include "kestova/services/Preferences.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <atomic>
#include <memory>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace kestova {

namespace {

// Consulted by shared() before the built-in instance; storing nullptr through setShared makes
// shared() fall back to that instance.
std::atomic<LanguageModelBackend *> g_override{nullptr};

// Set and read on the GUI thread only.
LanguageModelBackend::HostResolver &hostResolver()
{
    // While this is empty, leadsToThisComputer uses systemLookup.
    static LanguageModelBackend::HostResolver resolver;
    return resolver;
}

// The system's resolver (the hosts file, then DNS), as any program asks it.
QStringList systemLookup(const QString &host)
{
    QStringList addresses;
    addrinfo hints{};
    // AF_UNSPEC asks for both IPv4 and IPv6 results. SOCK_STREAM avoids getting one entry per
    // socket type for the same address.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // The name is converted to its ASCII form first. Any lookup error gives an empty list, which
    // leadsToThisComputer treats as not local.
    if (::getaddrinfo(QUrl::toAce(host).constData(), nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void *bytes = nullptr;
        if (a->ai_family == AF_INET)
            bytes = &reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr;
        else if (a->ai_family == AF_INET6)
            bytes = &reinterpret_cast<const sockaddr_in6 *>(a->ai_addr)->sin6_addr;
        // Entries of other families, and entries inet_ntop cannot format, are skipped.
        if (bytes && ::inet_ntop(a->ai_family, bytes, text, sizeof text))
            addresses.append(QString::fromLatin1(text));
    }
    ::freeaddrinfo(found);
    // The same address can appear in several entries; only its first occurrence is kept.
    addresses.removeDuplicates();
    return addresses;
}

// A failure that still carries a status, such as a 200 reply cut off at the size cap, does not
// count as a network failure.
bool isNetworkFailure(bool failed, int status)
{
    // No HTTP status means nothing answered: refused, reset, unknown host.
    return failed && status == 0;
}

bool listsModel(const QJsonArray &models, const QString &wanted)
{
    // Entries without a string id are skipped. Example: a wanted "m.gguf" matches the id "m.gguf",
    // "m.gguf:latest" or "/models/m.gguf".
    for (const QJsonValue &entry : models) {
        const QString id = entry.toObject().value(QStringLiteral("id")).toString();
        if (id.isEmpty())
            continue;
        // Ollama tags an untagged model ":latest"; llama.cpp may list the
        // model by its file path.
        if (id == wanted || id == wanted + QStringLiteral(":latest") || QFileInfo(id).fileName() == wanted)
            return true;
    }
    return false;
}

} // namespace

LanguageModelBackend &LanguageModelBackend::shared()
{
    // A backend installed by setShared takes precedence. The built-in one is created on the first
    // call and kept for the rest of the process.
    if (LanguageModelBackend *b = g_override.load())
        return *b;
    static LanguageModelBackend *instance = new LanguageModelBackend;
    return *instance;
}

void LanguageModelBackend::setShared(LanguageModelBackend *backend)
{
    g_override.store(backend);
}

void LanguageModelBackend::setHostResolver(HostResolver resolver)
{
    hostResolver() = std::move(resolver);
}

LanguageModelBackend::LanguageModelBackend(QObject *parent) : QObject(parent) {}

LanguageModelBackend::~LanguageModelBackend() = default;

QString LanguageModelBackend::endpoint() const
{
    // Read on each call rather than cached. Falls back to defaultEndpoint when nothing is stored.
    return QSettings().value(endpointKey(), defaultEndpoint()).toString();
}

QString LanguageModelBackend::model() const
{
    // Trimmed on read as well as on write, so a hand-edited value with stray spaces still matches
    // the server's ids.
    return QSettings().value(modelKey()).toString().trimmed();
}

bool LanguageModelBackend::isEnabled() const
{
    // On unless false has been stored explicitly.
    return QSettings().value(enabledKey(), true).toBool();
}

QString LanguageModelBackend::setEndpoint(const QString &url)
{
    // A refused address leaves both the stored endpoint and the cached availability untouched.
    const QString problem = endpointProblem(url);
    if (!problem.isEmpty())
        return problem;
    Preferences::set(endpointKey(), url.trimmed());
    settingsChanged();
    return {};
}

void LanguageModelBackend::setModel(const QString &model)
{
    Preferences::set(modelKey(), model.trimmed());
    // Any text is accepted. An empty one makes localAvailability report notConfigured.
    settingsChanged();
}

void LanguageModelBackend::setEnabled(bool enabled)
{
    Preferences::set(enabledKey(), enabled);
    settingsChanged();
}

QString LanguageModelBackend::endpointProblem(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return tr("The language model address must be an http address such as %1.").arg(defaultEndpoint());
    const QString host = url.host();
    // Only the name localhost counts as loopback without an address check. A host that parses as
    // an address literal is judged by IpAddress alone.
    bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    if (const std::optional<IpAddress> address = IpAddress::parse(host))
        loopback = address->isLoopback();
    if (!loopback)
        return tr("The language model server must run on this computer (127.0.0.1, ::1 or "
                  "localhost). Receipts are never sent to another machine.");
    return {};
}

QString LanguageModelBackend::statusText(Availability availability)
{
    // unknown breaks out to the same text used for any value outside the enum.
    switch (availability) {
    case Availability::available:
        return QStringLiteral("available");
    case Availability::switchedOff:
        return QStringLiteral("language model off");
    case Availability::modelNotReady:
        return QStringLiteral("model downloading");
    case Availability::notConfigured:
        return QStringLiteral("unavailable (no model chosen)");
    case Availability::endpointRefused:
        return QStringLiteral("unavailable (server not on this computer)");
    case Availability::modelAbsent:
        return QStringLiteral("unavailable (model not on the server)");
    case Availability::unreachable:
        return QStringLiteral("unavailable (server not reachable)");
    case Availability::serverError:
        return QStringLiteral("unavailable (unexpected server answer)");
    case Availability::unknown:
        break;
    }
    return QStringLiteral("unavailable (not checked yet)");
}

LanguageModelBackend::Availability LanguageModelBackend::localAvailability() const
{
    // The order is fixed: switched off wins over a bad endpoint, which wins over a missing model.
    // unknown means only the server can tell.
    if (!isEnabled())
        return Availability::switchedOff;
    if (!endpointProblem(endpoint()).isEmpty())
        return Availability::endpointRefused;
    if (model().isEmpty())
        return Availability::notConfigured;
    return Availability::unknown;
}

bool LanguageModelBackend::isStale() const
{
    // Example: a state checked at time t is stale from t plus 60000 ms on, since the age is
    // compared with >=. An unknown state is always stale.
    return m_availability == Availability::unknown || !m_checkedAt.isValid() ||
           m_checkedAt.msecsTo(Clock::shared().now()) >= availabilityMaxAge.count();
}

void LanguageModelBackend::setAvailability(Availability availability)
{
    // The check time moves even when the state is unchanged, so an identical answer still resets
    // its age. Only a real change emits availabilityChanged.
    m_checkedAt = Clock::shared().now();
    if (m_availability == availability)
        return;
    m_availability = availability;
    emit availabilityChanged();
}

void LanguageModelBackend::settingsChanged()
{
    // Answers to requests made under the old settings no longer count.
    ++m_settingsGeneration;
    // An invalid timestamp keeps isStale true even if a later answer restores the same state.
    m_checkedAt = QDateTime();
    if (m_availability != Availability::unknown) {
        m_availability = Availability::unknown;
        emit availabilityChanged();
    }
}

QString LanguageModelBackend::availabilityText()
{
    const Availability local = localAvailability();
    if (local != Availability::unknown)
        return statusText(local);
    // The two flags stop repeated calls from queueing a second check while one is pending or
    // running.
    if (isStale() && !m_refreshing && !m_refreshQueued) {
        // Started from the event loop so the caller finishes first.
        m_refreshQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_refreshQueued = false;
                refreshAvailability(); // runs on by itself
            },
            Qt::QueuedConnection);
    }
    // Returns the cached text at once. A refreshed state is announced later through
    // availabilityChanged.
    return statusText(m_availability);
}

QCoro::Task<LanguageModelBackend::Availability> LanguageModelBackend::currentAvailability()
{
    const Availability local = localAvailability();
    if (local != Availability::unknown) {
        setAvailability(local);
        co_return local;
    }
    // local is unknown here, so a cached switchedOff, notConfigured or endpointRefused state no
    // longer matches the settings, or came from a failed lookup. It is checked again even when
    // fresh.
    if (m_availability == Availability::switchedOff || m_availability == Availability::notConfigured ||
        m_availability == Availability::endpointRefused || isStale())
        co_return co_await refreshAvailability();
    co_return m_availability;
}

QCoro::Task<LanguageModelBackend::Availability> LanguageModelBackend::refreshAvailability()
{
    if (m_refreshing) {
        // A second caller waits for the running check's availabilityRefreshed instead of sending
        // its own request, then returns whatever state that check left.
        co_await qCoro(this, &LanguageModelBackend::availabilityRefreshed);
        co_return m_availability;
    }
    const Availability local = localAvailability();
    if (local != Availability::unknown) {
        setAvailability(local);
        emit availabilityRefreshed();
        co_return local;
    }
    m_refreshing = true;
    // Captured before suspending: if the settings change while the request is out, the answer must
    // not be recorded.
    const quint64 generation = m_settingsGeneration;
    const QString wanted = model();
    const HttpResult result =
        co_await send(url(QStringLiteral("/v1/models")), {}, false, availabilityCheckTimeout);
    // Stays serverError for any other status, for an oversized 200, and for a body without a data
    // array.
    Availability next = Availability::serverError;
    if (result.refused) {
        next = Availability::endpointRefused;
    } else if (result.timedOut || isNetworkFailure(result.failed, result.status)) {
        next = Availability::unreachable;
    } else if (result.status == 503) {
        next = Availability::modelNotReady;
    } else if (result.status == 200 && !result.oversized) {
        const QJsonDocument doc = QJsonDocument::fromJson(result.body);
        const QJsonValue models = doc.object().value(QStringLiteral("data"));
        if (models.isArray())
            next = listsModel(models.toArray(), wanted) ? Availability::available : Availability::modelAbsent;
    }
    // Cleared before the state is set and the signal is emitted, so a waiter woken by
    // availabilityRefreshed, or a new refresh started from a slot, sees no check running.
    m_refreshing = false;
    if (generation == m_settingsGeneration)
        setAvailability(next);
    // Emitted even when the generation is stale, so waiters resume. They then read the unknown
    // state left by settingsChanged, or whatever a later check set.
    emit availabilityRefreshed();
    co_return m_availability;
}

QUrl LanguageModelBackend::url(const QString &path) const
{
    // Accept the address with or without a trailing "/v1".
    QString base = endpoint().trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.endsWith(QLatin1String("/v1")))
        base.chop(3);
    return QUrl(base + path);
}

QByteArray LanguageModelBackend::requestBody(const QString &instructions, const QString &prompt,
                                             const GenerationSchema &schema) const
{
    using namespace JsonText;
    // The same schema text goes into both the prompt and response_format, so the two cannot
    // disagree.
    const QByteArray schemaJson = schema.toJsonSchema();
    // Constrained decoding fixes the form of the answer but does not show the
    // model what each field means: the schema with its guides goes into the
    // prompt as well.
    const QString userText =
        prompt +
        QStringLiteral("\n\nAnswer with one JSON object that follows this JSON schema; each "
                       "property's description says what belongs in it:\n") +
        QString::fromUtf8(schemaJson);
    const QByteArray messages = array({object({{QStringLiteral("role"), quoted(QStringLiteral("system"))},
                                               {QStringLiteral("content"), quoted(instructions)}}),
                                       object({{QStringLiteral("role"), quoted(QStringLiteral("user"))},
                                               {QStringLiteral("content"), quoted(userText)}})});
    // strict true asks the server to hold the output to the schema exactly, in the
    // OpenAI-compatible response_format.
    const QByteArray responseFormat =
        object({{QStringLiteral("type"), quoted(QStringLiteral("json_schema"))},
                {QStringLiteral("json_schema"), object({{QStringLiteral("name"), quoted(schema.typeName)},
                                                        {QStringLiteral("strict"), QByteArrayLiteral("true")},
                                                        {QStringLiteral("schema"), schemaJson}})}});
    // The model name is read from the settings when the body is built, so a body built before
    // setModel still names the old model.
    return object({{QStringLiteral("model"), quoted(model())},
                   {QStringLiteral("messages"), messages},
                   {QStringLiteral("temperature"), QByteArrayLiteral("0")},
                   {QStringLiteral("stream"), QByteArrayLiteral("false")},
                   {QStringLiteral("response_format"), responseFormat}});
}

QCoro::Task<bool> LanguageModelBackend::leadsToThisComputer(QUrl url)
{
    // Repeats the full address check on the URL the request will actually use.
    if (!endpointProblem(url.toString()).isEmpty())
        co_return false;
    // An address literal needs no lookup.
    if (const std::optional<IpAddress> literal = IpAddress::parse(url.host()))
        co_return literal->isLoopback();
    // Only "localhost" gets here; its addresses come from the hosts file,
    // which may have been changed since the endpoint was set.
    const QString host = url.host();
    // Copied by value so the worker thread never reads the GUI-thread static, which
    // setHostResolver may replace meanwhile.
    const HostResolver resolve = hostResolver() ? hostResolver() : HostResolver(systemLookup);
    // The lookup may block, so it runs on a QtConcurrent pool thread while the coroutine is
    // suspended.
    QFuture<QStringList> lookup = QtConcurrent::run([resolve, host] { return resolve(host); });
    const QStringList addresses = co_await lookup;
    // An empty answer, such as from a failed lookup, counts as not local.
    if (addresses.isEmpty())
        co_return false;
    // Every address must be loopback: a single entry outside loopback refuses the whole endpoint.
    for (const QString &text : addresses) {
        const std::optional<IpAddress> address = IpAddress::parse(text);
        if (!address || !address->isLoopback())
            co_return false;
    }
    co_return true;
}

QCoro::Task<LanguageModelBackend::HttpResult> LanguageModelBackend::send(QUrl url, QByteArray body, bool post,
                                                                         Clock::Duration timeout)
{
    // Held in a shared_ptr because the timeout callback and the body sink capture it and write to
    // it while the coroutine is suspended.
    auto result = std::make_shared<HttpResult>();
    // Checked at every request, not only when set: the setting may have been
    // changed outside the application.
    QPointer<LanguageModelBackend> self(this);
    const bool local = co_await leadsToThisComputer(url);
    if (!self || !local) {
        result->refused = true;
        co_return *result;
    }
    // Never through a proxy (it would carry receipts off the computer), and
    // redirects are not followed. No compression: the cap counts the bytes
    // we keep, and an answer compressed a thousandfold must not unpack past it.
    auto exchange = std::make_unique<HttpExchange>();
    QList<HttpExchange::Header> headers{{QByteArray("Accept-Encoding"), QByteArray("identity")}};
    if (post)
        headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    const QByteArray method = post ? QByteArray("POST") : QByteArray("GET");
    // One deadline for the whole exchange, however slowly the bytes come.
    HttpExchange *raw = exchange.get();
    // On expiry it marks the result as timed out and aborts the exchange.
    Clock::Handle timer = Clock::shared().after(timeout, raw, [raw, result] {
        result->timedOut = true;
        raw->abort();
    });
    // Named, not a temporary in the awaited call: GCC 12 destroys such
    // temporaries twice.
    const HttpExchange::Sink keep = [result](QByteArrayView piece) { result->body.append(piece); };
    const HttpExchange::Response response =
        co_await raw->run(method, url, headers, body, maxReplyBytes, keep);
    // Cancelled once run returns, so a late expiry cannot abort a finished exchange or mark a
    // completed request as timed out.
    timer.cancel();
    result->status = response.status;
    result->failed = response.error != HttpExchange::Error::none;
    result->oversized = response.error == HttpExchange::Error::tooLarge;
    // A failed exchange keeps no partial body, so callers never parse a truncated reply.
    if (result->failed)
        result->body.clear();
    co_return *result;
}

void LanguageModelBackend::noteRequestOutcome(const HttpResult &result, quint64 generation)
{
    // A refusal is recorded only when it happened under the current settings.
    if (result.refused && generation == m_settingsGeneration) {
        setAvailability(Availability::endpointRefused);
        return;
    }
    // Timeouts, oversized replies and answers under older settings leave the cached state as it
    // is.
    if (result.timedOut || result.oversized || generation != m_settingsGeneration)
        return;
    // Status 0 with a failure means unreachable, and 503 means not ready. A 200 means available
    // without a look at the model list. Any other status only forces a fresh check.
    if (isNetworkFailure(result.failed, result.status))
        setAvailability(Availability::unreachable);
    else if (result.status == 503)
        setAvailability(Availability::modelNotReady);
    else if (result.status == 200)
        setAvailability(Availability::available);
    else
        m_checkedAt = QDateTime(); // check again before the next request
}

QCoro::Task<std::optional<GeneratedContent>> LanguageModelBackend::respond(QString instructions,
                                                                           QString prompt,
                                                                           const GenerationSchema &schema,
                                                                           Clock::Duration timeout)
{
    // The body and the generation below are both taken before suspending, so they describe the
    // same settings.
    const QByteArray body = requestBody(instructions, prompt, schema);
    const quint64 generation = m_settingsGeneration;
    const HttpResult result = co_await send(url(QStringLiteral("/v1/chat/completions")), body, true, timeout);
    noteRequestOutcome(result, generation);
    // Any failure yields nothing; its effect on availability was recorded just above.
    if (result.refused || result.timedOut || result.failed || result.status != 200)
        co_return std::nullopt;

    const QJsonDocument doc = QJsonDocument::fromJson(result.body);
    // Only the first choice is read. Missing keys read as empty, so a malformed reply ends in
    // nothing rather than an error.
    const QJsonArray choices = doc.object().value(QStringLiteral("choices")).toArray();
    if (choices.isEmpty())
        co_return std::nullopt;
    const QJsonValue content = choices.first()
                                   .toObject()
                                   .value(QStringLiteral("message"))
                                   .toObject()
                                   .value(QStringLiteral("content"));
    if (!content.isString())
        co_return std::nullopt;
    // The message content is itself JSON text, parsed a second time against the schema.
    co_return GeneratedContent::fromJson(content.toString().toUtf8(), schema);
}

void LanguageModelBackend::prewarm(const std::function<QString()> &instructions, Clock::Duration timeout)
{
    // Started from the event loop so the caller never waits on it.
    QMetaObject::invokeMethod(
        this, [this, instructions, timeout] { runPrewarm(instructions, timeout); }, Qt::QueuedConnection);
}

QCoro::Task<> LanguageModelBackend::runPrewarm(std::function<QString()> instructions, Clock::Duration timeout)
{
    // Warms up only when a possibly refreshed check says available, so no request goes to an
    // unready or refused server.
    if (co_await currentAvailability() != Availability::available)
        co_return;
    if (!m_prewarmInstructions)
        m_prewarmInstructions = instructions();
    using namespace JsonText;
    const QByteArray messages = array({object({{QStringLiteral("role"), quoted(QStringLiteral("system"))},
                                               {QStringLiteral("content"), quoted(*m_prewarmInstructions)}}),
                                       object({{QStringLiteral("role"), quoted(QStringLiteral("user"))},
                                               {QStringLiteral("content"), quoted(QString())}})});
    // max_tokens 1 keeps generation to a single token. There is no response_format, because the
    // reply is never parsed.
    const QByteArray body = object({{QStringLiteral("model"), quoted(model())},
                                    {QStringLiteral("messages"), messages},
                                    {QStringLiteral("max_tokens"), QByteArrayLiteral("1")},
                                    {QStringLiteral("temperature"), QByteArrayLiteral("0")},
                                    {QStringLiteral("stream"), QByteArrayLiteral("false")}});
    // The result is discarded. A warm-up does not go through noteRequestOutcome, so it leaves the
    // cached state alone.
    co_await send(url(QStringLiteral("/v1/chat/completions")), body, true, timeout);
}

} // namespace kestova
