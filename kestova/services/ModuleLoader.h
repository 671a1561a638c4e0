#pragma once

#include <QString>
#include <QStringList>

namespace kestova {

// Opens the application's own loadable parts ("kestova-<name>.so": the camera,
// the keyring…) when a feature first needs one, so that the libraries they
// link are not mapped, relocated and faulted in before the first frame.
// A module is looked for beside the program (the build tree), in
// ../lib/kestova (installed), then in the folder the build put it in;
// KESTOVA_MODULE_DIR names one folder instead. A module is never unloaded.
// Thread-safe.
class ModuleLoader {
public:
    ModuleLoader() = delete;

    struct Found {
        // The function, or null with `error` saying why in words
        // ("kestova-camera.so is not installed").
        void *function = nullptr;
        QString error;
        explicit operator bool() const { return function != nullptr; }
    };

    // The function `symbol` of module `name`: one provided in-process if any
    // (see provide()), else from the module's file.
    static Found resolve(const QString &name, const char *symbol);
    // The same, looking in `folders` only (tests).
    static Found resolveIn(const QStringList &folders, const QString &name, const char *symbol);

    // Makes `function` the answer for `symbol` of module `name` without
    // opening a file: programs that link the module's code directly. Null
    // withdraws it: the module's file answers again.
    static void provide(const QString &name, const char *symbol, void *function);

    // The module's file name ("kestova-camera.so").
    static QString fileName(const QString &name);
    // Where resolve() looks, in order.
    static QStringList folders();

    // Typed form: `Fn` is the function's pointer type.
    template <class Fn> struct Typed {
        Fn function = nullptr;
        QString error;
        explicit operator bool() const { return function != nullptr; }
    };
    template <class Fn> static Typed<Fn> resolveAs(const QString &name, const char *symbol)
    {
        const Found found = resolve(name, symbol);
        return {reinterpret_cast<Fn>(found.function), found.error};
    }
};

} // namespace kestova
