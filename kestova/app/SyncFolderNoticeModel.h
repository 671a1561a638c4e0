#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace kestova {

class DataStore;

// What the window says, for as long as it lasts, about the sync folder: that
// it is not there and this computer's copy is shown in its place (which copy,
// where and when it was last saved), that the two copies are being settled or
// could not be, and, once the folder is back, that both had changed and
// where the sync folder's own copy was set aside. Nothing while sync runs as
// it should.
class SyncFolderNoticeModel : public QObject {
    Q_OBJECT
public:
    explicit SyncFolderNoticeModel(DataStore &store, QObject *parent = nullptr);

    enum class Kind {
        none,
        // This computer's copy is in use in place of the sync folder's.
        away,
        // Both copies had changed; the sync folder's was set aside.
        conflict,
    };
    Kind kind() const;
    QString title() const;
    QString detail() const;
    // Why the copies could not be settled though the folder is back.
    std::optional<QString> problem() const;
    QString actionLabel() const;
    // Away: look for the folder now. Conflict: the notice has been read.
    void act();

    static inline const QString awayTitle =
        QStringLiteral("The sync folder is not available \u2014 this computer's copy is shown");
    static inline const QString settlingTitle =
        QStringLiteral("The sync folder is back \u2014 comparing its copy with this computer's\u2026");
    static inline const QString stalledTitle =
        QStringLiteral("The sync folder is back \u2014 this computer's copy stays in use");
    static inline const QString conflictTitle =
        QStringLiteral("Both copies of your ledger changed while the sync folder was away");
    static inline const QString lookAgainLabel = QStringLiteral("Look Again");
    static inline const QString dismissLabel = QStringLiteral("Dismiss");

    // How a moment is written in the notice ("14 Mar 2026, 09:30", local time).
    static QString momentText(const QDateTime &moment);

signals:
    void changed();

private:
    QString copyInUse() const;
    bool folderThere() const;

    DataStore &m_store;
};

} // namespace kestova
