#pragma once

#include "nelka/NelkaToken.h"
#include "nelka/RecognizedDocument.h"
#include "nelka/TextSource.h"

#include <QList>

#include <functional>

namespace nelka {

// Text source over whole-document recognition. Its layout step sorts the
// recognised lines from the top down, groups them into printed lines by a
// tolerance from the median line height, orders them left to right and cuts
// them into words that carry their line's box.
class DocumentTextSource : public TextSource {
public:
    // Runs document recognition on an image: one document per observation,
    // possibly none. Throws on failure.
    using Recognizer = std::function<QCoro::Task<QList<RecognizedDocument>>(QImage)>;

    explicit DocumentTextSource(Recognizer recognizer = {});

    // Throws std::runtime_error when built without a recogniser.
    QCoro::Task<QList<NelkaToken>> tokens(QImage image) const override;

    // The document conversion, without running recognition. Never fails.
    static QList<NelkaToken> tokens(const RecognizedDocument &document);

    // Fallback for a document without usable lines: the transcript line by
    // line, each word with the region the document gives for it.
    static QList<NelkaToken> transcriptTokens(const RecognizedDocument &document);

private:
    Recognizer m_recognizer;
};

} // namespace nelka
