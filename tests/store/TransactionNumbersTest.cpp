/*
 * Checks that validateTransactionWrite refuses any number in a Transaction that is out of range or
 * not finite, and that each refusal names where the number sits. everyNumberTransaction builds one
 * transaction with a value in every numeric field, nested ones included. The range test turns that
 * transaction into its JSON tree and lists the path of every number with collectNumberPaths. For
 * each path it sets that one number with withNumberAt and reads the tree back with
 * Transaction::fromJson. It then expects a refusal that names the same path. The second test sets
 * NaN or an infinity straight on the fields, one case at a time.
 */
#include "kestova/model/Transaction.h"
#include "kestova/store/LedgerValidation.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <limits>

using namespace kestova;

namespace {

// A transaction holding a value in every number its stored form can hold.
Transaction everyNumberTransaction()
{
    // Every value is nonzero and modest, so the unchanged fixture passes validation, which the
    // range test checks before anything else.
    Transaction t;
    t.id = QStringLiteral("t-1");
    t.date = QStringLiteral("2026-03-04");
    t.merchant = QStringLiteral("Corner Shop");
    t.amount = -12.5;
    t.payments = {{QStringLiteral("p-1"), QStringLiteral("Cash"), 12.5}};
    t.subtotal = 10.0;
    t.taxAmount = 1.0;
    t.cityTax = 0.25;
    t.stateTax = 0.5;
    t.federalTax = 0.25;
    t.discount = 1.0;
    t.tip = 1.5;
    t.tender = 20.0;
    t.change = 7.5;
    t.originalAmount = -11.0;
    t.conversionRate = 1.13;
    TransactionLineItem line;
    line.id = QStringLiteral("l-1");
    line.description = QStringLiteral("Tea");
    line.quantity = 2;
    line.unitPrice = 5;
    line.amount = 10;
    t.lineItems = {line};
    t.taxBreakdown = {{QStringLiteral("State"), 5.0, 0.5}};
    ParsedFieldSnapshot read;
    read.amount = 12.5;
    read.subtotal = 10.0;
    read.taxAmount = 1.0;
    read.cityTax = 0.25;
    read.stateTax = 0.5;
    read.federalTax = 0.25;
    // The optional parts (the first reading, the OCR tokens and the confidences) are filled so
    // their nested numbers appear in the tree, and so the non-finite cases can safely dereference
    // them.
    read.taxBreakdown = QList<TaxLine>{{QStringLiteral("Tax"), 8.0, 0.8}};
    t.originalParsedFields = read;
    OCRToken token;
    token.text = QStringLiteral("12.50");
    token.kind = QStringLiteral("amount");
    token.value = 12.5;
    token.box = OCRBox{0.1, 0.2, 0.3, 0.04};
    token.lineID = 3;
    t.rawOCRTokens = QList<OCRToken>{token};
    t.parsedConfidence = QMap<QString, double>{{QStringLiteral("amount"), 0.9}};
    return t;
}

// The place of every number in a stored tree, as the refusals name it.
void collectNumberPaths(const QJsonValue &value, const QString &path, QStringList &paths)
{
    // Only numbers add a path; strings, booleans and nulls add nothing. Qt keeps every JSON number
    // as a double, so integer fields such as a token's lineID are listed too. Paths grow from an
    // empty root: a key k inside element 0 of an array under key p becomes ".p[0].k".
    if (value.isDouble()) {
        paths.append(path);
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            collectNumberPaths(array.at(i), path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'),
                               paths);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collectNumberPaths(it.value(), path + QLatin1Char('.') + it.key(), paths);
    }
}

// The tree with the number at `path` (as collectNumberPaths names it) made `number`.
QJsonValue withNumberAt(const QJsonValue &value, const QString &path, const QString &at, double number)
{
    // The current node's path is rebuilt in `at` in collectNumberPaths' own format, and only the
    // node whose path equals `path` is replaced. Arrays and objects are copied, edited and
    // returned, so the input tree itself is left unchanged.
    if (at == path)
        return number;
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            array[i] = withNumberAt(array.at(i), path,
                                    at + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'), number);
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = withNumberAt(it.value(), path, at + QLatin1Char('.') + it.key(), number);
        return object;
    }
    return value;
}

} // namespace

// The check of a written transaction reads its numbers from its fields; it
// refuses whatever a check of its stored tree refuses: every number the
// tree holds, made too large either way, is refused and named.
TEST(TransactionNumbers, EveryNumberOfTheStoredFormIsRefusedOutOfRange)
{
    const Transaction plain = everyNumberTransaction();
    // The plain fixture must pass, or a later refusal could come from some other field than the
    // one that was changed.
    ASSERT_EQ(validateTransactionWrite(plain, 0, false), std::nullopt);
    const QJsonObject tree = plain.toJson();
    QStringList paths;
    collectNumberPaths(tree, QString(), paths);
    // This guards against a tree that holds only a few of the fixture's numbers, which would leave
    // most fields untested.
    ASSERT_GE(paths.size(), 30) << "the fixture holds a value in every number";

    for (const QString &path : std::as_const(paths)) {
        // Both signs are tried, so the check has to bound the magnitude and not only one side.
        for (const double tooLarge : {1e14, -1e14}) {
            const Transaction changed =
                Transaction::fromJson(withNumberAt(tree, path, QString(), tooLarge).toObject());
            // If fromJson did not carry the changed number into a field, the transaction would
            // equal the plain one and the refusal would prove nothing about that field.
            ASSERT_NE(changed, plain) << path.toStdString();
            // Index 4 is passed so the test can check that the refusal message carries the
            // caller's position in the ledger.
            const std::optional<QString> refused = validateTransactionWrite(changed, 4, false);
            ASSERT_TRUE(refused) << path.toStdString();
            // The message is "txns[", the index, "]", the path from collectNumberPaths, then " is
            // out of range"; for a top-level key k that gives "txns[4].k is out of range".
            EXPECT_EQ(*refused, QStringLiteral("txns[4]") + path + QStringLiteral(" is out of range"));
        }
        // At the limit a number is still kept.
        const Transaction atLimit =
            Transaction::fromJson(withNumberAt(tree, path, QString(), maxStoredMagnitude).toObject());
        // maxStoredMagnitude itself is accepted, so the limit is inclusive.
        EXPECT_EQ(validateTransactionWrite(atLimit, 4, false), std::nullopt) << path.toStdString();
    }
}

// Non-finite values are set on the struct fields directly, not through the JSON tree, and reach
// nested lists, optionals and maps.
TEST(TransactionNumbers, NonFiniteNumbersAreRefusedWhereverTheyAre)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *what;
        std::function<void(Transaction &)> change;
    } cases[] = {
        {"amount", [&](Transaction &t) { t.amount = inf; }},
        {"tip", [&](Transaction &t) { t.tip = nan; }},
        {"a payment", [&](Transaction &t) { t.payments[0].amount = -inf; }},
        {"a line's price", [&](Transaction &t) { t.lineItems[0].unitPrice = nan; }},
        {"a tax line's rate", [&](Transaction &t) { t.taxBreakdown[0].ratePercent = inf; }},
        {"the first reading's tax line",
         [&](Transaction &t) { (*t.originalParsedFields->taxBreakdown)[0].amount = nan; }},
        {"a token's box", [&](Transaction &t) { (*t.rawOCRTokens)[0].box->h = inf; }},
        {"a confidence", [&](Transaction &t) { (*t.parsedConfidence)[QStringLiteral("amount")] = nan; }},
    };
    // Each case starts from a fresh fixture, so exactly one value is non-finite when the check
    // runs.
    for (const auto &c : cases) {
        Transaction t = everyNumberTransaction();
        c.change(t);
        const std::optional<QString> refused = validateTransactionWrite(t, 0, false);
        ASSERT_TRUE(refused) << c.what;
        // Only the message suffix is checked; which field gets named is not asserted here.
        EXPECT_TRUE(refused->endsWith(QStringLiteral(" is not a finite number"))) << refused->toStdString();
    }
}
