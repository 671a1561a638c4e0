#pragma once

#include "kestova/learning/NelkaLearning.h"

#include <QMutex>

#include <optional>

namespace kestova::nelkalearning {

// The adapter's process-wide state. Each lock guards only the members listed
// under it; no code holds two of them at once.
struct State {
    QMutex corpusLock;
    qint64 pendingRows = 0;
    bool retrainPending = false;

    QMutex realDocsLock;
    std::optional<QList<NelkaLearning::RealDoc>> realDocs;
    // The file held something that did not decode when the cache was loaded.
    bool realDocsFileBad = false;

    QMutex vendorLock;
    std::optional<QHash<QString, NelkaLearning::LabelMap>> vendorMemory;
    bool vendorFileBad = false;
};

State &state();

} // namespace kestova::nelkalearning
