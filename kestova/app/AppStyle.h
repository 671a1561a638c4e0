#pragma once

#include <QProxyStyle>

namespace kestova {

// The Fusion style, except that the icons of the extension buttons of menu
// and tool bars (shown only when a bar overflows) are read from their files
// when first drawn: reading one probes every image format plugin of the
// system, which the window's first frame has no use for.
class AppStyle final : public QProxyStyle {
public:
    AppStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

} // namespace kestova
