#include "nelka/NelkaMissLedger.h"

#include "nelka/NelkaJson.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace nelka {

namespace {

void append(NelkaMissLedger::ShapeLists &lists, const QString &field, const NelkaMissLedger::Shape &shape,
            qint64 cap)
{
    QList<NelkaMissLedger::Shape> &list = lists[field];
    list.append(shape);
    // A negative cap (only an edited file can hold one) keeps nothing, like 0.
    const qsizetype keep = qsizetype(std::max<qint64>(cap, 0));
    if (list.size() > keep)
        list.remove(0, list.size() - keep);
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

void NelkaMissLedger::record(const QString &field, const Shape &features, bool userSourced)
{
    append(entries, field, features, perFieldCap);
    if (userSourced)
        append(userShapes, field, features, perFieldCap);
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
        {QStringLiteral("perFieldCap"), perFieldCap}};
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
    return ledger;
}

} // namespace nelka
