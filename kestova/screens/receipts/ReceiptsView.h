#pragma once

#include "kestova/components/ReceiptRowList.h"
#include "kestova/screens/receipts/ReceiptsModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace kestova {

class CameraCaptureSheet;
class CardFrame;
class ReceiptPreviewSheet;
class ScreenContext;

// The drop zone of the receipts screen: a dashed card that takes the accent
// tint while a drag carrying files hovers over it, with "Browse files" and
// "Camera".
class ReceiptDropZone : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptDropZone(QWidget *parent = nullptr);

    bool isTargeted() const { return m_targeted; }
    QPushButton *browseButton() const { return m_browse; }
    QPushButton *cameraButton() const { return m_camera; }

    // The colours in use now.
    QColor fillColor() const;
    QColor borderColor() const;

signals:
    void dropped(const QList<QUrl> &urls);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setTargeted(bool on);

    bool m_targeted = false;
    QPushButton *m_browse = nullptr;
    QPushButton *m_camera = nullptr;
};

// The receipts screen: header, drop zone and, while any receipt is pending,
// the import queue card.
class ReceiptsView : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptsView(DataStore &store, QWidget *parent = nullptr);
    ReceiptsView(std::unique_ptr<ReceiptsModel> model, ScreenContext &context, QWidget *parent = nullptr);
    ~ReceiptsView() override;

    ReceiptsModel &model() const { return *m_model; }

    // ---- parts, for tests ----
    ReceiptDropZone *dropZone() const { return m_dropZone; }
    CardFrame *queueCard() const { return m_card; }
    QLabel *pendingCountLabel() const { return m_count; }
    ReceiptRowList *queueList() const { return m_list; }
    // The open sheets, or null.
    ReceiptPreviewSheet *previewSheet() const;
    CameraCaptureSheet *cameraSheet() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void render();
    void browse();
    void openCamera();

    std::unique_ptr<ReceiptsModel> m_model;
    ScreenContext &m_context;
    ReceiptDropZone *m_dropZone = nullptr;
    CardFrame *m_card = nullptr;
    QLabel *m_count = nullptr;
    ReceiptRowList *m_list = nullptr;
    QPointer<ReceiptPreviewSheet> m_preview;
    QPointer<CameraCaptureSheet> m_camera;
};

} // namespace kestova
