#pragma once

#include <QLayout>
#include <QList>

namespace kestova {

// A layout that places its items itself and whose height follows its width.
// The widgets it holds are children of the layout's widget, not of a box of
// their own, so card shadows may fall outside their cell.
class ArrangedLayout : public QLayout {
    Q_OBJECT
public:
    explicit ArrangedLayout(QWidget *parent = nullptr);
    ~ArrangedLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    void setGeometry(const QRect &rect) override;

    // The widgets held, shown or not, in order.
    QList<QWidget *> widgets() const;

    // The height `item` wants at `width`, never below its minimum.
    static int preferredHeight(const QLayoutItem *item, int width);

protected:
    virtual void arrange(const QRect &rect) = 0;
    // The items that take room (hidden widgets do not).
    QList<QLayoutItem *> shownItems() const;

private:
    QList<QLayoutItem *> m_items;
};

} // namespace kestova
