#pragma once

#include "kestova/app/NoticeBar.h"

#include <memory>

class QLabel;

namespace kestova {

class DataStore;
class StyledButton;
class SyncFolderNoticeModel;

// A strip across the window, under the navigation bar, that stays while its
// model has something to say about the sync folder (a toast would fade): a
// warning mark, the title, what it means and one button. Hidden otherwise.
class SyncFolderNoticeBar : public NoticeBar {
    Q_OBJECT
public:
    explicit SyncFolderNoticeBar(DataStore &store, QWidget *parent = nullptr);
    ~SyncFolderNoticeBar() override;

    SyncFolderNoticeModel &model() const { return *m_model; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }
    QLabel *problemLabel() const { return m_problem; }
    StyledButton *actionButton() const { return m_action; }

private:
    void render();

    std::unique_ptr<SyncFolderNoticeModel> m_model;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_problem = nullptr;
    StyledButton *m_action = nullptr;
};

} // namespace kestova
