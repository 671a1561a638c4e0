/*
 * Draws and drives the possible-duplicates screen. DuplicateRowDelegate computes one row's
 * rectangles from the row and its model data, and both painting and hit-testing use that same
 * geometry, so clicks land on what is drawn. DuplicatesView shows either an empty card or a
 * ReceiptRowList bound to the model's rows. Clicks on row parts and key bindings both end in
 * DuplicatesModel's preview, keep or remove for the row's import id. The model's changed signal
 * triggers render, which swaps the cards and resizes the list.
 */
#include "kestova/screens/receipts/DuplicatesView.h"

#include "kestova/components/CardSurface.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/ReceiptPreviewSheet.h"
#include "kestova/components/ScreenHeader.h"
#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kestova {

namespace {

// Side length in pixels of the Keep and Delete icons.
constexpr int actionIcon = 12;

QColor orange()
{
    return colorFromHex(QStringLiteral("#ff9500"));
}
QColor keepGreen()
{
    return colorFromHex(QStringLiteral("#34c759"));
}
// The system red at 80 percent opacity, used for the Delete action.
QColor red()
{
    QColor c = StyledButton::systemRed();
    c.setAlphaF(0.8);
    return c;
}
QFont actionFont()
{
    return Fonts::text(12, QFont::DemiBold);
}
// Width is the icon, a 4 pixel gap, the text and one spare pixel; for a 30 pixel wide word that is
// 12 + 4 + 30 + 1 = 47.
int actionWidth(const QString &text)
{
    return actionIcon + 4 + QFontMetrics(actionFont()).horizontalAdvance(text) + 1;
}

} // namespace

DuplicateRowDelegate::DuplicateRowDelegate(QObject *parent) : ReceiptRowDelegate(rowHeight, parent) {}

// Takes trailing rects from the right in order: Delete first, so it sits at the far right, then
// Keep to its left, then the amount. The thumbnail and text get what remains, and both actions are
// as tall as one line of the action font.
DuplicateRowDelegate::Geometry DuplicateRowDelegate::geometry(const QRect &row, const QModelIndex &index)
{
    Geometry g;
    Layout layout(row);
    const int actionHeight = QFontMetrics(actionFont()).height();
    g.remove = layout.takeTrailing(actionWidth(QStringLiteral("Delete")), actionHeight);
    g.keep = layout.takeTrailing(actionWidth(QStringLiteral("Keep")), actionHeight);
    g.amount = layout.takeAmount(index.data(DuplicateListModel::AmountRole).toString());
    g.thumbnail = layout.thumbnail();
    g.text = layout.text();
    return g;
}

DuplicateRowDelegate::Part DuplicateRowDelegate::partAt(const QRect &row, const QModelIndex &index,
                                                        const QPoint &at)
{
    const Geometry g = geometry(row, index);
    // The thumbnail is tested first. Keep and Delete get hit areas grown 4 pixels sideways and 6
    // up and down; where those grown areas overlap, Keep wins because it is tested first.
    if (g.thumbnail.contains(at))
        return Part::thumbnail;
    if (g.keep.adjusted(-4, -6, 4, 6).contains(at))
        return Part::keep;
    if (g.remove.adjusted(-4, -6, 4, 6).contains(at))
        return Part::remove;
    return Part::none;
}

QString DuplicateRowDelegate::toolTip(Part part)
{
    switch (part) {
    case Part::thumbnail:
        return QStringLiteral("Click to preview the scanned receipt");
    case Part::keep:
        return QStringLiteral("Not a duplicate \u2014 keep this receipt");
    case Part::remove:
        return QStringLiteral("Delete this receipt and its transaction");
    case Part::none:
        break;
    }
    return {};
}

// Converts the Part enum to the int part codes the base delegate works with; toolTipOf converts
// them back.
int DuplicateRowDelegate::partUnder(const QRect &row, const QModelIndex &index, const QPoint &at) const
{
    return int(partAt(row, index, at));
}

QString DuplicateRowDelegate::toolTipOf(int part, const QModelIndex &) const
{
    return toolTip(Part(part));
}

void DuplicateRowDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const Geometry g = geometry(option.rect, index);
    paintThumbnail(painter, g.thumbnail, QStringLiteral("doc.on.doc"), orange(), 15);
    QList<Line> lines = {{index.data(DuplicateListModel::MerchantRole).toString(),
                          Fonts::text(13, QFont::DemiBold), Palette::ink()}};
    const QVariant duplicate = index.data(DuplicateListModel::DuplicateLineRole);
    // The duplicate line is drawn only when the model supplies one, in orange and elided at the
    // right.
    if (duplicate.isValid())
        lines.append({duplicate.toString(), Fonts::text(12), orange(), Qt::ElideRight, 2});
    paintLines(painter, g.text, lines);
    paintAmount(painter, g.amount, index.data(DuplicateListModel::AmountRole).toString());

    // The device pixel ratio keeps the icon pixmaps sharp on high-density screens.
    const qreal dpr = painter.device()->devicePixelRatioF();
    const auto action = [&](const QRect &at, const QString &symbol, const QString &text,
                            const QColor &color) {
        // The icon is centred vertically in the action rect. The text starts after the icon and
        // its 4 pixel gap, matching the width actionWidth reserved.
        painter.drawPixmap(QPoint(at.left(), at.center().y() - actionIcon / 2),
                           IconRegistry::pixmap(symbol, color, actionIcon, dpr));
        painter.setFont(actionFont());
        painter.setPen(color);
        painter.drawText(at.adjusted(actionIcon + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    action(g.keep, QStringLiteral("checkmark.circle"), QStringLiteral("Keep"), keepGreen());
    action(g.remove, QStringLiteral("trash"), QStringLiteral("Delete"), red());
}

DuplicatesView::DuplicatesView(DataStore &store, QWidget *parent)
    : DuplicatesView(std::make_unique<DuplicatesModel>(store), parent)
{
}

DuplicatesView::DuplicatesView(std::unique_ptr<DuplicatesModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("DuplicatesView"));
    // Building before connecting and rendering means render always finds the cards and the list in
    // place.
    build();
    connect(m_model.get(), &DuplicatesModel::changed, this, &DuplicatesView::render);
    connect(m_model.get(), &DuplicatesModel::previewRequested, this,
            [this](const QString &path) { ReceiptPreviewSheet::openOnce(m_preview, path, this); });
    render();
}

DuplicatesView::~DuplicatesView() = default;

void DuplicatesView::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new ScreenHeader(DuplicatesModel::title, DuplicatesModel::subtitle, nullptr, this));

    // Both cards are always in the layout; render makes exactly one of them visible.
    m_emptyCard = new CardFrame(CardSurface::ordinaryRadius, this);
    m_emptyCard->setObjectName(QStringLiteral("duplicatesEmpty"));
    auto *empty = new QVBoxLayout(m_emptyCard);
    empty->setContentsMargins(0, 60, 0, 60);
    empty->setSpacing(10);
    auto *check = new QLabel(m_emptyCard);
    check->setPixmap(IconRegistry::pixmap(QStringLiteral("checkmark.circle"), Palette::inkMuted(), 30,
                                          devicePixelRatioF()));
    empty->addWidget(check, 0, Qt::AlignHCenter);
    empty->addWidget(
        plainLabel(DuplicatesModel::emptyText, Fonts::text(14, QFont::DemiBold), Palette::ink(), m_emptyCard),
        0, Qt::AlignHCenter);
    column->addWidget(m_emptyCard);

    m_listCard = new CardFrame(CardSurface::ordinaryRadius, this);
    m_listCard->setObjectName(QStringLiteral("duplicatesList"));
    auto *card = new QVBoxLayout(m_listCard);
    card->setContentsMargins(0, 0, 0, 0);
    // Rows come straight from the model's DuplicateListModel, and a new delegate does both
    // painting and hit-testing.
    m_list = new ReceiptRowList(&m_model->rows(), new DuplicateRowDelegate, m_listCard);
    m_list->setObjectName(QStringLiteral("duplicateRows"));
    m_list->setAccessibleName(DuplicatesModel::title);
    m_list->setAccessibleDescription(
        QStringLiteral("Return previews the receipt, Ctrl+K keeps it, Delete deletes it"));
    // Return previews the current row's receipt, Ctrl+K keeps it, Delete deletes it.
    const auto onCurrentRow = [this](void (DuplicatesModel::*intent)(const QString &)) {
        return [this, intent](const QModelIndex &current) {
            (m_model.get()->*intent)(current.data(DuplicateListModel::ImportIdRole).toString());
            return true;
        };
    };
    // Return and Enter both preview, and Delete and Backspace both delete, so either key of each
    // pair works.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        m_list->bindKey(QKeyCombination(key), onCurrentRow(&DuplicatesModel::preview));
    m_list->bindKey(QKeyCombination(Qt::ControlModifier, Qt::Key_K), onCurrentRow(&DuplicatesModel::keep));
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace})
        m_list->bindKey(QKeyCombination(key), onCurrentRow(&DuplicatesModel::remove));
    // Part codes come from the delegate's partUnder, so they convert back to the Part enum here.
    connect(m_list, &ReceiptRowList::partClicked, this, [this](const QModelIndex &index, int part) {
        const QString id = index.data(DuplicateListModel::ImportIdRole).toString();
        switch (DuplicateRowDelegate::Part(part)) {
        case DuplicateRowDelegate::Part::thumbnail:
            m_model->preview(id);
            break;
        case DuplicateRowDelegate::Part::keep:
            m_model->keep(id);
            break;
        case DuplicateRowDelegate::Part::remove:
            m_model->remove(id);
            break;
        case DuplicateRowDelegate::Part::none:
            break;
        }
    });
    card->addWidget(m_list);
    column->addWidget(m_listCard);
    column->addStretch(1);
    // Focusing the view hands focus to the list, where the key bindings live.
    setFocusProxy(m_list);
}

void DuplicatesView::render()
{
    const bool empty = m_model->empty();
    m_emptyCard->setVisible(empty);
    m_listCard->setVisible(!empty);
    // The list is fitted to its new row count and its viewport repainted, since the rows are
    // painted from model data.
    m_list->fitRows();
    m_list->viewport()->update();
}

ReceiptPreviewSheet *DuplicatesView::previewSheet() const
{
    return ReceiptPreviewSheet::shown(m_preview);
}

} // namespace kestova
