#pragma once

#include "kestova/screens/receipts/NelkaGraduationModel.h"

#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>

class QLabel;
class QListView;
class QPushButton;
class QSpacerItem;

namespace kestova {

// Paints one line of the field-graduation list: a section title, or a field
// with its badge, progress bar and statistics in green (graduated) or
// orange (learning).
class GraduationRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QColor graduatedColor();
    static QColor learningColor();

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The field-graduation screen: whether Nelka still learns each field from
// the language model or owns it, with Refresh and Reset. The presenter (the
// settings' about sheet) gives it its frame and close button.
class NelkaGraduationView : public QWidget {
    Q_OBJECT
public:
    explicit NelkaGraduationView(QWidget *parent = nullptr);
    explicit NelkaGraduationView(std::unique_ptr<NelkaGraduationModel> model, QWidget *parent = nullptr);
    ~NelkaGraduationView() override;

    NelkaGraduationModel &model() const { return *m_model; }

    // Keeps `width` free at the header's trailing end, for a presenter that
    // lays a close button over the top trailing corner.
    void reserveHeaderCorner(int width);

    // ---- parts, for tests ----
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *resetButton() const { return m_reset; }
    QListView *list() const { return m_list; }

private:
    void build();
    void render();

    std::unique_ptr<NelkaGraduationModel> m_model;
    QLabel *m_summary = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_reset = nullptr;
    QListView *m_list = nullptr;
    QSpacerItem *m_corner = nullptr;
};

} // namespace kestova
