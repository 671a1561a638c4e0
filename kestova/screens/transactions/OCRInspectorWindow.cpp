/*
 * Builds the OCR inspector's widget tree once and then refreshes it from an owned
 * OCRInspectorModel whenever something changes. build() creates a label for a missing transaction
 * and a content widget. The content widget holds the header, a notice strip and a column area: a
 * receipt column, one InspectorColumn per model source, then a raw-text column. The model's
 * changed signal and the theme's accent change run the full render(); valuesChanged only refreshes
 * the source columns. Showing the window asks the model to load and renders again, and the model
 * is the only source of state that render() reads.
 */
#include "kestova/screens/transactions/OCRInspectorWindow.h"

#include "kestova/components/ControlLook.h"
#include "kestova/components/Divider.h"
#include "kestova/components/QLEngineView.h"
#include "kestova/screens/transactions/InspectorColumns.h"
#include "kestova/screens/transactions/TxStyle.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestova {

namespace {

// Shared by the window background and the raw text pane's base colour, so the raw text sits on the
// same canvas.
const QColor canvasFill(0xee, 0xf1, 0xf6);

QLabel *sharpIconLabel(const QString &symbol, const QColor &tint, int size, QWidget *parent)
{
    // The fixed size plus scaled contents squeeze the pixmap, whatever its pixel size, into a
    // size-by-size square.
    auto *label = new QLabel(parent);
    label->setPixmap(IconRegistry::pixmap(symbol, tint, size, 2.0));
    label->setFixedSize(size, size);
    label->setScaledContents(true);
    return label;
}

// The header pattern of every column: a light band, then a divider.
QWidget *columnHeader(QWidget *parent, QHBoxLayout *&row)
{
    auto *band = new QWidget(parent);
    TxStyle::fill(band, TxStyle::headerFill);
    // The row is handed back through the reference parameter for the caller to fill; the caller
    // adds the divider below the band itself.
    row = new QHBoxLayout(band);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    return band;
}

// One segment of the truth picker.
class SegmentButton : public QAbstractButton {
public:
    // Checkable so the exclusive QButtonGroup in buildHeader() can keep exactly one segment down;
    // the accessible name gets a "Truth: " prefix.
    SegmentButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
    {
        setText(text);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(Fonts::text(11.5, QFont::Medium));
        setAccessibleName(QStringLiteral("Truth: ") + text);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Text width plus 20 px of padding at a fixed 22 px height; a title 40 px wide gives a
        // 60×22 hint.
        return {metrics.horizontalAdvance(text()) + 20, 22};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ControlLook::dimIfDisabled(painter, *this);
        // The inset keeps the 1 px outline and the focus ring inside the widget's rect, so
        // neighbouring segments do not clip them.
        const QRectF box = QRectF(rect()).adjusted(1.5, 2, -1.5, -2);
        // Only the checked segment draws a white pill; unchecked ones show the picker's own fill
        // behind them.
        if (isChecked()) {
            painter.setPen(QPen(Palette::line(), 1));
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(box, 5, 5);
        }
        // Checked text uses the title ink at demibold; the others use a grey at medium weight.
        painter.setPen(isChecked() ? TxStyle::titleInk : QColor(0x6a, 0x6f, 0x7a));
        QFont f = font();
        f.setWeight(isChecked() ? QFont::DemiBold : QFont::Medium);
        painter.setFont(f);
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus())
            ControlLook::paintFocusRing(painter, box, 5);
    }
};

} // namespace

// Delegates to the model-taking constructor, which then owns a model built for this store and
// transaction id.
OCRInspectorWindow::OCRInspectorWindow(DataStore &store, const QString &txnId, QWidget *parent)
    : OCRInspectorWindow(std::make_unique<OCRInspectorModel>(store, txnId), parent)
{
}

OCRInspectorWindow::OCRInspectorWindow(std::unique_ptr<OCRInspectorModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("OCRInspectorWindow"));
    TxStyle::fill(this, canvasFill);
    // Widgets must exist before the signals are connected and before the first render() touches
    // them.
    build();
    // A full change redraws everything; valuesChanged below refreshes only the source columns,
    // which is cheaper.
    connect(m_model.get(), &OCRInspectorModel::changed, this, &OCRInspectorWindow::render);
    connect(m_model.get(), &OCRInspectorModel::valuesChanged, this, &OCRInspectorWindow::renderValues);
    // The accent colour tints the receipt toggle while the receipt is shown, so a theme change
    // needs a render.
    connect(&Theme::current(), &Theme::accentChanged, this, &OCRInspectorWindow::render);
    render();
}

OCRInspectorWindow::~OCRInspectorWindow() = default;

void OCRInspectorWindow::build()
{
    // The outer layout holds the missing label and the content widget; render() keeps exactly one
    // of them visible.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_missing = TxStyle::textLabel(OCRInspectorModel::missingText, Fonts::text(13), TxStyle::muted, this);
    m_missing->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_missing, 1);

    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(makeDivider(m_content));
    // Stays empty and hidden until render() gets a non-empty notice from the model.
    m_notice =
        TxStyle::textLabel(QString(), Fonts::text(11.5, QFont::Medium), Palette::dangerInk(), m_content);
    m_notice->setObjectName(QStringLiteral("inspectorNotice"));
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(16, 6, 16, 6);
    TxStyle::fill(m_notice, Palette::dangerTint());
    column->addWidget(m_notice);

    // Column order handed to the area: receipt first, then one column per source in allSources
    // order, raw text last.
    QList<QWidget *> columns;
    columns.append(buildReceiptColumn());
    for (OCRInspectorModel::Source source : OCRInspectorModel::allSources) {
        // Indexing by size_t(source) requires every source value to fall within the three-slot
        // array.
        m_columns[size_t(source)] = new InspectorColumn(*m_model, source);
        columns.append(m_columns[size_t(source)]);
    }
    columns.append(buildRawColumn());
    m_area = new InspectorColumnArea(*m_model, columns, m_content);
    column->addWidget(m_area, 1);
    outer->addWidget(m_content, 1);

    // Tab: the picker, the toggle, the model's fields, the raw text.
    QWidget *last = m_truth[0];
    for (size_t i = 1; i < m_truth.size(); ++i) {
        setTabOrder(last, m_truth[i]);
        last = m_truth[i];
    }
    setTabOrder(last, m_receiptToggle);
    last = m_receiptToggle;
    for (QWidget *w : m_columns[size_t(OCRInspectorModel::Source::fm)]->focusChain()) {
        setTabOrder(last, w);
        last = w;
    }
    setTabOrder(last, m_raw);
}

QWidget *OCRInspectorWindow::buildHeader()
{
    auto *header = new QWidget(m_content);
    header->setObjectName(QStringLiteral("inspectorHeader"));
    TxStyle::fill(header, TxStyle::headerFill);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(sharpIconLabel(QStringLiteral("doc.text.magnifyingglass"), TxStyle::muted, 13, header));
    m_title = TxStyle::textLabel(QString(), Fonts::text(14, QFont::DemiBold), TxStyle::titleInk, header);
    m_title->setMinimumWidth(60);
    row->addWidget(m_title, 0);
    // The stretch pushes the hint, rule, picker and toggle to the right edge while the title keeps
    // its 60 px minimum.
    row->addStretch(1);
    row->addSpacing(0);
    row->addWidget(TxStyle::textLabel(OCRInspectorModel::hintText, Fonts::text(11), TxStyle::muted, header));
    // A 1×16 px vertical rule separates the hint text from the truth picker.
    auto *rule = new QWidget(header);
    rule->setFixedSize(1, 16);
    TxStyle::fill(rule, Palette::line());
    row->addWidget(rule);
    row->addWidget(TxStyle::textLabel(QStringLiteral("Truth"), Fonts::text(11.5), TxStyle::muted, header));

    auto *picker = new QWidget(header);
    picker->setObjectName(QStringLiteral("truthPicker"));
    TxStyle::fill(picker, QColor(0xe8, 0xeb, 0xf1));
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(1, 0, 1, 0);
    segments->setSpacing(0);
    auto *group = new QButtonGroup(picker);
    group->setExclusive(true);
    for (OCRInspectorModel::Source source : OCRInspectorModel::allSources) {
        auto *button = new SegmentButton(OCRInspectorModel::sourceTitle(source), picker);
        m_truth[size_t(source)] = button;
        group->addButton(button);
        segments->addWidget(button);
        // The click only reports the source to the model; render() later sets every segment's
        // checked state from model.truth().
        connect(button, &QAbstractButton::clicked, this, [this, source] { m_model->setTruth(source); });
    }
    row->addWidget(picker);

    auto *toggle = new QToolButton(header);
    toggle->setObjectName(QStringLiteral("receiptToggle"));
    toggle->setAutoRaise(true);
    toggle->setIconSize(QSize(14, 14));
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setToolTip(OCRInspectorModel::receiptToggleTip);
    toggle->setAccessibleName(OCRInspectorModel::receiptToggleTip);
    // The toggle goes straight to the model; its icon and tint are set in render() from
    // showReceipt().
    connect(toggle, &QToolButton::clicked, m_model.get(), &OCRInspectorModel::toggleReceipt);
    // Stored as a plain button; render() casts it back to QToolButton to set the icon, which
    // relies on this assignment.
    m_receiptToggle = toggle;
    row->addWidget(toggle);
    return header;
}

QWidget *OCRInspectorWindow::buildReceiptColumn()
{
    // Created without a parent; it reaches the window through the column list given to
    // InspectorColumnArea in build().
    m_receiptPane = new QWidget;
    m_receiptPane->setObjectName(QStringLiteral("receiptColumn"));
    auto *column = new QVBoxLayout(m_receiptPane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QHBoxLayout *row = nullptr;
    QWidget *header = columnHeader(m_receiptPane, row);
    row->addWidget(TxStyle::textLabel(QStringLiteral("Receipt"), Fonts::text(12.5, QFont::Bold),
                                      TxStyle::titleInk, header));
    row->addStretch(1);
    row->addWidget(sharpIconLabel(QStringLiteral("doc.text.image"), TxStyle::muted, 11, header));
    column->addWidget(header);
    column->addWidget(makeDivider(m_receiptPane));

    // The body holds the placeholder now and, once the model has a receipt path, the preview that
    // render() adds to its layout.
    m_receiptBody = new QWidget(m_receiptPane);
    auto *body = new QVBoxLayout(m_receiptBody);
    body->setContentsMargins(0, 0, 0, 0);
    m_placeholder = new QWidget(m_receiptBody);
    m_placeholder->setObjectName(QStringLiteral("receiptPlaceholder"));
    auto *placeholder = new QVBoxLayout(m_placeholder);
    placeholder->setContentsMargins(11, 11, 11, 11);
    placeholder->setSpacing(8);
    // Stretches above and below centre the icon and note vertically in the empty column.
    placeholder->addStretch(1);
    QLabel *icon = sharpIconLabel(QStringLiteral("doc.questionmark"), TxStyle::muted, 22, m_placeholder);
    placeholder->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel *note =
        TxStyle::textLabel(OCRInspectorModel::noReceiptText, Fonts::text(11), TxStyle::muted, m_placeholder);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    placeholder->addWidget(note);
    placeholder->addStretch(1);
    body->addWidget(m_placeholder);
    column->addWidget(m_receiptBody, 1);
    return m_receiptPane;
}

QWidget *OCRInspectorWindow::buildRawColumn()
{
    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("rawColumn"));
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QHBoxLayout *row = nullptr;
    QWidget *header = columnHeader(pane, row);
    row->addWidget(TxStyle::textLabel(QStringLiteral("Raw OCR"), Fonts::text(12.5, QFont::Bold),
                                      TxStyle::titleInk, header));
    row->addStretch(1);
    // Left empty here; render() fills it only once the model reports loaded().
    m_count = TxStyle::textLabel(QString(), Fonts::text(10), TxStyle::muted, header);
    row->addWidget(m_count);
    column->addWidget(header);
    column->addWidget(makeDivider(pane));

    m_raw = new QPlainTextEdit(pane);
    m_raw->setObjectName(QStringLiteral("rawText"));
    // Read-only, but the flags below keep text selectable by mouse and keyboard so it can be
    // copied.
    m_raw->setReadOnly(true);
    m_raw->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_raw->setFrameShape(QFrame::NoFrame);
    m_raw->setFont(Fonts::mono(11, QFont::DemiBold));
    m_raw->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_raw->document()->setDocumentMargin(12);
    m_raw->setAccessibleName(QStringLiteral("Raw OCR"));
    // Text ink and a base matching the canvas make the raw pane blend with the window background.
    QPalette p = m_raw->palette();
    p.setColor(QPalette::Text, Palette::inkBody());
    p.setColor(QPalette::Base, canvasFill);
    m_raw->setPalette(p);
    column->addWidget(m_raw, 1);
    return pane;
}

void OCRInspectorWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // load() runs on every show event, not only the first; render() follows so the loaded state
    // appears at once.
    m_model->load();
    render();
}

void OCRInspectorWindow::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape closes; Escape with any modifier goes on to the base handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OCRInspectorWindow::render()
{
    const OCRInspectorModel &model = *m_model;
    const bool exists = model.transactionExists();
    // When the transaction is missing, everything else is skipped and the stale content just stays
    // hidden.
    m_missing->setVisible(!exists);
    m_content->setVisible(exists);
    if (!exists)
        return;

    m_title->setText(model.title());
    m_title->setToolTip(model.title());
    m_notice->setText(model.notice());
    // The notice strip takes space only when there is text to show.
    m_notice->setVisible(!model.notice().isEmpty());
    for (OCRInspectorModel::Source source : OCRInspectorModel::allSources)
        m_truth[size_t(source)]->setChecked(model.truth() == source);
    const bool shown = model.showReceipt();
    // Shown receipt: filled icon in the accent colour; hidden receipt: outline icon in the muted
    // tint.
    const QColor toggleTint = shown ? Theme::current().accentColor() : TxStyle::muted;
    static_cast<QToolButton *>(m_receiptToggle)
        ->setIcon(IconRegistry::tinted(
            shown ? QStringLiteral("doc.richtext.fill") : QStringLiteral("doc.richtext"), toggleTint, 14));

    // The receipt pane: the stored copy, or the note that it is not here.
    const QString path = model.receiptPath();
    if (path.isEmpty()) {
        // deleteLater() defers destruction to the event loop, so the view is hidden at once and
        // the pointer cleared; a later path builds a fresh view.
        if (m_preview) {
            m_preview->deleteLater();
            m_preview->hide();
            m_preview = nullptr;
        }
    } else if (!m_preview) {
        // The preview is created lazily on the first non-empty path; later path changes reuse it
        // through setPath().
        m_preview = new QLEngineView(path, m_receiptBody);
        m_receiptBody->layout()->addWidget(m_preview);
    } else if (m_preview->path() != path) {
        m_preview->setPath(path);
    }
    // The placeholder shows exactly when there is no preview.
    m_placeholder->setVisible(!m_preview);

    // Set once: the text is not reloaded while the window is open.
    if (model.didLoad() && m_shownRaw != model.rawShown()) {
        m_shownRaw = model.rawShown();
        m_raw->setPlainText(m_shownRaw);
    }
    // The count stays blank until the model has loaded.
    m_count->setText(model.loaded() ? model.characterCountText() : QString());

    renderValues();
    // Relayout runs after the values are in, since column visibility or content may have changed
    // above.
    m_area->relayout();
}

void OCRInspectorWindow::renderValues()
{
    // Every slot was filled in build(), so no null check is needed here.
    for (InspectorColumn *column : m_columns)
        column->render();
}

} // namespace kestova
