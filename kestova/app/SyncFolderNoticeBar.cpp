#include "kestova/app/SyncFolderNoticeBar.h"

#include "kestova/app/SyncFolderNoticeModel.h"
#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QLabel>

namespace kestova {

SyncFolderNoticeBar::SyncFolderNoticeBar(DataStore &store, QWidget *parent)
    : NoticeBar(12, 12, 4, parent), m_model(std::make_unique<SyncFolderNoticeModel>(store))
{
    setObjectName(QStringLiteral("syncFolderNotice"));
    // Paths in the texts can be selected and copied.
    m_title = addText(QString(), Fonts::text(13.5, QFont::DemiBold), Palette::ink(), true);
    m_title->setObjectName(QStringLiteral("syncNoticeTitle"));
    m_detail = addText(QString(), Fonts::text(12.5), Palette::inkBody(), true);
    m_detail->setObjectName(QStringLiteral("syncNoticeDetail"));
    m_problem = addText(QString(), Fonts::text(12.5, QFont::Medium), Palette::warningInk(), true);
    m_problem->setObjectName(QStringLiteral("syncNoticeProblem"));
    m_action = StyledButton::secondary(QString(), false, content());
    m_action->setObjectName(QStringLiteral("syncNoticeAction"));
    addTrailing(m_action, Qt::AlignTop);

    SyncFolderNoticeModel *m = m_model.get();
    connect(m_action, &QPushButton::clicked, m, &SyncFolderNoticeModel::act);
    connect(m, &SyncFolderNoticeModel::changed, this, &SyncFolderNoticeBar::render);
    render();
}

SyncFolderNoticeBar::~SyncFolderNoticeBar() = default;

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
