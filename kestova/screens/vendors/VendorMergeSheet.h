#pragma once

#include "kestova/screens/vendors/VendorMergeModel.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;

namespace kestova {

// The sheet that folds other vendor cards into one: the merged name, the
// cards to fold in as a checkable list (Space or a click toggles a row) and
// the result line; Cancel and Merge in the title bar.
class VendorMergeSheet : public QDialog {
    Q_OBJECT
public:
    VendorMergeSheet(DataStore &store, const Vendor &kept, QWidget *parent = nullptr);
    explicit VendorMergeSheet(std::unique_ptr<VendorMergeModel> model, QWidget *parent = nullptr);
    ~VendorMergeSheet() override;

    VendorMergeModel &model() const { return *m_model; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    QAbstractButton *mergeButton() const { return m_merge; }
    QLineEdit *nameInput() const { return m_name; }
    QListView *candidateList() const { return m_list; }
    QLabel *resultLabel() const { return m_result; }
    QLabel *noCandidatesLabel() const { return m_none; }

    static constexpr int rowHeight = 58;
    static constexpr int visibleRows = 7;

    // The size it asks for; the screen may give it less.
    QSize sizeHint() const override { return {520, 600}; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    std::unique_ptr<VendorMergeModel> m_model;
    bool m_closing = false;
    bool m_appeared = false;
    QAbstractButton *m_cancel = nullptr;
    QAbstractButton *m_merge = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_notFound = nullptr;
    QLineEdit *m_name = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_none = nullptr;
    QLabel *m_result = nullptr;
};

} // namespace kestova
