#pragma once

#include "kestova/language_model/GeneratedContent.h"
#include "kestova/language_model/GenerationSchema.h"
#include "kestova/services/Clock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace kestova {

// The language model that reads receipts: a model server on this computer
// that speaks the OpenAI-compatible chat API (llama.cpp's server, Ollama).
// Requests ask for JSON constrained to a record shape's schema, at
// temperature 0, without streaming. Only an endpoint on the loopback
// interface is ever contacted, without proxies or redirects: receipts never
// leave the computer.
//
// Lives on the GUI thread; every operation returns at once or suspends, none
// blocks.
class LanguageModelBackend : public QObject {
    Q_OBJECT
public:
    enum class Availability {
        unknown,         // not checked yet
        available,       // the server is up and lists the model
        switchedOff,     // the user turned the language model off
        notConfigured,   // no model chosen
        endpointRefused, // the endpoint is not on this computer
        modelNotReady,   // the server is up but still loading the model
        modelAbsent,     // the server is up but does not have the model
        unreachable,     // nothing answers at the endpoint
        serverError,     // the server answered, but not as expected
    };

    // Settings keys (application QSettings) and their defaults.
    static QString endpointKey() { return QStringLiteral("languageModel/endpoint"); }
    static QString modelKey() { return QStringLiteral("languageModel/model"); }
    static QString enabledKey() { return QStringLiteral("languageModel/enabled"); }
    static QString defaultEndpoint() { return QStringLiteral("http://127.0.0.1:8080"); }

    // A cached availability older than this is checked again before use.
    static constexpr Clock::Duration availabilityMaxAge = std::chrono::seconds(60);
    static constexpr Clock::Duration availabilityCheckTimeout = std::chrono::seconds(5);
    // Largest reply read from the server, counted after any transfer
    // encoding; the request ends the moment a reply passes it.
    static constexpr qint64 maxReplyBytes = 1 << 20;

    // The process-wide backend, created on first use on the calling thread
    // (the GUI thread); tests may install their own.
    static LanguageModelBackend &shared();
    static void setShared(LanguageModelBackend *backend);
    // Turns a host name into its addresses, as text ("127.0.0.1", "::1"),
    // before every request (on a worker thread; it may block). The system's
    // lookup unless tests put their own in place; null restores it.
    using HostResolver = std::function<QStringList(const QString &host)>;
    static void setHostResolver(HostResolver resolver);

    explicit LanguageModelBackend(QObject *parent = nullptr);
    ~LanguageModelBackend() override;

    // Settings.
    QString endpoint() const;
    QString model() const;
    bool isEnabled() const;
    // Stores the endpoint when it is acceptable and returns an empty text;
    // otherwise keeps the old one and returns the message to show.
    QString setEndpoint(const QString &url);
    void setModel(const QString &model);
    void setEnabled(bool enabled);
    // Empty when `url` is an http(s) address on this computer (127.0.0.0/8,
    // ::1 or localhost); otherwise the reason it is refused.
    static QString endpointProblem(const QString &url);

    // The cached state; never waits.
    Availability availability() const { return m_availability; }
    // The cached state as the short text the settings show. Starts a check in
    // the background when the cached state is missing or old.
    QString availabilityText();
    static QString statusText(Availability availability);
    // The state, checked again first when missing or old.
    QCoro::Task<Availability> currentAvailability();
    // Asks the server now which models it has.
    QCoro::Task<Availability> refreshAvailability();

    // One chat completion constrained to `schema`, aborted after `timeout`
    // on the shared clock. Nothing when the request fails, times out, or the
    // answer does not fit the schema.
    QCoro::Task<std::optional<GeneratedContent>>
    respond(QString instructions, QString prompt, const GenerationSchema &schema, Clock::Duration timeout);

    // Loads the model ahead of the next request with a one-token request.
    // The first warm-up fixes the instruction text (taken from
    // `instructions`); later warm-ups reuse it. Returns at once.
    void prewarm(const std::function<QString()> &instructions, Clock::Duration timeout);

    // The request body of respond(), in the order the server reads it.
    QByteArray requestBody(const QString &instructions, const QString &prompt,
                           const GenerationSchema &schema) const;

signals:
    void availabilityChanged();
    void availabilityRefreshed();

private:
    struct HttpResult {
        bool failed = false; // no complete answer (status 0: nothing answered)
        int status = 0;
        QByteArray body;
        bool timedOut = false;
        bool oversized = false;
        bool refused = false; // the endpoint no longer leads to this computer
    };

    QUrl url(const QString &path) const;
    Availability localAvailability() const;
    bool isStale() const;
    void setAvailability(Availability availability);
    void settingsChanged();
    void noteRequestOutcome(const HttpResult &result, quint64 generation);
    // Every request: the endpoint is on loopback, or a name whose addresses
    // all are; the whole exchange ends by `timeout`; it ends as soon as the
    // reply passes maxReplyBytes, whatever the transfer encoding.
    QCoro::Task<HttpResult> send(QUrl url, QByteArray body, bool post, Clock::Duration timeout);
    static QCoro::Task<bool> leadsToThisComputer(QUrl url);
    QCoro::Task<> runPrewarm(std::function<QString()> instructions, Clock::Duration timeout);

    Availability m_availability = Availability::unknown;
    QDateTime m_checkedAt;
    bool m_refreshing = false;
    bool m_refreshQueued = false;
    quint64 m_settingsGeneration = 0;
    std::optional<QString> m_prewarmInstructions;
};

} // namespace kestova
