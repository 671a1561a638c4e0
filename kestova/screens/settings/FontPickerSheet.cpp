/*
 * Builds the font picker. FontFamilyModel lists family names and offers the sample text and the
 * current choice as extra roles. FontFamilyFilter narrows the list by a case-insensitive substring
 * as the search text changes, and a QListView paints each row through FamilyDelegate. The delegate
 * and sampleRoom share FontPickerSheet's row measures, so the sample, the name and the mark land
 * in the same columns. A click or activation runs choose, which emits fontChosen and accepts. The
 * close button rejects. Shortly after the sheet is built, a timer brings the current choice into
 * view.
 */
#include "kestova/screens/settings/FontPickerSheet.h"

#include "kestova/components/Divider.h"
#include "kestova/components/SheetCloseButton.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace kestova {

namespace {

// Compared by name, so any family called "System" is drawn in the application's face.
const QString systemFamily = QStringLiteral("System");

// The family at a size, bold; "System" is the application's own face.
QFont sampleFont(const QString &family, qreal size)
{
    if (family == systemFamily)
        return Fonts::text(size, QFont::Bold);
    QFont font(family);
    // Pixel size, rounded: 15 stays 15, 13.5 would become 14.
    font.setPixelSize(qRound(size));
    font.setBold(true);
    return font;
}

// One row: the sample in the row's family, the family's name, and a mark on
// the current choice.
class FamilyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row is 34 px high; this constant hint is what makes setUniformItemSizes below hold.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {200, 34}; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        // The highlight follows the model's stored choice, not the view's current or selected row.
        const bool selected = index.data(FontFamilyModel::SelectedRole).toBool();
        if (selected)
            painter->fillRect(r, QColor(QStringLiteral("#eef1f6")));
        else if (option.state & QStyle::State_MouseOver)
            painter->fillRect(r, QColor(QStringLiteral("#f6f7fa")));
        const QString family = index.data(Qt::DisplayRole).toString();
        const QString sample = index.data(FontFamilyModel::SampleRole).toString();
        // The content area: rowInset (16) in from each side, 3 px from top and bottom.
        const int inset = FontPickerSheet::rowInset;
        QRect inner = r.adjusted(inset, 3, -inset, -3);

        const QFont sampleFace = sampleFont(family, 15);
        painter->setFont(sampleFace);
        painter->setPen(QColor(QStringLiteral("#1b1f27")));
        // Recomputed on each paint from the row's width, with the same formula the tests of layout
        // can call directly.
        const int sampleRoom = FontPickerSheet::sampleRoom(family, sample, r.width());
        painter->drawText(QRect(inner.left(), inner.top(), sampleRoom, inner.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(sampleFace).elidedText(sample, Qt::ElideRight, sampleRoom));

        painter->setFont(Fonts::text(11));
        painter->setPen(QColor(QStringLiteral("#939aa6")));
        // The name starts nameGap past the sample column and stops markRoom short of the right
        // edge, e.g. a 400 px row with a 100 px sample: name from 130 to 360, 230 wide.
        const int nameLeft = inner.left() + sampleRoom + FontPickerSheet::nameGap;
        QRect nameRect(nameLeft, inner.top(), inner.right() + 1 - nameLeft - FontPickerSheet::markRoom,
                       inner.height());
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(family, Qt::ElideRight, nameRect.width()));
        if (selected) {
            const QPixmap mark =
                IconRegistry::pixmap(QStringLiteral("checkmark"), Theme::current().accentColor(), 12,
                                     painter->device()->devicePixelRatioF());
            // The 12 px mark sits flush with the inner right edge, centred vertically (−6 is half
            // its size).
            painter->drawPixmap(inner.right() - 12, inner.center().y() - 6, mark);
        }
        // Restores the painter so the view's later painting is not left with this row's font and
        // pen.
        painter->restore();
    }
};

} // namespace

FontFamilyModel::FontFamilyModel(QStringList families, QString selected, QString sample, QObject *parent)
    : QAbstractListModel(parent), m_families(std::move(families)), m_selected(std::move(selected)),
      m_sample(std::move(sample))
{
}

QStringList FontFamilyModel::installedFamilies()
{
    QStringList families{systemFamily};
    // "System" always comes first, ahead of the database's families in its order.
    families += QFontDatabase::families();
    return families;
}

int FontFamilyModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_families.size());
}

QVariant FontFamilyModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end and invalid indexes give an empty variant.
    if (!index.isValid() || index.row() >= m_families.size())
        return {};
    const QString &family = m_families[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return family;
    case Qt::FontRole:
        // The same bold 15 px face the delegate draws with, for views that use the font role.
        return sampleFont(family, 15);
    case SampleRole:
        return m_sample;
    case SelectedRole:
        // m_selected is fixed when the model is built, so the mark does not move while the sheet
        // is open.
        return family == m_selected;
    default:
        return {};
    }
}

void FontFamilyFilter::setSearch(const QString &search)
{
    // Unchanged text skips invalidateFilter, which would re-run the filter over every family.
    if (search == m_search)
        return;
    m_search = search;
    invalidateFilter();
}

bool FontFamilyFilter::filterAcceptsRow(int row, const QModelIndex &parent) const
{
    if (m_search.isEmpty())
        return true;
    // A substring anywhere in the display name, any case: "ser" keeps "Serif" and "Noto Serif".
    return sourceModel()->index(row, 0, parent).data().toString().contains(m_search, Qt::CaseInsensitive);
}

// Worked example, row 400 wide: inner 368, cap 368 − 14 − 60 − 24 = 270; a sample 80 px wide gets
// max(100, 81) = 100, one 300 px wide is held to 270.
int FontPickerSheet::sampleRoom(const QString &family, const QString &sample, int rowWidth)
{
    // The sample is what the user chooses by: it takes its whole width, at
    // least 100, and only a face too wide for the row gives way, keeping
    // room for the family's name and the mark.
    const int inner = rowWidth - 2 * rowInset;
    // Whole pixels, rounded up: a width rounded down elides the last letter.
    const int advance = int(std::ceil(QFontMetricsF(sampleFont(family, 15)).horizontalAdvance(sample)));
    // One spare pixel on top of the rounded-up advance, and never under 100 before the cap.
    const int natural = std::max(100, advance + 1);
    // Narrow rows clamp to zero: at 120 wide the cap is 88 − 98 = −10, so the sample gets 0.
    return std::max(0, std::min(natural, inner - nameGap - minNameRoom - markRoom));
}

QString FontPickerSheet::sampleText(const QString &previewText)
{
    // An empty brand name shows "Aa"; longer names are cut to their first 20 characters.
    return previewText.isEmpty() ? QStringLiteral("Aa") : previewText.left(20);
}

FontPickerSheet::FontPickerSheet(const QString &selectedFont, const QString &previewText, QWidget *parent,
                                 QStringList families)
    : QDialog(parent), m_selected(selectedFont)
{
    setWindowTitle(QStringLiteral("Choose font"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(460, 520);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    // Base is the list's background, so the list matches the white sheet.
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 20, 16);
    auto *title = new QLabel(windowTitle(), this);
    title->setFont(Fonts::text(15, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #1b1f27;"));
    header->addWidget(title);
    header->addStretch();
    auto *close = new SheetCloseButton(30, 8, QColor(QStringLiteral("#eef1f6")), this);
    close->setAccessibleName(QStringLiteral("Close"));
    // Closing rejects without emitting fontChosen.
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(makeDivider(this));

    auto *searchBox = new QHBoxLayout;
    searchBox->setContentsMargins(16, 16, 16, 16);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search fonts\u2026"));
    m_search->setAccessibleName(QStringLiteral("Search fonts"));
    m_search->setFont(Fonts::text(13.5));
    m_search->setTextMargins(13, 9, 13, 9);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { color: #1b1f27; background: #eef1f6; border: 1px solid "
                       "#e4e7ee; border-radius: 9px; }"));
    searchBox->addWidget(m_search);
    column->addLayout(searchBox);
    column->addWidget(makeDivider(this));

    // The sample text is worked out once here and shared by every row.
    m_families = new FontFamilyModel(std::move(families), selectedFont, sampleText(previewText), this);
    m_filter = new FontFamilyFilter(this);
    m_filter->setSourceModel(m_families);
    m_list = new QListView(this);
    m_list->setModel(m_filter);
    m_list->setItemDelegate(new FamilyDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Safe because the delegate's size hint never varies.
    m_list->setUniformItemSizes(true);
    // Needed for the delegate to see State_MouseOver and paint the hover tint.
    m_list->setMouseTracking(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAccessibleName(QStringLiteral("Font families"));
    column->addWidget(m_list, 1);

    // textChanged also fires on programmatic setText, so the filter follows any change to the
    // field.
    connect(m_search, &QLineEdit::textChanged, m_filter, &FontFamilyFilter::setSearch);
    connect(m_list, &QListView::clicked, this, &FontPickerSheet::choose);
    // activated covers keyboard activation (and double-click where the platform uses it); both
    // paths end in choose.
    connect(m_list, &QListView::activated, this, &FontPickerSheet::choose);

    // Once shown, the current choice is brought to the middle of the list.
    QTimer::singleShot(50, this, [this] {
        for (int row = 0; row < m_filter->rowCount(); ++row) {
            const QModelIndex index = m_filter->index(row, 0);
            if (index.data().toString() == m_selected) {
                m_list->scrollTo(index, QAbstractItemView::PositionAtCenter);
                m_list->setCurrentIndex(index);
                break;
            }
        }
    });
    // Focus starts in the search field, so typing filters at once.
    m_search->setFocus();
}

void FontPickerSheet::choose(const QModelIndex &index)
{
    // Invalid indexes choose nothing and leave the sheet open.
    if (!index.isValid())
        return;
    // The filter's display data is the family name from the source model.
    emit fontChosen(index.data().toString());
    accept();
}

} // namespace kestova
