#pragma once

#include "kestova/app/NoticeBar.h"

#include <memory>

class QLabel;

namespace kestova {

class DataStore;
class SaveFailureModel;
class StyledButton;

// A bar across the shell, under the navigation bar, shown while saves fail:
// a warning mark, what failed and Retry. Hidden otherwise.
class SaveFailureBar : public NoticeBar {
    Q_OBJECT
public:
    explicit SaveFailureBar(DataStore &store, QWidget *parent = nullptr);
    ~SaveFailureBar() override;

    SaveFailureModel &model() const { return *m_model; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }
    StyledButton *retryButton() const { return m_retry; }

private:
    void render();

    std::unique_ptr<SaveFailureModel> m_model;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    StyledButton *m_retry = nullptr;
};

} // namespace kestova
