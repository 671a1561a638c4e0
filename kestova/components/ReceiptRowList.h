#pragma once

#include <QKeyCombination>
#include <QList>
#include <QListView>

#include <functional>
#include <utility>

namespace kestova {

class ReceiptRowDelegate;

// The rows of a receipt list card, drawn by a ReceiptRowDelegate: as tall as
// all its rows (the screen scrolls, never the list), without selection or a
// background of its own. A click on a part of a row and the pointer moving
// over the rows are signalled, the tool tip of the part under the pointer
// is shown, and the keys a screen binds act on the current row.
class ReceiptRowList : public QListView {
    Q_OBJECT
public:
    // Acts on the current row; false leaves the key to the list.
    using KeyIntent = std::function<bool(const QModelIndex &current)>;

    // The list takes `delegate`.
    ReceiptRowList(QAbstractItemModel *model, ReceiptRowDelegate *delegate, QWidget *parent = nullptr);

    // `keys` (exactly these modifiers) on the current row runs `intent`.
    void bindKey(QKeyCombination keys, KeyIntent intent);
    // Takes the height of all its rows.
    void fitRows();

signals:
    // A left click on `part` (the delegate's numbering, never 0) of a row.
    void partClicked(const QModelIndex &index, int part);
    // The row under the pointer; invalid once the pointer left the rows.
    void pointerOver(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    ReceiptRowDelegate *m_delegate;
    QList<std::pair<QKeyCombination, KeyIntent>> m_keys;
};

} // namespace kestova
