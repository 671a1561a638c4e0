/*
 * Turns a transcribed public receipt into a recognised document, and finds the folder those
 * receipts live in. The image is read only for its pixel size. Each CSV row of four corner points
 * plus text becomes one line, with its box given as fractions of that size and flipped so that y
 * counts from the bottom.
 */
#pragma once

#include "common/TestSupport.h"
#include "nelka/DocumentTextSource.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace kestova::test {

// A transcribed public receipt (pixel corners per line) as a recognised
// document in normalised lower-left coordinates.
inline std::optional<nelka::RecognizedDocument> loadReceiptDocument(const QString &dir, const QString &stem)
{
    const QSize size = QImageReader(dir + QStringLiteral("/img/") + stem + QStringLiteral(".jpg")).size();
    QFile csv(dir + QStringLiteral("/box/") + stem + QStringLiteral(".csv"));
    // A missing or unreadable image or CSV gives no document at all, rather than an empty one.
    if (!size.isValid() || !csv.open(QIODevice::ReadOnly))
        return std::nullopt;
    nelka::RecognizedDocument doc;
    QStringList transcript;
    const double w = size.width(), h = size.height();
    for (const QString &row : QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = row.trimmed().split(QLatin1Char(','));
        // Rows with fewer than eight coordinates plus a text field are skipped silently.
        if (parts.size() < 9)
            continue;
        double xs[4], ys[4];
        for (int i = 0; i < 4; ++i) {
            xs[i] = parts[2 * i].toDouble();
            ys[i] = parts[2 * i + 1].toDouble();
        }
        const double minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
        const double minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
        // The text is every field after the eighth, joined again, so commas inside a line's text
        // survive the split.
        const QString text = parts.mid(8).join(QLatin1Char(','));
        // Example: corners spanning x 100–300 and y 50–80 on a 1000×2000 image give x 0.1, width
        // 0.2, height 0.015 and y 1 − 80/2000 = 0.96, the lower edge counted from the bottom.
        doc.lines.append(
            {text, nelka::NelkaBox{minX / w, 1.0 - maxY / h, (maxX - minX) / w, (maxY - minY) / h}});
        transcript.append(text);
    }
    doc.transcript = transcript.join(QLatin1Char('\n'));
    return doc;
}

// The public receipts folder: from the environment, beside the source tree,
// or beside the folder of worktrees; empty when none is there.
inline QString realReceiptsDir()
{
    const QStringList roots{qEnvironmentVariable("KESTOVA_SHARED_DIR"), sharedDir(),
                            sourceDir() + QStringLiteral("/../../shared")};
    for (const QString &root : roots) {
        const QString dir = root + QStringLiteral("/data/receipts-public");
        // An empty root is skipped, so an unset variable never turns into a path under the
        // filesystem root.
        if (!root.isEmpty() && QDir(dir + QStringLiteral("/key")).exists())
            return dir;
    }
    return {};
}

} // namespace kestova::test
