#pragma once

#include "kestova/components/ReceiptRowDelegate.h"

#include <QRect>

#include <functional>
#include <optional>

namespace kestova {

// Paints one row of the import queue from ImportQueueModel's roles:
// thumbnail, name and merchant (with a progress bar while reading, or why
// the reading failed), amount, status pill, time, the rescan button of a
// failed row and the trash, which shows while the row is hovered or has
// keyboard focus.
class ImportRowDelegate : public ReceiptRowDelegate {
    Q_OBJECT
public:
    enum class Part { none, thumbnail, rescan, trash };

    struct Geometry {
        QRect thumbnail;
        QRect text;
        QRect amount;
        QRect pill;
        QRect time;
        QRect rescan; // empty when the row has no rescan button
        QRect trash;
    };

    static constexpr int rowHeight = 84;

    // Tells whether the pointer is over the row of an import id.
    using HoveredId = std::function<std::optional<QString>()>;
    explicit ImportRowDelegate(HoveredId hovered, QObject *parent = nullptr);

    static Geometry geometry(const QRect &row, const QModelIndex &index);
    static Part partAt(const QRect &row, const QModelIndex &index, const QPoint &at);
    static QString toolTip(Part part, const QModelIndex &index);

    int partUnder(const QRect &row, const QModelIndex &index, const QPoint &at) const override;
    QString toolTipOf(int part, const QModelIndex &index) const override;

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option,
                  const QModelIndex &index) const override;

private:
    HoveredId m_hovered;
};

} // namespace kestova
