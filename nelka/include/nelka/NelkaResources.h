#pragma once

#include <QString>
#include <QStringList>

namespace nelka {

// The files shipped with the learned parser (schema, stop labels, seed model,
// seed rows, manifest), found in one folder: beside the installed executable
// or, in a build tree, the bundle the build generated (the source tree's
// nelka/resources, which holds only the schema files, as a last resort).
class NelkaResources {
public:
    NelkaResources() = delete;

    static inline const QString bundleName = QStringLiteral("Nelka_Nelka.bundle");
    static inline const QString schemaFile = QStringLiteral("nelka_stuct.json");
    static inline const QString negativeFile = QStringLiteral("nelka_negative_stuct.json");
    static inline const QString coreModelFile = QStringLiteral("nelka_core.mlmodel");
    static inline const QString seedRowsFile = QStringLiteral("nelka_seed_rows.json");
    static inline const QString manifestFile = QStringLiteral("nelka_brain_manifest.json");

    // The folders searched, in order.
    static QStringList searchDirectories();
    // The first of them that exists, worked out once per process; empty when
    // none does (the engine then runs on its built-in schema, without a model).
    static QString bundleDirectory();
    // The file `name` in `directory`, or in the shipped folder when
    // `directory` is empty; empty when there is no such file.
    static QString path(const QString &name, const QString &directory = {});
};

} // namespace nelka
