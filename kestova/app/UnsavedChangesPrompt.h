#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace kestova {

// What quitting asks while changes are not on disk (saving failed): retry
// saving, wait with the application open, or quit and lose them.
class UnsavedChangesPrompt {
public:
    enum class Answer { retrySaving, wait, quitAnyway };
    using Answered = std::function<void(Answer)>;

    static inline const QString title = QStringLiteral("Your latest changes are not saved");
    static inline const QString retryLabel = QStringLiteral("Retry Saving");
    static inline const QString waitLabel = QStringLiteral("Wait \u2014 Keep Kestova Open");
    static inline const QString quitLabel = QStringLiteral("Quit and Lose Changes");
    static inline const QString advice = QStringLiteral(
        "Retry Saving writes them again now and quits once they are on disk. Wait keeps Kestova open, so "
        "you can free space or fix the folder and retry from the bar at the top. Quit and Lose Changes "
        "closes Kestova now: what you entered since the last successful save is lost, and the ledger "
        "on disk stays as it was then.");

    // `reason`: why the last save failed; `afterRetry`: a retry from this
    // question failed just now.
    static QString message(const QString &reason, bool afterRetry);

    // The question as the desktop shows it: a window-modal box over
    // `parent`, opened with open(). Escape answers Wait. The box deletes
    // itself once answered.
    static QMessageBox *show(QWidget *parent, const QString &reason, bool afterRetry, Answered answered);
};

} // namespace kestova
