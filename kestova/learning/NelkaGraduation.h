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
    // one is left as it was).
    static bool reset();
    // Writes the file; the caller holds the lock. False when it could not be
    // written.
    static bool save(const Store &store);
};

// The characters of `text` that are numbers (digits, other numerals,
// fractions), in order.
QString digitsOnly(const QString &text);

} // namespace kestova
