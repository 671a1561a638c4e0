/*
 * Builds the add-or-edit transaction sheet from a TransactionEditorModel and keeps it in step with
 * that model. build() creates every input once from the model's form, wires each input's change
 * signal straight to a model setter, and hands the content, the field list and the chrome options
 * (title, save and delete labels, receipt side panel) to setUpChrome. The model's changed signal
 * drives render(), which recolours the heading, hides the spending-only fields for revenue,
 * refreshes the category options and shows or hides the amber review frames. Cancel goes through
 * the model, which may call for askToDiscard's question before it emits closing; closeDecided also
 * lets the shell close the sheet once the store's sheet slot stops naming this one.
 */
#include "kestova/screens/transactions/TransactionEditor.h"

#include "kestova/components/CheckboxToggleStyleCompat.h"
#include "kestova/components/ComboMenuField.h"
#include "kestova/components/DateField.h"
#include "kestova/components/EditorChrome.h"
#include "kestova/components/LabeledField.h"
#include "kestova/components/MenuField.h"
#include "kestova/components/ReceiptSidePanel.h"
#include "kestova/components/StyledButton.h"
#include "kestova/components/TextInput.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/screens/transactions/TxStyle.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestova {

namespace {

// The amber frame of a field the scanner was unsure about; plain when unmarked.
class ReviewFrame : public QWidget {
public:
    using QWidget::QWidget;
    // Set by render() from the model's review state; while false, paintEvent draws nothing and the
    // frame is only a container.
    bool marked = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!marked)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = TxStyle::amber();
        // The same amber at 10% for the fill and 35% for the outline gives a faint tint with a
        // visible edge.
        fill.setAlphaF(0.10);
        QColor line = TxStyle::amber();
        line.setAlphaF(0.35);
        p.setPen(QPen(line, 1));
        p.setBrush(fill);
        // Insetting by half a pixel keeps the 1-pixel stroke inside the widget's rect, so the
        // outline is not clipped at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    }
};

// Zero-margin horizontal layout for the paired fields in build(); the caller adds it to the
// column, which then owns it.
QHBoxLayout *row(int spacing = 12)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// A nullopt transaction makes a new-transaction model; either way the work is done by the model
// constructor below.
TransactionEditor::TransactionEditor(DataStore &store, std::optional<Transaction> existing,
                                     ScreenContext &context, QWidget *parent)
    : TransactionEditor(std::make_unique<TransactionEditorModel>(store, std::move(existing)), context, parent)
{
}

TransactionEditor::TransactionEditor(std::unique_ptr<TransactionEditorModel> model, ScreenContext &context,
                                     QWidget *parent)
    : EditorSheet(parent), m_model(std::move(model)), m_context(context)
{
    // build() must run before the connections and the first render(), because render()
    // dereferences every widget it creates.
    build();
    connect(m_model.get(), &TransactionEditorModel::changed, this, &TransactionEditor::render);
    connect(m_model.get(), &TransactionEditorModel::discardConfirmationRequested, this,
            &TransactionEditor::askToDiscard);
    connect(m_model.get(), &TransactionEditorModel::closing, this, &TransactionEditor::closeNow);
    // The first render shows the heading, visibility and review marks of the opened state; later
    // renders come only from changed.
    render();
}

TransactionEditor::~TransactionEditor() = default;

// Wraps content in a ReviewFrame with a "Looks right" button below it, and records the frame under
// key so render() and looksRightButton() can find it. The button stays hidden until render() sees
// the key marked.
QWidget *TransactionEditor::reviewable(const QString &key, QWidget *content)
{
    auto *frame = new ReviewFrame;
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(content);
    auto *button = new QPushButton(TransactionEditorModel::looksRightText, frame);
    // This object name is how looksRightButton() finds the button again through findChild.
    button->setObjectName(QStringLiteral("looksRight"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(TransactionEditorModel::looksRightHelp);
    button->setIcon(
        IconRegistry::tinted(QStringLiteral("checkmark.circle.fill"), QColor(QStringLiteral("#b45309")), 12));
    button->setIconSize(QSize(12, 12));
    button->setFont(Fonts::text(11.5, QFont::DemiBold));
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: #b45309; border: none; background: transparent; "
                       "padding: 0; text-align: left; }"));
    // Not auto-default, so focusing it cannot make it the dialog's default button and take Return
    // away from save.
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(button);
    // The key is captured by value; the click sets that key's confidence to 1 in the model, whose
    // changed signal then makes render() unmark the frame.
    connect(button, &QPushButton::clicked, this, [this, key] { m_model->confirmLooksRight(key); });
    m_marks.insert(key, frame);
    return frame;
}

QAbstractButton *TransactionEditor::looksRightButton(const QString &key) const
{
    QWidget *frame = m_marks.value(key);
    // Null for a key that never went through reviewable(), such as category.
    return frame ? frame->findChild<QPushButton *>(QStringLiteral("looksRight")) : nullptr;
}

void TransactionEditor::build()
{
    TransactionEditorModel &model = *m_model;
    const TransactionEditorModel::Form &form = model.form();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    m_heading = new QLabel(content);
    m_heading->setFont(Fonts::text(20, QFont::Black));
    column->addWidget(m_heading);

    // Each key given to reviewable() below must also be one of the model's reviewKeys, or
    // reviewMarked never returns true for it and its frame stays plain.
    m_merchant = textInput(form.merchant, QStringLiteral("e.g. Adobe"), content);
    column->addWidget(reviewable(QStringLiteral("merchant"),
                                 new LabeledField(QStringLiteral("Merchant / source"), m_merchant)));

    auto *amountRow = row();
    m_amount = textInput(form.amount, QStringLiteral("0.00"), content);
    amountRow->addWidget(
        reviewable(QStringLiteral("amount"), new LabeledField(QStringLiteral("Amount"), m_amount)), 1,
        Qt::AlignTop);
    m_date = new DateField(QStringLiteral("Date"), form.date);
    amountRow->addWidget(reviewable(QStringLiteral("date"), m_date), 1, Qt::AlignTop);
    column->addLayout(amountRow);

    auto *choiceRow = row();
    // Category has no review key, so it gets no frame; render() hides it for revenue.
    m_category = new ComboMenuField(QStringLiteral("Category"), model.categoryList(), form.category);
    choiceRow->addWidget(m_category, 1, Qt::AlignTop);
    m_method = new ComboMenuField(QStringLiteral("Method"), model.methodList(), form.method);
    choiceRow->addWidget(reviewable(QStringLiteral("paymentMethod"), m_method), 1, Qt::AlignTop);
    column->addLayout(choiceRow);
    m_deductible = new CheckboxToggleStyleCompat(QStringLiteral("Tax-deductible business expense"),
                                                 Theme::current().accentColor(), content);
    m_deductible->setChecked(form.deductible);
    column->addWidget(m_deductible);

    // The options are every case of Transaction::Status, each labelled by its raw value.
    m_status = MenuField::of<Transaction::Status>(
        QStringLiteral("Status"), allCases<Transaction::Status>(), form.status,
        [](const Transaction::Status &s) { return rawValue(s); }, content);
    column->addWidget(m_status);

    // A note may run long: its field keeps up with typing however long it is.
    m_note = longTextInput(form.note, QStringLiteral("Optional"), content);
    column->addWidget(new LabeledField(QStringLiteral("Note"), m_note));

    auto *numberRow = row();
    m_receipt = textInput(form.receiptNumber, QStringLiteral("Optional"), content);
    m_invoice = textInput(form.invoiceNumber, QStringLiteral("Optional"), content);
    numberRow->addWidget(
        reviewable(QStringLiteral("receiptNumber"), new LabeledField(QStringLiteral("Receipt #"), m_receipt)),
        1, Qt::AlignTop);
    numberRow->addWidget(
        reviewable(QStringLiteral("invoiceNumber"), new LabeledField(QStringLiteral("Invoice #"), m_invoice)),
        1, Qt::AlignTop);
    column->addLayout(numberRow);

    auto *taxRow = row();
    m_subtotal = textInput(form.subtotal, QStringLiteral("0.00"), content);
    m_tax = textInput(form.taxAmount, QStringLiteral("0.00"), content);
    // The caption is the form's taxLabel ("Total Tax" when the record stores none); buildRecord
    // uses the same text to name this field in a parse error.
    m_taxField = new LabeledField(form.taxLabel, m_tax);
    taxRow->addWidget(
        reviewable(QStringLiteral("subtotal"), new LabeledField(QStringLiteral("Subtotal"), m_subtotal)), 1,
        Qt::AlignTop);
    taxRow->addWidget(reviewable(QStringLiteral("taxAmount"), m_taxField), 1, Qt::AlignTop);
    column->addLayout(taxRow);

    auto *localRow = row();
    m_city = textInput(form.cityTax, QStringLiteral("0.00"), content);
    m_state = textInput(form.stateTax, QStringLiteral("0.00"), content);
    localRow->addWidget(new LabeledField(QStringLiteral("City Tax"), m_city), 1);
    localRow->addWidget(new LabeledField(QStringLiteral("State Tax"), m_state), 1);
    column->addLayout(localRow);
    m_federal = textInput(form.federalTax, QStringLiteral("0.00"), content);
    column->addWidget(new LabeledField(QStringLiteral("Federal Tax"), m_federal));

    m_message = new QLabel(content);
    m_message->setWordWrap(true);
    m_message->setFont(Fonts::text(13, QFont::Medium));
    QPalette mp = m_message->palette();
    mp.setColor(QPalette::WindowText, Palette::cautionInk());
    m_message->setPalette(mp);
    column->addWidget(m_message);

    // Typing goes straight into the model; nothing is checked until save.
    connect(m_merchant, &QLineEdit::textChanged, &model, &TransactionEditorModel::setMerchant);
    connect(m_amount, &QLineEdit::textChanged, &model, &TransactionEditorModel::setAmount);
    connect(m_date, &DateField::dateChanged, &model, &TransactionEditorModel::setDate);
    connect(m_category, &ComboMenuField::selectionChanged, &model, &TransactionEditorModel::setCategory);
    // Options changed inside the combo are written back to the model's list, since render() calls
    // setOptions with that list and would otherwise replace them.
    connect(m_category, &ComboMenuField::optionsChanged, &model, &TransactionEditorModel::setCategoryList);
    connect(m_method, &ComboMenuField::selectionChanged, &model, &TransactionEditorModel::setMethod);
    connect(m_method, &ComboMenuField::optionsChanged, &model, &TransactionEditorModel::setMethodList);
    connect(m_deductible, &QAbstractButton::toggled, &model, &TransactionEditorModel::setDeductible);
    // MenuField reports a QVariant, so a lambda unpacks it to Transaction::Status before calling
    // the setter.
    connect(m_status, &MenuField::selectionChanged, this,
            [this](const QVariant &value) { m_model->setStatus(value.value<Transaction::Status>()); });
    connect(m_note, &QLineEdit::textChanged, &model, &TransactionEditorModel::setNote);
    connect(m_receipt, &QLineEdit::textChanged, &model, &TransactionEditorModel::setReceiptNumber);
    connect(m_invoice, &QLineEdit::textChanged, &model, &TransactionEditorModel::setInvoiceNumber);
    connect(m_subtotal, &QLineEdit::textChanged, &model, &TransactionEditorModel::setSubtotal);
    connect(m_tax, &QLineEdit::textChanged, &model, &TransactionEditorModel::setTaxAmount);
    connect(m_city, &QLineEdit::textChanged, &model, &TransactionEditorModel::setCityTax);
    connect(m_state, &QLineEdit::textChanged, &model, &TransactionEditorModel::setStateTax);
    connect(m_federal, &QLineEdit::textChanged, &model, &TransactionEditorModel::setFederalTax);

    EditorChrome::Options options;
    options.title = model.title();
    options.saveLabel = model.saveLabel();
    options.deleteLabel = model.deleteLabel();
    options.minWidth = model.minWidth();
    options.minHeight = 360;
    options.contentBottomPadding = 22;
    options.onCancel = [this] { m_model->requestCancel(); };
    options.onSave = [this] { m_model->saveAndClose(); };
    // Only an existing transaction gets a delete action; for a new one onDelete stays empty,
    // matching the model's absent deleteLabel.
    if (!model.isNew())
        options.onDelete = [this] { m_model->deleteAndClose(); };
    // The side panel exists only when the model finds a stored receipt file for this transaction;
    // otherwise m_side stays null.
    if (const std::optional<QString> path = model.receiptPath()) {
        m_side = new ReceiptSidePanel(*path);
        options.sidePanel = m_side;
    }
    // Pairs a field with its "Looks right" button, so the list passed to setUpChrome holds both in
    // form order.
    const auto marked = [this](const QString &key, QWidget *field) -> QList<QWidget *> {
        return {field, looksRightButton(key)};
    };
    QList<QWidget *> fields = marked(QStringLiteral("merchant"), m_merchant);
    fields << marked(QStringLiteral("amount"), m_amount) << marked(QStringLiteral("date"), m_date)
           << m_category << marked(QStringLiteral("paymentMethod"), m_method) << m_deductible << m_status
           << m_note << marked(QStringLiteral("receiptNumber"), m_receipt)
           << marked(QStringLiteral("invoiceNumber"), m_invoice)
           << marked(QStringLiteral("subtotal"), m_subtotal) << marked(QStringLiteral("taxAmount"), m_tax)
           << m_city << m_state << m_federal;
    setUpChrome(options, content, fields);
}

void TransactionEditor::render()
{
    const TransactionEditorModel &model = *m_model;
    m_heading->setText(model.heading());
    QPalette hp = m_heading->palette();
    // Revenue headings are green; every other heading uses the theme's accent text colour.
    hp.setColor(QPalette::WindowText,
                model.isRevenue() ? QColor(QStringLiteral("#22a06b")) : Theme::current().accentTextColor());
    m_heading->setPalette(hp);
    // Revenue has no category or deductibility choice; buildRecord also stores deductible as false
    // for revenue.
    m_category->setVisible(!model.isRevenue());
    m_deductible->setVisible(!model.isRevenue());
    // Refreshed on every render because the model rebuilds this list when the store's budgets
    // change.
    m_category->setOptions(model.categoryList());
    for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it) {
        // The cast holds because reviewable() is the only place that inserts into m_marks, and it
        // always inserts a ReviewFrame.
        auto *frame = static_cast<ReviewFrame *>(it.value());
        const bool marked = model.reviewMarked(it.key());
        frame->marked = marked;
        // Marked frames get 8 pixels of padding so the content sits inside the amber outline;
        // unmarked ones sit flush like the other fields.
        frame->layout()->setContentsMargins(marked ? QMargins(8, 8, 8, 8) : QMargins());
        // Every key in m_marks has its button, so this lookup is never null here.
        looksRightButton(it.key())->setVisible(marked);
        // Changing the plain marked flag schedules no repaint by itself, so update() is needed for
        // the frame to appear or vanish.
        frame->update();
    }
    m_message->setText(model.message());
    // The label takes no space when the model has no message.
    m_message->setVisible(!model.message().isEmpty());
}

QMessageBox *TransactionEditor::discardConfirmation() const
{
    return m_discard;
}

void TransactionEditor::askToDiscard()
{
    // An open question is not stacked a second time; m_discard is a QPointer, so it turns null
    // once the box closes and deletes itself.
    if (m_discard)
        return;
    m_discard = new QMessageBox(QMessageBox::Question, TransactionEditorModel::discardTitle,
                                TransactionEditorModel::discardText, QMessageBox::NoButton, this);
    QPushButton *discard = m_discard->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    m_discard->addButton(QStringLiteral("Keep Editing"), QMessageBox::RejectRole);
    // The box deletes itself on close, which is what clears m_discard for the next request.
    m_discard->setAttribute(Qt::WA_DeleteOnClose);
    // Only Discard acts; Keep Editing just closes the box and the form stays as it was.
    connect(m_discard, &QMessageBox::buttonClicked, this, [this, discard](QAbstractButton *clicked) {
        if (clicked == discard)
            m_model->discardAndClose();
    });
    // open() shows the box window-modal and returns at once, so the answer arrives through
    // buttonClicked.
    m_discard->open();
}

bool TransactionEditor::closeDecided() const
{
    // The shell closes a sheet once the slot holds something else: the typed
    // edits go without asking. Escape and the window's close button may ask
    // first.
    const std::optional<AppSheet> &slot = m_model->store().sheet();
    // For example, when the slot is empty or holds another sheet's id, this returns true and the
    // sheet closes without the discard question.
    return EditorSheet::closeDecided() || !slot || slot->id() != m_model->sheetId();
}

} // namespace kestova
