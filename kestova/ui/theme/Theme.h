#pragma once

#include "kestova/ui/theme/AccentDayStore.h"
#include "kestova/ui/theme/Color.h"

#include <QColor>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace kestova {

// The accent colour of the interface: the accent of the day unless a manual
// accent is set. Views read it through Theme::current().
class Theme : public QObject {
    Q_OBJECT
public:
    explicit Theme(std::unique_ptr<AccentDayStore> store = {}, QObject *parent = nullptr);
    ~Theme() override;

    static const QStringList &accentPalette();
    static constexpr const char *defaultAccent = "#3f6ea3";

    // Computed on every read: the stored record decides the day's colour.
    QString accentHex() const;

    const std::optional<QString> &manualAccent() const { return m_manualAccent; }
    void setManualAccent(std::optional<QString> accent);

    // The four accent shades.
    QColor accentColor() const;
    QColor accentPressedColor() const; // 14 % toward black
    QColor accentTextColor() const;    // 30 % toward black
    QColor accentTint() const;         // 87 % toward white

    // The theme views use: the one the application made, else a default one.
    static Theme &current();
    static void setCurrent(Theme *theme);

signals:
    void accentChanged();

private:
    std::optional<QString> m_manualAccent;
    std::unique_ptr<AccentDayStore> m_store;
};

} // namespace kestova
