#pragma once

#include "kestova/components/ReceiptRowDelegate.h"
#include "kestova/components/ReceiptRowList.h"
#include "kestova/screens/receipts/DuplicatesModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kestova {

class CardFrame;
class ReceiptPreviewSheet;

// Paints one parked receipt: thumbnail, merchant with the "May duplicate"
// line, amount, Keep and Delete.
class DuplicateRowDelegate : public ReceiptRowDelegate {
    Q_OBJECT
public:
    enum class Part { none, thumbnail, keep, remove };

    struct Geometry {
        QRect thumbnail;
        QRect text;
        QRect amount;
        QRect keep;
        QRect remove;
    };

    static constexpr int rowHeight = 74;

    explicit DuplicateRowDelegate(QObject *parent = nullptr);

    static Geometry geometry(const QRect &row, const QModelIndex &index);
    static Part partAt(const QRect &row, const QModelIndex &index, const QPoint &at);
    static QString toolTip(Part part);

    int partUnder(const QRect &row, const QModelIndex &index, const QPoint &at) const override;
    QString toolTipOf(int part, const QModelIndex &index) const override;

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option,
                  const QModelIndex &index) const override;
};

// The possible-duplicates screen: every parked receipt beside the
// transaction it may duplicate, to keep or delete. Return previews the
// current row's receipt, Ctrl+K keeps it, Delete deletes it.
class DuplicatesView : public QWidget {
    Q_OBJECT
public:
    explicit DuplicatesView(DataStore &store, QWidget *parent = nullptr);
    explicit DuplicatesView(std::unique_ptr<DuplicatesModel> model, QWidget *parent = nullptr);
    ~DuplicatesView() override;

    DuplicatesModel &model() const { return *m_model; }

    // ---- parts, for tests ----
    CardFrame *emptyCard() const { return m_emptyCard; }
    CardFrame *listCard() const { return m_listCard; }
    ReceiptRowList *list() const { return m_list; }
    ReceiptPreviewSheet *previewSheet() const;

private:
    void build();
    void render();

    std::unique_ptr<DuplicatesModel> m_model;
    CardFrame *m_emptyCard = nullptr;
    CardFrame *m_listCard = nullptr;
    ReceiptRowList *m_list = nullptr;
    QPointer<ReceiptPreviewSheet> m_preview;
};

} // namespace kestova
