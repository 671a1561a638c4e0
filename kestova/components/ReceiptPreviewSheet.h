#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QLabel;

namespace kestova {

class ElidedLabel;
class QLEngineView;

// A sheet that previews one stored receipt (PDF or image): a header with the
// file-type symbol, the file name cut in the middle and a close button, above
// the file's preview. Escape and the close button close it.
//
// The presenter passes only paths of our own receipt copies (checked with
// DataStore::isInsideReceiptsFolder); the preview itself reads regular files
// of bounded size and says when it cannot show one.
class ReceiptPreviewSheet : public QDialog {
    Q_OBJECT
public:
    explicit ReceiptPreviewSheet(const QString &path, QWidget *parent = nullptr);

    // The symbol of a file's type, chosen by its extension.
    static QString iconName(const QString &path);

    // Shows the preview of `path` over `parent` in `sheet`, unless `sheet`
    // still shows one; the sheet goes once it is closed.
    static void openOnce(QPointer<ReceiptPreviewSheet> &sheet, const QString &path, QWidget *parent);
    // `sheet` while it is shown, else null.
    static ReceiptPreviewSheet *shown(const QPointer<ReceiptPreviewSheet> &sheet);

    const QString &path() const { return m_path; }
    QLEngineView *preview() const { return m_preview; }
    ElidedLabel *nameLabel() const { return m_name; }
    QLabel *iconLabel() const { return m_icon; }
    QAbstractButton *closeButton() const { return m_close; }

    // The size it asks for; the screen may give it less.
    QSize sizeHint() const override { return {740, 880}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QLabel *m_icon = nullptr;
    ElidedLabel *m_name = nullptr;
    QAbstractButton *m_close = nullptr;
    QLEngineView *m_preview = nullptr;
};

} // namespace kestova
