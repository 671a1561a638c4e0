#pragma once

#include <QString>

class QFileDevice;

namespace nelka {

// The user's ledger, receipts and what was learned from them are the user's
// alone, whatever the umask: their folders are made 0700 and their files
// 0600. Folders and files made by an earlier version with wider modes lose
// the access of others when they are next opened.
class PrivateFiles {
public:
    PrivateFiles() = delete;

    // Makes `folder` and any missing parents (0700); an existing `folder`
    // (not its parents, which are not ours) loses group and others' access.
    // Empty when the folder is there; otherwise the system's reason ("No
    // space left on device").
    static QString makeFolder(const QString &folder);

    // A file opened for writing (a QSaveFile right after open()) ends up
    // readable and writable by the user alone. File systems without modes
    // (a FAT stick) refuse and keep theirs; the write goes on.
    static void restrict(QFileDevice &file);

    // An existing file or folder of ours loses group and others' access;
    // the user's own bits stay. Nothing happens to a missing path or one
    // that is already private.
    static void tighten(const QString &path);
};

} // namespace nelka
