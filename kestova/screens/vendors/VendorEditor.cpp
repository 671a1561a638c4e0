/*
 * Lays out the vendor editor form over a VendorEditorModel that it owns. Each text input starts
 * from the model's value and writes every change back through the matching setter, and the type
 * menu sets the type. The editor chrome takes its title, save and delete labels from the model and
 * routes Cancel, Save and Delete to the model's close, save and remove. The sheet closes when the
 * model emits closing.
 */
#include "kestova/screens/vendors/VendorEditor.h"

#include "kestova/components/EditorChrome.h"
#include "kestova/components/LabeledField.h"
#include "kestova/components/MenuField.h"
#include "kestova/components/TextInput.h"
#include "kestova/store/DataStore.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestova {

// Makes a model from the store and the optional existing vendor, then hands it to the main
// constructor.
VendorEditor::VendorEditor(DataStore &store, std::optional<Vendor> existing, QWidget *parent)
    : VendorEditor(std::make_unique<VendorEditorModel>(store, std::move(existing)), parent)
{
}

VendorEditor::VendorEditor(std::unique_ptr<VendorEditorModel> model, QWidget *parent)
    : EditorSheet(parent), m_model(std::move(model))
{
    VendorEditorModel &form = *m_model;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Name and Vendor ID share one row: the name field stretches and the ID field stays 140 px
    // wide.
    m_name = textInput(form.name(), QStringLiteral("Business or contact name"), content);
    row->addWidget(new LabeledField(QStringLiteral("Name"), m_name), 1, Qt::AlignVCenter);
    m_internalId = textInput(form.internalId(), QStringLiteral("e.g. V-12345"), content);
    auto *idField = new LabeledField(QStringLiteral("Vendor ID"), m_internalId);
    idField->setFixedWidth(140);
    row->addWidget(idField, 0, Qt::AlignVCenter);
    column->addLayout(row);

    // The menu offers every type case, labelled by its raw value, and starts on the model's type.
    m_type = MenuField::of<Vendor::VendorType>(
        QStringLiteral("Type"), allCases<Vendor::VendorType>(), form.type(),
        [](const Vendor::VendorType &t) { return rawValue(t); }, content);
    column->addWidget(m_type);
    m_email = textInput(form.email(), QStringLiteral("name@example.com"), content);
    column->addWidget(new LabeledField(QStringLiteral("Email"), m_email));
    m_phone = textInput(form.phone(), QStringLiteral("(xxx) xxx-xxxx"), content);
    column->addWidget(new LabeledField(QStringLiteral("Phone"), m_phone));
    m_address = textInput(form.address(), QStringLiteral("Street, city, state"), content);
    column->addWidget(new LabeledField(QStringLiteral("Address"), m_address));
    m_website = textInput(form.website(), QStringLiteral("https://"), content);
    column->addWidget(new LabeledField(QStringLiteral("Website"), m_website));
    m_notes = textInput(form.notes(), QStringLiteral("Optional"), content);
    column->addWidget(new LabeledField(QStringLiteral("Notes"), m_notes));

    // textChanged fires for every edit, so the model always holds exactly what the fields show.
    connect(m_name, &QLineEdit::textChanged, &form, &VendorEditorModel::setName);
    connect(m_internalId, &QLineEdit::textChanged, &form, &VendorEditorModel::setInternalId);
    connect(m_email, &QLineEdit::textChanged, &form, &VendorEditorModel::setEmail);
    connect(m_phone, &QLineEdit::textChanged, &form, &VendorEditorModel::setPhone);
    connect(m_address, &QLineEdit::textChanged, &form, &VendorEditorModel::setAddress);
    connect(m_website, &QLineEdit::textChanged, &form, &VendorEditorModel::setWebsite);
    connect(m_notes, &QLineEdit::textChanged, &form, &VendorEditorModel::setNotes);
    // The menu reports its choice as a QVariant, which is turned back into the vendor type.
    connect(m_type, &MenuField::selectionChanged, this,
            [this](const QVariant &value) { m_model->setType(value.value<Vendor::VendorType>()); });

    EditorChrome::Options options;
    options.title = form.title();
    options.saveLabel = form.saveLabel();
    options.deleteLabel = form.deleteLabel();
    options.minWidth = 460;
    options.minHeight = 360;
    options.contentBottomPadding = 22;
    options.onCancel = [this] { m_model->close(); };
    options.onSave = [this] { m_model->save(); };
    // Only an existing vendor gets a Delete action.
    if (!form.isNew())
        options.onDelete = [this] { m_model->remove(); };
    // The inputs are handed to the chrome in their on-screen order, from name to notes.
    setUpChrome(options, content,
                {m_name, m_internalId, m_type, m_email, m_phone, m_address, m_website, m_notes});
    // Cancel, Save and Delete reach the model, and the sheet closes through this connection when
    // the model emits closing.
    connect(&form, &VendorEditorModel::closing, this, &VendorEditor::closeNow);
}

VendorEditor::~VendorEditor() = default;

} // namespace kestova
