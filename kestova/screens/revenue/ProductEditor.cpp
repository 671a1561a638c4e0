/*
 * Lays out the product sheet's widgets and connects them to a ProductEditorModel it owns. The
 * inputs start from the model's text and then feed every edit back through the setters. The model
 * never writes back to the widgets. The editor chrome's Cancel, Save and Remove buttons call the
 * model's close, save and remove. The model's closing signal closes the sheet, so every way out
 * passes through the model. HelpBox and pair are local layout helpers used only by the
 * constructor.
 */
#include "kestova/screens/revenue/ProductEditor.h"

#include "kestova/components/EditorChrome.h"
#include "kestova/components/LabeledField.h"
#include "kestova/components/MenuField.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/TextInput.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace kestova {

namespace {

// The note under the form: an info symbol in the accent and the text, on a
// light grey rounded box.
class HelpBox : public QWidget {
public:
    // An icon in the accent colour sits pinned to the top, beside wrapped text that takes all
    // spare width.
    explicit HelpBox(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("productHelp"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(11, 11, 11, 11);
        row->setSpacing(8);
        auto *icon = new QLabel(this);
        // The accent colour is read once at construction. The pixmap is drawn at the widget's
        // device pixel ratio so it stays sharp on scaled screens.
        icon->setPixmap(IconRegistry::pixmap(QStringLiteral("info.circle"), Theme::current().accentColor(),
                                             13, devicePixelRatioF()));
        row->addWidget(icon, 0, Qt::AlignTop);
        QLabel *text = plainLabel(ProductEditorModel::helpText, Fonts::text(12.5),
                                  colorFromHex(QStringLiteral("#6a6f7a")), this);
        text->setWordWrap(true);
        row->addWidget(text, 1);
    }

protected:
    // A plain QWidget paints no background, so the rounded box is drawn here. The half-pixel inset
    // puts the 1-pixel border on pixel centres, so it is not blurred or clipped.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(colorFromHex(QStringLiteral("#e4e7ee")), 1));
        painter.setBrush(colorFromHex(QStringLiteral("#eef1f6")));
        painter.drawRoundedRect(box, 9.5, 9.5);
    }
};

// This gives two widgets equal stretch side by side. The layout has no parent, and the caller adds
// it to a column.
QHBoxLayout *pair(QWidget *left, QWidget *right)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(left, 1, Qt::AlignVCenter);
    row->addWidget(right, 1, Qt::AlignVCenter);
    return row;
}

} // namespace

ProductEditor::ProductEditor(DataStore &store, std::optional<Product> existing, QWidget *parent)
    : ProductEditor(std::make_unique<ProductEditorModel>(store, std::move(existing)), parent)
{
}

// The fields are read once from the model. Edits after that flow one way, from widgets into the
// model.
ProductEditor::ProductEditor(std::unique_ptr<ProductEditorModel> model, QWidget *parent)
    : EditorSheet(parent), m_model(std::move(model))
{
    ProductEditorModel &form = *m_model;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    m_name = textInput(form.name(), QStringLiteral("e.g. Kestova for Linux"), content);
    column->addWidget(new LabeledField(QStringLiteral("Product name"), m_name));
    m_sku = textInput(form.sku(), QStringLiteral("e.g. com.company.app"), content);
    m_platform = textInput(form.platform(), QStringLiteral("e.g. App Store, Gumroad, Direct"), content);
    column->addLayout(pair(new LabeledField(QStringLiteral("SKU / Product ID"), m_sku),
                           new LabeledField(QStringLiteral("Platform"), m_platform)));
    // The menu offers every Product::Kind, labelled by its raw value, and starts at the model's
    // kind.
    m_kind = MenuField::of<Product::Kind>(
        QStringLiteral("Type"), allCases<Product::Kind>(), form.kind(),
        [](const Product::Kind &kind) { return rawValue(kind); }, content);
    m_price = textInput(form.price(), QStringLiteral("0.00"), content);
    column->addLayout(pair(m_kind, new LabeledField(QStringLiteral("Price (USD)"), m_price)));
    m_commission = textInput(form.commission(), QStringLiteral("0"), content);
    m_units = textInput(form.units(), QStringLiteral("0"), content);
    column->addLayout(pair(new LabeledField(QStringLiteral("Commission (%)"), m_commission),
                           new LabeledField(QStringLiteral("Units this month"), m_units)));
    column->addWidget(new HelpBox(content));

    // textChanged also fires on programmatic changes, so the model sees every change to the text.
    connect(m_name, &QLineEdit::textChanged, &form, &ProductEditorModel::setName);
    connect(m_sku, &QLineEdit::textChanged, &form, &ProductEditorModel::setSku);
    connect(m_platform, &QLineEdit::textChanged, &form, &ProductEditorModel::setPlatform);
    connect(m_price, &QLineEdit::textChanged, &form, &ProductEditorModel::setPrice);
    connect(m_commission, &QLineEdit::textChanged, &form, &ProductEditorModel::setCommission);
    connect(m_units, &QLineEdit::textChanged, &form, &ProductEditorModel::setUnits);
    // MenuField hands out a QVariant, so a lambda converts it to Product::Kind before calling the
    // setter.
    connect(m_kind, &MenuField::selectionChanged, this,
            [this](const QVariant &value) { m_model->setKind(value.value<Product::Kind>()); });

    EditorChrome::Options options;
    options.title = form.title();
    options.saveLabel = form.saveLabel();
    options.deleteLabel = form.deleteLabel();
    options.minWidth = 460;
    options.minHeight = 360;
    options.contentBottomPadding = 22;
    // Cancel goes through the model, so the store's sheet slot is cleared and closing() fires just
    // as it does for Save.
    options.onCancel = [this] { m_model->close(); };
    options.onSave = [this] { m_model->save(); };
    // Only an existing product gets a Remove button; a new one has nothing to delete.
    if (!form.isNew())
        options.onDelete = [this] { m_model->remove(); };
    setUpChrome(options, content, {m_name, m_sku, m_platform, m_kind, m_price, m_commission, m_units});
    // closing() is emitted by close(), which save() and remove() also end in, so every exit closes
    // the sheet.
    connect(&form, &ProductEditorModel::closing, this, &ProductEditor::closeNow);
}

ProductEditor::~ProductEditor() = default;

} // namespace kestova
