#include "kestova/app/SaveFailureBar.h"

#include "kestova/app/SaveFailureModel.h"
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

// The bar's content lines up with the shell's column of screens.
constexpr int saveBarColumn = 1140;

} // namespace

SaveFailureBar::SaveFailureBar(DataStore &store, QWidget *parent)
    : QWidget(parent), m_model(std::make_unique<SaveFailureModel>(store))
{
    setObjectName(QStringLiteral("saveFailureBar"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(20, 10, 20, 11);
    outer->setSpacing(0);

    auto *content = new QWidget(this);
    content->setMaximumWidth(saveBarColumn);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *mark = new QLabel(content);
    mark->setPixmap(IconRegistry::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                         Palette::warningInk(), 18, devicePixelRatioF()));
    row->addWidget(mark, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title =
        plainLabel(SaveFailureModel::title, Fonts::text(13.5, QFont::DemiBold), Palette::ink(), content);
    m_title->setObjectName(QStringLiteral("saveFailureTitle"));
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    m_detail = plainLabel(QString(), Fonts::text(12.5, QFont::Normal), Palette::inkBody(), content);
    m_detail->setObjectName(QStringLiteral("saveFailureDetail"));
    m_detail->setWordWrap(true);
    // A path in the reason is read, and copied, whole.
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);

    m_retry = StyledButton::secondary(SaveFailureModel::retryLabel, false, content);
    m_retry->setObjectName(QStringLiteral("saveRetry"));
    row->addWidget(m_retry, 0, Qt::AlignVCenter);

    outer->addStretch(1);
    outer->addWidget(content, 100);
    outer->addStretch(1);

    SaveFailureModel *m = m_model.get();
    connect(m_retry, &QPushButton::clicked, m, [m] { m->retry(); });
    connect(m, &SaveFailureModel::changed, this, &SaveFailureBar::render);
    render();
}

SaveFailureBar::~SaveFailureBar() = default;

void SaveFailureBar::render()
{
    const SaveFailureModel &m = *m_model;
    m_detail->setText(m.detail());
    m_retry->setText(m.retrying() ? SaveFailureModel::retryingLabel : SaveFailureModel::retryLabel);
    m_retry->setEnabled(!m.retrying());
    m_retry->setBusy(m.retrying());
    setVisible(m.shown());
}

void SaveFailureBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::warningTint());
    painter.fillRect(QRect(0, height() - 1, width(), 1), Palette::line());
}

} // namespace kestova
