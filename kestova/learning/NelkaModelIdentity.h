#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace kestova {

// Which classifier model the learned parser uses and how well it scores: the
// model learned on this device or the shipped seed, a short stamp of the file
// it comes from, the file's date, the shipped manifest's lock id and synthetic
// score, the score on the user's confirmed receipts, the learned corpus
// version and the language model's availability.
struct NelkaModelIdentity {
    QString source;
    QString stamp;
    std::optional<QDateTime> date;
    std::optional<QString> lockId;
    std::optional<int> synthPct;
    std::optional<int> realPct;
    std::optional<qint64> corpusVersion;
    QString fmStatus;

    bool operator==(const NelkaModelIdentity &) const = default;

    static inline const QString learnedSource = QStringLiteral("Learned (on-device)");
    static inline const QString seedSource = QStringLiteral("Seed (shipped)");
    static inline const QString unknownStamp = QStringLiteral("unknown");

    // Where the identity looks. The learning adapter fills these from its
    // shared engine; defaultInputs() gives the application's folders.
    struct Inputs {
        // The learned-parser folder (holds "nelka_core_learned.mlmodel" and
        // "nelka_corpus.json").
        QString learnedFolder;
        // The shipped resource bundle (seed rows and manifest); empty: none.
        QString bundleDirectory;
        // The shared engine's overall score (0 to 1) on the confirmed
        // receipts; none when there are none. Unset: none.
        std::function<std::optional<double>()> realOverall;
        // The learned corpus version. Unset: read from the corpus file.
        std::function<qint64()> corpusVersion;
        // The language model's availability text. Unset: empty.
        std::function<QString()> fmStatus;
    };

    // Never fails: a missing or unreadable input leaves its field absent, or
    // gives "unknown" for the stamp. Reads files and may evaluate the engine:
    // call it off the GUI thread.
    static NelkaModelIdentity make(const Inputs &inputs);
    // The application's learned-parser folder, the shipped bundle and the
    // language model's availability.
    static Inputs defaultInputs();

    // The first 4 bytes of the file's SHA-256 as 8 lowercase hex digits; none
    // when the file cannot be read.
    static std::optional<QString> modelStamp(const QString &path);
    // The file's modification time; none when missing or without one.
    static std::optional<QDateTime> modificationDate(const QString &path);
    // overall × 100 rounded half away from zero; none for a non-finite score.
    static std::optional<int> realPercent(double overall);
    // The "version" of the corpus file in `folder`; 0 when it is missing or
    // is not a whole corpus.
    static qint64 corpusVersionIn(const QString &folder);

    struct Manifest {
        std::optional<QString> lockId;
        std::optional<int> synthPct;
    };
    // "lock_id" when a string, "nelka_overall_pct" when an integer; anything
    // unreadable leaves the field absent.
    static Manifest readManifest(const QString &path);
};

} // namespace kestova
