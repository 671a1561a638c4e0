#pragma once

#include "kestova/screens/vendors/VendorsModel.h"

#include <QListView>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QHBoxLayout;
class QMenu;
class QScrollArea;

namespace kestova {

class ScreenHeader;
class VendorCardDelegate;

// The card grid: one list view whose cells follow its width (columns of at
// least 280), scrolling itself. Return opens the current card; the menu key
// and Shift+F10 ask for its menu.
class VendorCardGrid : public QListView {
    Q_OBJECT
public:
    explicit VendorCardGrid(QWidget *parent = nullptr);

    VendorCardDelegate *cardDelegate() const { return m_delegate; }
    // Recomputes the cells from the viewport's width.
    void layoutCells();

signals:
    void openRequested(const QModelIndex &index);
    void menuRequested(const QModelIndex &index, const QPoint &globalPos);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    VendorCardDelegate *m_delegate;
    int m_laidOutWidth = -1;
};

// The vendors and contacts screen: header with "Add Contact", the type chips
// and the card grid, or the empty state.
class VendorsView : public QWidget {
    Q_OBJECT
public:
    explicit VendorsView(DataStore &store, QWidget *parent = nullptr);
    explicit VendorsView(std::unique_ptr<VendorsModel> model, QWidget *parent = nullptr);
    ~VendorsView() override;

    VendorsModel &model() const { return *m_model; }
    QAbstractButton *addButton() const { return m_add; }
    QList<QAbstractButton *> chipButtons() const { return m_chips; }
    VendorCardGrid *grid() const { return m_grid; }
    QWidget *emptyState() const { return m_empty; }
    QAbstractButton *emptyAddButton() const { return m_emptyAdd; }
    // The open card menu, or null.
    QMenu *cardMenu() const;

private:
    void render();
    void renderChips();
    void showCardMenu(const QModelIndex &index, const QPoint &globalPos);

    std::unique_ptr<VendorsModel> m_model;
    ScreenHeader *m_header = nullptr;
    QAbstractButton *m_add = nullptr;
    QScrollArea *m_chipStrip = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    QList<QAbstractButton *> m_chips;
    VendorCardGrid *m_grid = nullptr;
    QWidget *m_empty = nullptr;
    QAbstractButton *m_emptyAdd = nullptr;
    QPointer<QMenu> m_menu;
};

} // namespace kestova
