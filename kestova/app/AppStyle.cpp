/*
 * Wraps the Fusion style so that the two tool bar extension button icons are built only when first
 * painted, measured or turned into a pixmap; every other standard icon goes straight to the base
 * style. For those two, standardIcon returns an icon backed by a deferred engine holding a
 * closure. The closure captures guarded pointers to the widget and the base style, plus the
 * widget's layout direction, because the caller's style option does not outlive the call. The
 * engine keeps the built icon after the first request, so later draws reuse it.
 */
#include "kestova/app/AppStyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

#include <functional>
#include <optional>
#include <utility>

namespace kestova {

namespace {

// An icon made by `make` the first time it is drawn or measured.
class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        made().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return made().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return made().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Forwards the scale as the device pixel ratio of QIcon's pixmap overload.
        return made().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return made().availableSizes(mode, state);
    }
    // Answers without calling made(), so a null check never forces the icon to be built.
    bool isNull() override { return false; }
    // The copy takes the closure and any icon already built; a clone made before the first draw
    // builds its own icon separately.
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }

private:
    // Builds the icon on the first call only; each later call returns the stored one.
    QIcon &made()
    {
        if (!m_icon)
            m_icon = m_make();
        return *m_icon;
    }

    std::function<QIcon()> m_make;
    std::optional<QIcon> m_icon;
};

} // namespace

// QProxyStyle takes ownership of the Fusion style made here.
AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(icon, option, widget);
    // The option is the caller's, gone by the time the icon is drawn; the
    // widget may be too.
    const QPointer<const QWidget> owner(widget);
    const QPointer<QStyle> base(baseStyle());
    // Read now, while the widget is known to exist; left-to-right when there is no widget.
    const Qt::LayoutDirection direction = widget ? widget->layoutDirection() : Qt::LeftToRight;
    return QIcon(new DeferredIconEngine([icon, owner, base, direction] {
        // If the base style is gone by the first draw, the engine stores and reuses a null icon.
        if (!base)
            return QIcon();
        QStyleOption drawn;
        drawn.direction = direction;
        // owner.data() is null once the widget is destroyed.
        return base->standardIcon(icon, &drawn, owner.data());
    }));
}

} // namespace kestova
