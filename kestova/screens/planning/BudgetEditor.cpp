/*
 * Lays out the budget form around a BudgetEditorModel it owns: a category picker only when adding,
 * the monthly limit field, and two remove buttons only when editing. Widget edits write straight
 * into the model. The model's changed signal refreshes the picker's options, and its closing
 * signal closes the sheet. Both removals go through confirm, which keeps at most one warning box
 * open and runs the action only on its destructive button. takeReturn lets the category field use
 * up Return while it holds a typed value.
 */
#include "kestova/screens/planning/BudgetEditor.h"

#include "kestova/components/ComboMenuField.h"
#include "kestova/components/EditorChrome.h"
#include "kestova/components/LabeledField.h"
#include "kestova/components/StyledButton.h"
#include "kestova/store/DataStore.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestova {

BudgetEditor::BudgetEditor(DataStore &store, std::optional<Budget> existing, QWidget *parent)
    : BudgetEditor(std::make_unique<BudgetEditorModel>(store, std::move(existing)), parent)
{
}

BudgetEditor::BudgetEditor(std::unique_ptr<BudgetEditorModel> model, QWidget *parent)
    : EditorSheet(parent), m_model(std::move(model))
{
    BudgetEditorModel &form = *m_model;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The frame sets no width of its own: room for a longer category name.
    content->setMinimumWidth(320);

    if (form.isNew()) {
        m_category = new ComboMenuField(QStringLiteral("Category"), form.categoryList(), form.category());
        column->addWidget(m_category);
        connect(m_category, &ComboMenuField::selectionChanged, &form, &BudgetEditorModel::setCategory);
        // A category typed into the picker enlarges its option list; the model takes that list so
        // its own list stays in step.
        connect(m_category, &ComboMenuField::optionsChanged, &form, &BudgetEditorModel::setCategoryList);
        // Connected only when adding, the one mode that builds m_category, so the lambda never
        // reaches a null field.
        connect(&form, &BudgetEditorModel::changed, this,
                [this] { m_category->setOptions(m_model->categoryList()); });
    }

    m_limit = new QLineEdit(content);
    m_limit->setPlaceholderText(QStringLiteral("0.00"));
    // Filled before textChanged is connected, so loading the existing limit does not call
    // setLimit.
    m_limit->setText(form.limit());
    column->addWidget(new LabeledField(QStringLiteral("Monthly limit"), m_limit));
    connect(m_limit, &QLineEdit::textChanged, &form, &BudgetEditorModel::setLimit);

    if (!form.isNew()) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        m_remove = StyledButton::secondary(form.removeLabel(), false, content);
        m_remove->setObjectName(QStringLiteral("removeBudget"));
        m_removeWithSpend = StyledButton::destructive(form.removeWithSpendLabel(), content);
        m_removeWithSpend->setObjectName(QStringLiteral("removeBudgetAndExpenses"));
        for (StyledButton *button : {m_remove, m_removeWithSpend}) {
            // Without auto-default, Return inside the sheet never presses a remove button.
            button->setAutoDefault(false);
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            row->addWidget(button);
        }
        row->addStretch(1);
        column->addLayout(row);
        connect(m_remove, &QAbstractButton::clicked, this, [this] {
            // The title is built at click time from the model's category. The action runs only
            // after the box's destructive button is pressed.
            confirm(m_model->removeTitle(), BudgetEditorModel::removeMessage, BudgetEditorModel::removeButton,
                    [this] { m_model->removeBudget(); });
        });
        connect(m_removeWithSpend, &QAbstractButton::clicked, this, [this] {
            confirm(m_model->removeWithSpendTitle(), BudgetEditorModel::removeWithSpendMessage,
                    BudgetEditorModel::removeWithSpendButton, [this] { m_model->removeBudgetAndExpenses(); });
        });
    }

    EditorChrome::Options options;
    options.title = form.title();
    options.saveLabel = form.saveLabel();
    // Zero minimums leave the content's 320-pixel width as the sheet's only lower bound.
    options.minWidth = 0;
    options.minHeight = 0;
    options.contentBottomPadding = 10;
    options.onCancel = [this] { m_model->cancel(); };
    options.onSave = [this] { m_model->save(); };
    // The list holds null pointers for the parts this mode does not build.
    setUpChrome(options, content, {m_category, m_limit, m_remove, m_removeWithSpend});
    // Each way out of the model, whether save, remove or cancel, ends here through closing.
    connect(&form, &BudgetEditorModel::closing, this, &BudgetEditor::closeNow);
}

BudgetEditor::~BudgetEditor() = default;

void BudgetEditor::confirm(const QString &title, const QString &message, const QString &action,
                           std::function<void()> onConfirm)
{
    // A second click while a box is open is ignored. With WA_DeleteOnClose the box is deleted when
    // it closes, the QPointer turns null, and the next click opens a new box.
    if (m_confirm)
        return;
    auto *box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    QPushButton *yes = box->addButton(action, QMessageBox::DestructiveRole);
    yes->setObjectName(QStringLiteral("confirmRemove"));
    QPushButton *keep = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepBudget"));
    // Removing is never what Return or Escape does.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    // Only a click on the destructive button runs onConfirm. Cancel, Escape and closing the box
    // all land elsewhere and do nothing.
    connect(box, &QMessageBox::buttonClicked, this,
            [yes, onConfirm = std::move(onConfirm)](QAbstractButton *button) {
                if (button == yes)
                    onConfirm();
            });
    m_confirm = box;
    // open() shows the box window-modal and returns at once, so the result arrives through
    // buttonClicked instead of a return value.
    box->open();
}

bool BudgetEditor::takeReturn()
{
    // In the category's own field Return takes the typed category first.
    if (m_category && m_category->isCustom()) {
        // Returning true tells the sheet Return was used up, so it does not save. Otherwise false
        // lets Return save.
        m_category->commitCustomValue();
        return true;
    }
    return false;
}

} // namespace kestova
