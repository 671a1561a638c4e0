#pragma once

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestova::test {

// A screen as the shell shows it: in a scrolling column padded 20 pixels
// and at most 1180 wide, on the window's canvas colour.
class ShellColumn {
public:
    explicit ShellColumn(QWidget *screen)
    {
        // At most 1180 wide with its padding, centred.
        auto *column = new QWidget;
        auto *row = new QHBoxLayout(column);
        row->setContentsMargins(0, 0, 0, 0);
        auto *padded = new QWidget;
        padded->setMaximumWidth(1180);
        auto *layout = new QVBoxLayout(padded);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(screen);
        row->addWidget(padded);
        area.setWidget(column);
        area.setWidgetResizable(true);
        area.setFrameShape(QFrame::NoFrame);
        area.setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: #eef1f6; }"));
    }
    void show(QSize size)
    {
        area.resize(size);
        area.show();
        QCoreApplication::processEvents();
    }
    QScrollArea area;
};

} // namespace kestova::test
