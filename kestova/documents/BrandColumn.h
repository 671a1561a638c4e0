#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

namespace kestova {

// The leading column of a document's letterhead: the brand line, then the
// contact lines under it (8 points below the brand line, 2 between lines).
// The brand line is the first that applies of: the logo, with the name
// beside it when there is one; the company name; our emblem with "Kestova".
// The report and the invoice page lay it out alike; what differs between
// them comes in the Style. Plain values, so a row can paint it on any thread.
class BrandColumn {
public:
    struct Style {
        QFont logoNameFont;
        qreal logoHeight = 0; // the logo's frame before it is narrowed to fit
        int companyLines = 0; // the most lines the company name takes; 0 for no limit
        qreal emblemSpacing = 0;
        int wrapFlags = 0;
        QFont contactFont;
        QColor contactColor;
    };

    // `logoName` is shown beside a logo (when not empty); a null `logo` means
    // there is none.
    BrandColumn(const QImage &logo, const QString &logoName, const QString &company, QStringList contacts,
                const QColor &brandColor, const Style &style, qreal width);

    qreal height() const { return m_height; }
    // The brand line's text ("Kestova" beside the emblem; empty for a logo
    // without a name), then the contact lines.
    QStringList texts() const { return QStringList{m_name} + m_contacts; }

    void paint(QPainter &painter, const QPointF &topLeft) const;

private:
    enum class Line { logo, company, emblem };

    Line m_line;
    QImage m_logo;
    QSizeF m_logoSize;
    QString m_name;
    QFont m_nameFont;
    qreal m_nameLeft = 0;
    qreal m_nameHeight = 0;
    qreal m_lineHeight = 0;
    QStringList m_contacts;
    QList<qreal> m_contactHeights;
    QColor m_brandColor;
    Style m_style;
    qreal m_width = 0;
    qreal m_height = 0;
};

} // namespace kestova
