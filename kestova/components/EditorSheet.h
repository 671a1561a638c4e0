#pragma once

#include "kestova/components/EditorChrome.h"

#include <QDialog>
#include <QList>

namespace kestova {

// The dialog every record editor is: the editor frame filling it, titled as
// the frame is. Escape and the window's close button cancel as the frame's
// Cancel does, through the editor; Return saves. The sheet opens with focus
// in its first input, and Tab walks the close button, the inputs in reading
// order, then the footer. Each editor fills in its form and its actions.
class EditorSheet : public QDialog {
    Q_OBJECT
public:
    ~EditorSheet() override;

    EditorChrome *chrome() const { return m_chrome; }

    void reject() override;
    QSize sizeHint() const override;

protected:
    explicit EditorSheet(QWidget *parent = nullptr);

    // Builds the frame around `content` with `options`. `fields` are the
    // form's rows in reading order; every input inside them is a Tab stop in
    // that order, and the first one has focus when the sheet opens.
    void setUpChrome(EditorChrome::Options options, QWidget *content, const QList<QWidget *> &fields);
    // Chains the Tab stops again after the editor changed its rows.
    void setFields(const QList<QWidget *> &fields);
    // The editor's model has decided to close: the sheet goes without asking.
    void closeNow();
    // Whether a close that reaches reject() is already decided and needs no
    // cancel through the editor; by default once closeNow() ran.
    virtual bool closeDecided() const { return m_closing; }
    // Return and Enter save unless the editor takes them first (a combo's
    // typed value, say); returns whether it did.
    virtual bool takeReturn() { return false; }
    // The width the sheet asks for when its frame would be narrower.
    void setIdealWidth(int width) { m_idealWidth = width; }

    void keyPressEvent(QKeyEvent *event) override;

private:
    EditorChrome *m_chrome = nullptr;
    std::function<void()> m_onCancel;
    std::function<void()> m_onSave;
    bool m_closing = false;
    int m_idealWidth = 0;
};

} // namespace kestova
