#pragma once

#include "kestova/screens/planning/SubscriptionsModel.h"

#include <QWidget>

#include <memory>

class QAbstractButton;

namespace kestova {

class AdaptiveGrid;
class DataStore;
class ScreenHeader;

// The subscriptions screen: the header with "Add subscription", three key
// figures and one card per subscription with its "Manage" button.
class SubscriptionsView : public QWidget {
    Q_OBJECT
public:
    explicit SubscriptionsView(DataStore &store, QWidget *parent = nullptr);
    explicit SubscriptionsView(std::unique_ptr<SubscriptionsModel> model, QWidget *parent = nullptr);
    ~SubscriptionsView() override;

    SubscriptionsModel &model() const { return *m_model; }
    QAbstractButton *addButton() const { return m_add; }
    AdaptiveGrid *figures() const { return m_figures; }
    AdaptiveGrid *grid() const { return m_grid; }
    // The "Manage" button of a subscription's card, or null.
    QAbstractButton *manageButton(const QString &id) const;

private:
    void render();

    std::unique_ptr<SubscriptionsModel> m_model;
    ScreenHeader *m_header = nullptr;
    QAbstractButton *m_add = nullptr;
    AdaptiveGrid *m_figures = nullptr;
    AdaptiveGrid *m_grid = nullptr;
};

} // namespace kestova
