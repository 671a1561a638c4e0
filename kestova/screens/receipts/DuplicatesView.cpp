#include "kestova/screens/receipts/DuplicatesView.h"

#include "kestova/components/CardSurface.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/ReceiptPreviewSheet.h"
#include "kestova/components/ScreenHeader.h"
#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace kestova {

namespace {

constexpr int insetH = 20;
constexpr int insetV = 14;
constexpr int itemGap = 14;
constexpr int actionIcon = 12;

QColor orange()
{
    return colorFromHex(QStringLiteral("#ff9500"));
}
QColor keepGreen()
{
    return colorFromHex(QStringLiteral("#34c759"));
}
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
int actionWidth(const QString &text)
{
    return actionIcon + 4 + QFontMetrics(actionFont()).horizontalAdvance(text) + 1;
}

} // namespace

DuplicateRowDelegate::Geometry DuplicateRowDelegate::geometry(const QRect &row, const QModelIndex &index)
{
    Geometry g;
    const QRect inner = row.adjusted(insetH, insetV, -insetH, -insetV);
    const int midY = inner.center().y();
    const int actionHeight = QFontMetrics(actionFont()).height();
    const auto centred = [midY](int x, int width, int height) {
        return QRect(x, midY - height / 2, width, height);
    };
    int right = inner.right() + 1;
    const int removeWidth = actionWidth(QStringLiteral("Delete"));
    g.remove = centred(right - removeWidth, removeWidth, actionHeight);
    right = g.remove.left() - itemGap;
    const int keepWidth = actionWidth(QStringLiteral("Keep"));
    g.keep = centred(right - keepWidth, keepWidth, actionHeight);
    right = g.keep.left() - itemGap;
    const QFontMetrics amount(Fonts::mono(14, QFont::DemiBold));
    const int amountWidth =
        amount.horizontalAdvance(index.data(DuplicateListModel::AmountRole).toString()) + 1;
    g.amount = centred(right - amountWidth, amountWidth, amount.height());
    right = g.amount.left() - 8;
    g.thumbnail = centred(inner.left(), 38, 46);
    const int textLeft = g.thumbnail.right() + 1 + itemGap;
    g.text = QRect(textLeft, inner.top(), std::max(0, right - textLeft), inner.height());
    return g;
}

DuplicateRowDelegate::Part DuplicateRowDelegate::partAt(const QRect &row, const QModelIndex &index,
                                                        const QPoint &at)
{
    const Geometry g = geometry(row, index);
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

QSize DuplicateRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), rowHeight);
}

void DuplicateRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const Geometry g = geometry(row, index);
    const qreal dpr = painter->device()->devicePixelRatioF();
    if (index.row() > 0)
        painter->fillRect(QRect(row.left(), row.top(), row.width(), 1), Palette::line());

    const QRectF tile(g.thumbnail);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Palette::canvas());
    painter->drawRoundedRect(tile, 7, 7);
    constexpr int docSize = 15;
    painter->drawPixmap(QPointF(tile.center().x() - docSize / 2.0, tile.center().y() - docSize / 2.0),
                        IconRegistry::pixmap(QStringLiteral("doc.on.doc"), orange(), docSize, dpr));
    painter->setPen(QPen(Palette::line(), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);

    const QFont merchantFont = Fonts::text(13, QFont::DemiBold);
    const QFont lineFont = Fonts::text(12);
    const QFontMetrics merchant(merchantFont);
    const QFontMetrics line(lineFont);
    const QVariant duplicate = index.data(DuplicateListModel::DuplicateLineRole);
    const int block = merchant.height() + (duplicate.isValid() ? 2 + line.height() : 0);
    int y = g.text.top() + (g.text.height() - block) / 2;
    painter->setFont(merchantFont);
    painter->setPen(Palette::ink());
    painter->drawText(QRect(g.text.left(), y, g.text.width(), merchant.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      merchant.elidedText(index.data(DuplicateListModel::MerchantRole).toString(),
                                          Qt::ElideRight, g.text.width()));
    if (duplicate.isValid()) {
        y += merchant.height() + 2;
        painter->setFont(lineFont);
        painter->setPen(orange());
        painter->drawText(QRect(g.text.left(), y, g.text.width(), line.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          line.elidedText(duplicate.toString(), Qt::ElideRight, g.text.width()));
    }

    painter->setFont(Fonts::mono(14, QFont::DemiBold));
    painter->setPen(Palette::inkBody());
    painter->drawText(g.amount, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(DuplicateListModel::AmountRole).toString());

    const auto action = [&](const QRect &at, const QString &symbol, const QString &text,
                            const QColor &color) {
        painter->drawPixmap(QPoint(at.left(), at.center().y() - actionIcon / 2),
                            IconRegistry::pixmap(symbol, color, actionIcon, dpr));
        painter->setFont(actionFont());
        painter->setPen(color);
        painter->drawText(at.adjusted(actionIcon + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    action(g.keep, QStringLiteral("checkmark.circle"), QStringLiteral("Keep"), keepGreen());
    action(g.remove, QStringLiteral("trash"), QStringLiteral("Delete"), red());

    if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus())
        ControlLook::paintFocusRing(*painter, QRectF(row.adjusted(6, 4, -6, -3)), 10);
    painter->restore();
}

DuplicatesView::DuplicatesView(DataStore &store, QWidget *parent)
    : DuplicatesView(std::make_unique<DuplicatesModel>(store), parent)
{
}

DuplicatesView::DuplicatesView(std::unique_ptr<DuplicatesModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("DuplicatesView"));
    build();
    connect(m_model.get(), &DuplicatesModel::changed, this, &DuplicatesView::render);
    connect(m_model.get(), &DuplicatesModel::previewRequested, this, &DuplicatesView::openPreview);
    render();
}

DuplicatesView::~DuplicatesView() = default;

void DuplicatesView::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new ScreenHeader(DuplicatesModel::title, DuplicatesModel::subtitle, nullptr, this));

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
    m_list = new QListView(m_listCard);
    m_list->setObjectName(QStringLiteral("duplicateRows"));
    m_list->setModel(&m_model->rows());
    m_list->setItemDelegate(new DuplicateRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->setAccessibleName(DuplicatesModel::title);
    m_list->setAccessibleDescription(
        QStringLiteral("Return previews the receipt, Ctrl+K keeps it, Delete deletes it"));
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    card->addWidget(m_list);
    column->addWidget(m_listCard);
    column->addStretch(1);
    setFocusProxy(m_list);
}

void DuplicatesView::render()
{
    const bool empty = m_model->empty();
    m_emptyCard->setVisible(empty);
    m_listCard->setVisible(!empty);
    m_list->setFixedHeight(m_model->rows().rowCount() * DuplicateRowDelegate::rowHeight);
    m_list->viewport()->update();
}

bool DuplicatesView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_list->currentIndex();
        if (!current.isValid())
            return false;
        const QString id = current.data(DuplicateListModel::ImportIdRole).toString();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            m_model->preview(id);
            return true;
        }
        if (key->key() == Qt::Key_K && key->modifiers() == Qt::ControlModifier) {
            m_model->keep(id);
            return true;
        }
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
            key->modifiers() == Qt::NoModifier) {
            m_model->remove(id);
            return true;
        }
        return false;
    }
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint at = mouse->position().toPoint();
            const QModelIndex index = m_list->indexAt(at);
            if (mouse->button() == Qt::LeftButton && index.isValid()) {
                const QString id = index.data(DuplicateListModel::ImportIdRole).toString();
                switch (DuplicateRowDelegate::partAt(m_list->visualRect(index), index, at)) {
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
            }
        } else if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QModelIndex index = m_list->indexAt(help->pos());
            const QString tip = index.isValid() ? DuplicateRowDelegate::toolTip(DuplicateRowDelegate::partAt(
                                                      m_list->visualRect(index), index, help->pos()))
                                                : QString();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, m_list->viewport());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DuplicatesView::openPreview(const QString &path)
{
    if (previewSheet())
        return;
    m_preview = new ReceiptPreviewSheet(path, this);
    connect(m_preview, &QDialog::finished, m_preview, &QObject::deleteLater);
    m_preview->open();
}

ReceiptPreviewSheet *DuplicatesView::previewSheet() const
{
    return m_preview && m_preview->isVisible() ? m_preview.data() : nullptr;
}

} // namespace kestova
