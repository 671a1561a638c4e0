#include "kestova/model/AppData.h"
#include "kestova/model/JsonWriter.h"
#include "kestova/model/Vendor.h"

#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestova;

namespace {

// One field a card keeps out of line: how to give it a value, how to read
// it, and the text the card is stored with once it has that value.
struct DetailCase {
    const char *field;
    std::function<void(VendorDetails &)> write;
    std::function<bool(const VendorDetails &, const VendorDetails &)> same;
    QByteArray stored;
};

QList<DetailCase> detailCases()
{
    const auto sameText = [](QString VendorDetails::*member) {
        return [member](const VendorDetails &a, const VendorDetails &b) { return a.*member == b.*member; };
    };
    const QByteArray head = R"({"id":"v-7","internalId":)";
    return {
        {"internalId", [](VendorDetails &d) { d.internalId = QStringLiteral("V-10042"); },
         sameText(&VendorDetails::internalId),
         head + R"("V-10042","name":"Corner Hardware","type":"Vendor","email":"","phone":"","address":"",)"
                R"("website":"","notes":""})"},
        {"email", [](VendorDetails &d) { d.email = QStringLiteral("till@corner.example"); },
         sameText(&VendorDetails::email),
         head + R"("","name":"Corner Hardware","type":"Vendor","email":"till@corner.example","phone":"",)"
                R"("address":"","website":"","notes":""})"},
        {"phone", [](VendorDetails &d) { d.phone = QStringLiteral("(555) 010-4477"); },
         sameText(&VendorDetails::phone),
         head + R"("","name":"Corner Hardware","type":"Vendor","email":"","phone":"(555) 010-4477",)"
                R"("address":"","website":"","notes":""})"},
        {"address", [](VendorDetails &d) { d.address = QStringLiteral("4 Quay Road"); },
         sameText(&VendorDetails::address),
         head +
             R"("","name":"Corner Hardware","type":"Vendor","email":"","phone":"","address":"4 Quay Road",)"
             R"("website":"","notes":""})"},
        {"website", [](VendorDetails &d) { d.website = QStringLiteral("corner.example"); },
         sameText(&VendorDetails::website),
         head + R"("","name":"Corner Hardware","type":"Vendor","email":"","phone":"","address":"",)"
                R"("website":"corner.example","notes":""})"},
        {"notes", [](VendorDetails &d) { d.notes = QStringLiteral("Closed on Mondays\n\"cash\" only"); },
         sameText(&VendorDetails::notes),
         head + R"("","name":"Corner Hardware","type":"Vendor","email":"","phone":"","address":"",)"
                R"("website":"","notes":"Closed on Mondays\n\"cash\" only"})"},
        {"originalParsedFields",
         [](VendorDetails &d) {
             d.originalParsedFields =
                 VendorFieldSnapshot{QStringLiteral("CORNER HARDWARE"), QString(),
                                     QStringLiteral("555 010 4477"), QString(), QString()};
         },
         [](const VendorDetails &a, const VendorDetails &b) {
             return a.originalParsedFields == b.originalParsedFields;
         },
         head + R"("","name":"Corner Hardware","type":"Vendor","email":"","phone":"","address":"",)"
                R"("website":"","notes":"","originalParsedFields":{"name":"CORNER HARDWARE","email":"",)"
                R"("phone":"555 010 4477","address":"","website":""}})"},
        {"sourceTxId", [](VendorDetails &d) { d.sourceTxId = QStringLiteral("t-0091"); },
         [](const VendorDetails &a, const VendorDetails &b) { return a.sourceTxId == b.sourceTxId; },
         head + R"("","name":"Corner Hardware","type":"Vendor","email":"","phone":"","address":"",)"
                R"("website":"","notes":"","sourceTxId":"t-0091"})"},
    };
}

Vendor plainCard()
{
    Vendor card;
    card.id = QStringLiteral("v-7");
    card.name = QStringLiteral("Corner Hardware");
    return card;
}

} // namespace

// Each field kept out of line is stored under its own key, in the card's
// key order, and read back from the stored text and from a JSON tree; a
// card whose details were never set is stored as one with empty details.
TEST(VendorDetails, EveryFieldIsStoredAsBeforeAndReadBack)
{
    const Vendor empty = plainCard();
    EXPECT_EQ(JsonWriter::toText(empty),
              QByteArray(R"({"id":"v-7","internalId":"","name":"Corner Hardware","type":"Vendor","email":"",)"
                         R"("phone":"","address":"","website":"","notes":""})"));
    Vendor all = plainCard();
    for (const DetailCase &c : detailCases()) {
        Vendor card = plainCard();
        c.write(*card.details);
        c.write(*all.details);
        EXPECT_EQ(JsonWriter::toText(card), c.stored) << c.field;
        const Vendor fromTree = Vendor::fromJson(test::jsonObject(c.stored));
        EXPECT_EQ(fromTree, card) << c.field;
        EXPECT_TRUE(c.same(*fromTree.details, *card.details)) << c.field;
        EXPECT_NE(card, empty) << c.field;
    }
    // Every field at once, through the ledger's own document (the text
    // reader) as well.
    AppData data;
    data.vendors = {all, empty};
    const std::optional<AppData> back = AppData::decode(data.encode());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->vendors.size(), 2);
    EXPECT_EQ(back->vendors.at(0), all);
    EXPECT_EQ(back->vendors.at(1), empty);
    for (const DetailCase &c : detailCases())
        EXPECT_TRUE(c.same(*back->vendors.at(0).details, *all.details)) << c.field;
}

// A copy of a card shares its details until one of the two writes a field;
// the other keeps its value, whichever field was written, the written card
// keeps its other fields, and reading through a card that is const shares
// on.
TEST(VendorDetails, CopiesShareUntilOneWritesAndWritesStayTheirOwn)
{
    const QList<DetailCase> cases = detailCases();
    for (const DetailCase &c : cases) {
        // Every field but this one set, then the copy sets this one too.
        Vendor original = plainCard();
        for (const DetailCase &other : cases) {
            if (&other != &c)
                other.write(*original.details);
        }
        const Vendor before = original;
        Vendor copy = original;
        const Vendor &reader = copy;
        EXPECT_EQ(reader.details->notes.isEmpty(), QByteArray(c.field) == "notes") << c.field;
        EXPECT_TRUE(copy.details.sharesWith(original.details)) << c.field;

        c.write(*copy.details);
        EXPECT_FALSE(copy.details.sharesWith(original.details)) << c.field;
        EXPECT_FALSE(c.same(*std::as_const(copy).details, *std::as_const(original).details)) << c.field;
        for (const DetailCase &other : cases) {
            if (&other != &c) {
                EXPECT_TRUE(other.same(*std::as_const(copy).details, *std::as_const(original).details))
                    << c.field << " " << other.field;
            }
        }
        EXPECT_EQ(original, before) << c.field;
        EXPECT_NE(copy, before) << c.field;

        // The other way round: the original writes, the copy keeps.
        Vendor kept = original;
        c.write(*original.details);
        EXPECT_EQ(kept, before) << c.field;
        EXPECT_EQ(original, copy) << c.field;
    }

    // Equal details held apart compare equal; a default card holds none,
    // and empty details equal none.
    Vendor full = plainCard();
    for (const DetailCase &c : cases)
        c.write(*full.details);
    Vendor rebuilt = plainCard();
    *rebuilt.details = *std::as_const(full).details;
    EXPECT_FALSE(rebuilt.details.sharesWith(full.details));
    EXPECT_EQ(rebuilt, full);
    Vendor blank = plainCard();
    *blank.details = VendorDetails();
    EXPECT_EQ(blank, plainCard());
    EXPECT_NE(full, plainCard());
}

// Copying a card copies its id, its name and one shared pointer: the
// ledger's list of ten thousand cards is copied whenever a save holds it
// while an edit writes it.
TEST(VendorDetails, ACardIsSmallToCopy)
{
    EXPECT_LE(sizeof(Vendor), 2 * sizeof(QString) + 2 * sizeof(void *));
}
