/*
 * Wraps a frameless line edit in a rounded pill and keeps it in step with the store's transaction
 * search text in both directions. User edits go straight to the store. Store changes come back
 * through followStore, which updates the edit only when its text differs and opens the
 * transactions section when the text changes to something non-empty. m_seen starts as the store's
 * text, so the first signal compares against it rather than an empty value.
 */
#include "kestova/app/SearchField.h"

#include "kestova/components/ControlLook.h"
#include "kestova/store/DataStore.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Fonts.h"
#include "kestova/ui/theme/IconRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace kestova {

SearchField::SearchField(DataStore &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_seen(store.txSearch())
{
    setObjectName(QStringLiteral("searchField"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(6);
    auto *icon = new QLabel(this);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("magnifyingglass"),
                                         colorFromHex(QStringLiteral("#939aa6")), 12, devicePixelRatioF()));
    row->addWidget(icon);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("searchText"));
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(QStringLiteral("Search"));
    m_edit->setFont(Fonts::text(13));
    m_edit->setFixedWidth(120);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    m_edit->setText(store.txSearch());
    row->addWidget(m_edit);

    // textEdited fires only for user edits, not for setText, so updating the edit from the store
    // never loops back into setTxSearch.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) { m_store.setTxSearch(text); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (!m_store.txSearch().isEmpty())
            m_store.navigate(Section::transactions);
    });
    connect(&store, &DataStore::txSearchChanged, this, &SearchField::followStore);
    ControlLook::repaintOnFocusWithin(this);
}

void SearchField::takeFocus()
{
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
}

void SearchField::followStore()
{
    const QString text = m_store.txSearch();
    // The comparison avoids resetting the cursor and selection when the store echoes back what the
    // user just typed.
    if (m_edit->text() != text)
        m_edit->setText(text);
    // Only a real change counts, and only towards some text.
    if (text == m_seen)
        return;
    m_seen = text;
    // For example, clearing the field records an empty m_seen without navigating, and typing "a"
    // afterwards differs from it and opens transactions.
    if (!text.isEmpty())
        m_store.navigate(Section::transactions);
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colorFromHex(QStringLiteral("#dadee7")), 1));
    painter.setBrush(Qt::white);
    // A radius of half the height gives the pill shape, on the same half-pixel inset the
    // navigation bar uses.
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    // The ring follows the inner edit's focus, since the edit draws no frame of its own.
    if (m_edit->hasFocus())
        ControlLook::paintFocusRing(painter, QRectF(rect()), -1);
}

} // namespace kestova
