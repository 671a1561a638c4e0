/*
 * Pins down how vendor names are matched: vendorNameKey folds a name into a comparison key, and
 * the correction, closest-key and match helpers compare names through that same folding, as the
 * padded, mixed-case and decomposed inputs show. Corrections reach a merchant by key, so " acme",
 * "ACME" and "Acme" all find the same one.
 */
#include "kestova/model/VendorNames.h"

#include <gtest/gtest.h>

using namespace kestova;

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Only the name differs between original and corrected; every contact field of both snapshots
// starts default and so equal.
VendorCorrection correction(const char *from, const char *to, TimeStamp createdAt = 0, qint64 confidence = 0)
{
    VendorCorrection c;
    c.original.name = u8(from);
    c.corrected.name = u8(to);
    c.createdAt = createdAt;
    c.confidence = confidence;
    return c;
}

} // namespace

TEST(VendorNamesTest, NameKeys)
{
    // Keys are trimmed, lower-cased with the full mapping and composed, and each run of blanks or
    // line breaks becomes one space; the expected keys also leave out "Co." and the trailing
    // "Paris" but keep "#482".
    const std::pair<const char *, const char *> cases[] = {
        {"  ACME  Hardware\tSupply Co.\n", "acme hardware supply"},
        {"", ""},
        {"   ", ""},
        {"Target", "target"},
        {"Costco Wholesale #482", "costco wholesale #482"},
        // Unicode blanks and line breaks separate words; no-break space trims.
        {"\u00a0Caf\u00e9\u3000Du\u2028Monde Paris", "caf\u00e9 du monde"},
        // Decomposed and composed spellings give one key.
        {"Cafe\u0301 Noir", "caf\u00e9 noir"},
        // Full lower-case mapping, whatever the locale.
        {"\u0130stanbul Kebap", "i\u0307stanbul kebap"},
        {"STRASSE \u00c4RZTE", "strasse \u00e4rzte"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(vendorNameKey(u8(in)), u8(out)) << in;
}

TEST(VendorNamesTest, CorrectedNameTakesTheFirstMatchingCorrection)
{
    // The first two share the key "acme"; list order decides, so the first wins despite the later
    // createdAt of the second, 99 against 10.
    const QList<VendorCorrection> corrections = {correction("acme", "Acme Hardware ", 10),
                                                 correction("ACME", "Acme Newer", 99),
                                                 correction("bolt", "Bolt Plumbing")};
    // The match is by key, but the corrected name comes back verbatim, trailing space included.
    EXPECT_EQ(correctedVendorName(u8("  ACME "), corrections), u8("Acme Hardware "));
    EXPECT_EQ(correctedVendorName(u8("Bolt"), corrections), u8("Bolt Plumbing"));
    // With no match, or no corrections, the input is returned as given, padding and all.
    EXPECT_EQ(correctedVendorName(u8("Acme Inc"), corrections), u8("Acme Inc"));
    EXPECT_EQ(correctedVendorName(u8(" x "), {}), u8(" x "));
}

TEST(VendorNamesTest, LatestCorrectionOfContactFields)
{
    // Confidence 1 against 2 splits the cases: the weak one replaces a field only when its present
    // value, trimmed, equals the correction's original, while the strong one writes the corrected
    // value whatever is there.
    VendorCorrection weak = correction("Acme", "Acme", 5, 1);
    weak.original.phone = u8("555-0100");
    weak.corrected.phone = u8("555-0199");
    weak.original.email = u8("old@acme.test");
    weak.corrected.email = u8("");
    VendorCorrection strong = weak;
    strong.confidence = 2;

    struct Case {
        const char *label;
        VendorCorrection correction;
        std::optional<QString> phone, email;
        std::optional<QString> wantPhone, wantEmail;
    };
    // An empty corrected value turns the field into nullopt, not an empty string.
    const Case cases[] = {
        {"weak, printed value trimmed", weak, u8(" 555-0100 "), std::nullopt, u8("555-0199"), std::nullopt},
        {"weak, other spelling", weak, u8("555 0100"), std::nullopt, u8("555 0100"), std::nullopt},
        {"weak, absent", weak, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"weak removes its own email", weak, std::nullopt, u8("old@acme.test"), std::nullopt, std::nullopt},
        {"weak keeps another email", weak, std::nullopt, u8("new@acme.test"), std::nullopt,
         u8("new@acme.test")},
        {"strong sets an absent phone", strong, std::nullopt, u8("x@y.test"), u8("555-0199"), std::nullopt},
    };
    for (const Case &c : cases) {
        VendorContactFields fields;
        fields.phone = c.phone;
        fields.email = c.email;
        fields.address = u8("1 Main St");
        applyLatestVendorCorrection(u8(" acme"), {c.correction}, fields);
        EXPECT_EQ(fields.phone, c.wantPhone) << c.label;
        EXPECT_EQ(fields.email, c.wantEmail) << c.label;
        EXPECT_EQ(fields.address, u8("1 Main St")) << c.label; // corrected equals original
    }

    // No correction of the merchant: nothing changes.
    VendorContactFields fields;
    fields.phone = u8("555-0100");
    applyLatestVendorCorrection(u8("Bolt"), {strong}, fields);
    EXPECT_EQ(fields.phone, u8("555-0100"));

    // The newest correction decides; equal dates keep the earlier one.
    VendorCorrection older = strong;
    older.corrected.phone = u8("older");
    older.createdAt = 1;
    VendorCorrection tie = strong;
    tie.corrected.phone = u8("tie");
    // strong and tie share createdAt 5 and older has 1, so strong, the earlier of the tie,
    // decides; with older at 9 it becomes the newest even though it comes last.
    applyLatestVendorCorrection(u8("ACME"), {older, strong, tie}, fields);
    EXPECT_EQ(fields.phone, u8("555-0199"));
    older.createdAt = 9;
    applyLatestVendorCorrection(u8("ACME"), {strong, older}, fields);
    EXPECT_EQ(fields.phone, u8("older"));
}

// The bound depends on length: distance 3 comes back for saturday/sunday but abc/abcdef is too
// far, and an empty string reaches 2 but not 3. The emoji, two UTF-16 units, costs one edit.
TEST(VendorNamesTest, BoundedEditDistance)
{
    const struct {
        const char *a, *b;
        std::int64_t distance;
    } cases[] = {
        {"saturday", "sunday", 3},
        {"abc", "abcdef", vendorDistanceTooFar},
        {"", "ab", 2},
        {"", "abc", vendorDistanceTooFar},
        {"acme", "acme", 0},
        {"kitten", "sitting", 3},
        // Characters are counted as the user sees them, distance over scalars:
        // "é" decomposed is one character but two scalars.
        {"cafe\u0301", "cafe", 1},
        {"\U0001F600ab", "ab", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(boundedEditDistance(u8(c.a), u8(c.b)), c.distance) << c.a << " / " << c.b;
    // Three characters (six scalars) against none: too far.
    EXPECT_EQ(boundedEditDistance(u8("e\u0301e\u0301e\u0301"), u8("")), vendorDistanceTooFar);
}

// The closest candidate is returned when near enough, otherwise the name's own key; the empty
// candidate never wins, "ikeas" is rejected one edit from "ikea", and "acme" is accepted for "Acme
// Inc" through the shared first word.
TEST(VendorNamesTest, ClosestKey)
{
    const struct {
        const char *name;
        QStringList candidates;
        const char *result;
    } cases[] = {
        {"Acme", {u8("acme")}, "acme"},
        {"Acme Hardware Supply", {u8("acme hardware supplies")}, "acme hardware supplies"},
        {"Acme Hardware", {u8("acme hardwar")}, "acme hardwar"},
        {"Acme Co", {u8("acme cx")}, "acme co"},
        {"ikea", {u8("ikeas")}, "ikea"},
        {"Acme Inc", {u8("acme")}, "acme"}, // same first word, overlap 1/2
        {"Bolt Plumbing", {u8(""), u8("acme hardware")}, "bolt plumbing"},
        // The higher overlap wins; an equal one keeps the earlier candidate.
        {"Acme Hardware Supply", {u8("acme tools"), u8("acme hardware"), u8("acme supply")}, "acme hardware"},
        // A decomposed candidate equals the composed key.
        {"Caf\u00e9 Noir", {u8("cafe\u0301 noir")}, "caf\u00e9 noir"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(closestVendorKey(u8(c.name), c.candidates), u8(c.result)) << c.name;
}

// Case, composition and a no-break space are ignored, a trailing line break or extra word is not.
// canonicalMerchant finds a known brand in free receipt text or returns nullopt; the Kroger case
// passes over the earlier WALGREENS.COM mention.
TEST(VendorNamesTest, NormalisedMatchAndBrandHints)
{
    EXPECT_TRUE(namesMatchNormalized(u8(" Acme"), u8("acme")));
    EXPECT_TRUE(namesMatchNormalized(u8("Caf\u00e9\u00a0"), u8("CAFE\u0301")));
    EXPECT_FALSE(namesMatchNormalized(u8("Acme Inc"), u8("Acme")));
    EXPECT_FALSE(namesMatchNormalized(u8("Acme\n"), u8("Acme")));

    EXPECT_EQ(canonicalMerchant(u8("Thanks for shopping! Target Circle earnings: $1.20")), u8("Target"));
    EXPECT_EQ(canonicalMerchant(u8("visit WALGREENS.COM or use your Kroger Plus card")), u8("Kroger"));
    EXPECT_EQ(canonicalMerchant(u8("WholeFoodsMarket.com/feedback")), u8("Whole Foods Market"));
    EXPECT_EQ(canonicalMerchant(u8("")), std::nullopt);
    EXPECT_EQ(canonicalMerchant(u8("Corner Deli")), std::nullopt);
}
