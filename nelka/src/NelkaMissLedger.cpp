#include "nelka/NelkaMissLedger.h"

#include "nelka/NelkaJson.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace nelka {

namespace {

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
// hold fewer marks than shapes, and its oldest shapes then have none.
QList<NelkaMissLedger::Shape> sameKindShapes(const QList<NelkaMissLedger::Shape> &shapes,
                                             const QList<NelkaDocumentMark> &marks,
                                             const NelkaDocumentMark *document)
{
    if (!document)
        return shapes;
    QList<NelkaMissLedger::Shape> out;
    const qsizetype offset = marks.size() - shapes.size();
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        const qsizetype m = i + offset;
        if (m >= 0 && m < marks.size() && marks[m].sameKind(*document))
            out.append(shapes[i]);
    }
    return out;
}

QJsonObject marksToJson(const NelkaMissLedger::MarkLists &lists)
{
    QJsonObject out;
    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it) {
        QJsonArray marks;
        for (const NelkaDocumentMark &mark : it.value()) {
            QJsonArray words;
            for (const quint32 w : mark.words)
                words.append(qint64(w));
            marks.append(words);
        }
        out.insert(it.key(), marks);
    }
    return out;
}

NelkaMissLedger::MarkLists marksFromJson(const JsonReader &reader, const QString &key)
{
    NelkaMissLedger::MarkLists lists;
    const auto object = reader.optionalObject(key);
    if (!object)
        return lists;
    const QString path = reader.pathOf(key);
    const auto wrong = [](const QString &where, const char *what) {
        return JsonError(JsonError::Kind::wrongType, where, QString::fromLatin1(what));
    };
    for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
        const QString listPath = path + QLatin1Char('.') + it.key();
        if (!it.value().isArray())
            throw wrong(listPath, "expected an array");
        QList<NelkaDocumentMark> list;
        const QJsonArray array = it.value().toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString markPath = QStringLiteral("%1[%2]").arg(listPath).arg(i);
            if (!array[i].isArray())
                throw wrong(markPath, "expected an array");
            NelkaDocumentMark mark;
            for (const QJsonValue &w : array[i].toArray()) {
                const double v = w.toDouble(-1);
                if (!w.isDouble() || v < 0 || v > 4294967295.0 || v != std::floor(v))
                    throw JsonError(JsonError::Kind::invalidValue, markPath,
                                    QStringLiteral("expected word hashes"));
                mark.words.append(quint32(v));
            }
            // Kept sorted and unique whatever the file holds: comparison
            // relies on it.
            std::sort(mark.words.begin(), mark.words.end());
            mark.words.erase(std::unique(mark.words.begin(), mark.words.end()), mark.words.end());
            list.append(mark);
        }
        lists.insert(it.key(), list);
    }
    return lists;
}

qint64 countShapes(const NelkaMissLedger::ShapeLists &lists)
{
    qint64 n = 0;
    for (const auto &list : lists)
        n += list.size();
    return n;
}

QJsonObject listsToJson(const NelkaMissLedger::ShapeLists &lists, const QString &key)
{
    QJsonObject out;
    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it) {
        QJsonArray shapes;
        for (qsizetype i = 0; i < it.value().size(); ++i) {
            QJsonObject shape;
            const auto &s = it.value()[i];
            for (auto f = s.constBegin(); f != s.constEnd(); ++f)
                shape.insert(
                    f.key(),
                    jsonNumber(f.value(),
                               QStringLiteral("%1.%2[%3].%4").arg(key, it.key()).arg(i).arg(f.key())));
            shapes.append(shape);
        }
        out.insert(it.key(), shapes);
    }
    return out;
}

NelkaMissLedger::ShapeLists listsFromJson(const JsonReader &reader, const QString &key)
{
    NelkaMissLedger::ShapeLists lists;
    const auto object = reader.optionalObject(key);
    if (!object)
        return lists;
    const QString path = reader.pathOf(key);
    for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
        const QString listPath = path + QLatin1Char('.') + it.key();
        if (!it.value().isArray())
            throw JsonError(JsonError::Kind::wrongType, listPath, QStringLiteral("expected an array"));
        const QJsonArray array = it.value().toArray();
        QList<NelkaMissLedger::Shape> list;
        list.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString shapePath = QStringLiteral("%1[%2]").arg(listPath).arg(i);
            const QJsonObject shapeObject = jsonObjectElement(array[i], shapePath);
            NelkaMissLedger::Shape shape;
            for (auto f = shapeObject.constBegin(); f != shapeObject.constEnd(); ++f) {
                if (!f.value().isDouble())
                    throw JsonError(JsonError::Kind::wrongType, shapePath + QLatin1Char('.') + f.key(),
                                    QStringLiteral("expected a number"));
                shape.insert(f.key(), f.value().toDouble());
            }
            list.append(shape);
        }
        lists.insert(it.key(), list);
    }
    return lists;
}

} // namespace

void NelkaMissLedger::record(const QString &field, const Shape &features, bool userSourced,
                             const NelkaDocumentMark &mark)
{
    append(entries, field, features, perFieldCap);
    append(entryMarks, field, mark, perFieldCap);
    if (userSourced) {
        append(userShapes, field, features, perFieldCap);
        append(userMarks, field, mark, perFieldCap);
    }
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
    return QJsonObject{
        {QStringLiteral("entries"), listsToJson(entries, QStringLiteral("entries"))},
        {QStringLiteral("wrongShapes"), listsToJson(wrongShapes, QStringLiteral("wrongShapes"))},
        {QStringLiteral("userShapes"), listsToJson(userShapes, QStringLiteral("userShapes"))},
        {QStringLiteral("perFieldCap"), perFieldCap},
        {QStringLiteral("entryMarks"), marksToJson(entryMarks)},
        {QStringLiteral("userMarks"), marksToJson(userMarks)}};
}

NelkaMissLedger NelkaMissLedger::fromJson(const QJsonObject &object)
{
    const JsonReader r(object);
    NelkaMissLedger ledger;
    ledger.entries = listsFromJson(r, QStringLiteral("entries"));
    ledger.wrongShapes = listsFromJson(r, QStringLiteral("wrongShapes"));
    ledger.userShapes = listsFromJson(r, QStringLiteral("userShapes"));
    if (r.has(QStringLiteral("perFieldCap")))
        ledger.perFieldCap = r.integer(QStringLiteral("perFieldCap"));
    ledger.entryMarks = marksFromJson(r, QStringLiteral("entryMarks"));
    ledger.userMarks = marksFromJson(r, QStringLiteral("userMarks"));
    return ledger;
}

} // namespace nelka
