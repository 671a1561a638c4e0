/*
 * Keeps, per field, capped lists of feature shapes from corrections: entries for every matched
 * correction, userShapes for those the user made, and wrongShapes for confident wrong picks.
 * Entries and user shapes each have a parallel list of document marks, appended in step and
 * trimmed by the same cap. Callers can therefore recall only the shapes recorded on receipts of
 * the same kind, while shapes without a known kind are recalled everywhere. shapeSimilarity and
 * bestSimilarity compare a shape against these lists. toJson and fromJson round-trip every list
 * through one generic walk with per-element codecs, so any bad element is reported by a full path.
 */
#include "nelka/NelkaMissLedger.h"

#include "nelka/NelkaJson.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace nelka {

namespace {

// The list keeps at most cap items, with the oldest dropped first, so a cap of 3 after a fourth
// append removes the first entry.
template <typename Item>
void append(QHash<QString, QList<Item>> &lists, const QString &field, const Item &item, qint64 cap)
{
    QList<Item> &list = lists[field];
    list.append(item);
    // A negative cap (only an edited file can hold one) keeps nothing, like 0.
    const qsizetype keep = qsizetype(std::max<qint64>(cap, 0));
    if (list.size() > keep)
        list.remove(0, list.size() - keep);
}

// The shapes whose marks show a receipt of the same kind. Marks run in step
// with the shapes from the newest back: a list read from an older file may
// hold fewer marks than shapes, and its oldest shapes then have none. A
// shape of unknown kind (no mark, or an empty one) is recalled on every
// receipt, as corrections were before receipts were marked.
QList<NelkaMissLedger::Shape> sameKindShapes(const QList<NelkaMissLedger::Shape> &shapes,
                                             const QList<NelkaDocumentMark> &marks,
                                             const NelkaDocumentMark *document)
{
    // A null document means no kind filter, so every shape is returned.
    if (!document)
        return shapes;
    QList<NelkaMissLedger::Shape> out;
    // Marks align from the newest end: with 5 shapes and 3 marks the offset is -2, so shapes 0 and
    // 1 have no mark and are always returned, while shapes 2 to 4 use marks 0 to 2.
    const qsizetype offset = marks.size() - shapes.size();
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        const qsizetype m = i + offset;
        if (m < 0 || marks[m].isEmpty() || marks[m].sameKind(*document))
            out.append(shapes[i]);
    }
    return out;
}

// The ledger keeps its shapes and marks as objects of per-field arrays; one
// walk reads and writes both, each element through its own codec, so every
// list reports a bad element by the same path.
template <typename Item, typename ToJson>
QJsonObject listsToJson(const QHash<QString, QList<Item>> &lists, const QString &key, ToJson itemToJson)
{
    QJsonObject out;
    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it) {
        QJsonArray items;
        for (qsizetype i = 0; i < it.value().size(); ++i)
            items.append(itemToJson(it.value()[i], QStringLiteral("%1.%2[%3]").arg(key, it.key()).arg(i)));
        out.insert(it.key(), items);
    }
    return out;
}

template <typename Item, typename FromJson>
QHash<QString, QList<Item>> listsFromJson(const JsonReader &reader, const QString &key, FromJson itemFromJson)
{
    QHash<QString, QList<Item>> lists;
    // A missing or null list object leaves the lists empty, so files without marks still load;
    // there, every shape counts as unmarked.
    const auto object = reader.optionalObject(key);
    if (!object)
        return lists;
    const QString path = reader.pathOf(key);
    for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
        const QString listPath = path + QLatin1Char('.') + it.key();
        if (!it.value().isArray())
            throw JsonError(JsonError::Kind::wrongType, listPath, QStringLiteral("expected an array"));
        const QJsonArray array = it.value().toArray();
        QList<Item> list;
        list.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i)
            list.append(itemFromJson(array[i], QStringLiteral("%1[%2]").arg(listPath).arg(i)));
        lists.insert(it.key(), list);
    }
    return lists;
}

QJsonValue shapeToJson(const NelkaMissLedger::Shape &shape, const QString &path)
{
    QJsonObject out;
    for (auto f = shape.constBegin(); f != shape.constEnd(); ++f)
        out.insert(f.key(), jsonNumber(f.value(), path + QLatin1Char('.') + f.key()));
    return out;
}

NelkaMissLedger::Shape shapeFromJson(const QJsonValue &value, const QString &path)
{
    // Every value in a shape must be a JSON number; a non-number throws with the feature's own
    // path, such as "entries.total[0].gap".
    const QJsonObject object = jsonObjectElement(value, path);
    NelkaMissLedger::Shape shape;
    for (auto f = object.constBegin(); f != object.constEnd(); ++f) {
        if (!f.value().isDouble())
            throw JsonError(JsonError::Kind::wrongType, path + QLatin1Char('.') + f.key(),
                            QStringLiteral("expected a number"));
        shape.insert(f.key(), f.value().toDouble());
    }
    return shape;
}

QJsonValue markToJson(const NelkaDocumentMark &mark, const QString &)
{
    QJsonArray words;
    // Widened to qint64 so hashes above the signed 32-bit range are written as their true positive
    // value.
    for (const quint32 w : mark.words)
        words.append(qint64(w));
    return words;
}

NelkaDocumentMark markFromJson(const QJsonValue &value, const QString &path)
{
    if (!value.isArray())
        throw JsonError(JsonError::Kind::wrongType, path, QStringLiteral("expected an array"));
    NelkaDocumentMark mark;
    for (const QJsonValue &w : value.toArray()) {
        // Each hash must be an integral double in 0..4294967295; a non-number reads as -1 and
        // fails the same test, so any bad element throws invalidValue.
        const double v = w.toDouble(-1);
        if (!w.isDouble() || v < 0 || v > 4294967295.0 || v != std::floor(v))
            throw JsonError(JsonError::Kind::invalidValue, path, QStringLiteral("expected word hashes"));
        mark.words.append(quint32(v));
    }
    // Kept sorted and unique whatever the file holds: comparison relies on it.
    std::sort(mark.words.begin(), mark.words.end());
    mark.words.erase(std::unique(mark.words.begin(), mark.words.end()), mark.words.end());
    return mark;
}

qint64 countShapes(const NelkaMissLedger::ShapeLists &lists)
{
    qint64 n = 0;
    for (const auto &list : lists)
        n += list.size();
    return n;
}

} // namespace

void NelkaMissLedger::record(const QString &field, const Shape &features, bool userSourced,
                             const NelkaDocumentMark &mark)
{
    // Shape and mark are appended under the same cap, so their lists trim together and stay
    // aligned from the newest end.
    append(entries, field, features, perFieldCap);
    append(entryMarks, field, mark, perFieldCap);
    if (userSourced) {
        append(userShapes, field, features, perFieldCap);
        append(userMarks, field, mark, perFieldCap);
    }
}

qsizetype NelkaMissLedger::unmarkedEntries(const QString &field) const
{
    // Counts the shapes, at the front of the list, that have no mark; more marks than shapes
    // counts as 0, not as a negative.
    return std::max<qsizetype>(entries.value(field).size() - entryMarks.value(field).size(), 0);
}

qsizetype NelkaMissLedger::unmarkedUserShapes(const QString &field) const
{
    return std::max<qsizetype>(userShapes.value(field).size() - userMarks.value(field).size(), 0);
}

bool NelkaMissLedger::hasUnmarkedShapes() const
{
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        if (unmarkedEntries(it.key()) > 0)
            return true;
    for (auto it = userShapes.cbegin(); it != userShapes.cend(); ++it)
        if (unmarkedUserShapes(it.key()) > 0)
            return true;
    return false;
}

QList<NelkaMissLedger::Shape> NelkaMissLedger::entriesFor(const QString &field,
                                                          const NelkaDocumentMark *document) const
{
    return sameKindShapes(entries.value(field), entryMarks.value(field), document);
}

QList<NelkaMissLedger::Shape> NelkaMissLedger::userShapesFor(const QString &field,
                                                             const NelkaDocumentMark *document) const
{
    return sameKindShapes(userShapes.value(field), userMarks.value(field), document);
}

void NelkaMissLedger::recordWrongPick(const QString &field, const Shape &features)
{
    append(wrongShapes, field, features, perFieldCap);
}

// Averages one term per key in either shape, with a missing key read as 0; each term is 1 - |x -
// y| / max(1, |x|, |y|), which lies in [-1, 1]. For {p:2} against {p:4, q:1}: p gives 1 - 2/4 =
// 0.5, q gives 1 - 1/1 = 0, and the mean is 0.25. Two empty shapes score 0.
double NelkaMissLedger::shapeSimilarity(const Shape &a, const Shape &b)
{
    double sum = 0;
    qsizetype n = 0;
    auto term = [](double x, double y) {
        const double scale = std::max({1.0, std::abs(x), std::abs(y)});
        const double t = 1.0 - std::abs(x - y) / scale;
        // A non-finite value (never stored, but shapes come from outside too)
        // counts as the largest difference rather than poisoning the mean.
        return std::isfinite(t) ? t : -1.0;
    };
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        sum += term(it.value(), b.value(it.key(), 0.0));
        ++n;
    }
    for (auto it = b.constBegin(); it != b.constEnd(); ++it) {
        if (a.contains(it.key()))
            continue;
        sum += term(0.0, it.value());
        ++n;
    }
    return n == 0 ? 0.0 : sum / double(n);
}

// An empty list scores 0, while a non-empty one returns its best match, which can be negative.
double NelkaMissLedger::bestSimilarity(const Shape &shape, const QList<Shape> &list)
{
    if (list.isEmpty())
        return 0.0;
    double best = -std::numeric_limits<double>::infinity();
    for (const Shape &s : list)
        best = std::max(best, shapeSimilarity(shape, s));
    return best;
}

qint64 NelkaMissLedger::totalCount() const
{
    return countShapes(entries);
}

qint64 NelkaMissLedger::totalWrongCount() const
{
    return countShapes(wrongShapes);
}

QJsonObject NelkaMissLedger::toJson() const
{
    // Marks are written as separate objects keyed like the shapes, so their lists can be read back
    // in step with the shapes.
    return QJsonObject{
        {QStringLiteral("entries"), listsToJson(entries, QStringLiteral("entries"), shapeToJson)},
        {QStringLiteral("wrongShapes"), listsToJson(wrongShapes, QStringLiteral("wrongShapes"), shapeToJson)},
        {QStringLiteral("userShapes"), listsToJson(userShapes, QStringLiteral("userShapes"), shapeToJson)},
        {QStringLiteral("perFieldCap"), perFieldCap},
        {QStringLiteral("entryMarks"), listsToJson(entryMarks, QStringLiteral("entryMarks"), markToJson)},
        {QStringLiteral("userMarks"), listsToJson(userMarks, QStringLiteral("userMarks"), markToJson)}};
}

NelkaMissLedger NelkaMissLedger::fromJson(const QJsonObject &object)
{
    // The reader has an empty path, so error paths start at the list key, for example
    // "entries.total[0]".
    const JsonReader r(object);
    NelkaMissLedger ledger;
    ledger.entries = listsFromJson<NelkaMissLedger::Shape>(r, QStringLiteral("entries"), shapeFromJson);
    ledger.wrongShapes = listsFromJson<NelkaMissLedger::Shape>(r, QStringLiteral("wrongShapes"), shapeFromJson);
    ledger.userShapes = listsFromJson<NelkaMissLedger::Shape>(r, QStringLiteral("userShapes"), shapeFromJson);
    // A missing or null perFieldCap keeps the default cap; a present one must be a whole number.
    if (r.has(QStringLiteral("perFieldCap")))
        ledger.perFieldCap = r.integer(QStringLiteral("perFieldCap"));
    ledger.entryMarks = listsFromJson<NelkaDocumentMark>(r, QStringLiteral("entryMarks"), markFromJson);
    ledger.userMarks = listsFromJson<NelkaDocumentMark>(r, QStringLiteral("userMarks"), markFromJson);
    return ledger;
}

} // namespace nelka
