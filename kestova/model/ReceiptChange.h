/*
 * Declares what a re-reading changed on one receipt: the receipt's identity and merchant plus a
 * list of field changes, each read from a JSON object through a field table and written as an
 * object or through a JsonWriter.
 */
#pragma once

#include "kestova/model/JsonPath.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace kestova {

class JsonWriter;
template <class T> class JsonFields;

// What one analysis run's re-reading changed on one receipt. Every key is
// required.
struct ReceiptChange {
    // One field the re-reading changed, with its value before and after, both kept as text for
    // showing.
    struct FieldChange {
        QString field;
        QString oldValue; // display text
        QString newValue; // display text

        static FieldChange fromJson(const QJsonObject &object, const JsonPath &path = {});
        static const JsonFields<FieldChange> &jsonFields();
        QJsonObject toJson() const;
        void writeJson(JsonWriter &out) const;
        bool operator==(const FieldChange &) const = default;
    };

    QString id;
    QString merchant;
    QList<FieldChange> fieldChanges;

    static ReceiptChange fromJson(const QJsonObject &object, const JsonPath &path = {});
    static const JsonFields<ReceiptChange> &jsonFields();
    QJsonObject toJson() const;
    void writeJson(JsonWriter &out) const;
    bool operator==(const ReceiptChange &) const = default;
};

} // namespace kestova
