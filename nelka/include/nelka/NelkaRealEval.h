#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace nelka {

// How the model in use scores on labelled real documents.
struct NelkaRealEval {
    struct FieldAccuracy {
        QString field;
        double accuracy = 0;
        qint64 total = 0;

        bool operator==(const FieldAccuracy &) const = default;
    };

    double overall = 0;
    QMap<QString, qint64> perFieldCorrect;
    QMap<QString, qint64> perFieldTotal;
    qint64 docCount = 0;
    qint64 fieldsScored = 0;

    bool operator==(const NelkaRealEval &) const = default;

    // (field, accuracy, total), worst accuracy first; equal accuracies by
    // field name.
    QList<FieldAccuracy> perField() const;
};

} // namespace nelka
