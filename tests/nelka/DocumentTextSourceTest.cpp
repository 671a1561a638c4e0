/*
 * Checks how DocumentTextSource turns a recognised document into tokens. Line fragments are
 * grouped into numbered lines by their vertical centres. Each fragment is split into classified
 * words. When no fragment holds text, the transcript is used, with boxes built from per-character
 * boxes. On the image road an injected recognizer coroutine supplies the documents, and only the
 * first document is used. Each case compares "text@lineID" strings, so one check covers word order
 * and line grouping together.
 */
#include "nelka/DocumentTextSource.h"

#include <gtest/gtest.h>

using nelka::DocumentTextSource;
using nelka::NelkaBox;
using nelka::NelkaToken;
using nelka::RecognizedDocument;

namespace {

// The box is centred vertically on cy: top is cy - h/2 and width is fixed at 0.2. For example, cy
// 0.5 with h 0.02 gives a top of 0.49.
RecognizedDocument::Line line(const char *text, double x, double cy, double h = 0.02)
{
    return RecognizedDocument::Line{QString::fromUtf8(text), NelkaBox{x, cy - h / 2, 0.2, h}};
}

// Folds text and line number into one string, so a list comparison catches wrong order and wrong
// grouping at once.
QStringList textsAtLines(const QList<NelkaToken> &tokens)
{
    QStringList out;
    for (const auto &t : tokens)
        out.append(QStringLiteral("%1@%2").arg(t.text).arg(t.lineID));
    return out;
}

TEST(DocumentTextSource, GroupsLinesByAnchorTolerance)
{
    RecognizedDocument doc;
    doc.lines = {line("c", 0.1, 0.470), line("b", 0.5, 0.495), line("a", 0.1, 0.500)};
    EXPECT_EQ(textsAtLines(DocumentTextSource::tokens(doc)), (QStringList{"a@0", "b@0", "c@1"}));

    // Drift: the anchor is the first fragment of the line.
    doc.lines = {line("a", 0.1, 0.500), line("b", 0.2, 0.494), line("c", 0.3, 0.488)};
    // "b" is 0.006 below "a" and joins. "c" is 0.006 below "b" but 0.012 below the anchor "a",
    // beyond 0.011. It must start a new line, which proves distance is measured from the anchor,
    // not from the previous fragment.
    EXPECT_EQ(textsAtLines(DocumentTextSource::tokens(doc)), (QStringList{"a@0", "b@0", "c@1"}));

    // Heights 0.01..0.04: median 0.03, tolerance 0.0165.
    doc.lines = {line("a", 0.1, 0.5, 0.01), line("b", 0.2, 0.484, 0.02), line("c", 0.1, 0.4835, 0.03),
                 line("d", 0.1, 0.2, 0.04)};
    EXPECT_EQ(textsAtLines(DocumentTextSource::tokens(doc)), (QStringList{"a@0", "b@0", "c@1", "d@2"}));

    // Left to right within a line.
    doc.lines = {line("right", 0.6, 0.5), line("left", 0.1, 0.5)};
    // Fragments sharing a line come out in increasing x, even though "right" was supplied first.
    EXPECT_EQ(textsAtLines(DocumentTextSource::tokens(doc)), (QStringList{"left@0", "right@0"}));
}

TEST(DocumentTextSource, SplitsFragmentsIntoClassifiedWords)
{
    RecognizedDocument doc;
    doc.lines = {line("  Total: $12.50 ", 0.1, 0.5), line("*", 0.1, 0.3), line("one\ttwo three", 0.1, 0.1),
                 line("   ", 0.1, 0.9)};
    const auto tokens = DocumentTextSource::tokens(doc);
    ASSERT_EQ(tokens.size(), 6);
    EXPECT_EQ(tokens[0].text, QStringLiteral("Total:"));
    EXPECT_EQ(tokens[0].kind, NelkaToken::Kind::word);
    EXPECT_EQ(tokens[1].kind, NelkaToken::Kind::money);
    EXPECT_EQ(tokens[1].value, 12.5);
    // Every word split from a fragment carries the whole fragment's box, not a sub-box of its own.
    EXPECT_EQ(tokens[0].box, doc.lines[0].box);
    EXPECT_EQ(tokens[1].box, doc.lines[0].box);
    EXPECT_EQ(tokens[2].text, QStringLiteral("*"));
    EXPECT_EQ(tokens[2].kind, NelkaToken::Kind::word);
    EXPECT_EQ(tokens[2].lineID, 1);
    EXPECT_EQ(tokens[5].text, QStringLiteral("three"));
    EXPECT_EQ(tokens[5].lineID, 2);
}

TEST(DocumentTextSource, FallsBackToTranscript)
{
    RecognizedDocument doc;
    doc.lines = {line("  ", 0.1, 0.5)};
    doc.transcript = QStringLiteral("one\n\ntwo two");
    doc.characterBoxes.resize(doc.transcript.size());
    doc.characterBoxes[5] = NelkaBox{0.1, 0.2, 0.01, 0.02};
    doc.characterBoxes[7] = NelkaBox{0.13, 0.21, 0.01, 0.02};
    doc.characterBoxes[9] = NelkaBox{0.3, 0.2, 0.01, 0.02};
    const auto tokens = DocumentTextSource::tokens(doc);
    ASSERT_EQ(tokens.size(), 3);
    EXPECT_EQ(textsAtLines(tokens), (QStringList{"one@0", "two@2", "two@2"}));
    EXPECT_FALSE(tokens[0].box);
    ASSERT_TRUE(tokens[1].box);
    EXPECT_DOUBLE_EQ(tokens[1].box->x, 0.1);
    EXPECT_NEAR(tokens[1].box->w, 0.04, 1e-12);
    EXPECT_NEAR(tokens[1].box->h, 0.03, 1e-12);
    // The second "two" is found after the first.
    ASSERT_TRUE(tokens[2].box);
    EXPECT_DOUBLE_EQ(tokens[2].box->x, 0.3);

    // A default document, with neither lines nor transcript, yields no tokens.
    EXPECT_TRUE(DocumentTextSource::tokens(RecognizedDocument{}).isEmpty());
}

TEST(DocumentTextSource, ImageRoadUsesFirstDocument)
{
    RecognizedDocument first;
    first.lines = {line("first", 0.1, 0.5)};
    RecognizedDocument second;
    second.lines = {line("second", 0.1, 0.5)};
    // The recognizer returns two documents; only the first document's fragments may appear.
    const DocumentTextSource source([=](QImage) -> QCoro::Task<QList<RecognizedDocument>> {
        co_return QList<RecognizedDocument>{first, second};
    });
    auto task = source.tokens(QImage(4, 4, QImage::Format_RGB32));
    QList<NelkaToken> got;
    bool done = false;
    // done is checked right after then(), so the test expects the chain to finish synchronously
    // when the recognizer never suspends.
    task.then([&](QList<NelkaToken> tokens) {
        got = tokens;
        done = true;
    });
    ASSERT_TRUE(done);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].text, QStringLiteral("first"));

    const DocumentTextSource empty([](QImage) -> QCoro::Task<QList<RecognizedDocument>> { co_return {}; });
    bool emptyDone = false;
    // A recognizer returning no documents must still complete, with an empty token list.
    empty.tokens(QImage()).then([&](QList<NelkaToken> tokens) { emptyDone = tokens.isEmpty(); });
    EXPECT_TRUE(emptyDone);
}

} // namespace
