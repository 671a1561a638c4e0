#pragma once

#include "kestova/screens/vendors/VendorDetailModel.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QAbstractButton;
class QLabel;
class QListView;
class QMenu;
class QScrollArea;

namespace kestova {

// The sheet of one contact: type chip, figure tiles, contact fields and
// notes, and the transactions and invoices that carry its name as lists
// that scroll themselves. "More" offers Edit and Merge with…; Done and
// Escape close it.
class VendorDetailView : public QDialog {
    Q_OBJECT
public:
    VendorDetailView(DataStore &store, const QString &vendorId, QWidget *parent = nullptr);
    explicit VendorDetailView(std::unique_ptr<VendorDetailModel> model, QWidget *parent = nullptr);
    ~VendorDetailView() override;

    VendorDetailModel &model() const { return *m_model; }
    QAbstractButton *doneButton() const { return m_done; }
    QAbstractButton *moreButton() const { return m_more; }
    QMenu *moreMenu() const { return m_menu; }
    QLabel *titleLabel() const { return m_title; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // Null while the section is not shown.
    QListView *transactionList() const { return m_txnList; }
    QListView *invoiceList() const { return m_invoiceList; }

    static constexpr int listRowHeight = 46;
    static constexpr int listVisibleRows = 8;

    // The size it asks for; the screen may give it less.
    QSize sizeHint() const override { return {620, 700}; }

private:
    void render();

    std::unique_ptr<VendorDetailModel> m_model;
    QLabel *m_title = nullptr;
    QAbstractButton *m_done = nullptr;
    QAbstractButton *m_more = nullptr;
    QMenu *m_menu = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QListView> m_txnList;
    QPointer<QListView> m_invoiceList;
};

} // namespace kestova
