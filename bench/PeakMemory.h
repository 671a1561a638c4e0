#pragma once

#include <malloc.h>

#include <QFile>

#include <cstring>
#include <optional>

namespace kestova::bench {

// Kilobytes from /proc/self/status ("VmRSS:", "VmHWM:").
inline double statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toDouble();
    return 0;
}

// Hands freed heap back, resets the high-water mark (clear_refs 5) and
// returns the resident memory now, in KB; none when the mark cannot be reset.
inline std::optional<double> resetPeakKb()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return std::nullopt;
    clear.close();
    return statusKb("VmRSS:");
}

// The resident memory's peak since `baselineKb`, in MB.
inline double peakMBSince(double baselineKb)
{
    return (statusKb("VmHWM:") - baselineKb) / 1024.0;
}

} // namespace kestova::bench
