/*
 * Converts a parsed receipt's item lines and split-payment tenders to and from JSON objects.
 * Reading goes through a JsonReader bound to the object and its path. Writing goes through
 * JsonWriter, whose toObject calls back into writeJson, so both directions use the same keys.
 */
#include "kestova/services/ParsedReceipt.h"

#include "kestova/model/JsonReader.h"
#include "kestova/model/JsonWriter.h"

namespace kestova {

ParsedLineItem ParsedLineItem::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    ParsedLineItem li;
    // Only sku is read as optional; the five keys below are required, and an item written by
    // writeJson carries all of them.
    li.sku = in.optional<QString>(u"sku");
    li.description = in.require<QString>(u"description");
    li.quantity = in.require<double>(u"quantity");
    li.unitPrice = in.require<double>(u"unitPrice");
    li.amount = in.require<double>(u"amount");
    li.isNote = in.require<bool>(u"isNote");
    return li;
}

QJsonObject ParsedLineItem::toJson() const
{
    return JsonWriter::toObject(*this);
}

void ParsedLineItem::writeJson(JsonWriter &out) const
{
    out.put("sku", sku);
    out.put("description", description);
    out.put("quantity", quantity);
    out.put("unitPrice", unitPrice);
    out.put("amount", amount);
    out.put("isNote", isNote);
}

ParsedPayment ParsedPayment::fromJson(const QJsonObject &object, const JsonPath &path)
{
    const JsonReader in(object, path);
    ParsedPayment p;
    p.method = in.require<QString>(u"method");
    p.amount = in.optional<double>(u"amount");
    return p;
}

QJsonObject ParsedPayment::toJson() const
{
    return JsonWriter::toObject(*this);
}

void ParsedPayment::writeJson(JsonWriter &out) const
{
    out.put("method", method);
    out.put("amount", amount);
}

} // namespace kestova
