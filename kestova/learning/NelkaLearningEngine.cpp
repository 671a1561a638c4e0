#include "kestova/learning/NelkaLearning.h"

#include "kestova/learning/NelkaLearningState.h"

namespace kestova {

bool NelkaLearning::recordLearnedRows(const QList<nelka::NelkaExample> &rows)
{
    return recordRowsInCorpus(rows, {});
}

void NelkaLearning::resetForTesting()
{
    nelkalearning::State &s = nelkalearning::state();
    {
        QMutexLocker lock(&s.corpusLock);
        s.pendingRows = 0;
        s.retrainPending = false;
    }
    {
        QMutexLocker lock(&s.realDocsLock);
        s.realDocs.reset();
    }
    QMutexLocker lock(&s.vendorLock);
    s.vendorMemory.reset();
}

} // namespace kestova
