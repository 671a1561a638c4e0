#pragma once

#include <QString>
#include <QStringList>

namespace nelka {

// The files shipped with the learned parser (schema, stop labels, seed model,
// seed rows, manifest), found in one folder: beside the installed executable
// or, in a build tree, in the source tree's nelka/resources.
class NelkaResources {
public:
    NelkaResources() = delete;

    static const QString schemaFile;         // "nelka_stuct.json"
    static const QString negativeSchemaFile; // "nelka_negative_stuct.json"
    static const QString coreModelName;      // "nelka_core" (file "nelka_core.mlmodel")
    static const QString seedRowsFile;       // "nelka_seed_rows.json"
    static const QString manifestFile;       // "nelka_brain_manifest.json"

    // The folders searched, in order.
    static QStringList searchDirectories();
    // The first of them that exists, worked out once per process; empty when
    // none does (the engine then runs on its built-in schema, without a model).
    static QString directory();
    // `name` inside directory(); empty when the file is not there.
    static QString path(const QString &name);
};

} // namespace nelka
