#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace nelka {

// File handling shared by the learning files: whole-file reads, atomic
// replacement, and keeping an undecodable file aside so that the next save
// never silently wipes what was learned.
class NelkaFiles {
public:
    NelkaFiles() = delete;

    using Decoder = std::function<bool(const QByteArray &)>;

    // The whole file; none when it is missing or cannot be read. Every file
    // the learned parser loads (learning files, models, the schema) is read
    // here, through the reader the application installs.
    static std::optional<QByteArray> read(const QString &path);

    // The application puts its bounded reader here (regular files only, a
    // size cap, never blocking on a pipe or device); without one, files are
    // read plainly.
    using Reader = std::function<std::optional<QByteArray>(const QString &path)>;
    static void setReader(Reader reader);

    // When a file exists at `path` and `decodes` refuses its bytes (or it
    // cannot be read), renames it to "<path>.corrupt" (".corrupt.2", ... when
    // earlier ones exist). Returns the new path, or none when nothing moved.
    static std::optional<QString> setAsideIfUndecodable(const QString &path, const Decoder &decodes);

    // Creates the folder of `path` with its parents, keeps an undecodable old
    // file aside, then replaces the file atomically. Returns an error text,
    // empty on success; on failure the old file is untouched. Without a
    // decoder the old file is not checked.
    static QString replace(const QString &path, const QByteArray &bytes, const Decoder &decodes);

    static QString corruptSuffix() { return QStringLiteral(".corrupt"); }
};

} // namespace nelka
