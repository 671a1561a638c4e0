#pragma once

#include <QString>
#include <QWidget>

namespace kestova {

class QLEngineView;

// The column beside an editor's form that previews the stored receipt: a
// "Receipt" header over the file's preview, 420 wide whatever the window.
class ReceiptSidePanel : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptSidePanel(const QString &path, QWidget *parent = nullptr);

    static constexpr int panelWidth = 420;

    QLEngineView *preview() const { return m_preview; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLEngineView *m_preview;
};

} // namespace kestova
