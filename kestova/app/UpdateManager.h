#pragma once

#include <QObject>

namespace kestova {

// The software-update wiring behind "Check for Updates…". This build ships
// without an update feed, so no check is possible and the command stays off.
class UpdateManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
public:
    explicit UpdateManager(QObject *parent = nullptr);

    bool canCheck() const { return m_canCheck; }
    void checkForUpdates();

signals:
    void canCheckChanged();

private:
    bool m_canCheck = false;
};

} // namespace kestova
