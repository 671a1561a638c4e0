/*
 * Tests ReceiptsModel: the queue of pending imports and its order, when a failed import may be
 * retried, the reason texts, and how a preview is decided and requested. The model is built on the
 * shared store and follows each later plant call. The fixture helper reads the queue's ids back
 * through ImportQueueModel::IdRole.
 */
#include "ReceiptsTestSupport.h"

#include "kestova/screens/receipts/ReceiptsModel.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace kestova::test;

namespace {

class ReceiptsModelTest : public ReceiptsTest {
protected:
    QStringList pendingIds(ReceiptsModel &model)
    {
        QStringList ids;
        for (int i = 0; i < model.pending().rowCount(); ++i)
            ids << model.pending().index(i, 0).data(ImportQueueModel::IdRole).toString();
        return ids;
    }
};

} // namespace

TEST_F(ReceiptsModelTest, QueueListsPendingRowsFurthestFirst)
{
    ReceiptsModel model(*store);
    EXPECT_FALSE(model.queueShown());
    struct Case {
        QList<ImportRecord> rows; // ledger order, newest first
        QStringList pending;
    };
    // Parsed and Possible Duplicate are not pending, while Parsing…, Scan Failed, Unreadable and
    // even an unknown status are. Rows with progress come first, highest first, and the rest keep
    // ledger order.
    const Case cases[] = {
        {{row("p", "Parsing\u2026"), row("ok", "Parsed"), row("f", "Scan Failed"),
          row("d", "Possible Duplicate")},
         {"p", "f"}},
        {{row("none", "Parsing\u2026"), row("low", "Parsing\u2026", 0.2), row("high", "Parsing\u2026", 0.6),
          row("none2", "Unreadable")},
         {"high", "low", "none", "none2"}},
        {{row("x", "Parsed")}, {}},
        {{row("odd", "Reading"), row("u", "Unreadable")}, {"odd", "u"}},
    };
    for (const Case &c : cases) {
        plant([&](AppData &data) { data.imports = c.rows; });
        EXPECT_EQ(pendingIds(model), c.pending);
        EXPECT_EQ(model.pendingCountText(), QStringLiteral("%1 pending").arg(c.pending.size()));
        EXPECT_EQ(model.queueShown(), !c.pending.isEmpty());
    }

    // Progress moves a row in place; the last pending row leaving hides the card.
    plant([](AppData &data) { data.imports = {row("a", "Parsing\u2026"), row("b", "Parsing\u2026", 0.3)}; });
    // b has 0.3 progress and a has none, so b leads. Raising a to 0.9 then moves it ahead of b.
    EXPECT_EQ(pendingIds(model), (QStringList{"b", "a"}));
    plant([](AppData &data) { data.imports[0].progress = 0.9; });
    EXPECT_EQ(pendingIds(model), (QStringList{"a", "b"}));
    plant([](AppData &data) {
        for (ImportRecord &r : data.imports)
            r.status = QStringLiteral("Parsed");
    });
    // When no pending row is left, the queue card is hidden.
    EXPECT_FALSE(model.queueShown());
}

TEST_F(ReceiptsModelTest, RetryReasonsAndPreviewDecisions)
{
    struct RetryCase {
        std::optional<QString> storedPath;
        bool sourceKept;
        bool canRetry;
    };
    // A retry needs either a stored copy or a kept source file. With neither, it is refused.
    const RetryCase retries[] = {
        {{}, false, false}, {{}, true, true}, {QStringLiteral("/x.pdf"), false, true}};
    for (const RetryCase &c : retries) {
        ImportRecord r = row("r", "Scan Failed", {}, c.storedPath);
        EXPECT_EQ(ReceiptsModel::canRetry(r, c.sourceKept), c.canRetry);
    }
    EXPECT_EQ(ReceiptsModel::reasonText(QStringLiteral("Unreadable")),
              QStringLiteral("No receipt fields found in the text."));
    EXPECT_EQ(ReceiptsModel::reasonText(QStringLiteral("Scan Failed")),
              QStringLiteral("No text could be read, or reading stopped."));
    // A status that is not a failure has no reason text.
    EXPECT_FALSE(ReceiptsModel::reasonText(QStringLiteral("Parsing\u2026")));
    // The reading's own reason, when the store knows it, on the row's line;
    // a row stored with the reason in its merchant text gets no second one.
    ImportRecord failed = row("r", "Scan Failed");
    // The merchant holds only the bare status, so the generic reason is still shown on the line.
    failed.merchant = QStringLiteral("Scan Failed");
    EXPECT_EQ(ReceiptsModel::reasonLine(failed),
              QStringLiteral("No text could be read, or reading stopped."));
    failed.failure = QStringLiteral("no text found");
    // The store's own failure text is shown with a capital letter and a full stop.
    EXPECT_EQ(ReceiptsModel::reasonLine(failed), QStringLiteral("No text found."));
    failed.merchant = QStringLiteral("Scan Failed \u2014 timed out");
    failed.failure = QStringLiteral("timed out");
    EXPECT_FALSE(ReceiptsModel::reasonLine(failed));

    using D = ReceiptsModel::PreviewDecision;
    const QString folder = *DataStore::receiptsFolder();
    const QString stored = storedReceipt(QStringLiteral("kept.png"));
    // This makes a directory named sub.pdf, so a path can end in .pdf without being a file.
    QDir(folder).mkpath(QStringLiteral("sub.pdf"));
    const QString outside = testHome() + QStringLiteral("/elsewhere.png");
    writeBytes(outside, pngBytes());
    struct PreviewCase {
        std::optional<QString> path;
        D decision;
    };
    const PreviewCase previews[] = {
        {std::nullopt, D::noPath},
        {stored, D::open},
        {folder + QStringLiteral("/gone.png"), D::missing},
        {folder + QStringLiteral("/sub.pdf"), D::missing},             // a folder is no file
        {outside, D::missing},                                         // not one of our copies
        {folder + QStringLiteral("/../../elsewhere.png"), D::missing}, // ".." may not lead out
    };
    for (const PreviewCase &c : previews)
        EXPECT_EQ(ReceiptsModel::previewDecision(c.path), c.decision)
            << c.path.value_or("none").toStdString();

    // The preview intent: the sheet for our copy, the two toasts otherwise.
    plant([&](AppData &data) {
        data.imports = {row("ok", "Unreadable", {}, stored), row("gone", "Unreadable", {}, outside),
                        row("none", "Scan Failed")};
    });
    ReceiptsModel model(*store);
    QStringList opened;
    QObject::connect(&model, &ReceiptsModel::previewRequested, [&](const QString &path) { opened << path; });
    model.preview(QStringLiteral("ok"));
    EXPECT_EQ(opened, QStringList{stored});
    model.preview(QStringLiteral("gone"));
    EXPECT_EQ(store->toast(), ReceiptsModel::missingFileToast);
    model.preview(QStringLiteral("none"));
    EXPECT_EQ(store->toast(), ReceiptsModel::noPathToast);
    // Only the "ok" preview emitted previewRequested. The other two ended in toasts.
    EXPECT_EQ(opened.size(), 1);
}
