/*
 * Builds the subscription sheet's widgets over a SubscriptionEditorModel. Each text input and the
 * date field write into the model as they change, so the model always holds what Save would store.
 * The frequency menu goes through a lambda that updates the model and then moves focus to the
 * custom interval. The model's changed signal reruns render, which shows or hides that field and
 * grows the sheet. Cancel, Save and Delete call the model, and its closing signal closes the
 * sheet.
 */
#include "kestova/screens/planning/SubscriptionEditor.h"

#include "kestova/components/DateField.h"
#include "kestova/components/EditorChrome.h"
#include "kestova/components/LabeledField.h"
#include "kestova/components/MenuField.h"
#include "kestova/components/SheetFit.h"
#include "kestova/components/StyledButton.h"
#include "kestova/components/TextInput.h"
#include "kestova/store/DataStore.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestova {

// Delegates with a model made from the store and the subscription being edited, if any.
SubscriptionEditor::SubscriptionEditor(DataStore &store, std::optional<Subscription> existing,
                                       QWidget *parent)
    : SubscriptionEditor(std::make_unique<SubscriptionEditorModel>(store, std::move(existing)), parent)
{
}

SubscriptionEditor::SubscriptionEditor(std::unique_ptr<SubscriptionEditorModel> model, QWidget *parent)
    : EditorSheet(parent), m_model(std::move(model))
{
    SubscriptionEditorModel &form = *m_model;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Inputs start from the model's values, so an existing subscription opens showing its stored
    // fields.
    m_name = textInput(form.name(), QStringLiteral("e.g. Figma"), content);
    column->addWidget(new LabeledField(QStringLiteral("Service name"), m_name));
    m_plan = textInput(form.plan(), QStringLiteral("e.g. Team \u00b7 6 seats"), content);
    column->addWidget(new LabeledField(QStringLiteral("Plan"), m_plan));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_amount = textInput(form.amount(), QStringLiteral("0.00"), content);
    row->addWidget(new LabeledField(QStringLiteral("Cost per period"), m_amount), 1, Qt::AlignVCenter);
    // The menu lists every RenewalFrequency case labelled by its raw value, with the model's
    // frequency selected.
    m_frequency = MenuField::of<RenewalFrequency>(
        QStringLiteral("Renewal frequency"), allCases<RenewalFrequency>(), form.frequency(),
        [](const RenewalFrequency &f) { return rawValue(f); }, content);
    row->addWidget(m_frequency, 1, Qt::AlignVCenter);
    column->addLayout(row);

    m_custom = textInput(form.customMonths(), QStringLiteral("e.g. 18"), content);
    m_customField = new LabeledField(QStringLiteral("Custom interval (months)"), m_custom);
    column->addWidget(m_customField);
    m_start = new DateField(QStringLiteral("Start date"), form.startDate());
    column->addWidget(m_start);

    // These setters only store the text and emit nothing, so typing never reruns render.
    connect(m_name, &QLineEdit::textChanged, &form, &SubscriptionEditorModel::setName);
    connect(m_plan, &QLineEdit::textChanged, &form, &SubscriptionEditorModel::setPlan);
    connect(m_amount, &QLineEdit::textChanged, &form, &SubscriptionEditorModel::setAmount);
    connect(m_custom, &QLineEdit::textChanged, &form, &SubscriptionEditorModel::setCustomMonths);
    connect(m_start, &DateField::dateChanged, &form, &SubscriptionEditorModel::setStartDate);
    connect(m_frequency, &MenuField::selectionChanged, this, [this](const QVariant &value) {
        // setFrequency emits changed, and render runs through that same-thread connection before
        // setFocus, so the interval field is already visible when it takes focus.
        m_model->setFrequency(value.value<RenewalFrequency>());
        if (m_model->customShown())
            m_custom->setFocus(Qt::OtherFocusReason);
    });
    connect(&form, &SubscriptionEditorModel::changed, this, &SubscriptionEditor::render);

    EditorChrome::Options options;
    options.title = form.title();
    options.saveLabel = form.saveLabel();
    options.deleteLabel = form.deleteLabel();
    options.minWidth = 460;
    options.minHeight = 360;
    options.contentBottomPadding = 22;
    options.onCancel = [this] { m_model->close(); };
    options.onSave = [this] { m_model->save(); };
    // Only an existing subscription gets a delete action, matching deleteLabel being absent for a
    // new one.
    if (!form.isNew())
        options.onDelete = [this] { m_model->cancelSubscription(); };
    setUpChrome(options, content, {m_name, m_plan, m_amount, m_frequency, m_customField, m_start});
    // close() emits closing before it clears the store's sheet slot, so closeNow runs first.
    connect(&form, &SubscriptionEditorModel::closing, this, &SubscriptionEditor::closeNow);
    // The first render hides the interval field unless the frequency is Custom; the sheet is not
    // visible yet, so nothing is resized.
    render();
}

SubscriptionEditor::~SubscriptionEditor() = default;

void SubscriptionEditor::render()
{
    m_customField->setVisible(m_model->customShown());
    // The sheet grows to show the interval field where the screen has room.
    if (chrome() && isVisible()) {
        chrome()->content()->adjustSize();
        SheetFit::grow(this);
    }
}

} // namespace kestova
