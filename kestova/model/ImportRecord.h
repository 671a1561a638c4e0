#pragma once

#include "kestova/model/JsonPath.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// One row of the receipt import queue. The display texts are free text:
// "Parsing…", "Processing…", "Reading…" end in U+2026, "—" is U+2014.
struct ImportRecord {
    QString id; // "r-…" for rows the pipeline makes
    QString name;
    QString merchant;
    QString amount;
    QString status;
    QString time;
    std::optional<QString> thumb;
    std::optional<QString> storedPath;
    std::optional<QString> linkedTxnId;
    std::optional<QString> linkedInvId;
    qint64 retryCount = 0;
    // Why the last reading failed ("“lunch.png” is empty."), in the reader's
    // words; none when it did not fail, or failed without a reason of its own.
    // Stored, so the next session still says why.
    std::optional<QString> failure;
    // Transient: written when set, never read back, so every row loads
    // without progress.
    std::optional<double> progress;

    // Status texts the pipeline writes and the start-up and retry sweeps look for.
    static inline const QString parsingStatus = QStringLiteral("Parsing\u2026");
    static inline const QString scanFailedStatus = QStringLiteral("Scan Failed");
    // The progress a row has from the moment its reading starts; below it
    // the row is only waiting (copied, or queued behind another receipt).
    static constexpr double readingProgress = 0.4;

    static ImportRecord fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<ImportRecord> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const ImportRecord &) const = default;
};

} // namespace kestova
