#include "kestova/metrics/Metrics.h"

#include "kestova/model/AppData.h"

namespace kestova {

Metrics::Metrics(const AppData &, const QString &month) : month(month) {}

} // namespace kestova
