/*
 * Builds a fixed-width column with three parts. At the top is a header row holding a document
 * symbol and a "Receipt" title, both in secondary ink. Below it come a divider and then a
 * QLEngineView for the path, which fills the remaining height. paintEvent fills the whole panel
 * with the canvas colour beneath these.
 */
#include "kestova/components/ReceiptSidePanel.h"
#include "kestova/components/Divider.h"

#include "kestova/components/QLEngineView.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kestova {

ReceiptSidePanel::ReceiptSidePanel(const QString &path, QWidget *parent) : QWidget(parent)
{
    // Only the height follows the layout; the window's width never stretches or squeezes the
    // panel.
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    auto *icon = new QLabel(header);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("doc.text.image"), Palette::inkSecondary(), 12,
                                         devicePixelRatioF()));
    auto *title = new QLabel(QStringLiteral("Receipt"), header);
    title->setFont(Fonts::text(13, QFont::DemiBold));
    // The label draws its text in the WindowText role, so the colour is set there.
    QPalette p = title->palette();
    p.setColor(QPalette::WindowText, Palette::inkSecondary());
    title->setPalette(p);
    row->addWidget(icon);
    row->addWidget(title);
    // The stretch keeps the icon and title at the leading edge.
    row->addStretch(1);
    column->addWidget(header);

    column->addWidget(makeDivider(this));

    m_preview = new QLEngineView(path, this);
    column->addWidget(m_preview, 1);
}

void ReceiptSidePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::canvas());
}

} // namespace kestova
