/*
 * Paints the card look in layers and provides CardFrame, a widget that uses them. Each shadow is a
 * black rounded-rect mask, blurred in software and cached by size, radius and blur, then tinted
 * and drawn offset at low opacity. CardFrame paints only its fill. A transparent CardBorder child
 * covers the card and is raised above each child added later. A CardShadow sibling in the same
 * parent is kept at the card's geometry grown by shadowReach and stacked under the card whenever
 * the card moves, resizes, shows, hides, changes parent or changes order.
 */
#include "kestova/components/CardSurface.h"

#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Palette.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>

#include <cmath>

namespace kestova {

namespace {

// opacity multiplies the painter's opacity; blur sets both the mask's padding and the box radius;
// offsetY moves the shadow down.
struct ShadowSpec {
    qreal opacity;
    qreal blur;
    qreal offsetY;
};

constexpr ShadowSpec contactShadow{0.05, 1, 1};
constexpr ShadowSpec ambientShadow{0.1, 18, 12};

// Three box blurs approximate a Gaussian; the radius follows the usual
// "blur radius is about twice the standard deviation" reading.
void boxBlurAlpha(QImage &image, int radius)
{
    // Only alpha survives: every pixel is rewritten as black with a windowed mean of alpha over 2
    // * radius + 1 pixels. Pixels past the edge count as zero, so the borders fade, and colour is
    // added later by tinting.
    if (radius <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    // A single buffer sized to the longer side is reused for every row and column. Each line is
    // copied into it first because the pass overwrites pixels the sliding sum still has to read.
    std::vector<int> line(size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto alphaAt = [&](int i) -> int {
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                return qAlpha(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]);
            };
            for (int i = 0; i < inner; ++i)
                line[size_t(i)] = alphaAt(i);
            int sum = 0;
            const int window = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < inner) ? line[size_t(i)] : 0;
            for (int i = 0; i < inner; ++i) {
                const int a = sum / window;
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgba(0, 0, 0, a);
                const int out = i - radius;
                const int in = i + radius + 1;
                sum -= (out >= 0 && out < inner) ? line[size_t(out)] : 0;
                sum += (in >= 0 && in < inner) ? line[size_t(in)] : 0;
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

QImage shadowImage(QSize cardSize, qreal radius, const ShadowSpec &spec)
{
    // The padding lets the blur spread outside the card. Ambient blur 18 gives a padding of 20, so
    // a 200x100 card yields a 240x140 mask.
    const int pad = int(std::ceil(spec.blur)) + 2;
    QImage image(cardSize + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(pad, pad, cardSize.width(), cardSize.height()), radius, radius);
    }
    // For ambient blur 18 the box radius is 18 / 3.4 ≈ 5.3, rounded to 5. Contact blur 1 rounds to
    // 0 and is raised to 1.
    boxBlurAlpha(image, std::max(1, int(std::lround(spec.blur / 2.0 / 1.7))));
    return image;
}

const QImage &cachedShadow(QSize cardSize, qreal radius, const ShadowSpec &spec)
{
    // Cards come in a handful of sizes; keep the most recent few.
    static QHash<QString, QImage> cache;
    // Opacity and offset are left out of the key because they apply at draw time, so specs with
    // equal blur share one mask.
    const QString key =
        QStringLiteral("%1x%2/%3/%4").arg(cardSize.width()).arg(cardSize.height()).arg(radius).arg(spec.blur);
    auto it = cache.find(key);
    if (it == cache.end()) {
        // Past 64 entries the whole cache is emptied. A returned reference lasts only until the
        // next insert, which is why paintShadows finishes with one mask before asking for the
        // next.
        if (cache.size() > 64)
            cache.clear();
        it = cache.insert(key, shadowImage(cardSize, radius, spec));
    }
    return *it;
}

} // namespace

namespace CardSurface {

QMargins shadowReach()
{
    // Matches the ambient padding of 20: the top reaches 20 - 12 = 8 and the bottom 20 + 12 = 32,
    // because that shadow is drawn 12 pixels lower.
    const int blur = int(std::ceil(ambientShadow.blur)) + 2;
    return QMargins(blur, blur - int(ambientShadow.offsetY), blur, blur + int(ambientShadow.offsetY));
}

void paintShadows(QPainter &painter, const QRectF &card, qreal radius)
{
    const QSize size = card.size().toSize();
    if (size.isEmpty())
        return;
    const QColor shade = colorFromHex(QStringLiteral("#1e293b"));
    for (const ShadowSpec &spec : {ambientShadow, contactShadow}) {
        const QImage &mask = cachedShadow(size, radius, spec);
        QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        {
            QPainter p(&tinted);
            p.drawImage(0, 0, mask);
            // SourceIn keeps the mask's alpha and replaces its black with the slate shade.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(tinted.rect(), shade);
        }
        const int pad = int(std::ceil(spec.blur)) + 2;
        painter.save();
        painter.setOpacity(painter.opacity() * spec.opacity);
        // Moving up and left by the padding lines the mask's card area up with the card; offsetY
        // then moves it down.
        painter.drawImage(QPointF(card.left() - pad, card.top() - pad + spec.offsetY), tinted);
        painter.restore();
    }
}

void paintFill(QPainter &painter, const QRectF &card, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::surface());
    painter.drawRoundedRect(card, radius, radius);
    painter.restore();
}

void paintBorder(QPainter &painter, const QRectF &card, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The hairline lies wholly inside the card: the path is inset by half its width.
    QPen border(Palette::line(), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    border.setMiterLimit(10);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same half pixel, so the inset curve stays concentric with the
    // fill.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.restore();
}

void paintSurface(QPainter &painter, const QRectF &card, qreal radius)
{
    paintFill(painter, card, radius);
    paintBorder(painter, card, radius);
}

void paint(QPainter &painter, const QRectF &card, qreal radius)
{
    paintShadows(painter, card, radius);
    paintSurface(painter, card, radius);
}

} // namespace CardSurface

class CardShadow : public QWidget {
public:
    CardShadow(CardFrame *card, QWidget *parent) : QWidget(parent), m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The guarded pointer becomes null once the card is deleted, and then nothing is painted.
        if (!m_card)
            return;
        QPainter painter(this);
        const QMargins reach = CardSurface::shadowReach();
        // Drawing at the reach offset places the card outline where the card itself sits inside
        // the larger shadow widget.
        CardSurface::paintShadows(
            painter, QRectF(reach.left(), reach.top(), m_card->width(), m_card->height()), m_card->radius());
    }

private:
    QPointer<CardFrame> m_card;
};

// The hairline laid over the card's content: children are not clipped to the
// card and may reach its edge, but the border stays on top of them.
class CardBorder : public QWidget {
public:
    explicit CardBorder(CardFrame *card) : QWidget(card), m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        CardSurface::paintBorder(painter, QRectF(rect()), m_card->radius());
    }

private:
    CardFrame *m_card;
};

CardFrame::CardFrame(qreal radius, QWidget *parent) : QFrame(parent), m_radius(radius)
{
    setAttribute(Qt::WA_StyledBackground, false);
    setObjectName(QStringLiteral("card"));
    m_border = new CardBorder(this);
    m_border->setGeometry(rect());
}

CardFrame::~CardFrame()
{
    // The shadow is a child of the card's parent, not of the card, so it is deleted here. If the
    // parent has already deleted it, the guarded pointer is null and this does nothing.
    delete m_shadow;
}

void CardFrame::setRadius(qreal radius)
{
    m_radius = radius;
    update();
    if (m_border)
        m_border->update();
    if (m_shadow)
        m_shadow->update();
}

void CardFrame::paintEvent(QPaintEvent *)
{
    // The border is drawn by the overlay, above the children.
    QPainter painter(this);
    CardSurface::paintFill(painter, QRectF(rect()), m_radius);
}

bool CardFrame::event(QEvent *event)
{
    const bool result = QFrame::event(event);
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        // A new child would otherwise be stacked above the border.
        if (m_border && static_cast<QChildEvent *>(event)->child() != m_border)
            m_border->raise();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (m_border)
            m_border->setGeometry(rect());
        syncShadow();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        syncShadow();
        break;
    default:
        break;
    }
    return result;
}

void CardFrame::syncShadow()
{
    // Resizing, showing and restacking the shadow can send events that lead back here through
    // event(); the flag, reset by the scope guard, stops that recursion.
    if (m_syncing)
        return;
    m_syncing = true;
    const auto done = qScopeGuard([this] { m_syncing = false; });
    QWidget *host = parentWidget();
    // A card that is a window, or has no parent, has no sibling layer for the shadow to live in,
    // so the shadow is removed.
    if (!host || isWindow()) {
        delete m_shadow;
        return;
    }
    // After a reparent, the old shadow still belongs to the previous parent; it is deleted and
    // rebuilt in the new one.
    if (m_shadow && m_shadow->parentWidget() != host)
        delete m_shadow;
    if (!m_shadow)
        m_shadow = new CardShadow(this, host);
    const QMargins reach = CardSurface::shadowReach();
    m_shadow->setGeometry(geometry().marginsAdded(reach));
    m_shadow->setVisible(isVisible());
    if (m_shadow->isVisible()) {
        m_shadow->stackUnder(this);
    }
    m_shadow->update();
}

} // namespace kestova
