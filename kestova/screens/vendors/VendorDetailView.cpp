/*
 * Builds the contact sheet dialog around a VendorDetailModel that it owns. The constructor makes
 * the fixed parts once: the top bar (Done, title, More with its menu), a divider line and a scroll
 * area. render rebuilds the whole scrolled body from the model every time the model emits changed.
 * With no vendor, the body is a centered not-found label and More is hidden. The lists in the body
 * are QListViews over the model's own row models, drawn by DetailRowDelegate and sized to show at
 * most listVisibleRows rows before they scroll themselves.
 */
#include "kestova/screens/vendors/VendorDetailView.h"

#include "kestova/components/AdaptiveGrid.h"
#include "kestova/components/CardSurface.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/SheetFit.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/vendors/VendorTypeChip.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace kestova {

namespace {

QLabel *sectionTitle(const QString &text)
{
    // Section headings are small demibold capitals with half a pixel of extra letter spacing.
    QFont font = Fonts::text(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return plainLabel(text.toUpper(), font, Palette::inkMuted());
}

QLabel *iconLabel(const QString &symbol, const QColor &tint, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Uses the parent's device pixel ratio so the icon is sharp on high-density screens, and 1.0
    // when there is no parent.
    label->setPixmap(IconRegistry::pixmap(symbol, tint, size, parent ? parent->devicePixelRatioF() : 1.0));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// One tile: the tinted symbol in its rounded square, the value over the label.
QWidget *tileWidget(const VendorDetailModel::Tile &tile)
{
    auto *card = new CardFrame(CardSurface::tileRadius);
    card->setObjectName(QStringLiteral("vendorTile"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    // Accent tiles take the theme's accent color; other tiles use their own tint.
    const QColor tint = tile.accent ? Theme::current().accentColor() : tile.tint;
    QLabel *symbol = iconLabel(tile.symbol, tint, 20, card);
    symbol->setFixedSize(40, 40);
    QColor fill = tint;
    // The icon's square is the tint at 12% opacity. HexArgb keeps that alpha in the style sheet
    // color.
    fill.setAlphaF(0.12);
    symbol->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(fill.name(QColor::HexArgb)));
    row->addWidget(symbol);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    QLabel *value = plainLabel(tile.value, Fonts::mono(18, QFont::Bold), Palette::ink(), card);
    value->setObjectName(QStringLiteral("tileValue"));
    text->addWidget(value);
    text->addWidget(plainLabel(tile.label, Fonts::text(11.5), Palette::inkMuted(), card));
    // Stretch 1 lets the value and label column take all the width left after the icon.
    row->addLayout(text, 1);
    return card;
}

// A list row: title over date, amount (over the status) at the end, a
// divider under every row but the last.
class DetailRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every row has the same fixed height; the width follows the view.
        return QSize(option.rect.width(), VendorDetailView::listRowHeight);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto row = index.data(VendorDetailRows::RowRole).value<VendorDetailRows::Row>();
        const QRect box = option.rect.adjusted(16, 0, -16, 0);
        painter->save();
        const QFontMetrics titleMetrics(Fonts::text(13.5, QFont::Medium));
        const QFontMetrics subMetrics(Fonts::text(12));
        // Vertically centers the title, a 2 px gap and the date line inside the row.
        const int top = box.top() + (box.height() - titleMetrics.height() - 2 - subMetrics.height()) / 2;
        const QFontMetrics amountMetrics(Fonts::mono(13.5, QFont::DemiBold));
        const int amountWidth = amountMetrics.horizontalAdvance(row.amount);
        // The title gets the width left after the amount and a 12 px gap, so an elided title never
        // runs under the amount.
        const int textWidth = box.width() - amountWidth - 12;
        painter->setFont(Fonts::text(13.5, QFont::Medium));
        painter->setPen(Palette::ink());
        painter->drawText(QRect(box.left(), top, textWidth, titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(row.title, Qt::ElideRight, textWidth));
        painter->setFont(Fonts::text(12));
        painter->setPen(Palette::inkMuted());
        painter->drawText(QRect(box.left(), top + titleMetrics.height() + 2, textWidth, subMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, row.subtitle);
        painter->setFont(Fonts::mono(13.5, QFont::DemiBold));
        painter->setPen(row.amountColor);
        // Without a status, the amount is centered on the whole row. With a status, the amount
        // lines up with the title and the status lines up with the date.
        if (row.status.isEmpty()) {
            painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter, row.amount);
        } else {
            painter->drawText(QRect(box.left(), top, box.width(), titleMetrics.height()),
                              Qt::AlignRight | Qt::AlignVCenter, row.amount);
            painter->setFont(Fonts::text(11));
            painter->setPen(Palette::inkMuted());
            painter->drawText(
                QRect(box.left(), top + titleMetrics.height() + 2, box.width(), subMetrics.height()),
                Qt::AlignRight | Qt::AlignVCenter, row.status);
        }
        // The divider goes on the bottom pixel row of every row except the last.
        if (index.row() + 1 < index.model()->rowCount())
            painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                              Palette::line());
        painter->restore();
    }
};

// A list card: the rows in a list view that scrolls itself beyond a few rows.
QWidget *listCard(VendorDetailRows &rows, QPointer<QListView> &list)
{
    auto *card = new CardFrame(CardSurface::tileRadius);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *view = new QListView(card);
    view->setModel(&rows);
    view->setItemDelegate(new DetailRowDelegate(view));
    // All rows share one height, so the view can lay them out without measuring each one.
    view->setUniformItemSizes(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    view->viewport()->setAutoFillBackground(false);
    // The height is fixed from the row count when the card is built. For example, 3 rows give 138
    // px, and 20 rows give 8 × 46 = 368 px with the rest scrolling. render only builds a card when
    // there is at least one row.
    const int shown = std::min(int(rows.rowCount()), VendorDetailView::listVisibleRows);
    view->setFixedHeight(shown * VendorDetailView::listRowHeight);
    layout->addWidget(view);
    // Hands the new view back to the caller's QPointer, which clears itself when the view is
    // destroyed.
    list = view;
    return card;
}

QWidget *section(const QString &title, QWidget *card)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sectionTitle(title));
    column->addWidget(card);
    return box;
}

} // namespace

// Makes a model for the vendor id and hands it to the main constructor.
VendorDetailView::VendorDetailView(DataStore &store, const QString &vendorId, QWidget *parent)
    : VendorDetailView(std::make_unique<VendorDetailModel>(store, vendorId), parent)
{
}

VendorDetailView::VendorDetailView(std::unique_ptr<VendorDetailModel> model, QWidget *parent)
    : QDialog(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("VendorDetailView"));
    setWindowTitle(QStringLiteral("Contact"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Palette::surface());
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 12, 16, 12);
    barRow->setSpacing(12);
    auto *done = StyledButton::secondary(QStringLiteral("Done"), false, bar);
    done->setObjectName(QStringLiteral("detailDone"));
    m_done = done;
    // Done and the model's closing signal both reject the dialog.
    connect(done, &QAbstractButton::clicked, this, &QDialog::reject);
    barRow->addWidget(done);
    m_title = plainLabel(QString(), Fonts::text(15, QFont::DemiBold), Palette::ink(), bar);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setMinimumWidth(60);
    barRow->addWidget(m_title, 1);
    auto *more = StyledButton::secondary(QStringLiteral("More"), false, bar);
    more->setObjectName(QStringLiteral("detailMore"));
    more->setIcon(IconRegistry::icon(QStringLiteral("ellipsis.circle")));
    m_more = more;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("detailMoreMenu"));
    m_menu->addAction(IconRegistry::icon(QStringLiteral("pencil")), QStringLiteral("Edit"), this, [this] {
        // Queued so edit runs after the menu has finished delivering its action, not inside that
        // handler.
        QMetaObject::invokeMethod(
            this, [this] { m_model->edit(); }, Qt::QueuedConnection);
    });
    m_menu->addAction(IconRegistry::icon(QStringLiteral("arrow.triangle.merge")),
                      QStringLiteral("Merge with\u2026"), this, [this] {
                          // Queued for the same reason as Edit.
                          QMetaObject::invokeMethod(
                              this, [this] { m_model->merge(); }, Qt::QueuedConnection);
                      });
    connect(more, &QAbstractButton::clicked, this,
            [this] { m_menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height()))); });
    barRow->addWidget(more);
    layout->addWidget(bar);
    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, Palette::line());
    line->setPalette(linePalette);
    layout->addWidget(line);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("detailScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);

    // Every model change rebuilds the body.
    connect(m_model.get(), &VendorDetailModel::changed, this, &VendorDetailView::render);
    connect(m_model.get(), &VendorDetailModel::closing, this, &QDialog::reject);
    // The first render fills the sheet before it is fitted and shown.
    render();
    SheetFit::fitWhenShown(this);
    // Focus starts on Done.
    done->setFocus(Qt::OtherFocusReason);
}

VendorDetailView::~VendorDetailView() = default;

void VendorDetailView::render()
{
    const VendorDetailModel &model = *m_model;
    m_title->setText(model.title());
    setWindowTitle(model.title());
    // Edit and Merge need a vendor, so More is hidden without one.
    m_more->setVisible(model.vendor().has_value());

    // A new body is built on every render. QScrollArea::setWidget deletes the previous body,
    // together with its list views.
    auto *body = new QWidget;
    body->setAutoFillBackground(true);
    QPalette palette = body->palette();
    // A found vendor gets the canvas color behind its cards; the not-found text sits on the
    // surface color.
    palette.setColor(QPalette::Window, model.vendor() ? Palette::canvas() : Palette::surface());
    body->setPalette(palette);
    auto *column = new QVBoxLayout(body);
    if (!model.vendor()) {
        column->addWidget(
            plainLabel(VendorDetailModel::notFoundText, Fonts::text(14), Palette::inkSecondary()), 1,
            Qt::AlignCenter);
        // The not-found body has no sections, so it is set and render returns early.
        m_scroll->setWidget(body);
        return;
    }
    const Vendor &vendor = *model.vendor();
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    auto *chipRow = new QHBoxLayout;
    chipRow->addWidget(new VendorTypeChip(vendor.type));
    chipRow->addStretch(1);
    column->addLayout(chipRow);

    auto *tiles = new AdaptiveGrid(155, 12);
    for (const VendorDetailModel::Tile &tile : model.tiles())
        tiles->addWidget(tileWidget(tile));
    column->addLayout(tiles);

    const QList<VendorDetailModel::ContactRow> contacts = model.contactRows();
    if (!contacts.isEmpty()) {
        auto *card = new CardFrame(CardSurface::tileRadius);
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const VendorDetailModel::ContactRow &c : contacts) {
            auto *row = new QHBoxLayout;
            row->setContentsMargins(16, 12, 16, 12);
            row->setSpacing(12);
            QLabel *icon = iconLabel(c.symbol, Palette::inkMuted(), 13, card);
            icon->setFixedWidth(20);
            row->addWidget(icon);
            QLabel *text = plainLabel(c.text, Fonts::text(13.5), Palette::ink(), card);
            // Contact text wraps instead of widening the sheet, and it cannot be selected.
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::NoTextInteraction);
            row->addWidget(text, 1);
            rows->addLayout(row);
        }
        column->addWidget(section(QStringLiteral("Contact"), card));
    }
    if (!vendor.details->notes.isEmpty()) {
        auto *card = new CardFrame(CardSurface::tileRadius);
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(16, 16, 16, 16);
        QLabel *notes = plainLabel(vendor.details->notes, Fonts::text(13.5), Palette::inkSecondary(), card);
        notes->setWordWrap(true);
        inner->addWidget(notes);
        column->addWidget(section(QStringLiteral("Notes"), card));
    }
    // Cleared before rebuilding, so a section that is not shown this time leaves its accessor
    // null.
    m_txnList.clear();
    m_invoiceList.clear();
    // A list section is added only when it has rows.
    if (m_model->transactions().rowCount() > 0)
        column->addWidget(section(model.transactionsTitle(), listCard(m_model->transactions(), m_txnList)));
    if (m_model->invoices().rowCount() > 0)
        column->addWidget(section(QStringLiteral("Invoices"), listCard(m_model->invoices(), m_invoiceList)));
    // The final stretch keeps the sections packed at the top of the body.
    column->addStretch(1);
    m_scroll->setWidget(body);
}

} // namespace kestova
