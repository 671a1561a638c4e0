#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace kestova {

class DataStore;

// The per-transaction "Extraction Inspector" windows: one window per
// transaction id, raised again when asked for a second time. They open at
// 1160 × 700 where the screen allows, or where the last one closed.
class InspectorWindows : public QObject {
    Q_OBJECT
public:
    static constexpr QSize preferredSize{1160, 700};
    static constexpr QSize minimumSize{720, 480};
    static inline const QString geometryKey = QStringLiteral("window/inspector");

    // Builds the content of one inspector window.
    using ContentFactory = std::function<QWidget *(DataStore &store, const QString &txnId)>;

    explicit InspectorWindows(DataStore &store, QObject *parent = nullptr);
    ~InspectorWindows() override;

    static void registerContent(ContentFactory factory);
    static InspectorWindows *current();

    QWidget *open(const QString &txnId);
    QWidget *window(const QString &txnId) const { return m_windows.value(txnId); }
    int count() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DataStore &m_store;
    QHash<QString, QPointer<QWidget>> m_windows;
};

} // namespace kestova
