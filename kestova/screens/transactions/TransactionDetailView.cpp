/*
 * Builds the transaction detail dialog's widgets once and refills them from TransactionDetailModel
 * each time the model emits changed. build() creates every card, field row and button up front and
 * wires clicks straight to model slots. render() and its helpers then read the model and show,
 * hide or fill each part, rebuilding only the parts whose widgets vary (category, split tenders,
 * deductible pill, item table). Closing is driven by the model: its closing signal sets m_closing
 * and rejects the dialog, and reject() sends Escape through the model while the store's sheet slot
 * still holds this sheet. The delete confirmation and the receipt preview are opened with open()
 * and delete themselves when closed.
 */
#include "kestova/screens/transactions/TransactionDetailView.h"

#include "kestova/components/CategoryDot.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/Divider.h"
#include "kestova/components/ElidedLabel.h"
#include "kestova/components/Pill.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/ReceiptPreviewSheet.h"
#include "kestova/components/SheetCloseButton.h"
#include "kestova/components/SheetFit.h"
#include "kestova/components/StatusPill.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/transactions/TxStyle.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestova {

namespace {

using RowKind = TransactionDetailModel::RowKind;

// A rounded box with a fill and an optional 1-pixel border inside its edge.
class Box : public QWidget {
public:
    // An invalid border colour, such as a default-constructed QColor, means the box is painted
    // with its fill only.
    Box(const QColor &fill, const QColor &border, qreal radius, QWidget *parent = nullptr)
        : QWidget(parent), m_fill(fill), m_border(border), m_radius(radius)
    {
    }
    // update() schedules a repaint so the new fill shows on the next paint.
    void setFill(const QColor &fill)
    {
        m_fill = fill;
        update();
    }

protected:
    // The fill covers the whole rect; the border is drawn half a pixel inside the edge with the
    // radius reduced by half a pixel, so the 1-pixel pen lands on whole pixels inside the box. For
    // a radius of 10 the border curve uses 9.5.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        if (m_border.isValid()) {
            p.setPen(QPen(m_border, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
        }
    }

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
};

// A whole card that answers clicks, Space and Return: the receipt card and
// the items header. Its children only show.
class CardButton : public QAbstractButton {
public:
    // StrongFocus lets Tab and clicks give the card focus, so Space and Return can press it; the
    // fixed vertical policy keeps it at its layout's height.
    CardButton(qreal radius, QWidget *parent) : QAbstractButton(parent), m_radius(radius)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Both hints come from the layout installed on the card by its builder; until one exists the
    // card asks for an empty size.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    // While pressed the fill switches to the line colour; the focus ring is painted last so it
    // sits above the border.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ControlLook::dimIfDisabled(p, *this);
        const QRectF box(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? Palette::line() : Palette::canvas());
        p.drawRoundedRect(box, m_radius, m_radius);
        p.setPen(QPen(Palette::line(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
        if (hasFocus())
            ControlLook::paintFocusRing(p, box, m_radius);
    }
    // Keys that ControlLook::clickOnReturn does not take go to QAbstractButton, which gives Space
    // its click.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!ControlLook::clickOnReturn(*this, event))
            QAbstractButton::keyPressEvent(event);
    }

private:
    qreal m_radius;
};

// The field rows on one white card, with a 1-pixel line between rows.
class FieldsCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Separators are drawn between consecutive visible child widgets, one pixel below the previous
    // row's bottom, which lands in the 1-pixel spacing the field column uses. children() keeps
    // creation order, so the rows are visited top to bottom.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::surface());
        p.drawRoundedRect(box, 13, 13);
        QWidget *previous = nullptr;
        for (QObject *child : children()) {
            auto *row = qobject_cast<QWidget *>(child);
            // Hidden rows are skipped, so rows render() leaves out get no line and no two
            // separators touch.
            if (!row || row->isHidden())
                continue;
            if (previous)
                p.fillRect(QRect(0, previous->geometry().bottom() + 1, width(), 1), Palette::line());
            previous = row;
        }
        // The border is drawn after the separators so their ends sit under it inside the rounded
        // corners.
        p.setPen(QPen(Palette::line(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 12.5, 12.5);
    }
};

// The amber "not sure" mark of a field row.
class AmberDot : public QWidget {
public:
    // A fixed 6 by 6 widget; the tooltip explains the mark when the user hovers it.
    explicit AmberDot(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(6, 6);
        setToolTip(TransactionDetailModel::lowConfidenceHelp);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(TxStyle::amber());
        p.drawEllipse(QRectF(rect()));
    }
};

// The status pill that opens the menu of statuses.
class StatusButton : public QAbstractButton {
public:
    // The menu is a child of the button, so it is deleted with it; a click pops it up just below
    // the button's bottom-left corner.
    explicit StatusButton(QWidget *parent) : QAbstractButton(parent), m_menu(new QMenu(this))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this,
                [this] { m_menu->popup(mapToGlobal(QPoint(0, height()))); });
    }
    QMenu *menu() const { return m_menu; }
    // An unchanged status text returns early, so render() does not rebuild the pill each time. A
    // new pill is made transparent to the mouse so clicks reach the button, and is placed at (2,
    // 2) to leave room for the focus ring; sizeHint adds the matching 4 pixels.
    void setPill(const QString &text)
    {
        if (m_pill && m_pill->status() == text)
            return;
        delete m_pill;
        m_pill = new StatusPill(text, this);
        m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_pill->move(2, 2);
        m_pill->resize(m_pill->sizeHint());
        m_pill->show();
        setAccessibleName(text);
        // updateGeometry makes the enclosing layout ask for the new size hint, since pill widths
        // differ by text.
        updateGeometry();
    }
    // Before the first pill is set the button asks for 40 by 24.
    QSize sizeHint() const override { return m_pill ? m_pill->sizeHint() + QSize(4, 4) : QSize(40, 24); }

protected:
    // Only the focus ring is painted here; the pill is a child widget and paints itself.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ControlLook::paintFocusRing(p, QRectF(rect()), -1);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!ControlLook::clickOnReturn(*this, event))
            QAbstractButton::keyPressEvent(event);
    }

private:
    QMenu *m_menu;
    StatusPill *m_pill = nullptr;
};

// A 1-pixel rule in `color`.
QWidget *ruleLine(const QColor &color, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, color);
    line->setPalette(p);
    return line;
}

// Sets the text colour through the palette rather than a style sheet.
void setLabelColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// Removes and deletes what `layout` holds; gives it back for refilling.
QLayout *clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    return layout;
}

// The new layout is installed on owner, so owner must not already have one.
QHBoxLayout *hbox(QWidget *owner, const QMargins &margins, int spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// Makes the model from the store and transaction, then hands it to the constructor that takes a
// model.
TransactionDetailView::TransactionDetailView(DataStore &store, Transaction txn, QWidget *parent)
    : TransactionDetailView(std::make_unique<TransactionDetailModel>(store, std::move(txn)), parent)
{
}

// build() must run before the connections and render(), since render() writes to the widgets
// build() creates; the final render() fills the sheet the first time.
TransactionDetailView::TransactionDetailView(std::unique_ptr<TransactionDetailModel> model, QWidget *parent)
    : QDialog(parent), m_model(std::move(model))
{
    setWindowTitle(QStringLiteral("Transaction detail"));
    build();
    connect(m_model.get(), &TransactionDetailModel::changed, this, &TransactionDetailView::render);
    connect(m_model.get(), &TransactionDetailModel::previewRequested, this,
            &TransactionDetailView::showPreview);
    // m_closing is set before rejecting so reject() closes the dialog directly instead of asking
    // the model to close again.
    connect(m_model.get(), &TransactionDetailModel::closing, this, [this] {
        m_closing = true;
        QDialog::reject();
    });
    render();
}

TransactionDetailView::~TransactionDetailView() = default;

QAbstractButton *TransactionDetailView::convertButton() const
{
    return m_convert;
}

QAbstractButton *TransactionDetailView::keepButton() const
{
    return m_keep;
}

QAbstractButton *TransactionDetailView::editButton() const
{
    return m_edit;
}

QAbstractButton *TransactionDetailView::deleteButton() const
{
    return m_delete;
}

// The static_cast holds because build() always stores a StatusButton in m_status.
QMenu *TransactionDetailView::statusMenu() const
{
    return static_cast<StatusButton *>(m_status)->menu();
}

void TransactionDetailView::build()
{
    // fitWhenShown is set up before any content exists; the minimum size keeps the sheet at least
    // 400 by 480.
    setMinimumSize(400, 480);
    SheetFit::fitWhenShown(this);
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, Palette::surface());
    setPalette(bg);
    // Read once here; the icons and note text built below keep this colour until the sheet is
    // built again.
    const QColor accentInk = Theme::current().accentTextColor();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title bar.
    auto *header = new QWidget(this);
    auto *headerRow = hbox(header, QMargins(20, 18, 20, 18), 8);
    headerRow->addWidget(plainLabel(QStringLiteral("Transaction detail"), Fonts::text(15, QFont::Bold),
                                    Palette::ink(), header));
    headerRow->addStretch(1);
    m_close = new SheetCloseButton(32, 9, Palette::surface(), header);
    connect(m_close, &QAbstractButton::clicked, m_model.get(), &TransactionDetailModel::close);
    headerRow->addWidget(m_close);
    outer->addWidget(header);
    outer->addWidget(makeDivider(this));

    // The scrolling content.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the viewport's width, and with the horizontal bar off the
    // word-wrapped labels wrap instead of scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Created without a parent; setWidget below gives the scroll area ownership of it.
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    content->setPalette(bg);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(18);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);

    // Receipt card.
    auto *card = new CardButton(14, content);
    m_receiptCard = card;
    m_receiptCard->setObjectName(QStringLiteral("receiptCard"));
    auto *cardRow = hbox(card, QMargins(14, 12, 14, 12), 14);
    auto *tile = new Box(Theme::current().accentTint(), QColor(), 10, card);
    tile->setFixedSize(48, 56);
    auto *tileLayout = hbox(tile, QMargins(), 0);
    m_fileTile = new QLabel(tile);
    m_fileTile->setAlignment(Qt::AlignCenter);
    tileLayout->addWidget(m_fileTile);
    cardRow->addWidget(tile);
    auto *cardText = new QVBoxLayout;
    cardText->setSpacing(3);
    m_fileName =
        new ElidedLabel(QString(), Fonts::mono(13, QFont::DemiBold), Palette::ink(), Qt::ElideRight, card);
    m_fileMerchant = new ElidedLabel(QString(), Fonts::text(12), Palette::inkMuted(), Qt::ElideRight, card);
    cardText->addWidget(m_fileName);
    cardText->addWidget(m_fileMerchant);
    auto *availability = new QHBoxLayout;
    availability->setContentsMargins(0, 2, 0, 0);
    availability->setSpacing(5);
    m_availabilityIcon = new QLabel(card);
    m_availabilityIcon->setFixedSize(10, 10);
    m_availability = plainLabel(QString(), Fonts::text(11.5, QFont::Medium), Palette::inkMuted(), card);
    availability->addWidget(m_availabilityIcon);
    availability->addWidget(m_availability);
    availability->addStretch(1);
    cardText->addLayout(availability);
    cardRow->addLayout(cardText, 1);
    cardRow->addWidget(TxStyle::iconLabel(QStringLiteral("chevron.right"), Palette::inkMuted(), 11, card));
    // Every child of the card ignores the mouse, so a click anywhere on it reaches the CardButton.
    // This must run after all its children are created.
    for (QWidget *child : card->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_receiptCard, &QAbstractButton::clicked, m_model.get(), &TransactionDetailModel::openReceipt);
    column->addWidget(m_receiptCard);

    // Header block.
    auto *block = new QVBoxLayout;
    block->setSpacing(4);
    m_merchant = plainLabel(QString(), Fonts::text(22, QFont::Bold), Palette::ink(), content);
    m_merchant->setWordWrap(true);
    block->addWidget(m_merchant);
    m_amount = plainLabel(QString(), Fonts::mono(15, QFont::DemiBold), Palette::ink(), content);
    m_amount->setObjectName(QStringLiteral("amount"));
    block->addWidget(m_amount);
    m_conversion = plainLabel(QString(), Fonts::text(11), Palette::inkSecondary(), content);
    block->addWidget(m_conversion);
    // The notice text never changes; render() only shows it while the transaction is deleted.
    m_deleted = plainLabel(TransactionDetailModel::deletedNotice, Fonts::text(13, QFont::DemiBold),
                           Palette::cautionInk(), content);
    m_deleted->setObjectName(QStringLiteral("deletedNotice"));
    block->addWidget(m_deleted);
    column->addLayout(block);

    // Foreign-receipt card.
    QColor copperLine = Palette::cautionInk();
    // The caution colour at 40 percent opacity gives the foreign card a soft border.
    copperLine.setAlphaF(0.4);
    m_foreign = new Box(Palette::surface(), copperLine, 12, content);
    m_foreign->setObjectName(QStringLiteral("foreignCard"));
    auto *foreign = new QVBoxLayout(m_foreign);
    foreign->setContentsMargins(14, 14, 14, 14);
    foreign->setSpacing(10);
    auto *foreignTitle = new QHBoxLayout;
    foreignTitle->setSpacing(6);
    foreignTitle->addWidget(
        TxStyle::iconLabel(QStringLiteral("globe"), Palette::cautionInk(), 13, m_foreign));
    foreignTitle->addWidget(plainLabel(QStringLiteral("Possibly a foreign receipt"),
                                       Fonts::text(14, QFont::Bold), Palette::ink(), m_foreign));
    foreignTitle->addStretch(1);
    foreign->addLayout(foreignTitle);
    m_foreignText = plainLabel(QString(), Fonts::text(12), Palette::inkSecondary(), m_foreign);
    m_foreignText->setWordWrap(true);
    foreign->addWidget(m_foreignText);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_rate = new QLineEdit(m_foreign);
    m_rate->setObjectName(QStringLiteral("rateInput"));
    m_rate->setPlaceholderText(QStringLiteral("Rate (e.g. 1.08)"));
    m_rate->setFont(Fonts::mono(13));
    actions->addWidget(m_rate, 1);
    m_convert = StyledButton::accent(QStringLiteral("Convert"), false, m_foreign);
    // autoDefault is off on these buttons so Return typed in the dialog does not press them as its
    // default button.
    m_convert->setAutoDefault(false);
    actions->addWidget(m_convert);
    m_keep = StyledButton::secondary(QStringLiteral("Keep as-is"), false, m_foreign);
    m_keep->setAutoDefault(false);
    actions->addWidget(m_keep);
    foreign->addLayout(actions);
    m_rateHint = plainLabel(TransactionDetailModel::rateHint, Fonts::text(11.5, QFont::Medium),
                            Palette::cautionInk(), m_foreign);
    m_rateHint->setObjectName(QStringLiteral("rateHint"));
    foreign->addWidget(m_rateHint);
    // setRateText emits nothing, so this handler refreshes the Convert button and hint itself
    // without a full render.
    connect(m_rate, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setRateText(text);
        renderRate();
    });
    connect(m_convert, &QAbstractButton::clicked, m_model.get(), &TransactionDetailModel::convert);
    connect(m_keep, &QAbstractButton::clicked, m_model.get(), &TransactionDetailModel::keepAsIs);
    column->addWidget(m_foreign);

    // Field rows: every row is built once; render() shows the ones that apply.
    auto *fields = new FieldsCard(content);
    auto *fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(1);
    // Each row holds a label, the amber dot, a stretch and a value. With no value widget given, a
    // selectable text label is made and registered in m_values. Rows, dots and values are all
    // keyed by id, which must match FieldRow::id from the model; renderFields skips ids with no
    // row.
    const auto addRow = [&](const QString &id, QWidget *value) {
        auto *row = new QWidget(fields);
        row->setObjectName(id);
        auto *layout = hbox(row, QMargins(15, 12, 15, 12), 8);
        QLabel *label = plainLabel(QString(), Fonts::text(13.5), Palette::inkMuted(), row);
        label->setObjectName(QStringLiteral("label"));
        layout->addWidget(label);
        auto *dot = new AmberDot(row);
        layout->addWidget(dot);
        m_dots.insert(id, dot);
        layout->addStretch(1);
        if (!value) {
            QLabel *text = plainLabel(QString(), Fonts::mono(13.5, QFont::DemiBold), Palette::ink(), row);
            text->setObjectName(QStringLiteral("value"));
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_values.insert(id, text);
            value = text;
        }
        // Value widgets made with no parent are reparented to the row here.
        value->setParent(row);
        layout->addWidget(value);
        fieldColumn->addWidget(row);
        m_rows.insert(id, row);
    };
    addRow(QStringLiteral("date"), nullptr);
    // Category, split and deductible values get an empty layout now; renderFields clears and
    // refills it on each render.
    m_categoryValue = new QWidget;
    hbox(m_categoryValue, QMargins(), 7);
    addRow(QStringLiteral("category"), m_categoryValue);
    addRow(QStringLiteral("method"), nullptr);
    m_splitValue = new QWidget;
    auto *splitColumn = new QVBoxLayout(m_splitValue);
    splitColumn->setContentsMargins(0, 0, 0, 0);
    splitColumn->setSpacing(3);
    addRow(QStringLiteral("split"), m_splitValue);
    // Made without a parent; addRow moves it into the status row.
    auto *status = new StatusButton(nullptr);
    m_status = status;
    m_status->setObjectName(QStringLiteral("statusMenu"));
    addRow(QStringLiteral("status"), m_status);
    m_deductibleValue = new QWidget;
    hbox(m_deductibleValue, QMargins(), 0);
    addRow(QStringLiteral("deductible"), m_deductibleValue);
    for (const char *id :
         {"receiptNumber", "invoiceNumber", "subtotal", "cityTax", "stateTax", "federalTax", "taxAmount"})
        addRow(QString::fromLatin1(id), nullptr);
    // One checkable action per status; the status's int is stored as the action's data so
    // renderFields can tick the current one.
    const QList<Transaction::Status> statuses = allCases<Transaction::Status>();
    for (const Transaction::Status s : statuses) {
        QAction *action = status->menu()->addAction(rawValue(s));
        action->setCheckable(true);
        action->setData(QVariant::fromValue(int(s)));
        // Queued: the change re-renders this sheet, which must not happen
        // inside the menu's own trigger.
        connect(action, &QAction::triggered, this, [this, s] {
            QMetaObject::invokeMethod(
                this, [this, s] { m_model->setStatus(s); }, Qt::QueuedConnection);
        });
    }
    column->addWidget(fields);

    // Item details.
    m_items = new QWidget(content);
    m_items->setObjectName(QStringLiteral("itemsSection"));
    auto *itemsColumn = new QVBoxLayout(m_items);
    itemsColumn->setContentsMargins(0, 0, 0, 0);
    itemsColumn->setSpacing(8);
    auto *itemsButton = new CardButton(14, m_items);
    m_itemsButton = itemsButton;
    m_itemsButton->setObjectName(QStringLiteral("itemsButton"));
    auto *itemsRow = hbox(itemsButton, QMargins(14, 12, 14, 12), 6);
    itemsRow->addWidget(
        TxStyle::iconLabel(QStringLiteral("list.bullet.rectangle"), accentInk, 13, itemsButton));
    itemsRow->addWidget(plainLabel(QStringLiteral("Item Details"), Fonts::text(13.5, QFont::DemiBold),
                                   Palette::ink(), itemsButton));
    itemsRow->addStretch(1);
    QLabel *count = plainLabel(QString(), Fonts::text(12), Palette::inkSecondary(), itemsButton);
    count->setObjectName(QStringLiteral("itemCount"));
    itemsRow->addWidget(count);
    QLabel *chevron = new QLabel(itemsButton);
    chevron->setObjectName(QStringLiteral("chevron"));
    chevron->setFixedSize(11, 11);
    itemsRow->addWidget(chevron);
    // As with the receipt card, the header's children ignore the mouse so the whole header toggles
    // the items.
    for (QWidget *child : itemsButton->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_itemsButton, &QAbstractButton::clicked, m_model.get(), &TransactionDetailModel::toggleItems);
    itemsColumn->addWidget(m_itemsButton);
    // The table box is filled only while the items are expanded; renderItems rebuilds its rows.
    m_itemsTable = new Box(Palette::surface(), Palette::lineStrong(), 14, m_items);
    m_itemsTable->setObjectName(QStringLiteral("itemsTable"));
    auto *tableColumn = new QVBoxLayout(m_itemsTable);
    tableColumn->setContentsMargins(14, 14, 14, 14);
    tableColumn->setSpacing(0);
    itemsColumn->addWidget(m_itemsTable);
    column->addWidget(m_items);

    // Note.
    auto *noteBox = new Box(Theme::current().accentTint(), QColor(), 13, content);
    auto *noteRow = hbox(noteBox, QMargins(14, 14, 14, 14), 9);
    noteRow->addWidget(TxStyle::iconLabel(QStringLiteral("sparkles"), accentInk, 14, noteBox), 0,
                       Qt::AlignTop);
    m_note = plainLabel(QString(), Fonts::text(13), accentInk, noteBox);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noteRow->addWidget(m_note, 1);
    column->addWidget(noteBox);
    // The stretch keeps the cards at the top when the content is shorter than the viewport.
    column->addStretch(1);

    outer->addWidget(makeDivider(this));

    // Footer.
    auto *footer = new QWidget(this);
    auto *footerRow = hbox(footer, QMargins(20, 16, 20, 16), 10);
    m_edit = StyledButton::accent(QStringLiteral("Edit"), true, footer);
    m_edit->setAutoDefault(false);
    footerRow->addWidget(m_edit, 1);
    m_delete = StyledButton::secondary(QStringLiteral("Delete"), false, footer);
    m_delete->setLabelColor(Palette::cautionInk());
    m_delete->setAutoDefault(false);
    footerRow->addWidget(m_delete);
    connect(m_edit, &QAbstractButton::clicked, m_model.get(), &TransactionDetailModel::edit);
    // Delete goes through a confirmation box first; the model deletes only from that box.
    connect(m_delete, &QAbstractButton::clicked, this, &TransactionDetailView::askToDelete);
    outer->addWidget(footer);

    // Tab order: the receipt card, the rate field and its buttons, the status
    // menu, the items header, then Edit, Delete and the close button.
    setTabOrder(m_receiptCard, m_rate);
    setTabOrder(m_rate, m_convert);
    setTabOrder(m_convert, m_keep);
    setTabOrder(m_keep, m_status);
    setTabOrder(m_status, m_itemsButton);
    setTabOrder(m_itemsButton, m_edit);
    setTabOrder(m_edit, m_delete);
    setTabOrder(m_delete, m_close);
}

// Refreshes every part from the model; renderReceiptCard, renderFields and renderItems each show
// or hide their own section.
void TransactionDetailView::render()
{
    const TransactionDetailModel &model = *m_model;
    renderReceiptCard();

    m_merchant->setText(model.merchant());
    m_amount->setText(model.amountText());
    // Only a positive amount counts as income and is shown in the success colour; zero and
    // negative amounts use the normal ink.
    setLabelColor(m_amount, model.amountIsIncome() ? Palette::successInk() : Palette::ink());
    const std::optional<QString> conversion = model.conversionLine();
    m_conversion->setText(conversion.value_or(QString()));
    m_conversion->setVisible(conversion.has_value());
    m_deleted->setVisible(model.isDeleted());

    // While the foreign card is hidden its text, buttons and hint are not refreshed; they are
    // updated again once it shows.
    m_foreign->setVisible(model.foreignCardShown());
    if (model.foreignCardShown()) {
        m_foreignText->setText(model.foreignExplanation());
        // Keep and the rate field follow actionsEnabled, but Convert's state comes from
        // convertEnabled in renderRate.
        m_keep->setEnabled(model.actionsEnabled());
        m_rate->setEnabled(model.actionsEnabled());
        renderRate();
    }

    renderFields();
    renderItems();
    m_note->setText(model.noteText());

    m_edit->setEnabled(model.actionsEnabled());
    m_delete->setEnabled(model.actionsEnabled());
}

void TransactionDetailView::renderReceiptCard()
{
    // No card from the model hides the whole receipt card and leaves its old contents unused.
    const std::optional<TransactionDetailModel::ReceiptCard> card = m_model->receiptCard();
    m_receiptCard->setVisible(card.has_value());
    if (!card)
        return;
    const QColor accentInk = Theme::current().accentTextColor();
    // Pixmaps are rendered at the widget's device pixel ratio so the icons stay sharp on
    // high-density screens.
    const qreal ratio = devicePixelRatioF();
    m_fileTile->setPixmap(IconRegistry::pixmap(card->fileSymbol, accentInk, 20, ratio));
    m_fileName->setText(card->name);
    m_fileMerchant->setText(card->merchant);
    // A present file shows its availability in the accent colour; otherwise icon and text are
    // muted.
    const QColor tone = card->present ? accentInk : Palette::inkMuted();
    m_availabilityIcon->setPixmap(IconRegistry::pixmap(card->availabilitySymbol, tone, 10, ratio));
    m_availability->setText(card->availabilityText);
    setLabelColor(m_availability, tone);
    // Screen readers hear the file name followed by the availability text, joined with a comma.
    m_receiptCard->setAccessibleName(card->name + QStringLiteral(", ") + card->availabilityText);
}

// The model decides both the hint's text and whether it shows; with the rate field empty the hint
// stays hidden.
void TransactionDetailView::renderRate()
{
    m_convert->setEnabled(m_model->convertEnabled());
    m_rateHint->setText(m_model->rateHintText());
    m_rateHint->setVisible(m_model->rateHintShown());
}

// Every row is hidden first and only rows the model returns are shown again, so rows left out stay
// hidden and FieldsCard draws no line for them.
void TransactionDetailView::renderFields()
{
    const QList<TransactionDetailModel::FieldRow> rows = m_model->fieldRows();
    for (QWidget *row : std::as_const(m_rows))
        row->hide();
    for (const TransactionDetailModel::FieldRow &field : rows) {
        const QString &id = field.id;
        QWidget *row = m_rows.value(id);
        if (!row)
            continue;
        // The label is found by the object name addRow gives it; every row built there has one,
        // and every id has an entry in m_dots.
        row->findChild<QLabel *>(QStringLiteral("label"))->setText(field.label);
        m_dots.value(id)->setVisible(field.lowConfidence);
        if (QLabel *value = m_values.value(id))
            value->setText(field.value);
        // Rows with their own value widgets rebuild or update them here; text and money rows only
        // need the value label set above.
        switch (field.kind) {
        case RowKind::category: {
            // The old dot and label are deleted and new ones made, so the dot colour follows the
            // category named in field.value.
            QLayout *layout = clearLayout(m_categoryValue->layout());
            layout->addWidget(new CategoryDot(field.value, 8, m_categoryValue));
            layout->addWidget(
                plainLabel(field.value, Fonts::text(13.5, QFont::DemiBold), Palette::ink(), m_categoryValue));
            break;
        }
        case RowKind::splitMethod: {
            QLayout *layout = clearLayout(m_splitValue->layout());
            // One line per tender; the leading stretch pushes it to the right, and a tender with
            // an empty amount shows its method alone.
            for (const TransactionDetailModel::TenderLine &tender : field.tenders) {
                auto *line = new QWidget(m_splitValue);
                auto *lineRow = hbox(line, QMargins(), 8);
                lineRow->addStretch(1);
                lineRow->addWidget(
                    plainLabel(tender.method, Fonts::mono(12.5, QFont::DemiBold), Palette::ink(), line));
                if (!tender.amount.isEmpty())
                    lineRow->addWidget(plainLabel(tender.amount, Fonts::mono(12.5, QFont::DemiBold),
                                                  Palette::inkSecondary(), line));
                layout->addWidget(line);
            }
            break;
        }
        // setPill rebuilds only when the text differs; the action whose stored int matches the
        // displayed status is checked and all others are unchecked.
        case RowKind::status: {
            auto *status = static_cast<StatusButton *>(m_status);
            status->setPill(field.value);
            for (QAction *action : status->menu()->actions())
                action->setChecked(action->data().toInt() == int(m_model->displayedTxn().status));
            // A deleted transaction keeps its pill but the menu button is disabled.
            m_status->setEnabled(m_model->actionsEnabled());
            break;
        }
        case RowKind::deductible: {
            QLayout *layout = clearLayout(m_deductibleValue->layout());
            // The pill's tint follows the transaction's deductible flag, while its text comes from
            // the model's row value.
            const bool yes = m_model->displayedTxn().deductible;
            layout->addWidget(new Pill(field.value, yes ? Palette::successTint() : Palette::neutralTint(),
                                       yes ? Palette::successInk() : Palette::neutralInk(),
                                       Fonts::text(12, QFont::DemiBold), 10, 3, m_deductibleValue));
            break;
        }
        case RowKind::text:
        case RowKind::money:
            break;
        }
        // Shown only after its value is filled, so a row never appears with stale contents.
        row->show();
    }
}

void TransactionDetailView::renderItems()
{
    const TransactionDetailModel &model = *m_model;
    // With no line items the whole section is hidden; when collapsed only the header card shows
    // and the table is left unbuilt.
    m_items->setVisible(model.itemsShown());
    if (!model.itemsShown())
        return;
    const qreal ratio = devicePixelRatioF();
    m_itemsButton->findChild<QLabel *>(QStringLiteral("itemCount"))->setText(model.itemCountText());
    m_itemsButton->findChild<QLabel *>(QStringLiteral("chevron"))
        ->setPixmap(IconRegistry::pixmap(model.itemsExpanded() ? QStringLiteral("chevron.up")
                                                               : QStringLiteral("chevron.down"),
                                         Palette::inkSecondary(), 11, ratio));
    m_itemsTable->setVisible(model.itemsExpanded());
    if (!model.itemsExpanded())
        return;

    // While expanded the table is rebuilt from scratch on every render, including its header row.
    QLayout *table = clearLayout(m_itemsTable->layout());
    struct Column {
        int width; // 0: the remaining width
        Qt::Alignment align;
    };
    // Widths for code, name, quantity, unit price and total: 60, the rest, 36, 64 and 64 pixels,
    // with the first two left-aligned and the figures right-aligned.
    static const Column columns[] = {{60, Qt::AlignLeft},
                                     {0, Qt::AlignLeft},
                                     {36, Qt::AlignRight},
                                     {64, Qt::AlignRight},
                                     {64, Qt::AlignRight}};
    // below is the bottom margin and also marks the header: 6 gives margins (0, 0, 0, 6) for the
    // header, and item rows pass 7, giving (0, 7, 0, 7).
    const auto cellRow = [&](const QStringList &texts, const QFont &font, const QColor &color, int below) {
        auto *row = new QWidget(m_itemsTable);
        auto *layout = hbox(row, QMargins(0, below == 6 ? 0 : 7, 0, below), 4);
        // Always five cells; texts.value(i) yields an empty string when fewer texts are given.
        for (int i = 0; i < 5; ++i) {
            QWidget *cell = nullptr;
            if (i < 2) {
                // The code keeps to one line and the name to two, each cut
                // with an ellipsis inside its own column.
                auto *text = new ElidedLabel(texts.value(i), font, color, Qt::ElideRight, row);
                text->setMaximumLines(i == 0 ? 1 : 2);
                cell = text;
            } else {
                QLabel *figure = plainLabel(texts.value(i), font, color, row);
                figure->setAlignment(columns[i].align | Qt::AlignVCenter);
                cell = figure;
            }
            // Fixed-width cells keep their vertical policy and get no stretch; the width-0 name
            // column takes stretch 1 and absorbs the remaining width.
            if (columns[i].width > 0) {
                cell->setFixedWidth(columns[i].width);
                cell->setSizePolicy(QSizePolicy::Fixed, cell->sizePolicy().verticalPolicy());
            }
            layout->addWidget(cell, columns[i].width > 0 ? 0 : 1);
        }
        return row;
    };
    QFont headerFont = Fonts::text(10, QFont::DemiBold);
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    table->addWidget(cellRow({QStringLiteral("SKU"), QStringLiteral("Description"), QStringLiteral("Qty"),
                              QStringLiteral("Unit"), QStringLiteral("Total")},
                             headerFont, Palette::inkMuted(), 6));
    table->addWidget(ruleLine(Palette::lineStrong(), m_itemsTable));
    // A canvas-coloured rule follows every line, including the last one.
    for (const TransactionDetailModel::ItemLine &line : model.itemLines()) {
        if (!line.isNote) {
            QWidget *row = cellRow({line.sku, line.description, line.quantity, line.unitPrice, line.total},
                                   Fonts::text(12), Palette::ink(), 7);
            // No stretch is added in cellRow, so layout items 0 and 1 are the code and name cells.
            row->layout()->itemAt(0)->widget()->setObjectName(QStringLiteral("itemSku"));
            row->layout()->itemAt(1)->widget()->setObjectName(QStringLiteral("itemDescription"));
            table->addWidget(row);
        } else {
            // A note line shows a top-aligned badge and its text in up to four lines instead of
            // the five columns.
            auto *row = new QWidget(m_itemsTable);
            auto *layout = hbox(row, QMargins(0, 7, 0, 7), 8);
            QFont badgeFont = Fonts::text(9.5, QFont::DemiBold);
            badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
            layout->addWidget(new Pill(QStringLiteral("Additional Notes"), Palette::canvas(),
                                       Palette::inkMuted(), badgeFont, 5, 2, row),
                              0, Qt::AlignTop);
            auto *text = new ElidedLabel(line.description, Fonts::text(12), Palette::inkSecondary(),
                                         Qt::ElideRight, row);
            text->setObjectName(QStringLiteral("noteDescription"));
            text->setMaximumLines(4);
            layout->addWidget(text, 1);
            table->addWidget(row);
        }
        table->addWidget(ruleLine(Palette::canvas(), m_itemsTable));
    }
}

void TransactionDetailView::askToDelete()
{
    // Does nothing while m_confirm holds a box or while the transaction is deleted, so repeated
    // clicks open no second confirmation.
    if (m_confirm || !m_model->actionsEnabled())
        return;
    m_confirm = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete Transaction"),
                                m_model->deleteMessage(), QMessageBox::NoButton, this);
    // Plain text keeps characters in the model's message from being read as markup.
    m_confirm->setTextFormat(Qt::PlainText);
    QPushButton *remove = m_confirm->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    m_confirm->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // The box deletes itself once closed.
    m_confirm->setAttribute(Qt::WA_DeleteOnClose);
    // Only the Delete button deletes; Cancel and closing the box do nothing.
    connect(m_confirm, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton *clicked) {
        if (clicked == remove)
            m_model->deleteTransaction();
    });
    // open() shows the box window-modal and returns at once; the answer arrives through
    // buttonClicked.
    m_confirm->open();
}

void TransactionDetailView::showPreview(const QString &path)
{
    // An open preview is closed first, so at most one preview is shown.
    if (m_preview)
        m_preview->close();
    m_preview = new ReceiptPreviewSheet(path, this);
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview->setWindowModality(Qt::WindowModal);
    // finished tells the model the preview ended, however it was closed.
    connect(m_preview, &QDialog::finished, m_model.get(), &TransactionDetailModel::previewClosed);
    m_preview->open();
}

void TransactionDetailView::reject()
{
    // Escape and the window's close button come here, and so does the shell
    // closing the sheet; the slot is emptied only when it still holds this sheet.
    const std::optional<AppSheet> &slot = m_model->store().sheet();
    // Goes straight to QDialog::reject when the model has already asked to close, when the store
    // shows no sheet, or when its sheet is a different one. Otherwise the model's close runs, and
    // the dialog closes only through the closing signal connected in the constructor.
    if (m_closing || !slot || slot->id() != m_model->sheetId()) {
        QDialog::reject();
        return;
    }
    m_model->close();
}

} // namespace kestova
