#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace kestova {

class DataStore;

// The per-transaction "Extraction Inspector" windows: one window per
// transaction id, raised again when asked for a second time.
class InspectorWindows : public QObject {
    Q_OBJECT
public:
    // Builds the content of one inspector window.
    using ContentFactory = std::function<QWidget *(DataStore &store, const QString &txnId)>;

    explicit InspectorWindows(DataStore &store, QObject *parent = nullptr);
    ~InspectorWindows() override;

    static void registerContent(ContentFactory factory);
    static InspectorWindows *current();

    QWidget *open(const QString &txnId);
    QWidget *window(const QString &txnId) const { return m_windows.value(txnId); }
    int count() const;

private:
    DataStore &m_store;
    QHash<QString, QPointer<QWidget>> m_windows;
};

} // namespace kestova
