/*
 * Keeps one shared in-memory journal of learned-parser events on the GUI thread. shared() creates
 * the store on first use and moves it to the application's thread. record() appends a record,
 * drops the oldest past the cap and signals the change. post() hands a record to record() through
 * invokeMethod, so a worker thread's call is queued onto the store's thread. Verdicts convert to
 * and from their raw text through one table.
 */
#include "kestova/learning/NelkaTraceStore.h"

#include "kestova/model/RawValueTable.h"

#include <QCoreApplication>
#include <QThread>

namespace kestova {

namespace {

using Verdict = NelkaFieldTrace::Verdict;
constexpr auto verdictTexts = rawValueTable<Verdict>({
    {Verdict::match, u"match"},
    {Verdict::diff, u"diff"},
    {Verdict::fill, u"fill"},
    {Verdict::blank, u"blank"},
    {Verdict::parserOnly, u"parser-only"},
});

} // namespace

QString NelkaFieldTrace::rawValue(Verdict v)
{
    return verdictTexts.text(v);
}

std::optional<NelkaFieldTrace::Verdict> NelkaFieldTrace::verdictFromRaw(const QString &raw)
{
    return verdictTexts.find(raw);
}

NelkaTraceStore &NelkaTraceStore::shared()
{
    // Lives on the GUI thread for the whole run.
    static NelkaTraceStore *store = [] {
        // Heap-allocated and never deleted, so the reference that post() captures stays valid for
        // the whole run.
        auto *s = new NelkaTraceStore;
        // Without an application instance, the store stays on whichever thread first calls
        // shared().
        if (QCoreApplication::instance())
            s->moveToThread(QCoreApplication::instance()->thread());
        return s;
    }();
    return *store;
}

void NelkaTraceStore::record(const NelkaTraceRecord &record)
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_records.append(record);
    // Example: with a cap of 1000, the 1001st append removes one record at index 0, the oldest.
    if (m_records.size() > m_cap)
        m_records.remove(0, m_records.size() - m_cap);
    emit recordsChanged();
}

void NelkaTraceStore::post(NelkaTraceRecord record)
{
    NelkaTraceStore &store = shared();
    // AutoConnection runs record() at once on the store's thread and queues it from any other
    // thread.
    QMetaObject::invokeMethod(
        &store, [&store, record = std::move(record)] { store.record(record); }, Qt::AutoConnection);
}

} // namespace kestova
