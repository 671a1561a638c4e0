#pragma once

#include "nelka/NelkaCandidate.h"
#include "nelka/NelkaDocumentMark.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace nelka {

// The engine's short memory of corrections, per field: shapes (a candidate's
// own feature dictionary) of true values, of wrong picks and of the user's
// picks. Each list keeps at most `perFieldCap` shapes, newest last.
struct NelkaMissLedger {
    using Shape = FeatureDictionary;
    using ShapeLists = QHash<QString, QList<Shape>>;
    using MarkLists = QHash<QString, QList<NelkaDocumentMark>>;

    static constexpr qint64 defaultPerFieldCap = 24;

    ShapeLists entries;
    ShapeLists wrongShapes;
    ShapeLists userShapes;
    qint64 perFieldCap = defaultPerFieldCap;
    // The mark of the receipt each shape of `entries` and `userShapes` was
    // recorded on, in step with the shapes (newest last). A shape without a
    // mark (recorded before marks were kept), or with an empty one, is of
    // unknown kind and recalled on every receipt.
    MarkLists entryMarks;
    MarkLists userMarks;

    bool operator==(const NelkaMissLedger &) const = default;

    // The shape of a correction's true candidate; also a user shape when the
    // correction came from the user.
    void record(const QString &field, const Shape &features, bool userSourced,
                const NelkaDocumentMark &mark = {});
    // The shape of a candidate picked in place of the truth.
    void recordWrongPick(const QString &field, const Shape &features);

    // Mean over the union of names of 1 - |x - y| / max(1, |x|, |y|), a
    // missing value counting 0; 0 for two empty shapes. In -1 to 1.
    static double shapeSimilarity(const Shape &a, const Shape &b);
    // The largest similarity of `shape` to any of `list`; 0 for an empty list.
    static double bestSimilarity(const Shape &shape, const QList<Shape> &list);

    // The field's shapes recorded on receipts of the same kind as `document`
    // (all of them when `document` is null), oldest first.
    QList<Shape> entriesFor(const QString &field, const NelkaDocumentMark *document) const;
    QList<Shape> userShapesFor(const QString &field, const NelkaDocumentMark *document) const;

    // The number of oldest shapes of the field's `entries` (`userShapes`)
    // recorded before marks were kept: those the mark list falls short of.
    qsizetype unmarkedEntries(const QString &field) const;
    qsizetype unmarkedUserShapes(const QString &field) const;
    // Whether any list has such shapes.
    bool hasUnmarkedShapes() const;

    qint64 totalCount() const;
    qint64 totalWrongCount() const;
    // No field has entries.
    bool isEmpty() const { return entries.isEmpty(); }

    // Throws JsonError when a shape value is not finite.
    QJsonObject toJson() const;
    // Missing lists read as empty, a missing cap as 24; a value of the wrong
    // type fails the whole ledger (JsonError).
    static NelkaMissLedger fromJson(const QJsonObject &object);
};

} // namespace nelka
