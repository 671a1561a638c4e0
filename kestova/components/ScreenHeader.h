#pragma once

#include <QWidget>

class QBoxLayout;
class QLabel;
class QSpacerItem;

namespace kestova {

// The heading of a main screen: a large title, a subtitle under it and the
// screen's own controls beside them. When the row does not fit, the controls
// move under the title, left-aligned.
class ScreenHeader : public QWidget {
    Q_OBJECT
public:
    // `trailing` may be null for a screen without controls.
    ScreenHeader(const QString &title, const QString &subtitle, QWidget *trailing = nullptr,
                 QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QWidget *trailing() const { return m_trailing; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

    // Whether the controls sit beside the title at this width.
    bool fitsSideBySide(int width) const;
    bool isSideBySide() const { return m_wide; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int rowSpacing = 16;
    static constexpr int minimumGap = 12;
    static constexpr int stackSpacing = 12;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int idealTitleWidth() const;
    int titleBlockHeight(int width) const;
    void arrange(bool wide);

    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_titleBlock;
    QWidget *m_trailing;
    QBoxLayout *m_row;
    QSpacerItem *m_gap;
    bool m_wide = true;
    bool m_arranged = false;
};

} // namespace kestova
