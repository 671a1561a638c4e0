#include "kestova/learning/NelkaTraceStore.h"

#include <QCoreApplication>
#include <QThread>

namespace kestova {

QString NelkaFieldTrace::rawValue(Verdict v)
{
    switch (v) {
    case Verdict::match:
        return QStringLiteral("match");
    case Verdict::diff:
        return QStringLiteral("diff");
    case Verdict::fill:
        return QStringLiteral("fill");
    case Verdict::blank:
        return QStringLiteral("blank");
    case Verdict::parserOnly:
        return QStringLiteral("parser-only");
    }
    return {};
}

std::optional<NelkaFieldTrace::Verdict> NelkaFieldTrace::verdictFromRaw(const QString &raw)
{
    for (Verdict v : {Verdict::match, Verdict::diff, Verdict::fill, Verdict::blank, Verdict::parserOnly})
        if (rawValue(v) == raw)
            return v;
    return std::nullopt;
}

NelkaTraceStore &NelkaTraceStore::shared()
{
    // Lives on the GUI thread for the whole run.
    static NelkaTraceStore *store = [] {
        auto *s = new NelkaTraceStore;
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
    if (m_records.size() > m_cap)
        m_records.remove(0, m_records.size() - m_cap);
    emit recordsChanged();
}

void NelkaTraceStore::post(NelkaTraceRecord record)
{
    NelkaTraceStore &store = shared();
    QMetaObject::invokeMethod(
        &store, [&store, record = std::move(record)] { store.record(record); }, Qt::AutoConnection);
}

} // namespace kestova
