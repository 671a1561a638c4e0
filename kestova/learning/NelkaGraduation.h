#pragma once

#include "nelka/NelkaFieldType.h"
#include "nelka/NelkaGradField.h"
#include "nelka/NelkaSchema.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace kestova {

// Field graduation on the application side: one JSON file holding the
// graduation record of every field key, the rule for when the learned parser
// agrees with the language model, and the fixed policy. Callable from any
// thread; every operation is serialised by one process-wide lock.
//
// The records are read from the file once and then kept in memory. Changes
// are written by one background writer, so a reading of a receipt never waits
// for the disk: while a write runs, newer states replace each other and only
// the newest is written next. `flush` waits for that writer; the store calls
// it when it signs out or closes, and it runs once more when the application
// object goes, so nothing observed is lost.
class NelkaGraduation {
public:
    enum class Scope { receipt, vendor };

    struct Descriptor {
        QString key;
        QString label;
        nelka::NelkaFieldType kind = nelka::NelkaFieldType::text;
        Scope scope = Scope::receipt;

        bool operator==(const Descriptor &) const = default;
        QJsonObject toJson() const;
        static std::optional<Descriptor> fromJson(const QJsonObject &json);
    };

    struct Observation {
        QString key;
        nelka::NelkaFieldType kind = nelka::NelkaFieldType::text;
        std::optional<QString> nelkaValue;
        std::optional<QString> fmValue;
    };

    struct Store {
        QHash<QString, nelka::NelkaGradField> fields;

        QJsonObject toJson() const;
        static std::optional<Store> fromJson(const QJsonObject &json);
    };

    struct Report {
        Descriptor descriptor;
        nelka::NelkaGradState state = nelka::NelkaGradState::learning;
        qint64 streak = 0;
        double promotion = 0;
        qint64 applicable = 0;
        double agreement = 0;
        std::optional<QDateTime> graduatedAt;
        qint64 demotions = 0;
        qint64 userCorrections = 0;
    };

    struct ObserveResult {
        QList<nelka::NelkaGradTransition> transitions;
        QSet<QString> graduated;
    };

    static const nelka::NelkaGradPolicy policy;

    static QString rawValue(Scope scope);
    static QString folderPath();
    static QString filePath();

    // The schema whose fields graduate: the learning adapter's engine schema
    // once it is wired, the built-in receipt schema until then.
    static void setSchemaSource(std::function<nelka::NelkaSchema()> source);

    static QList<Descriptor> allDescriptors();
    static bool agrees(const QString &a, const QString &b, nelka::NelkaFieldType kind);
    static ObserveResult observe(const QList<Observation> &observations);
    static std::optional<nelka::NelkaGradTransition> recordUserFeedback(const QString &key, bool confirmed);
    static QSet<QString> graduatedKeys();
    static QList<Report> reports();
    // Empties the store; false when the file could not be written (the old
    // records are left as they were, on disk and in memory).
    static bool reset();
    // Replaces the records and writes the file at once, after any change
    // still being written. False when it could not be written (nothing
    // changes then).
    static bool save(const Store &store);

    // Waits until every change handed to the writer is on disk. False when
    // the newest write failed: the old file stays, the records stay in
    // memory, and the next change or flush tries again.
    static bool flush();
    // Flushes, then forgets the records kept in memory: the next use reads
    // the file again, as at a new start. What `flush` returns.
    static bool close();
};

// The characters of `text` that are numbers (digits, other numerals,
// fractions), in order.
QString digitsOnly(const QString &text);

} // namespace kestova
