#pragma once

#include <QLabel>

namespace kestova {

// The bold heading of a dashboard card.
class CardTitle : public QLabel {
    Q_OBJECT
public:
    explicit CardTitle(const QString &text, QWidget *parent = nullptr);
};

} // namespace kestova
