/*
 * Draws the OCR inspector's columns over an OCRInspectorModel. InspectorColumn builds one row per
 * field spec for one source: the fm source gets line edits that write to the model, plus confirm
 * buttons for confirmable fields, and the others get read-only elided labels. render() then reads
 * the model afresh and restyles the header and every row. InspectorColumnArea places the columns
 * it is given and four InspectorHandle splitters from the model's shares, and turns handle drags
 * into dragHandle and endDrag calls. MiniSpinner is the header's loading mark.
 */
#include "kestova/screens/transactions/InspectorColumns.h"

#include "kestova/components/Divider.h"
#include "kestova/components/ElidedLabel.h"
#include "kestova/screens/transactions/TxStyle.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kestova {

namespace {

} // namespace

// ---- handle ---------------------------------------------------------------------

InspectorHandle::InspectorHandle(int index, QWidget *parent) : QWidget(parent), m_index(index)
{
    // Uses the model's handle width, so the area's placement and the model's width sums agree.
    setFixedWidth(OCRInspectorModel::handleWidth);
    setCursor(Qt::SplitHCursor);
    setObjectName(QStringLiteral("inspectorHandle%1").arg(index));
}

void InspectorHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A one-pixel line down the handle's middle; the rest stays unpainted.
    painter.fillRect(QRect(width() / 2, 0, 1, height()), Palette::line());
}

void InspectorHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A global position is used because the handle itself moves as the columns are relaid during a
    // drag, so local coordinates would shift under the cursor.
    m_pressX = event->globalPosition().x();
    m_pressed = true;
    m_dragging = false;
}

void InspectorHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const double dx = event->globalPosition().x() - m_pressX;
    // Small jitter after a press is not a drag. Once past the threshold, every move reports dx as
    // the total distance since the press, not a step.
    if (!m_dragging && std::abs(dx) < dragThreshold)
        return;
    m_dragging = true;
    emit dragged(m_index, dx);
}

// released is emitted only after a real drag, so a plain click sends nothing to the model.
void InspectorHandle::mouseReleaseEvent(QMouseEvent *)
{
    const bool wasDragging = m_dragging;
    m_pressed = m_dragging = false;
    if (wasDragging)
        emit released();
}

// ---- spinner --------------------------------------------------------------------

MiniSpinner::MiniSpinner(QWidget *parent) : QWidget(parent)
{
    setFixedSize(12, 12);
}

void MiniSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TxStyle::muted, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Qt measures arcs in sixteenths of a degree. The start is negated so the 270-degree arc turns
    // clockwise as m_angle grows.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

// The timer runs only while the spinner is shown. At 60 ms and 30 degrees a tick, a full turn
// takes 12 ticks, 720 ms.
void MiniSpinner::showEvent(QShowEvent *)
{
    if (!m_timer)
        m_timer = startTimer(60);
}

void MiniSpinner::hideEvent(QHideEvent *)
{
    // The id is zeroed so the next show starts a new timer.
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

void MiniSpinner::timerEvent(QTimerEvent *)
{
    // The angle steps through 0, 30, … 330, then wraps to 0.
    m_angle = (m_angle + 30) % 360;
    update();
}

// ---- column ---------------------------------------------------------------------

InspectorColumn::InspectorColumn(OCRInspectorModel &model, OCRInspectorModel::Source source, QWidget *parent)
    : QWidget(parent), m_model(model), m_source(source)
{
    setObjectName(QStringLiteral("inspectorColumn-") + OCRInspectorModel::sourceTitle(source));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    TxStyle::fill(header, TxStyle::headerFill);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    headerRow->setSpacing(6);
    headerRow->addWidget(TxStyle::textLabel(OCRInspectorModel::sourceTitle(source),
                                            Fonts::text(12.5, QFont::Bold), TxStyle::titleInk, header));
    // Only the fm column's header carries the pencil, as its values are editable.
    if (source == OCRInspectorModel::Source::fm)
        headerRow->addWidget(TxStyle::iconLabel(QStringLiteral("pencil"), TxStyle::muted, 9, header));
    // Always built; render shows it and colours it only on the column that is the model's truth.
    m_truthBadge =
        TxStyle::textLabel(QStringLiteral("TRUTH"), Fonts::text(8.5, QFont::ExtraBold), Qt::white, header);
    m_truthBadge->setContentsMargins(5, 1, 5, 1);
    headerRow->addWidget(m_truthBadge);
    m_spinner = new MiniSpinner(header);
    headerRow->addWidget(m_spinner);
    m_agreement = TxStyle::textLabel(QString(), Fonts::text(10.5, QFont::DemiBold), TxStyle::muted, header);
    headerRow->addWidget(m_agreement);
    headerRow->addStretch(1);
    column->addWidget(header);
    column->addWidget(makeDivider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TxStyle::fill(scroll->viewport(), QColor(0xee, 0xf1, 0xf6)); // the window's background
    auto *rows = new QWidget(scroll);
    rows->setAutoFillBackground(false);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    // One row and a half-alpha divider per field spec, in fields() order. render and focusChain
    // walk the same order and look rows up by label.
    for (const OCRInspectorModel::FieldSpec &spec : OCRInspectorModel::fields()) {
        rowsLayout->addWidget(buildRow(spec));
        QWidget *divider = makeDivider(rows);
        QPalette p = divider->palette();
        QColor line = Palette::line();
        line.setAlphaF(0.5);
        p.setColor(QPalette::Window, line);
        divider->setPalette(p);
        rowsLayout->addWidget(divider);
    }
    // The stretch keeps rows at the top when the column is taller than its rows.
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);
}

QWidget *InspectorColumn::buildRow(const OCRInspectorModel::FieldSpec &spec)
{
    Row row;
    auto *cell = new QWidget(this);
    row.cell = cell;
    cell->setObjectName(QStringLiteral("row-") + spec.label);
    cell->setFixedHeight(44);
    auto *stack = new QVBoxLayout(cell);
    stack->setContentsMargins(12, 5, 12, 5);
    stack->setSpacing(2);

    auto *labelLine = new QHBoxLayout;
    labelLine->setSpacing(5);
    QFont labelFont = Fonts::text(8.5, QFont::DemiBold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    labelLine->addWidget(TxStyle::textLabel(spec.label.toUpper(), labelFont, TxStyle::muted, cell));
    row.badge = new QWidget(cell);
    auto *badge = new QHBoxLayout(row.badge);
    badge->setContentsMargins(0, 0, 0, 0);
    badge->setSpacing(2);
    row.badgeIcon = new QLabel(row.badge);
    row.badgeIcon->setFixedSize(8, 8);
    row.badgeText =
        TxStyle::textLabel(QString(), Fonts::text(8, QFont::Bold), OCRInspectorModel::green, row.badge);
    badge->addWidget(row.badgeIcon);
    badge->addWidget(row.badgeText);
    // Hidden until renderRow finds the field confirmed or familiar.
    row.badge->hide();
    labelLine->addWidget(row.badge);
    labelLine->addStretch(1);
    stack->addLayout(labelLine);

    const QFont valueFont = Fonts::mono(12, QFont::DemiBold);
    if (m_source == OCRInspectorModel::Source::fm) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        row.editor = new QLineEdit(cell);
        row.editor->setObjectName(QStringLiteral("fm-") + spec.label);
        row.editor->setFrame(false);
        // The em dash matches what the read-only columns show for an empty value.
        row.editor->setPlaceholderText(QStringLiteral("\u2014"));
        row.editor->setFont(valueFont);
        row.editor->setAccessibleName(spec.label);
        row.editor->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        line->addWidget(row.editor, 1);
        const QString label = spec.label;
        // textEdited fires only on user edits, not on setText, so renderRow's write-back does not
        // feed the model again.
        connect(row.editor, &QLineEdit::textEdited, this,
                [this, label](const QString &text) { m_model.setFmValue(label, text); });
        // Return commits the field just as the confirm button does.
        connect(row.editor, &QLineEdit::returnPressed, this, [this, label] { m_model.commit(label); });
        if (OCRInspectorModel::confirmable(spec.label)) {
            row.confirm = new QToolButton(cell);
            row.confirm->setObjectName(QStringLiteral("confirm-") + spec.label);
            row.confirm->setAutoRaise(true);
            row.confirm->setIconSize(QSize(13, 13));
            row.confirm->setCursor(Qt::PointingHandCursor);
            row.confirm->setAccessibleName(QStringLiteral("Confirm ") + spec.label);
            connect(row.confirm, &QToolButton::clicked, this, [this, label] { m_model.commit(label); });
            line->addWidget(row.confirm);
        }
        stack->addLayout(line);
    } else {
        // Eliding in the middle keeps both ends of a long value; renderRow puts the full value in
        // the tooltip.
        row.value = new ElidedLabel(QString(), valueFont, TxStyle::muted, Qt::ElideMiddle, cell);
        row.value->setObjectName(QStringLiteral("value-") + spec.label);
        stack->addWidget(row.value);
    }
    m_rows.insert(spec.label, row);
    return cell;
}

void InspectorColumn::render()
{
    // A column is the truth when the model's truth source is this column's source.
    const bool truth = m_model.truth() == m_source;
    m_truthBadge->setVisible(truth);
    if (truth) {
        const QColor accent = Theme::current().accentColor();
        m_truthBadge->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: white; border-radius: 6px; }")
                .arg(accent.name()));
    }
    // The rule parser and Nelka are read while the window opens, the model
    // after them.
    const bool loading =
        !m_model.loaded() || (m_source == OCRInspectorModel::Source::fm && m_model.fmLoading());
    // The truth column shows neither spinner nor agreement. On the fm column, with the model
    // loaded but fmLoading true, the spinner shows and the agreement stays hidden until loading
    // ends.
    m_spinner->setVisible(!truth && loading);
    const std::optional<OCRInspectorModel::Agreement> agreement = m_model.agreement(m_source);
    m_agreement->setVisible(!truth && !loading && agreement.has_value());
    // The text is updated even while hidden, so it is current when it next shows.
    if (agreement) {
        m_agreement->setText(OCRInspectorModel::agreementText(*agreement));
        TxStyle::setTextColor(m_agreement, OCRInspectorModel::agreementColor(*agreement));
    }
    for (const OCRInspectorModel::FieldSpec &spec : OCRInspectorModel::fields())
        renderRow(spec, m_rows[spec.label]);
}

void InspectorColumn::renderRow(const OCRInspectorModel::FieldSpec &spec, Row &row)
{
    // Tints and badges belong to the nelka column only; confirmed wins over familiar, so a
    // confirmed field is never also shown as familiar.
    const bool nelka = m_source == OCRInspectorModel::Source::nelka;
    const bool confirmed = nelka && m_model.isConfirmed(spec.label);
    const bool familiar = nelka && !confirmed && m_model.isFamiliar(spec.label);
    const QColor accent = Theme::current().accentColor();
    QColor tint = Qt::transparent;
    if (confirmed) {
        tint = OCRInspectorModel::green;
        tint.setAlphaF(0.1);
    } else if (familiar) {
        tint = accent;
        tint.setAlphaF(0.08);
    }
    // Background filling is on only when tinted; otherwise the cell stays see-through over the
    // scroll viewport.
    row.cell->setAutoFillBackground(confirmed || familiar);
    QPalette p = row.cell->palette();
    p.setColor(QPalette::Window, tint);
    row.cell->setPalette(p);

    row.badge->setVisible(confirmed || familiar);
    if (confirmed || familiar) {
        const QColor ink = confirmed ? OCRInspectorModel::green : accent;
        row.badgeIcon->setPixmap(
            IconRegistry::pixmap(confirmed ? QStringLiteral("lock.fill") : QStringLiteral("sparkles"), ink, 8,
                                 devicePixelRatioF()));
        row.badgeText->setText(confirmed ? QStringLiteral("confirmed") : QStringLiteral("familiar"));
        TxStyle::setTextColor(row.badgeText, ink);
        row.badge->setToolTip(confirmed ? OCRInspectorModel::confirmedBadgeTip
                                        : OCRInspectorModel::familiarBadgeTip);
    }

    const QString value = m_model.value(spec.label, m_source);
    const QColor color = OCRInspectorModel::toneColor(m_model.tone(spec.label, m_source));
    if (row.value) {
        // An empty value shows a muted dash, and the tooltip carries the full value that the label
        // may elide.
        row.value->setText(value.isEmpty() ? QStringLiteral("\u2014") : value);
        row.value->setColor(value.isEmpty() ? TxStyle::muted : color);
        row.value->setToolTip(value);
        return;
    }
    // The editor keeps what the user is typing; it is set only when the
    // model's value differs (the answer arrived).
    if (row.editor->text() != value)
        row.editor->setText(value);
    // Editing is blocked until the model has loaded and while the fm answer is pending.
    row.editor->setEnabled(!m_model.fmLoading() && m_model.loaded());
    // Styled, as the palette does not reach a styled line edit's text.
    const QString style =
        QStringLiteral("QLineEdit { background: transparent; color: %1; }").arg(color.name());
    // renderRow runs for every row on each render, and setStyleSheet re-polishes the widget each
    // time, so it is called only when the colour really changes.
    if (row.editor->styleSheet() != style)
        row.editor->setStyleSheet(style);
    if (row.confirm) {
        const bool done = m_model.isConfirmed(spec.label);
        row.confirm->setIcon(
            done ? IconRegistry::tinted(QStringLiteral("lock.fill"), OCRInspectorModel::green, 13)
                 : IconRegistry::tinted(QStringLiteral("checkmark.circle"), accent, 13));
        // Whether confirming is allowed, and why, comes from the model.
        row.confirm->setEnabled(m_model.canConfirm(spec.label));
        row.confirm->setToolTip(m_model.confirmTip(spec.label));
    }
}

QList<QWidget *> InspectorColumn::focusChain() const
{
    // Editors and confirm buttons in field order; read-only columns have neither, so they give an
    // empty chain.
    QList<QWidget *> chain;
    for (const OCRInspectorModel::FieldSpec &spec : OCRInspectorModel::fields()) {
        const Row &row = m_rows[spec.label];
        if (row.editor)
            chain.append(row.editor);
        if (row.confirm)
            chain.append(row.confirm);
    }
    return chain;
}

// ---- column area ----------------------------------------------------------------

InspectorColumnArea::InspectorColumnArea(OCRInspectorModel &model, QList<QWidget *> columns, QWidget *parent)
    : QWidget(parent), m_model(model), m_columns(std::move(columns))
{
    // The columns are parented here but put in no layout: relayout sets their geometry by hand.
    for (QWidget *column : std::as_const(m_columns))
        column->setParent(this);
    // Handle i sits to the right of column i and is passed its index, so the model knows which
    // boundary moved.
    for (int i = 0; i < 4; ++i) {
        auto *handle = new InspectorHandle(i, this);
        connect(handle, &InspectorHandle::dragged, this, [this](int index, double dx) {
            // The available width is worked out at each drag from the area's current width and
            // whether the receipt shows.
            m_model.dragHandle(index, dx, OCRInspectorModel::availableWidth(width(), m_model.showReceipt()));
        });
        connect(handle, &InspectorHandle::released, this, [this] { m_model.endDrag(); });
        m_handles.append(handle);
    }
}

void InspectorColumnArea::resizeEvent(QResizeEvent *)
{
    relayout();
}

void InspectorColumnArea::relayout()
{
    const bool receipt = m_model.showReceipt();
    const QList<double> widths = OCRInspectorModel::columnWidths(width(), m_model.shares(), receipt);
    // Without the receipt, column 0 and handle 0 are hidden, and the widths list starts at column
    // 1: with the receipt off, column 1 takes widths[0].
    m_columns[0]->setVisible(receipt);
    m_handles[0]->setVisible(receipt);
    double x = 0;
    int w = 0;
    for (int i = receipt ? 0 : 1; i < m_columns.size(); ++i) {
        const double columnWidth = widths[i - (receipt ? 0 : 1)];
        // Both edges are rounded and then subtracted so neighbours meet exactly: x = 100.4 and
        // width 200.3 give left 100 and right lround(300.7) = 301, so width 201, and the next item
        // starts at 301.
        m_columns[i]->setGeometry(int(std::lround(x)), 0,
                                  int(std::lround(x + columnWidth)) - int(std::lround(x)), height());
        x += columnWidth;
        // Only columns with a handle at their index get one after them; raise keeps the handle
        // above neighbouring columns.
        if (i < m_handles.size()) {
            w = OCRInspectorModel::handleWidth;
            m_handles[i]->setGeometry(int(std::lround(x)), 0, w, height());
            m_handles[i]->raise();
            x += w;
        }
    }
}

} // namespace kestova
