/*
 * Keeps one top-level window per transaction id in a hash of guarded pointers. Open reuses a live
 * window or builds one through the process-wide content factory, falling back to a titled
 * placeholder. Windows delete themselves on close, which nulls their entry, so count tallies only
 * live ones and the destructor deletes whatever is still open. Current returns the most recently
 * constructed instance while it lives.
 */
#include "kestova/app/InspectorWindows.h"

#include "kestova/ui/theme/Fonts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestova {

namespace {
InspectorWindows::ContentFactory &factory()
{
    static InspectorWindows::ContentFactory f;
    return f;
}
QPointer<InspectorWindows> g_current;
} // namespace

InspectorWindows::InspectorWindows(DataStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    // The newest instance replaces any earlier one as current; the guard goes null once that
    // instance is destroyed.
    g_current = this;
}

InspectorWindows::~InspectorWindows()
{
    for (const QPointer<QWidget> &w : std::as_const(m_windows))
        delete w.data();
}

void InspectorWindows::registerContent(ContentFactory f)
{
    factory() = std::move(f);
}

InspectorWindows *InspectorWindows::current()
{
    return g_current;
}

int InspectorWindows::count() const
{
    int n = 0;
    for (const QPointer<QWidget> &w : m_windows)
        n += w ? 1 : 0;
    return n;
}

QWidget *InspectorWindows::open(const QString &txnId)
{
    // operator[] inserts an empty guard for a new id, so closed windows leave null entries that
    // the next open of that id refills.
    QPointer<QWidget> &slot = m_windows[txnId];
    if (!slot) {
        // With no factory registered, or one that returns null, the placeholder below is built
        // instead.
        QWidget *content = factory() ? factory()(m_store, txnId) : nullptr;
        if (!content) {
            content = new QWidget;
            auto *layout = new QVBoxLayout(content);
            auto *label = new QLabel(QStringLiteral("Extraction Inspector"), content);
            label->setFont(Fonts::text(20, QFont::Bold));
            layout->addWidget(label);
            layout->addStretch(1);
        }
        // Delete on close nulls the guard, so a later open of the same id builds fresh content.
        content->setAttribute(Qt::WA_DeleteOnClose);
        content->setWindowTitle(QStringLiteral("Extraction Inspector"));
        content->resize(1160, 700);
        content->setObjectName(QStringLiteral("inspectorWindow"));
        slot = content;
    }
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

} // namespace kestova
