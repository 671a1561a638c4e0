/*
 * Drives the receipt parser end to end against a stub chat server on a manual clock, checking both
 * what it returns and what it sends. A whole-receipt parse sends one request with the schema in
 * the prompt and in response_format. A family parse sends one request per family in a fixed order
 * under a single permit and merges the answers. Every failure path yields an empty optional, and
 * the fixture's teardown proves the shared one-permit semaphore is back at one with no waiter. The
 * regional context and the semaphore are static state, so each test resets the context before and
 * after.
 */
#include "LanguageModelTestSupport.h"

#include "kestova/language_model/FoundationModelsParser.h"
#include "kestova/services/AsyncSemaphore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace kestova;
using namespace kestova::test;
using namespace std::chrono_literals;

namespace {

using Result = std::optional<ParsedReceipt>;

// Subtotal and tax are swapped here (0.8 + 10.0 = 10.8, the total), and cityTax 0 and stateTax
// -12.5 are non-positive, so this answer exercises the amount rule: the test expects subtotal
// 10.0, tax 0.8 and both of those taxes absent.
const QByteArray goodAnswer = R"({"merchant":"Greenleaf Market","amount":10.8,"date":"2026-03-14",
"category":"Food","paymentMethod":"Visa ····4321","invoiceNumber":null,"receiptNumber":"R-77",
"merchantAddress":"1 Main St, Springfield, IL","merchantPhone":"(217) 555-0100",
"merchantEmail":null,"merchantWebsite":"greenleafmarket.com","documentNotes":null,
"billedTo":"Maria Lindqvist, Fjordline Design","subtotal":0.8,"taxAmount":10.0,"cityTax":0,
"stateTax":-12.5,"federalTax":null})";

// A body that is not a JSON object gives an empty object, so later value() lookups read as missing
// instead of failing outright.
QJsonObject bodyOf(const StubModelServer::Request &r)
{
    return QJsonDocument::fromJson(r.body).object();
}

class FoundationModelsParserTest : public LanguageModelFixture {
protected:
    // The regional context is static on the parser, so a value left by an earlier test would
    // change the system message; it is cleared before each test.
    void SetUp() override
    {
        LanguageModelFixture::SetUp();
        FoundationModelsParser::setRegionalContext({});
    }
    // Runs after every test body, failure cases included, so each test also checks that the permit
    // count is back to one and no caller is still queued for it.
    void TearDown() override
    {
        // Every path must hand the permit back.
        EXPECT_EQ(FoundationModelsParser::semaphore().available(), 1);
        EXPECT_EQ(FoundationModelsParser::semaphore().waiterCount(), 0);
        FoundationModelsParser::setRegionalContext({});
        LanguageModelFixture::TearDown();
    }
};

} // namespace

TEST_F(FoundationModelsParserTest, GoodAnswerFillsTheReceiptAndTheRequestCarriesPromptAndSchema)
{
    // The context is appended to the system prompt after a blank line, as the message check
    // further down expects.
    FoundationModelsParser::setRegionalContext("Region: Illinois, United States.");
    server.setChatHandler([](const auto &) { return StubModelServer::answer(goodAnswer); });
    // start runs the parse coroutine until its first suspension; finish then pumps the event loop
    // until the outcome is marked done.
    auto out = start(FoundationModelsParser::parse("GREENLEAF MARKET\nTOTAL 10.80"));
    ASSERT_TRUE(finish(out));
    ASSERT_TRUE(out->value);
    const ParsedReceipt &r = *out->value;
    EXPECT_EQ(r.documentType, "receipt");
    EXPECT_EQ(r.merchant, "Greenleaf Market");
    EXPECT_EQ(r.category, "Food");
    EXPECT_EQ(r.date, "2026-03-14");
    EXPECT_EQ(r.paymentMethod, "Visa ····4321");
    EXPECT_EQ(r.receiptNumber, "R-77");
    // A JSON null in the answer becomes an absent optional, not an empty string.
    EXPECT_FALSE(r.invoiceNumber);
    EXPECT_EQ(r.merchantWebsite, "greenleafmarket.com");
    // The single billedTo string fills both the name and the organisation fields unchanged.
    EXPECT_EQ(r.billedToName, "Maria Lindqvist, Fjordline Design");
    EXPECT_EQ(r.billedToOrg, "Maria Lindqvist, Fjordline Design");
    // The amount rule: swapped subtotal and tax put back, non-positive dropped.
    EXPECT_EQ(r.amount, 10.8);
    EXPECT_EQ(r.subtotal, 10.0);
    EXPECT_EQ(r.taxAmount, 0.8);
    // cityTax 0 and stateTax -12.5 are dropped because only positive values are kept.
    EXPECT_FALSE(r.cityTax);
    EXPECT_FALSE(r.stateTax);
    EXPECT_FALSE(r.taxLabel);
    EXPECT_FALSE(r.dueDate);
    EXPECT_TRUE(r.lineItems.isEmpty());
    EXPECT_TRUE(r.fieldConfidence.isEmpty());

    // Exactly one chat request: a whole-receipt parse does not fall back to per-family requests.
    ASSERT_EQ(server.chatRequests().size(), 1);
    const StubModelServer::Request request = server.chatRequests().first();
    const QJsonObject body = bodyOf(request);
    EXPECT_EQ(body.value("model").toString(), "test-model");
    // The default of -1 makes a missing temperature fail this check instead of reading as 0.
    EXPECT_EQ(body.value("temperature").toDouble(-1), 0.0);
    EXPECT_EQ(body.value("stream"), QJsonValue(false));
    const QJsonArray messages = body.value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject().value("role").toString(), "system");
    EXPECT_EQ(messages[0].toObject().value("content").toString(),
              FoundationModelsParser::systemPrompt() + "\n\nRegion: Illinois, United States.");
    const QString user = messages[1].toObject().value("content").toString();
    EXPECT_TRUE(
        user.startsWith("Extract the financial data from this receipt:\n\nGREENLEAF MARKET\nTOTAL 10.80"));
    // The full schema text, with each property's guide, is embedded in the user message as well as
    // sent as response_format.
    const QString schemaText = QString::fromUtf8(ParsedReceiptFM::schema().toJsonSchema());
    EXPECT_TRUE(user.contains(schemaText)); // the guides reach the model
    EXPECT_TRUE(user.contains("Must be exactly one of: Food, Travel"));
    const QJsonObject format = body.value("response_format").toObject();
    EXPECT_EQ(format.value("type").toString(), "json_schema");
    // The schema travels with its properties in declaration order.
    EXPECT_TRUE(request.body.contains(ParsedReceiptFM::schema().toJsonSchema()));
    // The schema name identifies which record was asked for; the family tests use the same helper
    // to tell requests apart.
    EXPECT_EQ(StubModelServer::schemaName(request), "ParsedReceiptFM");
}

TEST_F(FoundationModelsParserTest, BadAnswersGiveNothingAndFreeThePermit)
{
    struct Case {
        const char *name;
        StubModelServer::Reply reply;
    };
    // 2 << 20 is 2,097,152 bytes of filler, used both as a plain reply and as a chunked one.
    const QByteArray huge = "{\"merchant\":\"" + QByteArray(2 << 20, 'x') + "\",\"category\":\"Food\"}";
    // The cases cover unparsable text, a string where a number belongs, a missing required
    // category, a top-level array, a 5000-byte merchant, oversized bodies, a reply without
    // choices, content that is an object instead of text, and an HTTP 500; each must give an empty
    // result.
    const QList<Case> cases{
        {"not json", StubModelServer::answer("Sure! The merchant is Greenleaf.")},
        {"truncated", StubModelServer::answer(R"({"merchant":"Greenleaf","categ)")},
        {"wrong type", StubModelServer::answer(R"({"merchant":"G","category":"Food","amount":"10.80"})")},
        {"required missing", StubModelServer::answer(R"({"category":"Food","amount":10.8})")},
        {"array", StubModelServer::answer(R"([{"merchant":"G","category":"Food"}])")},
        {"text too long",
         StubModelServer::answer("{\"merchant\":\"" + QByteArray(5000, 'x') + "\",\"category\":\"Food\"}")},
        {"oversized reply", StubModelServer::answer(huge)},
        // No length to refuse up front: the bytes themselves are counted.
        {"oversized chunked reply", {200, StubModelServer::completion(huge), false, true}},
        {"no choices", {200, R"({"choices":[]})", false}},
        {"content not text", {200, R"({"choices":[{"message":{"content":{"merchant":"G"}}}]})", false}},
        {"server error", {500, R"({"error":"boom"})", false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Captured by reference: the handler is replaced on the next iteration, before c goes out
        // of scope.
        server.setChatHandler([&](const auto &) { return c.reply; });
        auto out = start(FoundationModelsParser::parse("TOTAL 10.80"));
        ASSERT_TRUE(finish(out));
        EXPECT_FALSE(out->value);
        // Checked inside the loop so a leaked permit is pinned to the case that leaked it, not
        // only reported at teardown.
        EXPECT_EQ(FoundationModelsParser::semaphore().available(), 1);
        // Refresh the cached availability a 500 may have cast doubt on.
        auto a = start(backend->refreshAvailability());
        ASSERT_TRUE(finish(a));
    }
}

TEST_F(FoundationModelsParserTest, LateAnswerIsAbortedAtThirtySecondsAndTheNextCallerRuns)
{
    // The first chat request hangs; every later one answers at once.
    int calls = 0;
    server.setChatHandler([&](const auto &) {
        return ++calls == 1 ? StubModelServer::slow() : StubModelServer::answer(goodAnswer);
    });
    auto first = start(FoundationModelsParser::parse("slow receipt"));
    // Waits until the slow request has reached the stub, so it holds the permit before the second
    // parse starts.
    ASSERT_TRUE(chatRequestsReach(1));
    auto second = start(FoundationModelsParser::parse("quick receipt"));
    // The predicate is never true, so this only pumps events for 50 ms, giving the second parse
    // time to queue.
    spinUntil([] { return false; }, 50);
    // One inference at a time: the second waits for the permit.
    EXPECT_EQ(server.chatRequests().size(), 1);
    EXPECT_EQ(FoundationModelsParser::semaphore().available(), 0);
    EXPECT_EQ(FoundationModelsParser::semaphore().waiterCount(), 1);

    // One millisecond short of the timeout the first parse must still be pending; the final
    // millisecond fires its abort.
    clock.advance(FoundationModelsParser::inferenceTimeout - 1ms);
    spinUntil([] { return false; }, 20);
    EXPECT_FALSE(first->done);
    clock.advance(1ms);
    ASSERT_TRUE(finish(first));
    // The aborted parse gives an empty result, and its permit passes to the waiting second parse.
    EXPECT_FALSE(first->value);

    ASSERT_TRUE(finish(second));
    ASSERT_TRUE(second->value);
    EXPECT_EQ(second->value->merchant, "Greenleaf Market");
    EXPECT_EQ(server.chatRequests().size(), 2);
    // The stub never closes a request it holds: only the abort ends it.
    EXPECT_TRUE(spinUntil([&] { return server.openConnections() == 0; }));
    // No timer is left on the manual clock: the second parse's own timeout was cancelled when it
    // finished.
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(FoundationModelsParserTest, FailedRequestEndsAtOnceAndCancelsTheTimer)
{
    // 503 is the status a loading server gives, which moves the backend to modelNotReady.
    server.setChatHandler([](const auto &) { return StubModelServer::Reply{503, "{}", false}; });
    auto out = start(FoundationModelsParser::parse("text"));
    ASSERT_TRUE(finish(out));
    EXPECT_FALSE(out->value);
    EXPECT_EQ(clock.pendingCount(), 0);
    // A server that says it is loading is not asked again until checked.
    EXPECT_EQ(backend->availability(), LanguageModelBackend::Availability::modelNotReady);
    auto again = start(FoundationModelsParser::parse("text"));
    ASSERT_TRUE(finish(again));
    // The second parse is refused from the cached modelNotReady state, so the count stays at one.
    EXPECT_EQ(server.chatRequests().size(), 1);
}

TEST_F(FoundationModelsParserTest, UnavailableModelGivesNothingWithoutTouchingThePermit)
{
    // Each case breaks one condition: a disabled backend, an empty model name, a model missing
    // from the server list, or a settings endpoint off this computer.
    const QList<std::pair<const char *, std::function<void()>>> cases{
        {"switched off", [&] { backend->setEnabled(false); }},
        {"no model", [&] { backend->setModel(""); }},
        {"model absent", [&] { server.setModels({"other"}); }},
        {"foreign endpoint",
         [] { QSettings().setValue(LanguageModelBackend::endpointKey(), "http://198.51.100.4:8080"); }},
    };
    for (const auto &[name, arrange] : cases) {
        SCOPED_TRACE(name);
        // The previous case's change is undone first; setEndpoint here also overwrites a foreign
        // endpoint written straight into the settings.
        backend->setEnabled(true);
        backend->setModel("test-model");
        backend->setEndpoint(server.url());
        server.setModels({"test-model"});
        arrange();
        auto whole = start(FoundationModelsParser::parse("text"));
        // A family parse runs alongside the whole-receipt parse, since both paths must refuse.
        auto some = start(FoundationModelsParser::parse("text", {FMFamily::payment}));
        // Checked before either outcome finishes: an unavailable model must be refused without
        // taking the permit.
        EXPECT_EQ(FoundationModelsParser::semaphore().available(), 1);
        ASSERT_TRUE(finish(whole));
        ASSERT_TRUE(finish(some));
        EXPECT_FALSE(whole->value);
        EXPECT_FALSE(some->value);
        EXPECT_TRUE(server.chatRequests().isEmpty());
    }
}

TEST_F(FoundationModelsParserTest, FamiliesRunInFixedOrderUnderOnePermitAndSkipFailures)
{
    // Stays -1 unless the payment request is seen, so a family that never ran fails the later
    // check.
    int permitsWhilePaymentRuns = -1;
    server.setChatHandler([&](const StubModelServer::Request &r) {
        const QString name = StubModelServer::schemaName(r);
        // The identity request hangs until the timeout, payment succeeds, and any other family
        // gets a 500.
        if (name == "IdentityFM")
            return StubModelServer::slow();
        if (name == "PaymentFM") {
            permitsWhilePaymentRuns = int(FoundationModelsParser::semaphore().available());
            return StubModelServer::answer(R"({"paymentMethod":"Cash"})");
        }
        return StubModelServer::Reply{500, "{}", false};
    });
    // Payment is passed first yet identity is asked first, so the run order comes from the parser,
    // not from the argument.
    auto out = start(FoundationModelsParser::parse("text", {FMFamily::payment, FMFamily::identity}));
    ASSERT_TRUE(chatRequestsReach(1));
    EXPECT_EQ(StubModelServer::schemaName(server.chatRequests().first()), "IdentityFM");
    EXPECT_EQ(FoundationModelsParser::semaphore().available(), 0);
    // The timeout aborts the identity request; the parser skips that family and moves on to
    // payment while still holding the permit.
    clock.advance(FoundationModelsParser::inferenceTimeout);
    ASSERT_TRUE(finish(out));
    EXPECT_EQ(permitsWhilePaymentRuns, 0); // held across both families
    ASSERT_TRUE(out->value);
    EXPECT_EQ(out->value->paymentMethod, "Cash");
    // Fields of families that failed keep their defaults: empty strings for merchant and category,
    // an absent amount.
    EXPECT_EQ(out->value->merchant, "");
    EXPECT_EQ(out->value->category, "");
    EXPECT_FALSE(out->value->amount);
    EXPECT_EQ(StubModelServer::schemaName(server.chatRequests()[1]), "PaymentFM");
}

TEST_F(FoundationModelsParserTest, FamilyAnswersLandInTheirFields)
{
    server.setChatHandler([](const StubModelServer::Request &r) {
        const QString name = StubModelServer::schemaName(r);
        if (name == "FinancialsFM")
            return StubModelServer::answer(R"({"amount":100,"subtotal":10,"taxAmount":45})");
        if (name == "DocumentMetaFM")
            return StubModelServer::answer(
                R"({"date":"03/14/2026","billedTo":"Ana Ruiz, Ruiz Studio","invoiceNumber":"INV-9"})");
        return StubModelServer::Reply{500, "{}", false};
    });
    auto out = start(FoundationModelsParser::parse(
        "text", {FMFamily::documentMeta, FMFamily::financials, FMFamily::payment}));
    ASSERT_TRUE(finish(out));
    ASSERT_TRUE(out->value);
    const ParsedReceipt &r = *out->value;
    EXPECT_EQ(r.amount, 100);
    EXPECT_EQ(r.subtotal, 45);
    EXPECT_EQ(r.taxAmount, 10);
    EXPECT_EQ(r.date, "03/14/2026"); // passed on as written
    EXPECT_EQ(r.invoiceNumber, "INV-9");
    EXPECT_EQ(r.billedToName, "Ana Ruiz, Ruiz Studio");
    EXPECT_EQ(r.billedToOrg, "Ana Ruiz, Ruiz Studio");
    // Payment got a 500 and is skipped; its field stays absent while the other families' answers
    // are kept.
    EXPECT_FALSE(r.paymentMethod);
    QStringList order;
    for (const auto &req : server.chatRequests())
        order << StubModelServer::schemaName(req);
    // Requested as documentMeta, financials, payment, but sent with financials first, following
    // the fixed family order.
    EXPECT_EQ(order, (QStringList{"FinancialsFM", "DocumentMetaFM", "PaymentFM"}));
}

TEST_F(FoundationModelsParserTest, EmptyFamilySetOrAllFamiliesFailingGiveNothing)
{
    // Every chat answer is unparsable, so every family fails.
    server.setChatHandler([](const auto &) { return StubModelServer::answer("nonsense"); });
    auto none = start(FoundationModelsParser::parse("text", {}));
    ASSERT_TRUE(finish(none));
    EXPECT_FALSE(none->value);
    // requests() counts every request, the models list included, so an empty family set sends
    // nothing at all.
    EXPECT_TRUE(server.requests().isEmpty());

    auto failing = start(FoundationModelsParser::parse(
        "text", {FMFamily::financials, FMFamily::identity, FMFamily::documentMeta, FMFamily::payment}));
    ASSERT_TRUE(finish(failing));
    EXPECT_FALSE(failing->value);
    // All four families are still tried in turn although each fails; only then is the result
    // empty.
    EXPECT_EQ(server.chatRequests().size(), 4);
}

TEST_F(FoundationModelsParserTest, PrewarmSendsAWarmUpWithTheFirstInstructionsAndNoPermit)
{
    server.setChatHandler([](const auto &) { return StubModelServer::answer("{}"); });
    FoundationModelsParser::setRegionalContext("first context");
    FoundationModelsParser::prewarm();
    ASSERT_TRUE(chatRequestsReach(1));
    FoundationModelsParser::setRegionalContext("second context");
    FoundationModelsParser::prewarm();
    // The second prewarm still sends, but as the loop below checks, with the instructions from the
    // first context, not the second.
    ASSERT_TRUE(chatRequestsReach(2));
    for (const auto &request : server.chatRequests()) {
        const QJsonObject body = bodyOf(request);
        // A warm-up asks for a single token.
        EXPECT_EQ(body.value("max_tokens").toInt(), 1);
        EXPECT_EQ(body.value("messages").toArray()[0].toObject().value("content").toString(),
                  FoundationModelsParser::systemPrompt() + "\n\nfirst context");
    }

    // With the backend off prewarm sends nothing; the fixed 50 ms spin gives it time to try before
    // the count is checked.
    backend->setEnabled(false);
    FoundationModelsParser::prewarm();
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(server.chatRequests().size(), 2);
}

// No fixture here, so the test clears the static context itself before and after.
TEST(FoundationModelsParserRules, InstructionsAreTheSystemPromptPlusAnyContext)
{
    FoundationModelsParser::setRegionalContext({});
    EXPECT_EQ(FoundationModelsParser::instructions(), FoundationModelsParser::systemPrompt());
    // The system prompt is six lines with no trailing newline, so the joined instructions hold
    // exactly one blank line before any context.
    EXPECT_EQ(FoundationModelsParser::systemPrompt().split('\n').size(), 6);
    EXPECT_FALSE(FoundationModelsParser::systemPrompt().endsWith('\n'));
    FoundationModelsParser::setRegionalContext("  ");
    // Whitespace-only context is neither trimmed nor dropped: it is appended as given after the
    // blank line.
    EXPECT_EQ(FoundationModelsParser::instructions(), FoundationModelsParser::systemPrompt() + "\n\n  ");
    FoundationModelsParser::setRegionalContext({});
}

TEST(FoundationModelsParserRules, AmountRule)
{
    using O = std::optional<double>;
    struct Case {
        O amount, subtotal, tax;
        O wantSubtotal, wantTax;
    };
    // Worked case: total 10.80 with subtotal 0.80 and tax 10.00 sums to the total, so the pair is
    // swapped; with total 100, tax 30 is below the limit of 40 and 10 + 30 is not 100, so it
    // stays.
    const QList<Case> cases{
        {10.80, 0.80, 10.00, 10.00, 0.80}, // sum matches the total
        {100, 10, 45, 45, 10},             // tax above 40 % of the total
        {100, 10, 30, 10, 30},             // kept
        {100, 20, 20, 20, 20},             // equal: never exchanged
        {{}, 0.80, 10.00, 0.80, 10.00},    // no total: never exchanged
        {0, 5, 1, 5, 1},                   // zero total becomes absent
    };
    for (const Case &c : cases) {
        FinancialsFM f;
        f.amount = c.amount;
        f.subtotal = c.subtotal;
        f.taxAmount = c.tax;
        // Only subtotal and tax are compared here; non-positive fields are checked separately
        // below.
        const FinancialsFM out = FoundationModelsParser::applyAmountRule(f);
        EXPECT_EQ(out.subtotal, c.wantSubtotal);
        EXPECT_EQ(out.taxAmount, c.wantTax);
    }
    FinancialsFM negative;
    negative.amount = -12.50;
    negative.cityTax = 0;
    negative.federalTax = 1.25;
    // A negative total and a zero city tax both become absent, while a positive federal tax passes
    // through.
    const FinancialsFM out = FoundationModelsParser::applyAmountRule(negative);
    EXPECT_FALSE(out.amount);
    EXPECT_FALSE(out.cityTax);
    EXPECT_EQ(out.federalTax, 1.25);
}
