#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <limits>
#include <optional>

class QAbstractButton;
class QLabel;
class QMessageBox;
class QScrollArea;

namespace kestova {

class StyledButton;

// The frame of every record editor sheet: a title bar with a close button, a
// scrolling form (optionally beside a side panel), and a footer with the
// delete action, Cancel and the save button. The chrome never closes the sheet
// itself: each button only calls the editor's action. Deleting needs a
// confirmation.
class EditorChrome : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString saveLabel;
        // No delete button unless both the label and the action are given.
        std::optional<QString> deleteLabel;
        qreal minWidth = 460;                                    // 0 or less: none
        qreal maxWidth = std::numeric_limits<qreal>::infinity(); // infinite or NaN: none
        qreal minHeight = 360;                                   // 0 or less: none
        qreal contentBottomPadding = 22;
        std::function<void()> onCancel;
        std::function<void()> onSave;
        std::function<void()> onDelete;
        QWidget *sidePanel = nullptr;
    };

    // Page sizing with a side panel; otherwise the sheet fits its content.
    enum class Sizing { fitted, page };

    EditorChrome(Options options, QWidget *content, QWidget *parent = nullptr);
    ~EditorChrome() override;

    static bool appliesMinWidth(qreal minWidth) { return minWidth > 0; }
    static bool appliesMaxWidth(qreal maxWidth) { return maxWidth < std::numeric_limits<qreal>::infinity(); }
    static bool appliesMinHeight(qreal minHeight) { return minHeight > 0; }

    QString title() const { return m_options.title; }
    Sizing sizing() const { return m_options.sidePanel ? Sizing::page : Sizing::fitted; }
    QWidget *content() const { return m_content; }
    QWidget *sidePanel() const { return m_options.sidePanel; }

    QAbstractButton *closeButton() const { return m_close; }
    StyledButton *cancelButton() const { return m_cancel; }
    StyledButton *saveButton() const { return m_save; }
    // Null when the editor offers no deletion.
    QAbstractButton *deleteButton() const { return m_delete; }
    QScrollArea *formArea() const { return m_scroll; }

    bool showDeleteConfirm() const { return m_showDeleteConfirm; }
    // The open delete confirmation, or null.
    QMessageBox *deleteConfirmation() const;

    static QString deleteMessage();

    // A line over the footer saying why the last save or deletion did not
    // happen (the form stays as it was typed); empty hides it.
    void setNotice(const QString &text);
    QString notice() const;
    QWidget *noticeRow() const { return m_noticeRow; }

    QSize sizeHint() const override;

private:
    void askToDelete();

    Options m_options;
    QWidget *m_content;
    QAbstractButton *m_close;
    QAbstractButton *m_delete = nullptr;
    StyledButton *m_cancel;
    StyledButton *m_save;
    QScrollArea *m_scroll;
    QPointer<QMessageBox> m_confirm;
    QWidget *m_noticeRow = nullptr;
    QLabel *m_noticeText = nullptr;
    bool m_showDeleteConfirm = false;
};

} // namespace kestova
