#include "nelka/NelkaLabelMatcher.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nelka;

namespace {

NelkaField named(const QString &name, QStringList hints = {})
{
    return NelkaField{name, NelkaFieldType::text, std::move(hints), NelkaFieldRole::any, false, std::nullopt,
                      false};
}

// The hint is the field's own name, so the score is its lexical similarity alone.
double similarity(const char *label, const char *hint)
{
    const NelkaLabelMatcher m(NelkaSchema{{named(QString::fromUtf8(hint))}, {}});
    return m.lexicalScores(QString::fromUtf8(label)).value(QString::fromUtf8(hint));
}

TEST(NelkaLabelMatcher, LexicalSimilarityWorkedValues)
{
    struct Case {
        const char *label;
        const char *hint;
        double expected;
    };
    const Case cases[] = {
        {"TOTAL:", "total", 1.0},
        {"Due Total", "total due", 1.0},
        {"Totals", "total", 0.9},
        {"Total Due", "total", 0.5},
        {"Sales Tax", "tax", 0.5},
        {"12.50", "total", 0.0},
        {"", "total", 0.0},
        {"#", "total", 0.0},
        {"Sub-Total:", "subtotal", 1.0},
        {"SUBTOTAL 1", "subtotal", 1.0},
        {"total", "12", 0.0},
        {"Café", "café", 1.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(similarity(c.label, c.hint), c.expected) << c.label << " / " << c.hint;
}

TEST(NelkaLabelMatcher, ScoresEveryFieldAndPicksBest)
{
    const NelkaLabelMatcher m(NelkaSchema::receipts());
    const auto scores = m.lexicalScores(QStringLiteral("Sub-Total:"));
    EXPECT_EQ(scores.size(), 21);
    EXPECT_EQ(scores.value(QStringLiteral("subtotal")), 1.0);
    // Without vectors the full scoring is the lexical one.
    EXPECT_EQ(m.scores(QStringLiteral("Sub-Total:")), scores);
    EXPECT_EQ(m.scores(QStringLiteral("Grand Total")), m.lexicalScores(QStringLiteral("Grand Total")));
    const auto best = m.best(QStringLiteral("Amount Due"));
    ASSERT_TRUE(best);
    EXPECT_EQ(best->first, QStringLiteral("total"));
    EXPECT_EQ(best->second, 1.0);
    for (const auto v : m.lexicalScores(QStringLiteral("$")))
        EXPECT_EQ(v, 0.0);

    // Two fields of one name give one entry: the later one's.
    const NelkaLabelMatcher twice(
        NelkaSchema{{named(QStringLiteral("x"), {QStringLiteral("total")}), named(QStringLiteral("x"))}, {}});
    const auto t = twice.lexicalScores(QStringLiteral("total"));
    EXPECT_EQ(t.size(), 1);
    EXPECT_EQ(t.value(QStringLiteral("x")), 0.0);

    const NelkaLabelMatcher empty(NelkaSchema{});
    EXPECT_TRUE(empty.lexicalScores(QStringLiteral("total")).isEmpty());
    EXPECT_FALSE(empty.best(QStringLiteral("total")));
}

class FakeEmbedding : public WordEmbedding {
public:
    std::optional<QList<double>> vector(const QString &word) const override
    {
        if (word == QLatin1String("sum"))
            return QList<double>{1, 0, 0};
        if (word == QLatin1String("total"))
            return QList<double>{1, 0};
        if (word == QLatin1String("whole"))
            return QList<double>{0, 1};
        if (word == QLatin1String("zero"))
            return QList<double>{0, 0};
        return std::nullopt;
    }
};

TEST(NelkaLabelMatcher, AveragesWordVectorsAndTakesCosine)
{
    const NelkaLabelMatcher m(NelkaSchema{{named(QStringLiteral("total"))}, {}},
                              std::make_shared<FakeEmbedding>());
    // "sum" alone: cosine with [1, 0] over the common length, norms over each whole vector.
    EXPECT_DOUBLE_EQ(m.scores(QStringLiteral("Sum")).value(QStringLiteral("total")), 1.0);
    // "sum whole": mean of [1,0,0] and [0,1] cut to [0.5, 0.5]: cosine 1/sqrt(2).
    EXPECT_DOUBLE_EQ(m.scores(QStringLiteral("sum whole")).value(QStringLiteral("total")),
                     1.0 / std::sqrt(2.0));
    // Unknown words fall back to the lexical part; a zero vector scores 0 by cosine.
    EXPECT_EQ(m.scores(QStringLiteral("unknown")).value(QStringLiteral("total")), 0.0);
    EXPECT_EQ(m.scores(QStringLiteral("zero")).value(QStringLiteral("total")), 0.0);
    EXPECT_EQ(m.scores(QStringLiteral("Totals")).value(QStringLiteral("total")), 0.9);
    // The lexical scoring never consults the embedding.
    EXPECT_EQ(m.lexicalScores(QStringLiteral("Sum")).value(QStringLiteral("total")), 0.0);
    EXPECT_EQ(WordEmbedding::english()->vector(QStringLiteral("total")), std::nullopt);
}

} // namespace
