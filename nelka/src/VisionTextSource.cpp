/*
 * Turns a receipt image into positioned, classified tokens. A recogniser (Tesseract by default, or
 * one passed in) yields one Observation per text line, holding a normalised line box and the
 * line's text with one optional box per character. layout() orders the lines top to bottom and
 * numbers them by vertical centre. It then splits each line at spaces, merges each word's
 * character boxes and tags the word through Tokenizer::classify. Boxes use 0–1 coordinates with a
 * lower-left origin, so a larger y is higher on the page.
 */
#include "nelka/VisionTextSource.h"

#include "nelka/Tokenizer.h"

#include <QPainter>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace nelka {

namespace {

// NaN centres sort as the lowest, so the order stays well defined.
double sortKey(double y)
{
    return std::isnan(y) ? -std::numeric_limits<double>::infinity() : y;
}

// Pixel rectangle (top-left origin) to a normalised lower-left box.
NelkaBox normalised(int left, int top, int right, int bottom, int width, int height)
{
    const double w = width, h = height;
    // Scales by the image size and flips the y axis: for a 100-pixel-high image, a box with top 10
    // and bottom 30 gives y (100 - 30) / 100 = 0.7 and h 0.2.
    return NelkaBox{left / w, (h - bottom) / h, (right - left) / w, (bottom - top) / h};
}

} // namespace

// Unions the boxes of the characters in [start, start + length), clipped to the stored boxes, and
// skips characters with no box, such as the joining spaces. It returns nullopt when no character
// in the range has a box. For example, boxes spanning x 0.1–0.2 and 0.3–0.4 give x 0.1, w 0.3.
std::optional<NelkaBox> VisionTextSource::RecognizedText::boundingBox(qsizetype start, qsizetype length) const
{
    std::optional<NelkaBox> out;
    const qsizetype end = std::min(start + length, characterBoxes.size());
    for (qsizetype i = std::max<qsizetype>(start, 0); i < end; ++i) {
        const auto &b = characterBoxes[i];
        if (!b)
            continue;
        if (!out) {
            out = *b;
            continue;
        }
        const double x0 = std::min(out->x, b->x), y0 = std::min(out->y, b->y);
        const double x1 = std::max(out->x + out->w, b->x + b->w), y1 = std::max(out->y + out->h, b->y + b->h);
        out = NelkaBox{x0, y0, x1 - x0, y1 - y0};
    }
    return out;
}

VisionTextSource::VisionTextSource(bool usesLanguageCorrection)
    : VisionTextSource(usesLanguageCorrection, &VisionTextSource::recognizeWithTesseract)
{
}

VisionTextSource::VisionTextSource(bool usesLanguageCorrection, Recognizer recognizer)
    : usesLanguageCorrection(usesLanguageCorrection), m_recognizer(std::move(recognizer))
{
}

// The recogniser runs synchronously inside the coroutine. An unset recogniser throws Failed, and
// any Failed thrown by the recogniser is not caught here.
QCoro::Task<QList<NelkaToken>> VisionTextSource::tokens(QImage image) const
{
    if (!m_recognizer)
        throw Failed("no recogniser");
    const QList<Observation> observations = m_recognizer(image, usesLanguageCorrection);
    co_return layout(observations);
}

// Splits at each space character, so runs of spaces yield no empty words. Each word's box is the
// union of its characters' boxes, or a default NelkaBox when none of them has one.
QList<std::pair<QString, NelkaBox>> VisionTextSource::words(const RecognizedText &text)
{
    QList<std::pair<QString, NelkaBox>> out;
    const QString &s = text.string;
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < s.size() && s[i] != QLatin1Char(' '))
            ++i;
        out.append({s.mid(start, i - start), text.boundingBox(start, i - start).value_or(NelkaBox{})});
    }
    return out;
}

QList<NelkaToken> VisionTextSource::layout(const QList<Observation> &observations)
{
    struct Pair {
        const RecognizedText *text;
        double centre;
    };
    // Observations without text are dropped before sorting, so they never advance the line
    // counter.
    QList<Pair> pairs;
    for (const Observation &o : observations) {
        if (o.topCandidate)
            pairs.append(Pair{&*o.topCandidate, o.boundingBox.centerY()});
    }
    // Top of the receipt first; equal centres keep the recogniser's order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair &a, const Pair &b) { return sortKey(a.centre) > sortKey(b.centre); });
    QList<NelkaToken> out;
    qint64 line = 0;
    double previous = -1;
    for (const Pair &p : pairs) {
        // Each centre is compared with the previous line's, not the first of
        // its line, so a slowly drifting chain stays one line.
        if (previous >= 0 && std::abs(previous - p.centre) >= 0.01)
            ++line;
        for (const auto &[word, box] : words(*p.text)) {
            const auto [kind, value] = Tokenizer::classify(word);
            out.append(NelkaToken{word, kind, value, box, line});
        }
        previous = p.centre;
    }
    return out;
}

// Composites images with alpha onto white before greyscale conversion, so transparent areas come
// out white; opaque images convert directly. A null result means the intermediate image could not
// be allocated.
QImage VisionTextSource::toGrey(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return {};
    flat.fill(Qt::white);
    {
        // The painter is scoped so it has finished with flat before flat is converted.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

QList<VisionTextSource::Observation> VisionTextSource::recognizeWithTesseract(const QImage &image,
                                                                              bool usesLanguageCorrection)
{
    // Null or empty images are rejected before any engine work, which also keeps normalised() from
    // dividing by zero.
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        throw Failed("the image cannot be decoded");
    const QImage grey = toGrey(image);
    if (grey.isNull())
        throw Failed("the image cannot be converted");

    // Language correction is the engine's word dictionaries, which can only be
    // chosen when it loads.
    const char *const dictionary = usesLanguageCorrection ? "1" : "0";
    const std::vector<std::string> names{"load_system_dawg", "load_freq_dawg", "debug_file"};
    const std::vector<std::string> values{dictionary, dictionary, "/dev/null"};
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Loads English only with the LSTM engine, passing the two dictionary switches and the debug
    // file as load-time variables; a non-zero return means failure.
    if (api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
        throw Failed("the recognition engine could not load its language data");
    api->SetPageSegMode(tesseract::PSM_AUTO);
    // The greyscale buffer is passed with one byte per pixel and Qt's padded row stride, so grey
    // must stay alive through Recognize and the iterator reads.
    api->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    if (api->Recognize(nullptr) != 0) {
        api->End();
        throw Failed("the recognition engine failed on the image");
    }

    QList<Observation> out;
    // The iterator walks words. The outer loop starts an Observation at each line's first word,
    // and the inner loop consumes words up to that line's last, so the outer Next(RIL_WORD) lands
    // on the next line's first word.
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (it) {
        do {
            int l = 0, t = 0, r = 0, b = 0;
            Observation o;
            if (it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b))
                o.boundingBox = normalised(l, t, r, b, grey.width(), grey.height());
            RecognizedText text;
            // The line's words joined with single spaces, each character
            // carrying its word's box.
            do {
                const std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
                const QString w = word ? QString::fromUtf8(word.get()).trimmed() : QString();
                int wl = 0, wt = 0, wr = 0, wb = 0;
                const bool boxed = it->BoundingBox(tesseract::RIL_WORD, &wl, &wt, &wr, &wb);
                if (!w.isEmpty()) {
                    if (!text.string.isEmpty()) {
                        text.string += QLatin1Char(' ');
                        // The joining space gets no box, which keeps characterBoxes index-aligned
                        // with string.
                        text.characterBoxes.append(std::nullopt);
                    }
                    text.string += w;
                    const std::optional<NelkaBox> box =
                        boxed ? std::optional(normalised(wl, wt, wr, wb, grey.width(), grey.height()))
                              : std::nullopt;
                    // Every UTF-16 unit of the word shares the word's box, matching the QString
                    // indices that words() later uses.
                    for (qsizetype i = 0; i < w.size(); ++i)
                        text.characterBoxes.append(box);
                }
            } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
                     it->Next(tesseract::RIL_WORD));
            if (!text.string.isEmpty())
                o.topCandidate = text;
            // Lines with no text are still appended, without a topCandidate; layout() skips them.
            out.append(o);
        } while (it->Next(tesseract::RIL_WORD));
    }
    api->End();
    return out;
}

} // namespace nelka
