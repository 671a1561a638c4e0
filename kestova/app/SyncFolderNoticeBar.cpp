#include "kestova/app/SyncFolderNoticeBar.h"

#include "kestova/app/SyncFolderNoticeModel.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kestova {

namespace {

QLabel *noticeText(const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *label = plainLabel(QString(), font, color, parent);
    label->setWordWrap(true);
    // Paths in the text can be selected and copied.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The width the shell's column takes at most, less its padding.
constexpr int noticeContentWidth = 1180 - 40;

} // namespace

SyncFolderNoticeBar::SyncFolderNoticeBar(DataStore &store, QWidget *parent)
    : QWidget(parent), m_model(std::make_unique<SyncFolderNoticeModel>(store))
{
    setObjectName(QStringLiteral("syncFolderNotice"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(20, 12, 20, 12);
    outer->setSpacing(0);
    auto *content = new QWidget(this);
    content->setMaximumWidth(noticeContentWidth);
    outer->addStretch(0);
    outer->addWidget(content, 1);
    outer->addStretch(0);

    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *mark = new QLabel(content);
    mark->setPixmap(IconRegistry::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                         Palette::warningInk(), 18, devicePixelRatioF()));
    row->addWidget(mark, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_title = noticeText(Fonts::text(13.5, QFont::DemiBold), Palette::ink(), content);
    m_title->setObjectName(QStringLiteral("syncNoticeTitle"));
    m_detail = noticeText(Fonts::text(12.5), Palette::inkBody(), content);
    m_detail->setObjectName(QStringLiteral("syncNoticeDetail"));
    m_problem = noticeText(Fonts::text(12.5, QFont::Medium), Palette::warningInk(), content);
    m_problem->setObjectName(QStringLiteral("syncNoticeProblem"));
    column->addWidget(m_title);
    column->addWidget(m_detail);
    column->addWidget(m_problem);
    row->addLayout(column, 1);

    m_action = StyledButton::secondary(QString(), false, content);
    m_action->setObjectName(QStringLiteral("syncNoticeAction"));
    row->addWidget(m_action, 0, Qt::AlignTop);

    SyncFolderNoticeModel *m = m_model.get();
    connect(m_action, &QPushButton::clicked, m, &SyncFolderNoticeModel::act);
    connect(m, &SyncFolderNoticeModel::changed, this, &SyncFolderNoticeBar::render);
    render();
}

SyncFolderNoticeBar::~SyncFolderNoticeBar() = default;

void SyncFolderNoticeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::warningTint());
    painter.fillRect(QRect(0, height() - 1, width(), 1), Palette::line());
}

void SyncFolderNoticeBar::render()
{
    const SyncFolderNoticeModel &m = *m_model;
    const bool shown = m.kind() != SyncFolderNoticeModel::Kind::none;
    if (shown) {
        m_title->setText(m.title());
        m_detail->setText(m.detail());
        const std::optional<QString> problem = m.problem();
        m_problem->setText(problem.value_or(QString()));
        m_problem->setVisible(problem.has_value());
        m_action->setText(m.actionLabel());
    }
    setVisible(shown);
}

} // namespace kestova
