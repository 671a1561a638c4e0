#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestova {

// The one way files from outside the application are read: receipts dropped
// or picked by the user, the ledger and its sync copy, backups and learned
// model files.
//
//     const BoundedFile::Result file = BoundedFile::read(path, BoundedFile::Kind::Receipt);
//     if (!file.ok())
//         showError(file.message);     // e.g. "“scan.pdf” is a folder, not a file."
//     else
//         use(file.bytes, file.type);  // type sniffed from the bytes
//
// Every read ends within known bounds and never blocks:
//  - symlinks are followed to what they point at, and only a regular file is
//    read: a folder, pipe (FIFO), socket or device is refused at once, without
//    waiting on it (opened non-blocking, checked on the open descriptor);
//  - each kind has a size cap; a file over it is refused before any byte is
//    read, and one that grows past it while being read is refused too;
//  - receipts and images are recognised by their first bytes, never by the
//    extension: a PDF named "photo.jpg" reads as a PDF, a text file named
//    "scan.pdf" is refused;
//  - a JPEG or PNG read whole that ends before its picture does (a copy or
//    download cut short) is refused as incomplete;
//  - a name that is not valid UTF-8 cannot be opened through a QString path:
//    that is said, with how to mend it, rather than that the file is gone.
// A refusal carries a short, specific message naming the file, fit for an
// import row, a dialog or the log. Any thread; no state.
class BoundedFile {
public:
    enum class Kind {
        Receipt, // a PDF or an image
        Image,   // an image only
        Ledger,  // the sealed ledger file or its sync copy
        Backup,  // a sealed backup file
        Model,   // a learned-parser file (JSON)
    };

    enum class Type { Unknown, Pdf, Png, Jpeg, Heic, Gif, Bmp, Tiff, Webp, Json };

    enum class Refusal {
        None,
        Missing,    // nothing at the path (or a dangling symlink)
        NotAFile,   // a folder, pipe, socket or device
        Empty,      // zero bytes
        TooLarge,   // over the kind's cap
        WrongType,  // the content is not what the kind accepts
        Unreadable, // no permission, an I/O error, a name that is not UTF-8
        Incomplete, // a JPEG or PNG that ends before its picture does
    };

    struct Result {
        QByteArray bytes;
        Type type = Type::Unknown;
        Refusal refusal = Refusal::None;
        QString message;      // empty when read
        QString resolvedPath; // the file a symlink led to
        bool ok() const { return refusal == Refusal::None; }
    };

    // The largest file of each kind that is read.
    static qint64 maxBytes(Kind kind);

    // Reads the whole file, bounded as above.
    static Result read(const QString &path, Kind kind);
    // The bytes, or none with the refusal written to the log (a missing file
    // is not worth a line: callers treat it as "nothing saved yet").
    static std::optional<QByteArray> readOrLog(const QString &path, Kind kind);
    // The same checks (type, size, content) from the first bytes only, for a
    // caller that hands the path on; bytes stays empty.
    static Result check(const QString &path, Kind kind);

    // The content type of a file's first bytes.
    static Type sniff(const QByteArray &head);
    // Whether the whole bytes of a JPEG or PNG stop before the image's end
    // (the JPEG's end-of-image marker, the PNG's IEND chunk); false for
    // other types, whose ends are not checked.
    static bool endsEarly(const QByteArray &bytes, Type type);
    static bool isImage(Type type);
    // "PDF", "PNG image" …, for messages and the log.
    static QString typeName(Type type);

private:
    static Result open(const QString &path, Kind kind, bool whole);
};

} // namespace kestova
