/*
 * Builds the invoice sheet's widgets over an InvoiceEditorModel and keeps the two in step. Each
 * input writes its text straight into the model through a signal connection. The model answers
 * with changed, which refreshes the figures and error looks through render, or with linesChanged,
 * which tears down and rebuilds every line row through rebuildLines. Line rows address their line
 * by id captured in their lambdas, not by position, so adding or removing a line never sends
 * typing to a neighbour. The tab chain is set again through chainFields each time the rows are
 * rebuilt.
 */
#include "kestova/screens/revenue/InvoiceEditor.h"

#include "kestova/components/ControlLook.h"
#include "kestova/components/DateField.h"
#include "kestova/components/EditorChrome.h"
#include "kestova/components/FieldBox.h"
#include "kestova/components/LabeledField.h"
#include "kestova/components/MenuField.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/TextInput.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestova {

namespace {

// Blends the current theme's accent with black at weight 0.3 in Oklab space; it is computed on
// every call, so each paint picks up the theme then in force.
QColor darkenedAccent()
{
    return mixOklab(rgbComponents(Theme::current().accentHex()), blackComponents(), 0.3);
}

// The same accent blended with white at weight 0.87, giving the pale fill behind "Add line"; also
// recomputed on every call.
QColor accentTint()
{
    return mixOklab(rgbComponents(Theme::current().accentHex()), whiteComponents(), 0.87);
}

// A boxed input without a caption: the look of the form's fields.
LabeledField *boxed(QLineEdit *input, int width = 0)
{
    // The caption is hidden rather than left empty so it takes no height; a width of 0 leaves the
    // width to the layout.
    auto *field = new LabeledField(QString(), input);
    field->caption()->hide();
    if (width > 0)
        field->setFixedWidth(width);
    return field;
}

// The "xmark" button that removes a line: copper cross on a small white
// rounded square; faint while it is disabled.
class RemoveLineButton : public QAbstractButton {
public:
    // The 28 by 28 size matches removeWidth, the spacing reserved at the end of the header row, so
    // the columns above stay aligned with each row's fields.
    explicit RemoveLineButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("removeLine"));
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Remove line"));
        setToolTip(QStringLiteral("Remove line"));
    }

protected:
    // Keys that ControlLook::clickOnReturn takes as a click stop there; every other key goes to
    // QAbstractButton's own handling.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!ControlLook::clickOnReturn(*this, event))
            QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.4);
        // The half-pixel inset puts the 1-pixel pen on pixel centres, so the outline is crisp and
        // not clipped at the widget's edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(colorFromHex("#e4e7ee"), 1));
        // A pressed button gets a different fill from the resting white, which is the only press
        // feedback.
        painter.setBrush(isDown() ? colorFromHex("#eef1f6") : Qt::white);
        painter.drawRoundedRect(box, 7.5, 7.5);
        // The cross, drawn: 8 pixels across in a 1.8-pixel stroke.
        painter.setPen(QPen(colorFromHex("#9a4f30"), 1.8, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = QRectF(rect()).center();
        painter.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
        painter.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
        // The focus ring is painted last so it sits over the box and the cross.
        if (hasFocus())
            ControlLook::paintFocusRing(painter, QRectF(rect()), 8);
    }
};

// "Add line": a plus and the text in the darkened accent on the accent tint.
class AddLineButton : public QAbstractButton {
public:
    explicit AddLineButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("addLine"));
        setText(QStringLiteral("Add line"));
        setFont(Fonts::text(13, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Width is 13 of left padding, the 13-pixel icon, a 6-pixel gap, the text and 13 of right
        // padding; height is the font height plus 8 above and below. For text 50 pixels wide that
        // gives 95 pixels across.
        return {13 + 13 + 6 + metrics.horizontalAdvance(text()) + 13, metrics.height() + 16};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!ControlLook::clickOnReturn(*this, event))
            QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ControlLook::dimIfDisabled(painter, *this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 9, 9);
        painter.fillPath(shape, isDown() ? accentTint().darker(106) : accentTint());
        const QColor ink = darkenedAccent();
        const QPixmap plus = IconRegistry::pixmap(QStringLiteral("plus"), ink, 13, devicePixelRatioF());
        // Centres the icon vertically: a 32-pixel-high button puts its top at 9.5.
        const qreal iconY = (height() - 13) / 2.0;
        // A missing icon leaves a blank where it would be; the text keeps its place.
        if (!plus.isNull())
            painter.drawPixmap(QRectF(13, iconY, 13, 13), plus, QRectF(plus.rect()));
        painter.setPen(ink);
        painter.setFont(font());
        // The text starts at 32, the padding, icon and gap together, and its width is what is left
        // after those 32.
        painter.drawText(QRectF(13 + 13 + 6, 0, width() - 32, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
        if (hasFocus())
            ControlLook::paintFocusRing(painter, QRectF(rect()), 9);
    }
};

// The grey box of the totals.
class TotalsBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The same half-pixel inset as the remove button, so the 1-pixel outline is not clipped.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(colorFromHex("#e4e7ee"), 1));
        painter.setBrush(colorFromHex("#eef1f6"));
        painter.drawRoundedRect(box, 11.5, 11.5);
    }
};

// Captions are upper-cased and vertically centred; a width of 0 leaves the cell stretchable, and a
// fixed width matches the field of that column in every row.
QLabel *headerCell(const QString &text, QWidget *parent, int width, Qt::Alignment alignment)
{
    QFont font = Fonts::text(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    QLabel *label = plainLabel(text.toUpper(), font, colorFromHex("#939aa6"), parent);
    label->setAlignment(alignment | Qt::AlignVCenter);
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

// One row of the totals box: the label on the left, the value on the right.
QWidget *totalLine(const QString &label, QLabel *&value, const QFont &labelFont, const QFont &valueFont,
                   const QColor &labelColor, const QColor &valueColor, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plainLabel(label, labelFont, labelColor, row));
    layout->addStretch(1);
    // The value label is handed back through the reference so the caller can fill it later; it
    // starts empty until render runs.
    value = plainLabel(QString(), valueFont, valueColor, row);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value);
    return row;
}

// Shared by the header cells and the row fields, so a column's caption always sits over its
// fields.
constexpr int qtyWidth = 56;
constexpr int rateWidth = 90;
constexpr int amountWidth = 88;
constexpr int removeWidth = 28;

} // namespace

// Builds the model from the store and the optional invoice, then hands it to the constructor that
// takes a model.
InvoiceEditor::InvoiceEditor(DataStore &store, std::optional<Invoice> existing, QWidget *parent)
    : InvoiceEditor(std::make_unique<InvoiceEditorModel>(store, std::move(existing)), parent)
{
}

// Lays out the form top to bottom, wires every input to the model, then sets up the chrome.
// rebuildLines runs last, so the rows, the tab chain and the first figures exist before the sheet
// is shown.
InvoiceEditor::InvoiceEditor(std::unique_ptr<InvoiceEditorModel> model, QWidget *parent)
    : EditorSheet(parent), m_model(std::move(model))
{
    InvoiceEditorModel &form = *m_model;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Number and status.
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    // Starts from the model's number, which a new invoice has already been given.
    m_number = textInput(form.number(), QStringLiteral("A-X3K9P2M7Q"), content);
    top->addWidget(new LabeledField(QStringLiteral("Invoice #"), m_number), 1, Qt::AlignVCenter);
    // Lists every status case with its raw value as the text and preselects the model's status.
    m_status = MenuField::of<Invoice::Status>(
        QStringLiteral("Status"), allCases<Invoice::Status>(), form.status(),
        [](const Invoice::Status &status) { return rawValue(status); }, content);
    top->addWidget(m_status, 1, Qt::AlignVCenter);
    column->addLayout(top);

    m_client = textInput(form.client(), QStringLiteral("e.g. Northwind Labs"), content);
    column->addWidget(new LabeledField(QStringLiteral("Client"), m_client));
    m_email = textInput(form.email(), QStringLiteral("billing@northwind.example"), content);
    column->addWidget(new LabeledField(QStringLiteral("Client email"), m_email));

    auto *dates = new QHBoxLayout;
    dates->setSpacing(12);
    m_issue = new DateField(QStringLiteral("Issue date"), form.issueDate(), content);
    m_due = new DateField(QStringLiteral("Due date"), form.dueDate(), content);
    dates->addWidget(m_issue, 1);
    dates->addWidget(m_due, 1);
    column->addLayout(dates);

    // Line items.
    auto *items = new QVBoxLayout;
    items->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(headerCell(QStringLiteral("Description"), content, 0, Qt::AlignLeft), 1);
    header->addWidget(headerCell(QStringLiteral("Qty"), content, qtyWidth, Qt::AlignRight));
    header->addWidget(headerCell(QStringLiteral("Rate"), content, rateWidth, Qt::AlignRight));
    header->addWidget(headerCell(QStringLiteral("Amount"), content, amountWidth, Qt::AlignRight));
    // Rows end with the remove button, so the header reserves its width to keep the other columns
    // aligned.
    header->addSpacing(removeWidth);
    items->addLayout(header);
    // Empty here; rebuildLines fills it from the model's lines.
    m_lineRows = new QVBoxLayout;
    m_lineRows->setSpacing(8);
    items->addLayout(m_lineRows);
    items->addSpacing(2);
    auto *addLine = new AddLineButton(content);
    m_addLine = addLine;
    items->addWidget(addLine, 0, Qt::AlignLeft);
    column->addLayout(items);

    // Note and tax rate.
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    m_note = textInput(form.note(), QStringLiteral("Optional \u2014 payment terms, thanks\u2026"), content);
    bottom->addWidget(new LabeledField(QStringLiteral("Note"), m_note), 1, Qt::AlignBottom);
    // Shows the rate as text; an existing invoice with rate 0 arrives empty, so the placeholder
    // shows.
    m_tax = textInput(form.taxRate(), QStringLiteral("0"), content);
    auto *taxField = new LabeledField(QStringLiteral("Tax %"), m_tax);
    taxField->setFixedWidth(110);
    bottom->addWidget(taxField, 0, Qt::AlignBottom);
    column->addLayout(bottom);

    // Totals.
    auto *totals = new TotalsBox(content);
    totals->setObjectName(QStringLiteral("invoiceTotals"));
    auto *totalsColumn = new QVBoxLayout(totals);
    totalsColumn->setContentsMargins(14, 14, 14, 14);
    totalsColumn->setSpacing(6);
    const QFont plainLabelFont = Fonts::text(13);
    const QFont plainValueFont = Fonts::mono(13, QFont::Medium);
    totalsColumn->addWidget(totalLine(QStringLiteral("Subtotal"), m_subtotal, plainLabelFont, plainValueFont,
                                      colorFromHex("#6a6f7a"), colorFromHex("#6a6f7a"), totals));
    // Kept so render can hide the whole row when the rate shows no tax.
    m_taxRow = totalLine(QStringLiteral("Tax"), m_taxValue, plainLabelFont, plainValueFont,
                         colorFromHex("#6a6f7a"), colorFromHex("#6a6f7a"), totals);
    totalsColumn->addWidget(m_taxRow);
    // A 1-pixel line drawn by filling the widget's background from its palette.
    auto *rule = new QWidget(totals);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, colorFromHex("#e4e7ee"));
    rule->setPalette(rulePalette);
    totalsColumn->addWidget(rule);
    totalsColumn->addWidget(totalLine(QStringLiteral("Total"), m_total, Fonts::text(16, QFont::Bold),
                                      Fonts::mono(16, QFont::Bold), colorFromHex("#1b1f27"), darkenedAccent(),
                                      totals));
    column->addWidget(totals);

    // These setters only store text; of them, only setTaxRate emits changed, so typing in the
    // other fields never repaints the figures.
    connect(m_number, &QLineEdit::textChanged, &form, &InvoiceEditorModel::setNumber);
    connect(m_client, &QLineEdit::textChanged, &form, &InvoiceEditorModel::setClient);
    connect(m_email, &QLineEdit::textChanged, &form, &InvoiceEditorModel::setEmail);
    connect(m_note, &QLineEdit::textChanged, &form, &InvoiceEditorModel::setNote);
    connect(m_tax, &QLineEdit::textChanged, &form, &InvoiceEditorModel::setTaxRate);
    connect(m_issue, &DateField::dateChanged, &form, &InvoiceEditorModel::setIssueDate);
    connect(m_due, &DateField::dateChanged, &form, &InvoiceEditorModel::setDueDate);
    // The menu reports its choice as a QVariant, unpacked here into a status.
    connect(m_status, &MenuField::selectionChanged, this,
            [this](const QVariant &value) { m_model->setStatus(value.value<Invoice::Status>()); });
    // addLine emits linesChanged synchronously, so by the time it returns the rows are rebuilt and
    // the last entry is the new line, whose description takes focus.
    connect(addLine, &QAbstractButton::clicked, this, [this] {
        m_model->addLine();
        if (!m_lineWidgets.isEmpty())
            m_lineWidgets.last().desc->setFocus(Qt::OtherFocusReason);
    });
    connect(&form, &InvoiceEditorModel::changed, this, &InvoiceEditor::render);
    connect(&form, &InvoiceEditorModel::linesChanged, this, &InvoiceEditor::rebuildLines);

    EditorChrome::Options options;
    options.title = form.title();
    options.saveLabel = form.saveLabel();
    options.deleteLabel = form.deleteLabel();
    options.minWidth = 460;
    options.minHeight = 360;
    options.contentBottomPadding = 22;
    options.onCancel = [this] { m_model->close(); };
    options.onSave = [this] { m_model->save(); };
    // Only an existing invoice gets a delete action, matching deleteLabel, which gives no label
    // for a new one.
    if (!form.isNew())
        options.onDelete = [this] { m_model->remove(); };
    setIdealWidth(idealWidth);
    setUpChrome(options, content, {});
    // The model's close emits closing before it clears the store's sheet, and closeNow answers it.
    connect(&form, &InvoiceEditorModel::closing, this, &InvoiceEditor::closeNow);
    rebuildLines();
    // The number is drawn for the user: typing starts with the client.
    m_client->setFocus(Qt::OtherFocusReason);
}

InvoiceEditor::~InvoiceEditor() = default;

void InvoiceEditor::rebuildLines()
{
    // The rows are replaced after the click that changed them has finished.
    while (QLayoutItem *item = m_lineRows->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Hiding takes the old row off screen at once, even though its deletion waits for the
            // event loop.
            old->hide();
            old->deleteLater();
        }
        // Deleting the layout item leaves the widget to deleteLater.
        delete item;
    }
    m_lineWidgets.clear();
    // New rows share the parent of the rows' layout, the form's content widget.
    QWidget *parent = m_lineRows->parentWidget();
    for (const InvoiceEditorModel::Line &line : m_model->lines()) {
        auto *row = new QWidget(parent);
        row->setObjectName(QStringLiteral("invoiceLine"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        LineWidgets widgets;
        widgets.id = line.id;
        widgets.desc = textInput(line.desc, QStringLiteral("Service or item"), row);
        layout->addWidget(boxed(widgets.desc), 1, Qt::AlignVCenter);
        widgets.qty = textInput(line.qtyText, QStringLiteral("1"), row);
        widgets.qty->setAlignment(Qt::AlignRight);
        LabeledField *qtyField = boxed(widgets.qty, qtyWidth);
        // The box is kept so render can mark the quantity as unreadable.
        widgets.qtyBox = qtyField->box();
        layout->addWidget(qtyField, 0, Qt::AlignVCenter);
        widgets.rate = textInput(line.rateText, QStringLiteral("0.00"), row);
        widgets.rate->setAlignment(Qt::AlignRight);
        LabeledField *rateField = boxed(widgets.rate, rateWidth);
        widgets.rateBox = rateField->box();
        layout->addWidget(rateField, 0, Qt::AlignVCenter);
        // Left empty; render writes the amount.
        widgets.amount = plainLabel(QString(), Fonts::mono(13, QFont::Medium), colorFromHex("#363b45"), row);
        widgets.amount->setFixedWidth(amountWidth);
        widgets.amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(widgets.amount, 0, Qt::AlignVCenter);
        widgets.remove = new RemoveLineButton(row);
        layout->addWidget(widgets.remove, 0, Qt::AlignVCenter);

        // The id is copied into each lambda, so a row keeps addressing its line whatever its
        // position.
        const QString id = line.id;
        // The model is the context, so these connections end if the model is destroyed.
        connect(widgets.desc, &QLineEdit::textChanged, m_model.get(),
                [this, id](const QString &text) { m_model->setDesc(id, text); });
        connect(widgets.qty, &QLineEdit::textChanged, m_model.get(),
                [this, id](const QString &text) { m_model->setQty(id, text); });
        connect(widgets.rate, &QLineEdit::textChanged, m_model.get(),
                [this, id](const QString &text) { m_model->setRate(id, text); });
        connect(widgets.remove, &QAbstractButton::clicked, this, [this, id] { m_model->removeLine(id); });
        m_lineRows->addWidget(row);
        m_lineWidgets.append(widgets);
    }
    // The tab chain and the figures must follow every rebuild, since the row widgets are all new.
    chainFields();
    render();
}

void InvoiceEditor::chainFields()
{
    // Tab reads the form as the eye does: the lines in order sit between the
    // dates and "Add line".
    QList<QWidget *> fields{m_number, m_status, m_client, m_email, m_issue, m_due};
    for (const LineWidgets &widgets : std::as_const(m_lineWidgets))
        fields << widgets.desc << widgets.qty << widgets.rate << widgets.remove;
    fields << m_addLine << m_note << m_tax;
    // Hands the ordered list to the sheet, which sets the tab order from it.
    setFields(fields);
}

void InvoiceEditor::render()
{
    const InvoiceEditorModel &form = *m_model;
    for (const LineWidgets &widgets : std::as_const(m_lineWidgets)) {
        const InvoiceEditorModel::Line *line = form.line(widgets.id);
        // A row whose line is no longer in the model is skipped rather than read.
        if (!line)
            continue;
        widgets.amount->setText(form.lineAmount(widgets.id));
        widgets.qtyBox->setInvalid(line->qtyInvalid);
        widgets.rateBox->setInvalid(line->rateInvalid);
        // Every remove button turns off while one line is left, so the last line cannot be
        // removed.
        widgets.remove->setEnabled(form.canRemoveLines());
    }
    m_subtotal->setText(form.subtotalText());
    // The row hides when the rate does not read or shows no tax; its value is still written, so it
    // is current when the row shows again.
    m_taxRow->setVisible(form.taxShown());
    m_taxValue->setText(form.taxText());
    m_total->setText(form.totalText());
}

} // namespace kestova
