#pragma once

#include "kestova/model/JsonPath.h"
#include "kestova/model/RawValue.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace kestova {

class JsonWriter;
struct Metrics;

// One rule-based insight card. This is the record and its stored form, kept
// here because analysis runs store cards in the ledger; generate() lives
// with the metrics it reads.
struct Insight {
    enum class Tag { Opportunity, Watch, HeadsUp };

    QString id; // not stored: a new UUID for every card made or read
    Tag tag = Tag::Watch;
    QString title;
    QString body;
    QString impact;
    QString action; // also picks the section the action opens

    // The four cards of the metrics' month, in display order: largest cost,
    // spend trend, tax set-aside, then over budget or subscriptions. Every
    // call makes new ids.
    static QList<Insight> generate(const Metrics &from);

    // "tag", "title", "body", "impact" and "action" are all required.
    static Insight fromJson(const QJsonObject &object, const JsonPath &path = {});
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const Insight &) const = default;
};

QString rawValue(Insight::Tag tag);
template <> std::optional<Insight::Tag> fromRawValue<Insight::Tag>(QStringView text);
template <> QList<Insight::Tag> allCases<Insight::Tag>();

} // namespace kestova
