/*
 * Builds the receipts screen from a ReceiptsModel: the drop zone, whose drops and buttons go to
 * the model, and the queue card, whose list shows the model's pending proxy through
 * ImportRowDelegate. Keys, clicked row parts and hover on the list are mapped to import ids and
 * forwarded as model intents. The model's changed signal re-renders the card, and its browse,
 * camera and preview requests come back to the view, which opens the file panel through
 * ScreenContext, a CameraCaptureSheet or the preview sheet. Each callback that can arrive later
 * holds the model through a QPointer and does nothing once it is gone.
 */
#include "kestova/screens/receipts/ReceiptsView.h"

#include "kestova/components/CameraCaptureSheet.h"
#include "kestova/components/CameraSource.h"
#include "kestova/components/CardSurface.h"
#include "kestova/components/Divider.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/ReceiptPreviewSheet.h"
#include "kestova/components/ScreenHeader.h"
#include "kestova/components/StyledButton.h"
#include "kestova/screens/common/ScreenContext.h"
#include "kestova/screens/receipts/ImportRowDelegate.h"
#include "kestova/screens/receipts/ReceiptDropReader.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"
#include "kestova/ui/theme/Theme.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestova {

namespace {

constexpr qreal zoneRadius = 20;

// The 64-pixel tile with the upload symbol.
class IconTile : public QWidget {
public:
    explicit IconTile(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(64, 64);
        // The tile's fill and symbol follow the accent, so it repaints when the accent changes.
        connect(&Theme::current(), &Theme::accentChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = Theme::current();
        p.setPen(Qt::NoPen);
        p.setBrush(theme.accentTint());
        p.drawRoundedRect(QRectF(rect()), 18, 18);
        const int size = 26;
        // The 26-pixel symbol sits centred in the 64-pixel tile, at (64 - 26) / 2 = 19 pixels from
        // each edge.
        p.drawPixmap((width() - size) / 2, (height() - size) / 2,
                     IconRegistry::pixmap(QStringLiteral("arrow.up.doc"), theme.accentTextColor(), size,
                                          devicePixelRatioF()));
    }
};

// "Import Queue" and the count on the card's tinted top band.
class QueueHeader : public QWidget {
public:
    explicit QueueHeader(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel less than the card's radius and inset by one pixel, so the band stays inside
        // the card's border.
        const qreal radius = CardSurface::ordinaryRadius - 1;
        QPainterPath band;
        // The bottom edge is pushed `radius` below the widget and the clip cuts it off, so only
        // the top two corners come out rounded and the band meets the divider square.
        band.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, radius), radius, radius);
        p.setClipRect(rect());
        p.fillPath(band, colorFromHex(QStringLiteral("#f7f9fc")));
    }
};

} // namespace

ReceiptDropZone::ReceiptDropZone(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("receiptDropZone"));
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(30, 46, 30, 46);
    column->setSpacing(13);
    column->addWidget(new IconTile(this), 0, Qt::AlignHCenter);
    auto *title = plainLabel(QStringLiteral("Drop receipts to import"), Fonts::text(18, QFont::Bold),
                             Palette::ink(), this);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *description =
        plainLabel(QStringLiteral("PDF, PNG, JPG or HEIC. Nelka reads the merchant, date, amount, "
                                  "tax and category \u2014 then files it automatically."),
                   Fonts::text(13.5), Palette::inkSecondary(), this);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    // A fixed width lets the layout ask the wrapped text for its height.
    description->setFixedWidth(340);
    // heightForWidth gives the wrapped text's height at 340, so the label never gets too short for
    // its lines.
    description->setMinimumHeight(description->heightForWidth(340));
    column->addWidget(description, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->addStretch(1);
    m_browse = StyledButton::accent(QStringLiteral("Browse files"), false, this);
    m_browse->setObjectName(QStringLiteral("browseFiles"));
    m_camera = StyledButton::secondary(QStringLiteral("Camera"), false, this);
    m_camera->setObjectName(QStringLiteral("camera"));
    m_camera->setIcon(IconRegistry::tinted(QStringLiteral("camera"), Palette::inkBody(), 13));
    m_camera->setIconSize(QSize(13, 13));
    buttons->addWidget(m_browse);
    buttons->addWidget(m_camera);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Fill and border use the accent while targeted, so an accent change needs a repaint.
    connect(&Theme::current(), &Theme::accentChanged, this, qOverload<>(&QWidget::update));
}

QColor ReceiptDropZone::fillColor() const
{
    return m_targeted ? Theme::current().accentTint() : QColor(Qt::white);
}

QColor ReceiptDropZone::borderColor() const
{
    // While targeted both the fill and the dashed border switch to accent colours; otherwise the
    // zone is white with a grey border.
    return m_targeted ? Theme::current().accentTextColor() : colorFromHex(QStringLiteral("#cdd3df"));
}

void ReceiptDropZone::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    p.drawRoundedRect(outline, zoneRadius, zoneRadius);
    QPen dashed(borderColor(), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setDashPattern({3.0, 2.5}); // 6 on, 5 off at width 2
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    // The dashed outline uses a one-pixel smaller radius, so it follows the rounded fill's edge.
    p.drawRoundedRect(outline, zoneRadius - 1, zoneRadius - 1);
}

void ReceiptDropZone::setTargeted(bool on)
{
    // The guard keeps repeated drag events from repainting when the state is unchanged.
    if (m_targeted == on)
        return;
    m_targeted = on;
    update();
}

void ReceiptDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag without URLs is ignored, so the zone never turns to its targeted look for it.
    if (!ReceiptDropReader::offersFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void ReceiptDropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void ReceiptDropZone::dropEvent(QDropEvent *event)
{
    // Cleared before the URL check, so even a drop that is then ignored leaves the zone in its
    // normal colours.
    setTargeted(false);
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit dropped(urls);
}

// Uses the system ScreenContext and a ReceiptsModel built with the default Checks.
ReceiptsView::ReceiptsView(DataStore &store, QWidget *parent)
    : ReceiptsView(std::make_unique<ReceiptsModel>(store), ScreenContext::system(), parent)
{
}

ReceiptsView::ReceiptsView(std::unique_ptr<ReceiptsModel> model, ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_context(context)
{
    setObjectName(QStringLiteral("ReceiptsView"));
    // The widgets exist before the model's signals are connected; the render at the end then shows
    // the queue as it already stands.
    build();
    connect(m_model.get(), &ReceiptsModel::changed, this, &ReceiptsView::render);
    connect(m_model.get(), &ReceiptsModel::browseRequested, this, &ReceiptsView::browse);
    connect(m_model.get(), &ReceiptsModel::cameraRequested, this, &ReceiptsView::openCamera);
    // The sheet is tracked in m_preview, which previewSheet reads back.
    connect(m_model.get(), &ReceiptsModel::previewRequested, this,
            [this](const QString &path) { ReceiptPreviewSheet::openOnce(m_preview, path, this); });
    render();
}

ReceiptsView::~ReceiptsView() = default;

void ReceiptsView::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new ScreenHeader(ReceiptsModel::title, ReceiptsModel::subtitle, nullptr, this));

    m_dropZone = new ReceiptDropZone(this);
    column->addWidget(m_dropZone);
    // The zone's URLs go to the model unfiltered; ReceiptDropReader does the filtering there.
    connect(m_dropZone, &ReceiptDropZone::dropped, m_model.get(), &ReceiptsModel::dropped);
    connect(m_dropZone->browseButton(), &QAbstractButton::clicked, m_model.get(), &ReceiptsModel::browse);
    connect(m_dropZone->cameraButton(), &QAbstractButton::clicked, m_model.get(), &ReceiptsModel::openCamera);

    m_card = new CardFrame(CardSurface::ordinaryRadius, this);
    m_card->setObjectName(QStringLiteral("importQueue"));
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);
    auto *header = new QueueHeader(m_card);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 15, 20, 15);
    headerRow->addWidget(
        plainLabel(QStringLiteral("Import Queue"), Fonts::text(14, QFont::Bold), Palette::ink(), header));
    headerRow->addStretch(1);
    m_count = plainLabel(QString(), Fonts::text(12), Palette::inkMuted(), header);
    m_count->setObjectName(QStringLiteral("pendingCount"));
    headerRow->addWidget(m_count);
    card->addWidget(header);
    card->addWidget(makeDivider(m_card));

    // The delegate asks the model for the hovered id on each paint, so hover state lives in the
    // model alone.
    m_list = new ReceiptRowList(
        &m_model->pending(),
        new ImportRowDelegate([model = m_model.get()] { return model->hoveredImport(); }), m_card);
    m_list->setObjectName(QStringLiteral("importRows"));
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(QStringLiteral("Import Queue"));
    m_list->setAccessibleDescription(
        QStringLiteral("Return previews the receipt, Ctrl+R rescans a failed one, Delete removes it"));
    // Every action on a row is addressed by its import id, never by its row, which shifts when the
    // queue changes.
    const auto importId = [](const QModelIndex &index) {
        return index.data(ImportQueueModel::IdRole).toString();
    };
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        m_list->bindKey(QKeyCombination(key), [this, importId](const QModelIndex &current) {
            m_model->preview(importId(current));
            return true;
        });
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace})
        m_list->bindKey(QKeyCombination(key), [this, importId](const QModelIndex &current) {
            m_model->remove(importId(current));
            return true;
        });
    // Only a failed row can be rescanned.
    m_list->bindKey(QKeyCombination(Qt::ControlModifier, Qt::Key_R),
                    [this, importId](const QModelIndex &current) {
                        // A row without the rescan flag makes the handler return false and nothing
                        // is rescanned.
                        if (!current.data(ImportQueueModel::RescanRole).toBool())
                            return false;
                        m_model->rescan(importId(current));
                        return true;
                    });
    connect(m_list, &ReceiptRowList::partClicked, this, [this, importId](const QModelIndex &index, int part) {
        const QString id = importId(index);
        // The delegate reports the clicked part as an int; none, a click away from any control,
        // does nothing.
        switch (ImportRowDelegate::Part(part)) {
        case ImportRowDelegate::Part::thumbnail:
            m_model->preview(id);
            break;
        case ImportRowDelegate::Part::rescan:
            m_model->rescan(id);
            break;
        case ImportRowDelegate::Part::trash:
            m_model->remove(id);
            break;
        case ImportRowDelegate::Part::none:
            break;
        }
    });
    connect(m_list, &ReceiptRowList::pointerOver, this, [this, importId](const QModelIndex &index) {
        // An invalid index, as the pointer leaves the rows, clears the hover.
        m_model->setHoveredImport(index.isValid() ? std::optional<QString>(importId(index)) : std::nullopt);
    });
    card->addWidget(m_list);
    column->addWidget(m_card);
    column->addStretch(1);

    // Tab goes from Browse to Camera and then into the queue list.
    setTabOrder(m_dropZone->browseButton(), m_dropZone->cameraButton());
    setTabOrder(m_dropZone->cameraButton(), m_list);
}

void ReceiptsView::render()
{
    const ReceiptsModel &model = *m_model;
    // The whole card is hidden while no receipt is pending, so an empty queue shows nothing under
    // the drop zone.
    m_card->setVisible(model.queueShown());
    m_count->setText(model.pendingCountText());
    // The list is resized to its rows, then its viewport is repainted for hover and status changes
    // in rows that kept their place.
    m_list->fitRows();
    m_list->viewport()->update();
}

void ReceiptsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show, so the language model is prewarmed each time the screen comes back.
    m_model->appeared();
}

void ReceiptsView::browse()
{
    ScreenContext::FileRequest request;
    request.title = QStringLiteral("Choose receipts");
    request.filters = ReceiptsModel::panelFilters();
    m_context.chooseFiles(this, request,
                          [model = QPointer<ReceiptsModel>(m_model.get())](const QStringList &paths) {
                              if (model)
                                  model->filesChosen(paths);
                          });
}

void ReceiptsView::openCamera()
{
    // A sheet still on screen is kept and no second one is opened.
    if (cameraSheet())
        return;
    m_camera = new CameraCaptureSheet(
        m_context.openCamera(false), ReceiptsModel::cameraTitle,
        [model = QPointer<ReceiptsModel>(m_model.get())](const QImage &photo) {
            if (model)
                model->captured(photo);
        },
        this);
    // The sheet deletes itself on close and the QPointer in m_camera then reads null, so the next
    // request opens a fresh sheet.
    m_camera->setAttribute(Qt::WA_DeleteOnClose);
    m_camera->open();
}

ReceiptPreviewSheet *ReceiptsView::previewSheet() const
{
    return ReceiptPreviewSheet::shown(m_preview);
}

CameraCaptureSheet *ReceiptsView::cameraSheet() const
{
    // A sheet that still exists but is hidden is reported as none, the same as one already
    // deleted.
    return m_camera && m_camera->isVisible() ? m_camera.data() : nullptr;
}

} // namespace kestova
