#pragma once

#include "kestova/app/BarButton.h"

#include <QList>
#include <QUrl>

namespace kestova {

// The Receipts and Duplicates badges of the command bar. The Receipts badge
// is also the window's drop target for receipt files: while a drag carrying
// URLs hovers over it, it takes its highlighted look, and a drop hands the
// whole list, in order, to whoever listens to filesDropped().
class BarBadge : public BarButton {
    Q_OBJECT
public:
    enum class Kind { receipts, duplicates };

    explicit BarBadge(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // Highlighted (receipts) or selected (duplicates): the section is open.
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    bool dropTargeted() const { return m_dropTargeted; }
    bool highlighted() const { return m_selected || m_dropTargeted; }

    // Re-reads the accent.
    void restyle();

    // The orange the platform uses for warnings.
    static QColor systemOrange();

signals:
    void filesDropped(const QList<QUrl> &urls);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setDropTargeted(bool on);

    Kind m_kind;
    bool m_selected = false;
    bool m_dropTargeted = false;
};

} // namespace kestova
