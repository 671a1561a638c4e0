#pragma once

#include <QString>

namespace nelka {

// Where the running program's own file lies, however it was started. Started
// through the dynamic loader ("ld-linux-x86-64.so.2 /opt/kestova/kestova"),
// /proc/self/exe and the application's directory name the loader; the files
// that ship beside the program are beside the program.
class ProgramLocation {
public:
    ProgramLocation() = delete;

    // The program's file, symbolic links resolved; empty if it cannot be
    // told.
    static QString filePath();
    // Its folder.
    static QString directory();
};

} // namespace nelka
