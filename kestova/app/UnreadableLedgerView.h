#pragma once

#include <QWidget>

#include <memory>

class QLabel;

namespace kestova {

class DataStore;
class ElidedLabel;
class StyledButton;
class UnreadableLedgerModel;

// The shell's detail area while the ledger cannot be opened: one card saying
// so, with Try Again (focused first) and Restore a Backup.
class UnreadableLedgerView : public QWidget {
    Q_OBJECT
public:
    explicit UnreadableLedgerView(DataStore &store, QWidget *parent = nullptr);
    ~UnreadableLedgerView() override;

    UnreadableLedgerModel &model() const { return *m_model; }
    StyledButton *tryAgainButton() const { return m_tryAgain; }
    StyledButton *restoreButton() const { return m_restore; }
    QLabel *statusLabel() const { return m_status; }

private:
    void render();

    std::unique_ptr<UnreadableLedgerModel> m_model;
    ElidedLabel *m_location = nullptr;
    QLabel *m_status = nullptr;
    StyledButton *m_tryAgain = nullptr;
    StyledButton *m_restore = nullptr;
};

} // namespace kestova
