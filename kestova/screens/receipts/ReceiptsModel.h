#pragma once

#include "kestova/model/ImportRecord.h"
#include "kestova/screens/receipts/ImportQueueModel.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace kestova {

class DataStore;

// The receipts screen without its widgets: the drop, the open panel and the
// camera hand receipts to the import; the queue lists what is still being
// read or failed, with preview, rescan and removal per row.
class ReceiptsModel : public QObject {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Receipts");
    static inline const QString subtitle =
        QStringLiteral("Import receipts and let Nelka read them into your encrypted ledger.");
    static inline const QString parsingStatus = QStringLiteral("Parsing\u2026");
    static inline const QString noPathToast =
        QStringLiteral("Original file not available \u2014 re-import to preview");
    static inline const QString missingFileToast =
        QStringLiteral("File only available on the device where it was imported");
    static inline const QString cameraTitle = QStringLiteral("Scan Receipt");

    // Where receipts go and what the screen starts; tests replace a member.
    struct Checks {
        std::function<void(DataStore &, const QList<QUrl> &)> importFiles;
        std::function<void(DataStore &, const QImage &)> importCameraImage;
        // Loads the language model ahead of the first receipt.
        std::function<void()> prewarm;
        Checks();
    };

    explicit ReceiptsModel(DataStore &store, Checks checks = {}, QObject *parent = nullptr);

    DataStore &store() const { return m_store; }

    // ---- the queue ----
    ImportQueueModel &queue() { return m_queue; }
    ImportQueueProxy &pending() { return m_pending; }
    int pendingCount() const { return m_pending.rowCount(); }
    // "3 pending".
    QString pendingCountText() const;
    bool queueShown() const { return pendingCount() > 0; }
    // The row under the pointer.
    const std::optional<QString> &hoveredImport() const { return m_hovered; }
    void setHoveredImport(const std::optional<QString> &id);

    // ---- intents ----
    // The screen came on screen: warms the language model up.
    void appeared();
    // "Browse files": asks the view for the open panel.
    void browse();
    // "Camera": asks the view for the camera sheet.
    void openCamera();
    // The open panel's choice, in its order; nothing when cancelled.
    void filesChosen(const QStringList &paths);
    // What a drop on the drop zone carried.
    void dropped(const QList<QUrl> &urls);
    // One photo from the camera sheet.
    void captured(const QImage &photo);
    // Thumbnail and Return: the stored copy in the preview sheet, or a toast.
    void preview(const QString &importId);
    void rescan(const QString &importId);
    void remove(const QString &importId);

    // ---- rules, public for the tests ----
    enum class PreviewDecision { open, noPath, missing };
    // Only a regular file inside the receipts folder opens; a path the ledger
    // names anywhere else counts as missing.
    static PreviewDecision previewDecision(const std::optional<QString> &storedPath);
    static bool canRetry(const ImportRecord &record, bool sourceKept);
    static bool isPending(const QString &status);
    static bool isFailed(const QString &status);
    // Why a reading failed, in plain words; none for other statuses.
    static std::optional<QString> reasonText(const QString &status);
    // The row's line under its merchant text: why its reading failed when the
    // row keeps it (`failure`, "no text found"), else the reason of its status;
    // none when the merchant text already says why ("Scan Failed — …", as
    // rows stored by earlier versions do).
    static std::optional<QString> reasonLine(const ImportRecord &record);
    // "Parsing…" and past the start of its reading, not only waiting its turn.
    static bool isBeingRead(const ImportRecord &record);
    // The open panel's offer: PDF and images only, several at once.
    static QStringList panelFilters();

signals:
    void changed();
    void browseRequested();
    void cameraRequested();
    void previewRequested(const QString &path);

private:
    void syncQueue();

    DataStore &m_store;
    Checks m_checks;
    ImportQueueModel m_queue;
    ImportQueueProxy m_pending;
    std::optional<QString> m_hovered;
};

} // namespace kestova
