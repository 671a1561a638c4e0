#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace kestova {

// One per-field comparison inside a trace record.
struct NelkaFieldTrace {
    enum class Verdict { match, diff, fill, blank, parserOnly };

    QUuid id = QUuid::createUuid();
    QString field;
    std::optional<double> parser;
    std::optional<double> nelka;
    std::optional<double> confidence;
    Verdict verdict = Verdict::blank;

    static QString rawValue(Verdict v);
    static std::optional<Verdict> verdictFromRaw(const QString &raw);
};

// One event of the learned parser: a training run or a graduation change.
struct NelkaTraceRecord {
    QString id;
    QDateTime time;
    QString merchantParser;
    std::optional<QString> merchantNelka;
    QList<NelkaFieldTrace> fields;
    QStringList flags;
    qint64 moneyProposed = 0;
    qint64 moneyApplied = 0;
    QStringList sanityCaught;
    std::optional<QString> dateSeen;
    std::optional<QString> receiptNoSeen;
};

// In-memory journal of the learned parser's events, newest last, capped at
// 1000 records; never written to disk. GUI thread only: producers on other
// threads hand their record over with a queued call.
class NelkaTraceStore : public QObject {
    Q_OBJECT
public:
    static NelkaTraceStore &shared();

    explicit NelkaTraceStore(QObject *parent = nullptr) : QObject(parent) {}

    const QList<NelkaTraceRecord> &records() const { return m_records; }
    qsizetype cap() const { return m_cap; }

    void record(const NelkaTraceRecord &record);

    // Queues `record` onto the shared store's thread; callable from any thread.
    static void post(NelkaTraceRecord record);

signals:
    void recordsChanged();

private:
    QList<NelkaTraceRecord> m_records;
    qsizetype m_cap = 1000;
};

} // namespace kestova
