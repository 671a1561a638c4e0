#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QMimeData;

namespace kestova {

// Turns what a file manager dropped into the list of receipt files for one
// import, for the receipts screen's drop zone and the command bar's Receipts
// badge alike.
//
// Only absolute local file URLs count; remote and relative ones are left
// out. A dropped file is taken as it is (the import says when it is no
// receipt); a dropped folder becomes the receipt files inside it: regular
// files only, searched through its subfolders in name order, never through a
// symbolic link and never into hidden files or folders, and only those whose
// first bytes read as a PDF or an image. The drop's order is kept, and at
// most maxFiles are taken.
class ReceiptDropReader {
public:
    static constexpr qsizetype maxFiles = 500;

    static inline const QString nothingToImportText =
        QStringLiteral("Nothing to import \u2014 drop receipt files or folders");

    struct Result {
        QList<QUrl> files;
        // Receipt files found beyond maxFiles.
        qsizetype leftOut = 0;
    };

    // A drag carries URLs the drop could take.
    static bool offersFiles(const QMimeData *mime);
    // The absolute local file URLs among `urls`, in order.
    static QList<QUrl> localFiles(const QList<QUrl> &urls);
    static Result read(const QList<QUrl> &urls, qsizetype cap = maxFiles);
    // "Only 500 files per drop — 12 more were not imported".
    static QString leftOutText(qsizetype count);

    // Reads a drop and hands it on: one `import` call with every file, a
    // toast for what was left out, or the "nothing to import" toast.
    using Import = std::function<void(const QList<QUrl> &files)>;
    using Toast = std::function<void(const QString &message)>;
    static void deliver(const QList<QUrl> &urls, const Import &import, const Toast &toast);
};

} // namespace kestova
