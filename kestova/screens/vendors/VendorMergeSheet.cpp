/*
 * Builds the merge dialog around a VendorMergeModel. It has a bar with Cancel, the title and
 * Merge, then either a not-found label or a scrolling body with the merged-name field, the
 * candidate list and the result line. CandidateDelegate paints each row from its CandidateRole
 * value, and CandidateList turns clicks and Space into model toggles. Every model change re-runs
 * render(). The model's closing signal sets m_closing and rejects the dialog, while a user reject
 * goes through the model's cancel first. The first show calls appear(), so suggested cards start
 * chosen.
 */
#include "kestova/screens/vendors/VendorMergeSheet.h"

#include "kestova/components/CardSurface.h"
#include "kestova/components/ControlLook.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/SheetFit.h"
#include "kestova/components/StyledButton.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kestova {

namespace {

QLabel *caption(const QString &text)
{
    QFont font = Fonts::text(11, QFont::DemiBold);
    // Captions use 11-point demibold type with half a pixel of extra letter spacing.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return plainLabel(text, font, Palette::inkMuted());
}

// A candidate row: the check circle, the name with its "suggested" tag and
// reason, the transaction count at the end; a divider above every row but
// the first.
class CandidateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every row has the same height, which matches the setUniformItemSizes call on the list.
        return QSize(option.rect.width(), VendorMergeSheet::rowHeight);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The whole candidate travels through QVariant, which needs its declared metatype.
        const auto c = index.data(MergeCandidateList::CandidateRole).value<MergeCandidate>();
        // The check state comes from the list model, which reads the shared selection set.
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const Theme &theme = Theme::current();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The 1-pixel divider sits on each row's top edge, so the first row has none.
        if (index.row() > 0)
            painter->fillRect(QRect(option.rect.left(), option.rect.top(), option.rect.width(), 1),
                              Palette::line());
        // The content box is inset 14 pixels at the sides and 12 pixels at the top and bottom.
        const QRect box = option.rect.adjusted(14, 12, -14, -12);
        // The check circle.
        const QRectF circle(box.left() + 0.5, box.center().y() - 9 + 0.5, 17, 17);
        if (checked) {
            // The filled icon is requested at the device pixel ratio so it stays sharp on
            // high-density screens.
            painter->drawPixmap(circle.toRect(),
                                IconRegistry::pixmap(QStringLiteral("checkmark.circle.fill"),
                                                     theme.accentColor(), 18,
                                                     painter->device()->devicePixelRatioF()));
        } else {
            painter->setPen(QPen(Palette::inkMuted(), 1.5));
            painter->setBrush(Qt::NoBrush);
            // Inset by a pixel so the 1.5-pixel pen stays inside the circle's square.
            painter->drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
        // Text starts after the 18-pixel check plus a 12-pixel gap.
        int x = box.left() + 18 + 12;
        // The count at the end.
        const QString count = VendorMergeModel::countText(c.txns);
        // The count is measured and drawn first so the name knows how much width is left.
        const QFontMetrics countMetrics(Fonts::text(11.5));
        const int countWidth = countMetrics.horizontalAdvance(count);
        painter->setFont(Fonts::text(11.5));
        painter->setPen(Palette::inkMuted());
        // One extra pixel of width keeps rounding from clipping the last glyph.
        painter->drawText(QRect(box.right() - countWidth, box.top(), countWidth + 1, box.height()),
                          Qt::AlignRight | Qt::AlignVCenter, count);
        const int textRight = box.right() - countWidth - 12;
        // Name, tag and reason.
        const QFontMetrics nameMetrics(Fonts::text(14, QFont::DemiBold));
        const QFontMetrics reasonMetrics(Fonts::text(11.5));
        // The block is the name's height, plus a 2-pixel gap and the reason's height when there is
        // a reason. It is centred vertically in the box.
        const int blockHeight = nameMetrics.height() + (c.reason.isEmpty() ? 0 : 2 + reasonMetrics.height());
        const int top = box.top() + (box.height() - blockHeight) / 2;
        const QFont tagFont = Fonts::text(10, QFont::DemiBold);
        const QFontMetrics tagMetrics(tagFont);
        // The tag is 6 pixels of padding on each side of its text, or zero for an unsuggested
        // card.
        const int tagWidth = c.suggested ? tagMetrics.horizontalAdvance(QStringLiteral("suggested")) + 12 : 0;
        // The name leaves room for the tag and a 6-pixel gap, but never less than 20 pixels, so a
        // narrow row still shows an elided name.
        const int nameRoom = std::max(20, textRight - x - (c.suggested ? tagWidth + 6 : 0));
        const QString name = nameMetrics.elidedText(c.vendor.name, Qt::ElideRight, nameRoom);
        painter->setFont(Fonts::text(14, QFont::DemiBold));
        painter->setPen(Palette::ink());
        painter->drawText(QRect(x, top, nameRoom, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          name);
        if (c.suggested) {
            // The tag follows the drawn, possibly elided, name, so a short name keeps its tag
            // close.
            const int tagX = x + nameMetrics.horizontalAdvance(name) + 6;
            // The pill is 4 pixels taller than the tag text and centred on the name line. A radius
            // of half its height rounds its ends.
            const QRectF tag(tagX, top + (nameMetrics.height() - tagMetrics.height() - 4) / 2.0, tagWidth,
                             tagMetrics.height() + 4);
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme.accentTint());
            painter->drawRoundedRect(tag, tag.height() / 2, tag.height() / 2);
            painter->setFont(tagFont);
            painter->setPen(theme.accentTextColor());
            painter->drawText(tag, Qt::AlignCenter, QStringLiteral("suggested"));
        }
        if (!c.reason.isEmpty()) {
            painter->setFont(Fonts::text(11.5));
            painter->setPen(Palette::inkMuted());
            // The reason sits 2 pixels under the name and may run up to the count's gap.
            painter->drawText(QRect(x, top + nameMetrics.height() + 2, textRight - x, reasonMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, c.reason);
        }
        // The list has no selection, so this ring is the only mark of the keyboard's current row.
        if (option.state.testFlag(QStyle::State_HasFocus))
            ControlLook::paintFocusRing(*painter, QRectF(option.rect).adjusted(2, 2, -2, -2), 10);
        painter->restore();
    }
};

// The candidate list: a click or Space toggles the row.
class CandidateList : public QListView {
public:
    CandidateList(VendorMergeModel &model, QWidget *parent) : QListView(parent), m_model(model)
    {
        connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
            // Rows are toggled by card id, not by row number.
            m_model.toggle(index.data(MergeCandidateList::IdRole).toString());
        });
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Space with no modifiers toggles the current row. Returning early keeps QListView from
        // also handling the key.
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
            currentIndex().isValid()) {
            const int row = currentIndex().row();
            m_model.toggle(currentIndex().data(MergeCandidateList::IdRole).toString());
            // The current row is set again by its number after the toggle, so focus stays on the
            // same row.
            setCurrentIndex(model()->index(row, 0));
            return;
        }
        QListView::keyPressEvent(event);
    }

private:
    VendorMergeModel &m_model;
};

} // namespace

// Builds its own model from the store and the kept card, then delegates.
VendorMergeSheet::VendorMergeSheet(DataStore &store, const Vendor &kept, QWidget *parent)
    : VendorMergeSheet(std::make_unique<VendorMergeModel>(store, kept), parent)
{
}

VendorMergeSheet::VendorMergeSheet(std::unique_ptr<VendorMergeModel> model, QWidget *parent)
    : QDialog(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("VendorMergeSheet"));
    setWindowTitle(VendorMergeModel::title);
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
    auto *cancel = StyledButton::secondary(QStringLiteral("Cancel"), false, bar);
    cancel->setObjectName(QStringLiteral("mergeCancel"));
    m_cancel = cancel;
    // Cancel goes through the model, whose closing signal then rejects the dialog.
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_model->cancel(); });
    barRow->addWidget(cancel);
    QLabel *title =
        plainLabel(VendorMergeModel::title, Fonts::text(15, QFont::DemiBold), Palette::ink(), bar);
    title->setAlignment(Qt::AlignCenter);
    barRow->addWidget(title, 1);
    auto *merge = StyledButton::accent(QStringLiteral("Merge"), false, bar);
    merge->setObjectName(QStringLiteral("mergeConfirm"));
    m_merge = merge;
    // The model's merge() calls the store and then closes the sheet itself.
    connect(merge, &QAbstractButton::clicked, this, [this] { m_model->merge(); });
    barRow->addWidget(merge);
    layout->addWidget(bar);
    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, Palette::line());
    line->setPalette(linePalette);
    layout->addWidget(line);

    m_notFound = plainLabel(VendorMergeModel::notFoundText, Fonts::text(14), Palette::inkSecondary(), this);
    m_notFound->setAlignment(Qt::AlignCenter);
    // The label and the scroll area share the stretch; render() shows only one of them.
    layout->addWidget(m_notFound, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
    // Created without a parent; setWidget below takes it into the scroll area.
    m_body = new QWidget;
    m_body->setAutoFillBackground(true);
    QPalette bodyPalette = m_body->palette();
    bodyPalette.setColor(QPalette::Window, Palette::canvas());
    m_body->setPalette(bodyPalette);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto *nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(6);
    nameBlock->addWidget(caption(QStringLiteral("MERGED NAME")));
    m_name = new QLineEdit(m_model->finalName(), m_body);
    m_name->setObjectName(QStringLiteral("mergedName"));
    m_name->setPlaceholderText(QStringLiteral("Vendor name"));
    m_name->setFont(Fonts::text(15, QFont::DemiBold));
    m_name->setStyleSheet(QStringLiteral("QLineEdit { color: #1b1f27; background: #ffffff; border: 1px solid "
                                         "#dadee7; border-radius: 10px; padding: 11px; }"));
    // Every edit is written straight back as the model's final name.
    connect(m_name, &QLineEdit::textChanged, m_model.get(), &VendorMergeModel::setFinalName);
    nameBlock->addWidget(m_name);
    column->addLayout(nameBlock);

    auto *listBlock = new QVBoxLayout;
    listBlock->setSpacing(6);
    listBlock->addWidget(caption(QStringLiteral("CARDS TO FOLD IN")));
    auto *card = new CardFrame(CardSurface::tileRadius, m_body);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    m_none = plainLabel(VendorMergeModel::noCandidatesText, Fonts::text(13), Palette::inkMuted(), card);
    m_none->setContentsMargins(16, 16, 16, 16);
    cardColumn->addWidget(m_none);
    // The list holds a reference to the model, which the sheet owns for its whole life.
    m_list = new CandidateList(*m_model, card);
    m_list->setObjectName(QStringLiteral("mergeCandidates"));
    m_list->setModel(&m_model->candidates());
    m_list->setItemDelegate(new CandidateDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // Selection is off because the check marks come from the model's selection set, not the view's
    // selection.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Leaves the viewport unfilled so the card surface behind it shows through.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAccessibleName(QStringLiteral("Cards to fold in"));
    cardColumn->addWidget(m_list);
    listBlock->addWidget(card);
    column->addLayout(listBlock);

    m_result = plainLabel(QString(), Fonts::text(12.5), Palette::inkMuted(), m_body);
    m_result->setObjectName(QStringLiteral("mergeResult"));
    column->addWidget(m_result);
    column->addStretch(1);
    m_scroll->setWidget(m_body);

    setTabOrder(m_cancel, m_name);
    setTabOrder(m_name, m_list);
    setTabOrder(m_list, m_merge);
    connect(m_model.get(), &VendorMergeModel::changed, this, &VendorMergeSheet::render);
    // The flag lets reject() below fall through to the base class instead of cancelling again,
    // which would emit closing in a loop.
    connect(m_model.get(), &VendorMergeModel::closing, this, [this] {
        m_closing = true;
        QDialog::reject();
    });
    render();
    SheetFit::fitWhenShown(this);
    m_name->setFocus(Qt::OtherFocusReason);
}

VendorMergeSheet::~VendorMergeSheet() = default;

// The guard makes appear() run only on the first show, so hiding and showing again keeps the
// user's choices.
void VendorMergeSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        m_model->appear();
    }
}

void VendorMergeSheet::reject()
{
    // Escape and closing the window reach here first and go through the model's cancel. That emits
    // closing, and the closing handler sets the flag and calls this again.
    if (m_closing) {
        QDialog::reject();
        return;
    }
    m_model->cancel();
}

void VendorMergeSheet::render()
{
    const VendorMergeModel &model = *m_model;
    const bool found = model.primary().has_value();
    // Exactly one of the not-found label and the body is visible, depending on whether the kept
    // card is still in the store.
    m_notFound->setVisible(!found);
    m_scroll->setVisible(found);
    // Merge is enabled only while at least one card is chosen.
    m_merge->setEnabled(model.mergeEnabled());
    const int rows = m_model->candidates().rowCount();
    m_none->setVisible(rows == 0);
    m_list->setVisible(rows > 0);
    // The height grows with the rows up to visibleRows rows, after which the list scrolls; for
    // example, 3 rows give 3 × rowHeight.
    m_list->setFixedHeight(std::min(rows, visibleRows) * rowHeight);
    // A valid current row gives Space and the focus ring a target once the list has rows.
    if (rows > 0 && !m_list->currentIndex().isValid())
        m_list->setCurrentIndex(m_model->candidates().index(0, 0));
    m_result->setText(model.resultText());
    // Check marks change without a reset, so the viewport is repainted explicitly.
    m_list->viewport()->update();
}

} // namespace kestova
