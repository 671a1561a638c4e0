/*
 * Checks the record schemas, the parsing of model answers into generated content, the family name
 * mapping, endpoint validation, and the backend's availability and request handling. The schema
 * tests read the raw JSON text because property order matters. The backend tests run against a
 * stub model server on a manual clock, so availability caching, check timeouts and per-request
 * deadlines are driven by advancing time instead of waiting. The request tests confirm that each
 * send re-checks the endpoint, reads its reply in counted chunks and ends by its deadline, and
 * that a refusal leaves the backend in the endpointRefused state.
 */
#include "LanguageModelTestSupport.h"

#include "common/EndlessStreamServer.h"
#include "common/TestSupport.h"

#include "kestova/language_model/FMFamily.h"
#include "kestova/language_model/FinancialsFM.h"
#include "kestova/language_model/IdentityFM.h"
#include "kestova/language_model/ParsedReceiptFM.h"
#include "kestova/language_model/PaymentFM.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;
using Availability = LanguageModelBackend::Availability;

TEST(RecordShapes, SchemasListPropertiesInDeclarationOrderWithTheFullShapesGuides)
{
    const QByteArray json = FinancialsFM::schema().toJsonSchema();
    // Member order matters: read the text, not a QJsonObject.
    const QStringList names{"amount", "subtotal", "taxAmount", "cityTax", "stateTax", "federalTax"};
    qsizetype last = -1;
    for (const QString &name : names) {
        // Searching for the quoted name followed by a colon and brace finds the property's own
        // definition, not mentions of the name elsewhere; each offset must exceed the one before.
        const qsizetype at = json.indexOf("\"" + name.toUtf8() + "\":{");
        ASSERT_GT(at, last) << name.toStdString();
        last = at;
    }
    const QJsonObject schema = QJsonDocument::fromJson(json).object();
    const QJsonObject props = schema.value("properties").toObject();
    EXPECT_EQ(props.size(), 6);
    EXPECT_EQ(schema.value("description").toString(), "Financial totals extracted from a receipt or invoice");
    // Each family property carries the same description as the matching property of the full
    // receipt schema.
    for (const QString &name : names)
        EXPECT_EQ(props.value(name).toObject().value("description").toString(),
                  ParsedReceiptFM::schema().property(name)->description);
    // An optional field is typed as number or null.
    EXPECT_EQ(props.value("amount").toObject().value("type").toArray(), (QJsonArray{"number", "null"}));

    const QJsonObject identity = QJsonDocument::fromJson(IdentityFM::schema().toJsonSchema()).object();
    // A required field such as merchant has the plain string type, with no null.
    EXPECT_EQ(identity.value("properties").toObject().value("merchant").toObject().value("type"),
              QJsonValue("string"));
    // The full record has 18 properties, merchant first and federalTax last.
    EXPECT_EQ(ParsedReceiptFM::schema().properties.size(), 18);
    EXPECT_EQ(ParsedReceiptFM::schema().properties.first().name, "merchant");
    EXPECT_EQ(ParsedReceiptFM::schema().properties.last().name, "federalTax");
}

TEST(RecordShapes, MissingRequiredFieldFailsAndMissingOptionalIsAbsent)
{
    // Only merchant and category are needed for the full schema; the other fields may be missing.
    auto content =
        GeneratedContent::fromJson(R"({"merchant":"Shop","category":"Food"})", ParsedReceiptFM::schema());
    ASSERT_TRUE(content);
    const auto full = ParsedReceiptFM::fromContent(*content);
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->paymentMethod);
    // Content parsed against the full schema can also be read as a family record.
    EXPECT_FALSE(PaymentFM::fromContent(*content)->paymentMethod);

    // A missing required field refuses the whole answer, and so does an explicit null for one.
    EXPECT_FALSE(GeneratedContent::fromJson(R"({"merchant":"Shop"})", ParsedReceiptFM::schema()));
    EXPECT_FALSE(GeneratedContent::fromJson(R"({"merchant":"Shop","category":null})", IdentityFM::schema()));
}

TEST(RecordShapes, AnswersThatDoNotFitTheSchemaAreRefused)
{
    // One character over the text limit, wrapped in quotes as a JSON string.
    const QByteArray longText = "\"" + QByteArray(GeneratedContent::maxTextLength + 1, 'x') + "\"";
    // Refused: non-JSON, a top-level array, a number written as a string, numbers outside the
    // accepted range, a boolean and an object in a number field.
    const QList<QByteArray> refused{
        "not json",
        "[1,2]",
        R"({"amount":"12.50"})",
        R"({"amount":1e999})",
        R"({"amount":-1e13})",
        R"({"amount":true})",
        R"({"subtotal":{"value":1}})",
    };
    for (const QByteArray &answer : refused)
        EXPECT_FALSE(GeneratedContent::fromJson(answer, FinancialsFM::schema())) << answer.toStdString();
    EXPECT_FALSE(GeneratedContent::fromJson("{\"paymentMethod\":" + longText + "}", PaymentFM::schema()));

    // Unknown keys are ignored, not refused, and null in an optional field reads as absent.
    const auto fine = GeneratedContent::fromJson(R"({"amount":12.5,"tip":"ignored","cityTax":null})",
                                                 FinancialsFM::schema());
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->number("amount"), 12.5);
    EXPECT_FALSE(fine->number("cityTax"));
}

TEST(FMFamily, RawValuesRoundTripExactly)
{
    EXPECT_EQ(fmFamilyFromRawValue("documentMeta"), FMFamily::documentMeta);
    for (FMFamily f : allFMFamilies())
        EXPECT_EQ(fmFamilyFromRawValue(rawValue(f)), f);
    // Matching is exact: a different letter case, a prefix, an empty string or a trailing space
    // gives no family.
    for (const char *bad : {"documentmeta", "document", "", "Payment", "payment "})
        EXPECT_FALSE(fmFamilyFromRawValue(bad)) << bad;
}

TEST(LanguageModelEndpoint, OnlyLoopbackAddressesAreAccepted)
{
    // Accepted: any address in the loopback range with or without a path, the IPv6 loopback, and
    // localhost in any letter case under http or https.
    for (const char *ok : {"http://127.0.0.1:8080", "http://127.4.5.6:1234/v1", "http://[::1]:8080",
                           "http://localhost:11434", "https://LOCALHOST"})
        EXPECT_EQ(LanguageModelBackend::endpointProblem(ok), QString()) << ok;
    // Refused: private and public addresses, a host name that only starts like a loopback address,
    // a non-loopback IPv6 address, the unspecified address, another scheme, a missing scheme and
    // an empty string; each gives a non-empty explanation.
    for (const char *bad :
         {"http://192.168.1.5:8080", "http://10.0.0.1", "http://example.com", "http://127.0.0.1.example.com",
          "http://[2001:db8::1]:8080", "http://0.0.0.0:8080", "ftp://127.0.0.1", "127.0.0.1:8080", ""})
        EXPECT_NE(LanguageModelBackend::endpointProblem(bad), QString()) << bad;
}

using LanguageModelBackendTest = LanguageModelFixture;

TEST_F(LanguageModelBackendTest, RefusedEndpointKeepsTheOldOneAndSaysWhy)
{
    const QString before = backend->endpoint();
    // An endpoint off this computer is rejected with a message giving the reason, and the previous
    // endpoint stays in effect.
    const QString message = backend->setEndpoint("http://203.0.113.7:8080");
    EXPECT_TRUE(message.contains("this computer")) << message.toStdString();
    EXPECT_EQ(backend->endpoint(), before);

    // A hand-edited settings file is refused too, without any request.
    QSettings().setValue(LanguageModelBackend::endpointKey(), "http://203.0.113.7:8080");
    // The edited settings value is read when availability is asked and refused before any request
    // is made.
    auto status = start(backend->currentAvailability());
    ASSERT_TRUE(finish(status));
    EXPECT_EQ(status->value, Availability::endpointRefused);
    EXPECT_EQ(backend->availabilityText(), "unavailable (server not on this computer)");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LanguageModelBackendTest, AvailabilityFollowsSettingsAndServer)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        Availability expected;
        const char *text;
    };
    // Each case changes one thing after the loop restores the working setup: a tag suffix on the
    // model name still counts as present, a 503 from the models list means loading, and a closed
    // port is unreachable.
    const QList<Case> cases{
        {"available", [] {}, Availability::available, "available"},
        {"tagged model", [&] { server.setModels({"test-model:latest"}); }, Availability::available,
         "available"},
        {"switched off", [&] { backend->setEnabled(false); }, Availability::switchedOff,
         "language model off"},
        {"no model", [&] { backend->setModel(""); }, Availability::notConfigured,
         "unavailable (no model chosen)"},
        {"loading", [&] { server.setModelsStatus(503); }, Availability::modelNotReady, "model downloading"},
        {"absent", [&] { server.setModels({"other-model"}); }, Availability::modelAbsent,
         "unavailable (model not on the server)"},
        {"unreachable", [&] { backend->setEndpoint("http://127.0.0.1:1"); }, Availability::unreachable,
         "unavailable (server not reachable)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend->setEnabled(true);
        backend->setModel("test-model");
        backend->setEndpoint(server.url());
        server.setModels({"test-model"});
        server.setModelsStatus(200);
        c.arrange();
        auto status = start(backend->refreshAvailability());
        ASSERT_TRUE(finish(status));
        EXPECT_EQ(status->value, c.expected);
        EXPECT_EQ(backend->availabilityText(), c.text);
    }
}

// Receipts never leave the computer through a proxy, not even one the user
// set up for every address.
TEST_F(LanguageModelBackendTest, ModelServerIsReachedDirectlyWhateverProxyIsSet)
{
    // Every proxy variable points at port 1 on loopback, where nothing listens, so the check
    // succeeds only if it bypasses them.
    const ScopedEnvironment http("http_proxy", "http://127.0.0.1:1");
    const ScopedEnvironment https("https_proxy", "http://127.0.0.1:1");
    const ScopedEnvironment all("all_proxy", "socks5://127.0.0.1:1");
    // An empty no_proxy exempts no address from the proxy settings.
    const ScopedEnvironment none("no_proxy", QByteArray());
    auto status = start(backend->refreshAvailability());
    ASSERT_TRUE(finish(status));
    EXPECT_EQ(status->value, Availability::available);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(LanguageModelBackendTest, AvailabilityIsCachedAndCheckedAgainWhenOld)
{
    auto first = start(backend->currentAvailability());
    ASSERT_TRUE(finish(first));
    EXPECT_EQ(first->value, Availability::available);
    // The first query asks the server; the second is served from the cache with no new request.
    EXPECT_EQ(server.requests().size(), 1);

    auto cached = start(backend->currentAvailability());
    ASSERT_TRUE(finish(cached));
    EXPECT_EQ(server.requests().size(), 1);

    server.setModelsStatus(503);
    // Advancing by the full max age makes the cached result old enough to be checked again.
    clock.advance(LanguageModelBackend::availabilityMaxAge);
    // The synchronous text never waits: it answers from the cache and checks
    // in the background.
    EXPECT_EQ(backend->availabilityText(), "available");
    ASSERT_TRUE(spinUntil([&] { return backend->availability() == Availability::modelNotReady; }));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(LanguageModelBackendTest, AvailabilityCheckGivesUpOnASilentServer)
{
    // The models list request is accepted but never answered.
    server.setModelsHang(true);
    auto status = start(backend->refreshAvailability());
    ASSERT_TRUE(spinUntil([&] { return !server.requests().isEmpty(); }));
    // Still pending until the check timeout passes on the manual clock; then the silent server is
    // reported as unreachable.
    EXPECT_FALSE(status->done);
    clock.advance(LanguageModelBackend::availabilityCheckTimeout);
    ASSERT_TRUE(finish(status));
    EXPECT_EQ(status->value, Availability::unreachable);
}

// Every request is bounded on its own, whatever was checked before: the
// endpoint must still lead to this computer, the reply is read in chunks and
// counted, and a server that trickles bytes is cut off at the deadline.
TEST_F(LanguageModelBackendTest, EachRequestChecksTheEndpointAndEndsByItsDeadline)
{
    // Each call asks for an identity record with a 30-second deadline.
    const auto respond = [&] {
        return start(backend->respond(QStringLiteral("Be exact."), QStringLiteral("TOTAL 10.80"),
                                      IdentityFM::schema(), 30s));
    };
    const QByteArray answer = R"({"merchant":"Greenleaf","category":"Food"})";

    // A chunked answer within the cap reads whole.
    server.setChatHandler([&](const auto &) {
        return StubModelServer::Reply{200, StubModelServer::completion(answer), false, true};
    });
    auto chunked = respond();
    ASSERT_TRUE(finish(chunked));
    ASSERT_TRUE(chunked->value);

    // Bytes that keep coming slowly do not extend the deadline.
    server.setChatHandler([](const auto &) { return StubModelServer::Reply{200, {}, false, false, true}; });
    auto trickled = respond();
    // The trickled request is the second chat request, after the chunked one.
    ASSERT_TRUE(chatRequestsReach(2));
    spinUntil([] { return false; }, 50);
    EXPECT_FALSE(trickled->done);
    // The deadline runs from the start of the request, so bytes still arriving do not keep it
    // alive past 30 seconds.
    clock.advance(30s);
    ASSERT_TRUE(finish(trickled));
    EXPECT_FALSE(trickled->value);
    // Only the abort closes this connection; the stub does not close it on its own.
    EXPECT_TRUE(spinUntil([&] { return server.openConnections() == 0; }));

    // The endpoint changed outside the application after it was checked:
    // nothing is sent, and the state says why.
    QSettings().setValue(LanguageModelBackend::endpointKey(), "http://198.51.100.4:8080");
    auto foreign = respond();
    ASSERT_TRUE(finish(foreign));
    EXPECT_FALSE(foreign->value);
    // Still two chat requests: the third call never reached the server.
    EXPECT_EQ(server.chatRequests().size(), 2);
    EXPECT_EQ(backend->availability(), Availability::endpointRefused);
}

// An answer that never ends is cut off as soon as it passes the cap, however
// the server slices it: the process does not grow with it, and the request
// fails at once instead of at its deadline.
TEST_F(LanguageModelBackendTest, EndlessChunkedAnswerIsCutOffAtTheCap)
{
    // Chunk sizes from one byte to 1 MiB show the cap holds however the stream is sliced.
    for (const qsizetype chunkSize :
         {qsizetype(1), qsizetype(100), qsizetype(64 * 1024), qsizetype(1 << 20)}) {
        SCOPED_TRACE(chunkSize);
        EndlessStreamServer endless(chunkSize);
        ASSERT_EQ(backend->setEndpoint(endless.url()), QString());
        // Peak memory is measured from here, so each chunk size is judged on its own growth.
        resetPeakResident();
        const qint64 before = peakResidentBytes();
        auto reply = start(backend->respond(QStringLiteral("Be exact."), QStringLiteral("TOTAL 10.80"),
                                            IdentityFM::schema(), 30s));
        // Bounded by the server giving up, never by the clock.
        ASSERT_TRUE(spinUntil([&] { return reply->done; }, 120000));
        EXPECT_FALSE(reply->value);
        // One hang-up by the client and no give-up by the server show the client ended the stream.
        EXPECT_TRUE(spinUntil([&] { return endless.hangUps() == 1; }));
        EXPECT_EQ(endless.givenUp(), 0);
        // Fewer than 16 MiB sent and less than 64 MiB of resident growth show the reply was cut
        // near the cap, not buffered.
        EXPECT_LT(endless.bytesSent(), qint64(16) << 20);
        EXPECT_LT(peakResidentBytes() - before, qint64(64) << 20);
    }
}

// "localhost" is looked up again before every request: once it leads
// elsewhere, even in part, nothing is sent.
TEST_F(LanguageModelBackendTest, LocalhostLeadingOffThisComputerIsRefusedAtTheRequest)
{
    QUrl endpoint(server.url());
    endpoint.setHost(QStringLiteral("localhost"));
    ASSERT_EQ(backend->setEndpoint(endpoint.toString()), QString());
    server.setChatHandler([](const auto &) {
        return StubModelServer::answer(R"({"merchant":"Greenleaf","category":"Food"})");
    });
    // The resolver override is cleared even if an assertion ends the test early, so it cannot leak
    // into other tests.
    const auto restore = qScopeGuard([] { LanguageModelBackend::setHostResolver(nullptr); });
    const QString foreign = QStringLiteral("198.51.100.4");
    const QString loopback = QStringLiteral("127.0.0.1");
    struct Case {
        const char *name;
        QStringList addresses;
        bool sent;
    };
    // Only a lookup that yields loopback addresses alone lets the request through; any foreign
    // address, even beside a loopback one, or an empty result refuses it.
    const QList<Case> cases{
        {"loopback", {loopback}, true},
        {"another computer", {foreign}, false},
        {"loopback and another computer", {loopback, foreign}, false},
        {"no address", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The resolver ignores the host name and returns the case's fixed list.
        LanguageModelBackend::setHostResolver(
            [addresses = c.addresses](const QString &) { return addresses; });
        const qsizetype before = server.chatRequests().size();
        auto reply = start(backend->respond(QStringLiteral("Be exact."), QStringLiteral("TOTAL 10.80"),
                                            IdentityFM::schema(), 30s));
        ASSERT_TRUE(finish(reply));
        EXPECT_EQ(reply->value.has_value(), c.sent);
        // A refused request never reaches the stub, so the count grows by one only in the loopback
        // case.
        EXPECT_EQ(server.chatRequests().size(), before + (c.sent ? 1 : 0));
        if (!c.sent) {
            EXPECT_EQ(backend->availability(), Availability::endpointRefused);
        }
    }
}
