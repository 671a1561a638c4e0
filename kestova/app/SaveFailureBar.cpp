/*
 * Shows a warning bar for failed saves, with a fixed title, a selectable detail text and a Retry
 * button, all fed by a SaveFailureModel it owns. render pulls every value from the model and runs
 * at construction and on each changed signal. It also shows or hides the whole bar.
 */
#include "kestova/app/SaveFailureBar.h"

#include "kestova/app/SaveFailureModel.h"
#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/Palette.h"

#include <QLabel>

namespace kestova {

SaveFailureBar::SaveFailureBar(DataStore &store, QWidget *parent)
    : NoticeBar(10, 11, 2, parent), m_model(std::make_unique<SaveFailureModel>(store))
{
    setObjectName(QStringLiteral("saveFailureBar"));
    m_title = addText(SaveFailureModel::title, Fonts::text(13.5, QFont::DemiBold), Palette::ink(), false);
    m_title->setObjectName(QStringLiteral("saveFailureTitle"));
    m_detail = addText(QString(), Fonts::text(12.5, QFont::Normal), Palette::inkBody(), true);
    m_detail->setObjectName(QStringLiteral("saveFailureDetail"));
    m_retry = StyledButton::secondary(SaveFailureModel::retryLabel, false, content());
    m_retry->setObjectName(QStringLiteral("saveRetry"));
    addTrailing(m_retry, Qt::AlignVCenter);

    SaveFailureModel *m = m_model.get();
    // With the model as context, clicks stop reaching it once it is gone. The task retry returns
    // is discarded here.
    connect(m_retry, &QPushButton::clicked, m, [m] { m->retry(); });
    connect(m, &SaveFailureModel::changed, this, &SaveFailureBar::render);
    render();
}

SaveFailureBar::~SaveFailureBar() = default;

void SaveFailureBar::render()
{
    const SaveFailureModel &m = *m_model;
    m_detail->setText(m.detail());
    // While retrying, the button reads Retrying…, is disabled and shows its busy state, so a
    // second click cannot start another retry.
    m_retry->setText(m.retrying() ? SaveFailureModel::retryingLabel : SaveFailureModel::retryLabel);
    m_retry->setEnabled(!m.retrying());
    m_retry->setBusy(m.retrying());
    setVisible(m.shown());
}

} // namespace kestova
