#pragma once

#include <QByteArrayView>
#include <QString>

#include <initializer_list>
#include <optional>

namespace kestova {

// The one way the application replaces a file of the user's (the ledger, its
// synced and kept copies, a backup) and makes a renamed name last:
//
//     if (const auto why = DurableFile::replace(path, {bytes}))
//         report(*why);  // "could not write …/ledger.enc (No space left on device)"
//
// replace() writes a new file beside the old one (the user's alone, 0600),
// flushes it, renames it over the old name in one step and flushes the
// folder, so after a power cut the name holds the old file or the new one,
// and a write reported done is the one found. It never writes through a
// link: a link in the file's place is refused, never followed, so a planted
// link cannot send the bytes (or the 0600 mode) to a file elsewhere. A
// failure at any step, the folder's flush included, is a failed write, in
// words naming the file. Any thread; no state.
class DurableFile {
public:
    DurableFile() = delete;

    enum class Folder {
        // The folder as named, links and all (one the user chose).
        AsNamed,
        // A folder of our own inside one the user chose (the sync folder's
        // Documents): refused when it is a link to another place.
        NoLink,
    };

    static std::optional<QString> replace(const QString &path, std::initializer_list<QByteArrayView> pieces,
                                          Folder folder = Folder::AsNamed);

    // Flushes the folder holding `path` to the disk: a name made there by a
    // rename lasts only with it. None once done (a file system that cannot
    // flush a folder has nothing more to give), else why not.
    static std::optional<QString> flushFolderOf(const QString &path);

    // Tests stand in for the flush of a folder (the descriptor of the folder;
    // 0 or an errno value), to see that it happens or to make it fail; none
    // puts back the system's. Returns the one it replaces.
    using FolderFlush = int (*)(int folder);
    static FolderFlush setFolderFlushForTesting(FolderFlush flush);
};

} // namespace kestova
