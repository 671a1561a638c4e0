/*
 * Builds the transaction list screen once, then redraws it from TransactionsModel each time the
 * model emits changed. Clicks and keys go straight to the model (refine, add, filter, sort, page
 * turns, open). The list shows the model's page proxy, so the rows follow that proxy's resets
 * rather than any state kept here. The view keeps only the keyboard's place: the current
 * transaction's id, which is restored after a page reset, and whether a mouse button is down on
 * the rows, which stops scrolling during a click. An event filter on the list and its viewport
 * carries the keys, focus and pointer tracking.
 */
#include "kestova/screens/transactions/TransactionsView.h"

#include "kestova/app/InspectorWindows.h"
#include "kestova/components/CardSurface.h"
#include "kestova/components/Divider.h"
#include "kestova/components/FilterPill.h"
#include "kestova/components/ScreenHeader.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/screens/transactions/TransactionRowDelegate.h"
#include "kestova/screens/transactions/TransactionsProxy.h"
#include "kestova/screens/transactions/TxHeaderBand.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestova {

namespace {

// Used for the pager's page and count texts and for the dot between them.
QLabel *mutedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Fonts::text(13));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Palette::inkMuted());
    label->setPalette(p);
    return label;
}

} // namespace

// Builds a model over the store, and this view owns it.
TransactionsView::TransactionsView(DataStore &store, ScreenContext &context, QWidget *parent)
    : TransactionsView(std::make_unique<TransactionsModel>(store), context, parent)
{
}

// Uses the system ScreenContext.
TransactionsView::TransactionsView(DataStore &store, QWidget *parent)
    : TransactionsView(store, ScreenContext::system(), parent)
{
}

// The model must exist before build(), which reads its page and texts. render() runs last, because
// it touches every widget that build() makes.
TransactionsView::TransactionsView(std::unique_ptr<TransactionsModel> model, ScreenContext &context,
                                   QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_context(context)
{
    setObjectName(QStringLiteral("TransactionsView"));
    build();
    // Any change in the model redraws the whole screen. render() is cheap enough to run after
    // every change.
    connect(m_model.get(), &TransactionsModel::changed, this, &TransactionsView::render);
    render();
}

TransactionsView::~TransactionsView() = default;

void TransactionsView::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Header with Refine and Add.
    auto *trailing = new QWidget(this);
    auto *buttons = new QHBoxLayout(trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    // The text here is only the starting text; render() replaces it on each change, since the
    // model switches it while refining.
    m_refine = StyledButton::secondary(m_model->refineButtonText(), false, trailing);
    m_refine->setIconSize(QSize(12, 12));
    m_add = StyledButton::accent(QStringLiteral("Add transaction"), false, trailing);
    m_add->setIcon(IconRegistry::tinted(QStringLiteral("plus"), Qt::white, 13));
    m_add->setIconSize(QSize(13, 13));
    buttons->addWidget(m_refine);
    buttons->addWidget(m_add);
    column->addWidget(
        new ScreenHeader(TransactionsModel::title, TransactionsModel::subtitle, trailing, this));
    // One button does two jobs. While the model offers a stop, a click stops the refine that is
    // running; otherwise it starts one. The model is the context object, so the connection ends
    // with it.
    connect(m_refine, &QAbstractButton::clicked, m_model.get(), [model = m_model.get()] {
        if (model->stopOffered())
            model->stopRefine();
        else
            model->refine();
    });
    connect(m_add, &QAbstractButton::clicked, m_model.get(), &TransactionsModel::addTransaction);

    // Filter pills.
    auto *pills = new QHBoxLayout;
    pills->setSpacing(7);
    // Each pill is stored at its filter's underlying value. That value must stay below m_pills'
    // four slots, and render() and filterPill() rely on the same indexing.
    for (TxFilter filter : allTxFilters) {
        auto *pill = new FilterPill(TransactionsModel::filterLabel(filter), false, this);
        m_pills[size_t(filter)] = pill;
        pills->addWidget(pill);
        connect(pill, &QAbstractButton::clicked, this, [this, filter] { m_model->chooseFilter(filter); });
    }
    pills->addStretch(1);
    column->addLayout(pills);

    // The table card.
    m_card = new CardFrame(CardSurface::ordinaryRadius, this);
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);
    m_header = new TxHeaderBand(m_card);
    card->addWidget(m_header);
    // The header only reports the click. The model toggles its sort, and render() sends the result
    // back through setSort.
    connect(m_header, &TxHeaderBand::columnClicked, m_model.get(), &TransactionsModel::toggleSort);

    m_list = new QListView(m_card);
    m_list->setObjectName(QStringLiteral("transactionRows"));
    // The list shows the model's current page, not the whole ledger.
    m_list->setModel(&m_model->page());
    m_list->setItemDelegate(new TransactionRowDelegate(m_list));
    // The rows never scroll inside the list: render() sizes it to fit its rows exactly, and an
    // enclosing scroll area does the scrolling.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Nothing is painted as selected, but the current index is still tracked, and the keys, the
    // row menu and followCurrentRow use it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->setAttribute(Qt::WA_Hover);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Keys and focus arrive at the list itself, while mouse presses arrive at its viewport. Both
    // go through eventFilter.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_list->setAccessibleName(QStringLiteral("Transactions"));
    card->addWidget(m_list);
    // A click on a row opens it (Return too, see eventFilter).
    connect(m_list, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { m_model->openTransaction(index.data(IdRole).toString()); });
    // The row menu, for rows with stored OCR text: right click, or Menu and
    // Shift+F10 on the current row (see eventFilter).
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click below the last row gives an invalid index and opens no menu.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_list->indexAt(at);
        if (index.isValid())
            showRowMenu(index, m_list->viewport()->mapToGlobal(at));
    });
    // The inspector opens only when an InspectorWindows instance is current; otherwise the request
    // is dropped.
    connect(m_model.get(), &TransactionsModel::rawOcrRequested, this, [](const QString &id) {
        if (InspectorWindows *windows = InspectorWindows::current())
            windows->open(id);
    });
    // The id is remembered only for a valid current row. A reset that clears the current index
    // keeps the old id, so followCurrentRow can find it again.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_currentId = current.data(IdRole).toString();
                revealCurrentRow();
            });
    // After each page reset the keyboard goes back to the remembered transaction, if it is still
    // on this page.
    connect(&m_model->page(), &QAbstractItemModel::modelReset, this, &TransactionsView::followCurrentRow);

    // This divider and the empty text below it show only when the list is empty (see render).
    m_emptyDivider = makeDivider(m_card);
    card->addWidget(m_emptyDivider);
    m_empty = new QLabel(TransactionsModel::emptyText, m_card);
    m_empty->setFont(Fonts::text(14));
    m_empty->setAlignment(Qt::AlignCenter);
    // Reserves 80 pixels around one line of text. For example, a 17-pixel line gives a 97-pixel
    // box.
    m_empty->setMinimumHeight(QFontMetrics(m_empty->font()).height() + 80);
    QPalette emptyPalette = m_empty->palette();
    emptyPalette.setColor(QPalette::WindowText, Palette::inkMuted());
    m_empty->setPalette(emptyPalette);
    card->addWidget(m_empty);

    m_pagerDivider = makeDivider(m_card);
    card->addWidget(m_pagerDivider);
    m_pager = new QWidget(m_card);
    auto *pager = new QHBoxLayout(m_pager);
    pager->setContentsMargins(20, 14, 20, 14);
    pager->setSpacing(12);
    m_previous = StyledButton::secondary(QStringLiteral("Previous"), false, m_pager);
    m_previous->setIcon(IconRegistry::tinted(QStringLiteral("chevron.left"), Palette::inkBody(), 12));
    m_previous->setIconSize(QSize(12, 12));
    m_next = StyledButton::secondary(QStringLiteral("Next"), false, m_pager);
    m_next->setIcon(IconRegistry::tinted(QStringLiteral("chevron.right"), Palette::inkBody(), 12));
    m_next->setIconSize(QSize(12, 12));
    m_next->setIconAfterText(true);
    m_pageText = mutedLabel(QString(), m_pager);
    m_countText = mutedLabel(QString(), m_pager);
    pager->addWidget(m_previous);
    pager->addStretch(1);
    pager->addWidget(m_pageText);
    // A middle dot separates the page text from the count text.
    pager->addWidget(mutedLabel(QStringLiteral("\u00b7"), m_pager));
    pager->addWidget(m_countText);
    pager->addStretch(1);
    pager->addWidget(m_next);
    card->addWidget(m_pager);
    connect(m_previous, &QAbstractButton::clicked, m_model.get(), &TransactionsModel::previousPage);
    connect(m_next, &QAbstractButton::clicked, m_model.get(), &TransactionsModel::nextPage);

    column->addWidget(m_card);
    column->addStretch(1);

    // Tab goes through Refine, Add, the pills in filter order, the column titles in header order,
    // the rows, then Previous and Next.
    setTabOrder(m_refine, m_add);
    setTabOrder(m_add, m_pills[0]);
    for (size_t i = 1; i < m_pills.size(); ++i)
        setTabOrder(m_pills[i - 1], m_pills[i]);
    QWidget *last = m_pills.back();
    for (TxColumn c : allTxColumns) {
        setTabOrder(last, m_header->button(c));
        last = m_header->button(c);
    }
    setTabOrder(last, m_list);
    setTabOrder(m_list, m_previous);
    setTabOrder(m_previous, m_next);
    // No focus proxy on the screen: Tab from the bars would land on the
    // proxy and pass over every control before it. focusList() puts the
    // keyboard on the rows.
}

// Every visible state is recomputed from the model. Running it twice in a row changes nothing.
void TransactionsView::render()
{
    const TransactionsModel &model = *m_model;
    m_refine->setText(model.refineButtonText());
    // Disabled only while a refine runs without a stop offer.
    m_refine->setEnabled(!model.refining() || model.stopOffered());
    // While refining, the button shows only text.
    m_refine->setIcon(
        model.refining() ? QIcon()
                         : IconRegistry::tinted(QStringLiteral("wand.and.sparkles"), Palette::inkBody(), 12));
    // The text length changes between states, so the layout has to measure again.
    m_refine->updateGeometry();
    for (TxFilter filter : allTxFilters)
        m_pills[size_t(filter)]->setActive(model.filter() == filter);
    m_header->setSort(model.sortColumn(), model.sortAscending());

    const bool empty = model.listEmpty();
    // The row count comes from the page proxy and not from the model's list, so only the current
    // page is sized.
    const int rows = m_model->page().rowCount();
    m_list->setVisible(!empty);
    // The list is exactly as tall as its rows. For example, 12 rows give 12 × rowHeight pixels, so
    // the outer area scrolls instead of the list.
    m_list->setFixedHeight(rows * TransactionRowDelegate::rowHeight);
    m_emptyDivider->setVisible(empty);
    m_empty->setVisible(empty);
    // The pager never shows on an empty list, whatever the model says.
    const bool pager = !empty && model.pagerShown();
    m_pagerDivider->setVisible(pager);
    m_pager->setVisible(pager);
    // The buttons' enabled state is set even while the pager is hidden, so it is already right
    // when the pager appears.
    m_previous->setEnabled(model.previousEnabled());
    m_next->setEnabled(model.nextEnabled());
    m_pageText->setText(model.pageText());
    m_countText->setText(model.countText());
}

void TransactionsView::focusList()
{
    // Returns only when the list is hidden and the model's list is empty.
    if (!m_list->isVisible() && m_model->listEmpty())
        return;
    // Picks the first row only when nothing is current; a row that is already current keeps the
    // keyboard.
    if (!m_list->currentIndex().isValid() && m_model->page().rowCount() > 0)
        m_list->setCurrentIndex(m_model->page().index(0, 0));
    m_list->setFocus(Qt::OtherFocusReason);
}

void TransactionsView::openCurrent()
{
    // Return and Enter land here. With no current row they do nothing.
    const QModelIndex current = m_list->currentIndex();
    if (current.isValid())
        m_model->openTransaction(current.data(IdRole).toString());
}

void TransactionsView::showRowMenu(const QModelIndex &index, const QPoint &at)
{
    // The menu has only one entry, so without raw OCR text for this id nothing opens.
    const QString id = index.data(IdRole).toString();
    if (!m_model->rawOcrOffered(id))
        return;
    // The menu is parented to the list and deletes itself when closed, so each request makes a new
    // one and none builds up.
    auto *menu = new QMenu(m_list);
    menu->setObjectName(QStringLiteral("rowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(IconRegistry::icon(QStringLiteral("doc.text.magnifyingglass")),
                    TransactionsModel::rawOcrMenuText, this, [this, id] { m_model->showRawOcr(id); });
    menu->popup(at);
}

void TransactionsView::followCurrentRow()
{
    // Saving an edit re-lists (and may re-sort) the rows: the keyboard goes
    // back to the transaction it was on while it is still on this page.
    if (m_currentId.isEmpty() || m_list->currentIndex().isValid())
        return;
    // A linear search over the current page only. A transaction that moved to another page leaves
    // the list with no current row.
    const QAbstractItemModel &page = m_model->page();
    for (int row = 0; row < page.rowCount(); ++row) {
        const QModelIndex index = page.index(row, 0);
        if (index.data(IdRole).toString() == m_currentId) {
            m_list->setCurrentIndex(index);
            return;
        }
    }
}

void TransactionsView::revealCurrentRow()
{
    // The screen scrolls inside the shell's detail area: keep the current
    // row in sight there as the arrows move it. A row the pointer presses is
    // in sight already; scrolling then would move it away before the release
    // and lose the click.
    const QModelIndex current = m_list->currentIndex();
    // A press also sets the current row; checking the flag keeps that row from moving under the
    // pointer.
    if (!current.isValid() || m_pointerDown)
        return;
    // Only the nearest enclosing scroll area is used. Without one, or with one that has no widget,
    // nothing scrolls.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            if (!area->widget())
                return;
            const QRect row = m_list->visualRect(current);
            // The row's centre, in the coordinates of the area's content widget, which is what
            // ensureVisible expects.
            const QPoint at = m_list->viewport()->mapTo(area->widget(), row.center());
            // A vertical margin of one row height around the centre brings the whole row, plus
            // half a row each side, into view.
            area->ensureVisible(at.x(), at.y(), 0, row.height());
            return;
        }
    }
}

bool TransactionsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_PageDown:
        case Qt::Key_PageUp: {
            // The page number is compared so that Page Down on the last page, where nothing turns,
            // keeps the current row.
            const int before = m_model->currentPage();
            if (key->key() == Qt::Key_PageDown)
                m_model->nextPage();
            else
                m_model->previousPage();
            if (m_model->currentPage() != before && m_model->page().rowCount() > 0)
                m_list->setCurrentIndex(m_model->page().index(0, 0));
            // Page keys are consumed even when the page does not turn, so the list never gets
            // them.
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            openCurrent();
            return true;
        case Qt::Key_Menu:
        case Qt::Key_F10:
            // Only Shift alone qualifies. F10 with any other modifiers, or with none, goes on to
            // the list's own handling.
            if (key->key() == Qt::Key_F10 && key->modifiers() != Qt::ShiftModifier)
                break;
            if (const QModelIndex current = m_list->currentIndex(); current.isValid()) {
                const QRect row = m_list->visualRect(current);
                // The menu opens 20 pixels in from the row's bottom-left corner, as if a click had
                // been made just under the row.
                showRowMenu(current, m_list->viewport()->mapToGlobal(row.bottomLeft() + QPoint(20, 0)));
            }
            return true;
        default:
            break;
        }
    }
    if (watched == m_list->viewport()) {
        // A double click counts as a press too, so its second press also holds off the scrolling
        // until the release.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_pointerDown = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_pointerDown = false;
    }
    // The keyboard arrives on the first row; a click picks its own.
    if (watched == m_list && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason &&
        !m_list->currentIndex().isValid() && m_model->page().rowCount() > 0) {
        // A focus that arrives by Tab or by focusList gets the first row; a mouse focus leaves the
        // choice to the click.
        m_list->setCurrentIndex(m_model->page().index(0, 0));
    }
    // Events not consumed above go on to the list and its viewport as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace kestova
