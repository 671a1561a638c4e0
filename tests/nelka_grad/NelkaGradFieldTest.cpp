/*
 * Tests how a per-field graduation record moves between learning and graduated as outcomes arrive.
 * Automatic outcomes come through apply and weighted user feedback through applyUser, both with
 * one shared policy and a fixed clock. They check the inclusive promotion rate, the strict
 * demotion rate with its minimum sample, the window and counter updates on each change, and the
 * JSON decoding and round trip. The helpers feed outcomes until the state changes and build an
 * already graduated record.
 */
#include "nelka/NelkaGradField.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace nelka;

namespace {
// One policy for every test; the expected counts and rates below depend on these values.
const NelkaGradPolicy kPolicy{50, 0.95, 30, 50, 50, 0.90, 10};
// A fixed time, so graduatedAt can be compared for equality.
const QDateTime kNow(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);

// Feeds outcomes one by one; returns the 1-based index at which the state
// first changed, or 0.
int feed(NelkaGradField &f, const QList<bool> &outcomes)
{
    for (int i = 0; i < outcomes.size(); ++i) {
        // Feeding stops at the first change of state, so later outcomes in the list are never
        // applied. Feeding 40 agreements to a fresh record applies only 30.
        const NelkaGradState before = f.state;
        f.apply(outcomes[i], kPolicy, kNow);
        if (f.state != before)
            return i + 1;
    }
    return 0;
}

QList<bool> repeat(bool v, int n)
{
    return QList<bool>(n, v);
}

NelkaGradField graduatedField()
{
    NelkaGradField f;
    // Thirty agreements in a row are enough to graduate a fresh record.
    feed(f, repeat(true, 30));
    return f;
}
} // namespace

TEST(NelkaGradField, GraduatesOnThirtiethAgreementOrSixthConfirmation)
{
    NelkaGradField f;
    EXPECT_EQ(feed(f, repeat(true, 40)), 30);
    EXPECT_EQ(f.state, NelkaGradState::graduated);
    // Graduating resets the streak and clears the learning window, and the promotion score reads
    // 1.0.
    EXPECT_EQ(f.streak, 0);
    EXPECT_EQ(f.graduatedAt, kNow);
    EXPECT_TRUE(f.learnWindow.isEmpty());
    EXPECT_DOUBLE_EQ(f.promotion(kPolicy), 1.0);

    NelkaGradField c;
    for (int i = 1; i <= 6; ++i) {
        // Each confirmation has weight 5, so six of them count as 30 observations. Graduation
        // happens on the sixth and not before.
        c.applyUser(true, kPolicy, 5, kNow);
        EXPECT_EQ(c.state == NelkaGradState::graduated, i == 6) << i;
    }
    EXPECT_EQ(c.applicable, 30);
    EXPECT_EQ(c.matches, 30);
}

TEST(NelkaGradField, PromotionThresholdIsInclusive)
{
    struct Case {
        int agree, disagree;
        bool graduates;
    };
    // Disagreements first, so the window is full when the last agreement lands.
    const Case cases[] = {{38, 2, true}, {37, 3, false}, {29, 1, true}, {28, 2, false}, {48, 2, true}};
    for (const Case &c : cases) {
        NelkaGradField f;
        feed(f, repeat(false, c.disagree) + repeat(true, c.agree));
        EXPECT_EQ(f.state == NelkaGradState::graduated, c.graduates) << c.agree << "/" << c.disagree;
    }
}

TEST(NelkaGradField, DemotionThresholdIsStrictAndNeedsTenObservations)
{
    NelkaGradField f = graduatedField();
    // One disagreement then eight agreements make 9 observations, too few to judge. The tenth, an
    // agreement, gives 9 of 10 = 0.90, and since demotion needs a rate strictly below that, the
    // record stays graduated.
    feed(f, repeat(false, 1) + repeat(true, 8));
    feed(f, {true});
    EXPECT_EQ(f.state, NelkaGradState::graduated); // 9 of 10 = 0.90 survives

    NelkaGradField g = graduatedField();
    EXPECT_EQ(feed(g, repeat(false, 9)), 0); // fewer than 10 never demote
    // The tenth straight disagreement gives 0 of 10 and demotes. Demotion counts one demotion and
    // empties the monitor, but keeps the earlier graduatedAt.
    EXPECT_EQ(feed(g, {false}), 1);
    EXPECT_EQ(g.state, NelkaGradState::learning);
    EXPECT_EQ(g.demotions, 1);
    EXPECT_TRUE(g.monitor.isEmpty());
    EXPECT_EQ(g.graduatedAt, kNow);

    NelkaGradField h = graduatedField();
    // With a 50-entry monitor, 45 agreements and 5 disagreements are exactly 0.90 and survive. The
    // next disagreement pushes out the oldest agreement, leaving 44 of 50 = 0.88, which demotes.
    feed(h, repeat(true, 45) + repeat(false, 5));
    EXPECT_EQ(h.state, NelkaGradState::graduated);
    EXPECT_EQ(feed(h, {false}), 1); // the 6th disagreement within the window
}

TEST(NelkaGradField, UserFeedback)
{
    NelkaGradField g = graduatedField();
    const qint64 applicable = g.applicable, matches = g.matches;
    // A user's disagreement demotes a graduated record at once and counts one correction. It adds
    // only 1 to applicable despite weight 5, and leaves matches unchanged.
    g.applyUser(false, kPolicy, 5, kNow);
    EXPECT_EQ(g.state, NelkaGradState::learning);
    EXPECT_EQ(g.demotions, 1);
    EXPECT_EQ(g.userCorrections, 1);
    EXPECT_EQ(g.applicable, applicable + 1);
    EXPECT_EQ(g.matches, matches);
    EXPECT_EQ(g.graduatedAt, kNow);

    NelkaGradField l;
    feed(l, repeat(true, 5));
    // On a learning record, a user's disagreement keeps it learning but resets the streak and
    // clears the window.
    l.applyUser(false, kPolicy, 5, kNow);
    EXPECT_EQ(l.state, NelkaGradState::learning);
    EXPECT_EQ(l.streak, 0);
    EXPECT_TRUE(l.learnWindow.isEmpty());

    NelkaGradField z;
    z.applyUser(true, kPolicy, -3, kNow); // weight below 1 counts once
    EXPECT_EQ(z.applicable, 1);
    EXPECT_EQ(z.learnWindow, QList<bool>{true});

    NelkaGradField m = graduatedField();
    for (int i = 0; i < 20; ++i)
        m.applyUser(true, kPolicy, 5, kNow);
    EXPECT_EQ(m.state, NelkaGradState::graduated);
    // Twenty weighted confirmations keep the record graduated, and the monitor never grows past 50
    // entries.
    EXPECT_EQ(m.monitor.size(), 50);
}

TEST(NelkaGradField, FreshRecordAndJson)
{
    NelkaGradField fresh;
    // A record with no observations reports 0 for agreement and promotion rather than dividing by
    // zero.
    EXPECT_EQ(fresh.agreement(), 0.0);
    EXPECT_EQ(fresh.promotion(kPolicy), 0.0);
    const QJsonObject freshJson = fresh.toJson();
    // Unset times are left out of the JSON rather than written as null.
    EXPECT_FALSE(freshJson.contains("graduatedAt"));
    EXPECT_FALSE(freshJson.contains("lastObserved"));

    // Every key is optional: an empty object decodes to the fresh record, and a null graduatedAt
    // reads as unset.
    EXPECT_EQ(NelkaGradField::fromJson(QJsonObject()), fresh);
    auto onlyState =
        NelkaGradField::fromJson(QJsonObject{{"state", "graduated"}, {"graduatedAt", QJsonValue()}});
    ASSERT_TRUE(onlyState);
    EXPECT_EQ(onlyState->state, NelkaGradState::graduated);
    EXPECT_FALSE(onlyState->graduatedAt);

    // Decoding is strict: the state name is case-sensitive, counts must be integers and not
    // strings or fractions, and window entries must be booleans. Any one of these makes the whole
    // decode fail.
    const QList<QByteArray> bad = {R"({"state":"Graduated"})", R"({"streak":"3"})",
                                   R"({"learnWindow":[true,1]})", R"({"streak":1.5})"};
    for (const QByteArray &json : bad)
        EXPECT_FALSE(NelkaGradField::fromJson(QJsonDocument::fromJson(json).object())) << json.constData();

    NelkaGradField f = graduatedField();
    // A disagreement at a later time fills in fields that the fresh record lacks, so the round
    // trip covers them.
    f.apply(false, kPolicy, kNow.addSecs(5));
    const auto back = NelkaGradField::fromJson(
        QJsonDocument::fromJson(QJsonDocument(f.toJson()).toJson(QJsonDocument::Compact)).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, f);
}
