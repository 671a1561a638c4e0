#pragma once

#include <QWidget>

class QLineEdit;

namespace kestova {

class DataStore;

// The command bar's search field, bound two-way to the store's transaction
// search text. Any change of that text to something non-empty opens the
// transactions section; so does Return with text in the field.
class SearchField : public QWidget {
    Q_OBJECT
public:
    explicit SearchField(DataStore &store, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    // Puts focus in the field with its text selected (Ctrl+F).
    void takeFocus();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followStore();

    DataStore &m_store;
    QLineEdit *m_edit;
    QString m_seen;
};

} // namespace kestova
