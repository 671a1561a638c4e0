#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <optional>

namespace kestova {

// What one receipt import starts from: a file chosen or dropped by the user,
// read where it lies, or a camera capture with the name it is stored under.
struct ReceiptSource {
    enum class Kind { file, camera };

    static ReceiptSource file(QUrl url) { return ReceiptSource{Kind::file, std::move(url), {}, {}}; }
    static ReceiptSource camera(QImage image, QString name)
    {
        return ReceiptSource{Kind::camera, {}, std::move(image), std::move(name)};
    }

    Kind kind = Kind::file;
    QUrl url;     // file
    QImage image; // camera; shared, never modified
    QString name; // camera
};

// A source kept for re-reading after its first reading yielded no text;
// `accessed` when access to the file was opened and is still open.
struct PendingSource {
    ReceiptSource source;
    bool accessed = false;
};

} // namespace kestova
