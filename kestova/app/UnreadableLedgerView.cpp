#include "kestova/app/UnreadableLedgerView.h"

#include "kestova/app/UnreadableLedgerModel.h"
#include "kestova/components/CardSurface.h"
#include "kestova/components/ElidedLabel.h"
#include "kestova/components/PlainLabel.h"
#include "kestova/components/StyledButton.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"
#include "kestova/ui/theme/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestova {

namespace {

QLabel *unreadableText(const QString &text, qreal size, QFont::Weight weight, const QColor &color,
                       QWidget *parent)
{
    QLabel *label = plainLabel(text, Fonts::text(size, weight), color, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

UnreadableLedgerView::UnreadableLedgerView(DataStore &store, QWidget *parent)
    : QWidget(parent), m_model(std::make_unique<UnreadableLedgerModel>(store))
{
    setObjectName(QStringLiteral("unreadableLedger"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 24, 0, 0);
    outer->setSpacing(0);

    auto *card = new CardFrame(CardSurface::ordinaryRadius, this);
    card->setMaximumWidth(640);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 26, 28, 26);
    column->setSpacing(12);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    auto *mark = new QLabel(card);
    mark->setPixmap(IconRegistry::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                         Palette::warningInk(), 22, devicePixelRatioF()));
    heading->addWidget(mark, 0, Qt::AlignVCenter);
    QLabel *title = unreadableText(UnreadableLedgerModel::title, 20, QFont::Bold, Palette::ink(), card);
    title->setObjectName(QStringLiteral("unreadableTitle"));
    heading->addWidget(title, 1);
    column->addLayout(heading);

    column->addWidget(
        unreadableText(UnreadableLedgerModel::explanation, 13.5, QFont::Normal, Palette::inkBody(), card));
    m_location = new ElidedLabel(QString(), Fonts::mono(12), Palette::inkSecondary(), Qt::ElideMiddle, card);
    m_location->setObjectName(QStringLiteral("unreadableLocation"));
    m_location->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_location);
    m_status = unreadableText(QString(), 13, QFont::Medium, Palette::warningInk(), card);
    m_status->setObjectName(QStringLiteral("unreadableStatus"));
    column->addWidget(m_status);
    column->addWidget(
        unreadableText(UnreadableLedgerModel::advice, 13, QFont::Normal, Palette::inkSecondary(), card));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    buttons->setSpacing(10);
    m_tryAgain = StyledButton::accent(UnreadableLedgerModel::tryAgainLabel, false, card);
    m_tryAgain->setObjectName(QStringLiteral("tryAgain"));
    m_restore = StyledButton::secondary(UnreadableLedgerModel::restoreLabel, false, card);
    m_restore->setObjectName(QStringLiteral("restoreBackup"));
    buttons->addWidget(m_tryAgain);
    buttons->addWidget(m_restore);
    buttons->addStretch(1);
    column->addLayout(buttons);
    setTabOrder(m_tryAgain, m_restore);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(card, 4);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    UnreadableLedgerModel *m = m_model.get();
    connect(m_tryAgain, &QPushButton::clicked, m, [m] { m->tryAgain(); });
    connect(m_restore, &QPushButton::clicked, m, &UnreadableLedgerModel::restoreBackup);
    connect(m, &UnreadableLedgerModel::changed, this, &UnreadableLedgerView::render);
    render();
}

UnreadableLedgerView::~UnreadableLedgerView() = default;

void UnreadableLedgerView::render()
{
    const UnreadableLedgerModel &m = *m_model;
    m_location->setText(m.location());
    m_location->setToolTip(m.location());
    m_location->setVisible(!m.location().isEmpty());
    m_status->setText(m.retryStatus());
    m_tryAgain->setEnabled(m.tryAgainEnabled());
    m_tryAgain->setBusy(!m.tryAgainEnabled());
}

} // namespace kestova
