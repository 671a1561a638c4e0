#pragma once

#include "kestova/recognition/TextRecognizer.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace kestova {

// Tesseract (LSTM) behind the TextRecognizer seam. A recognised line is split
// where two words stand far apart, so a label and its amount printed in two
// columns come back as two pieces, the way the layout expects them.
class TesseractRecognizer final : public TextRecognizer {
public:
    TesseractRecognizer();
    ~TesseractRecognizer() override;

    nelka::RecognizedDocument recognize(const QImage &image, const QStringList &languages, Pass pass,
                                        const std::atomic<bool> &cancel) override;

    // The tessdata name of a language identifier ("de-CH" -> "deu"); none for
    // a language we have no mapping for.
    static std::optional<QString> tessdataLanguage(const QString &identifier);

    // The "+"-joined tessdata languages for the identifiers, keeping only
    // installed ones and never repeating one; "eng" when none is installed.
    QString languageSpec(const QStringList &languages);

    // The installed tessdata languages.
    QStringList installedLanguages();

    // A line is split between two words whose gap exceeds this many average
    // character widths of the line.
    static constexpr double splitGapFactor = 2.0;

    // Called on the recognising thread each time the engine checks for a
    // stop, with the number of words it has read so far; lets a watcher act
    // while a recognition is under way. Empty by default.
    using WordHook = std::function<void(int wordsRead)>;
    void setWordHook(WordHook hook);

private:
    std::unique_ptr<tesseract::TessBaseAPI> takeEngine(const QString &spec);
    void returnEngine(const QString &spec, std::unique_ptr<tesseract::TessBaseAPI> engine);

    QMutex m_mutex;
    std::optional<QStringList> m_installed;
    WordHook m_wordHook;
    // Initialised engines by language spec, idle ones only; loading a model
    // costs more than recognising a small receipt.
    std::multimap<QString, std::unique_ptr<tesseract::TessBaseAPI>> m_idle;
};

} // namespace kestova
