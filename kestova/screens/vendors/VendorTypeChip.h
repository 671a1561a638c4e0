#pragma once

#include "kestova/model/Vendor.h"

#include <QColor>
#include <QWidget>

class QPainter;

namespace kestova {

// The small tinted pill naming a contact's type with an icon and the type's
// word in capitals; fixed colours per type. The widget for sheets, and the
// same drawing as a function for the grid's delegate.
class VendorTypeChip : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString label;  // "VENDOR"
        QString symbol; // "building.2"
        QColor foreground;
        QColor background;
    };

    explicit VendorTypeChip(Vendor::VendorType type, QWidget *parent = nullptr);

    Vendor::VendorType type() const { return m_type; }
    void setType(Vendor::VendorType type);

    static Look look(Vendor::VendorType type);
    static QSize sizeFor(Vendor::VendorType type);
    // Draws the chip with its top-left corner at `at`.
    static void paint(QPainter &painter, const QPointF &at, Vendor::VendorType type);

    QSize sizeHint() const override { return sizeFor(m_type); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Vendor::VendorType m_type;
};

} // namespace kestova
