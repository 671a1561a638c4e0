/*
 * Sends one recognition job to the staying kestova-reader worker and turns its reply into a
 * RecognizedDocument. The header carries the languages and the pass, and the payload carries the
 * pixels. The reply's "lines" hold text and box entries, "transcript" holds the text as a whole,
 * and "boxes" holds one entry per character.
 */
#include "kestova/ocr/ReaderRecognizer.h"

#include "kestova/ocr/ReaderProcess.h"

#include <QJsonArray>

namespace kestova {

nelka::RecognizedDocument ReaderRecognizer::recognize(const QImage &image, const QStringList &languages,
                                                      Pass pass, const std::atomic<bool> &cancel)
{
    // Checked before anything is sent, so a job already cancelled never reaches the worker.
    if (cancel.load())
        throw Cancelled();
    ReaderProcess::Message job;
    job.header = {
        {QStringLiteral("job"), QStringLiteral("recognize")},
        {QStringLiteral("languages"), QJsonArray::fromStringList(languages)},
        {QStringLiteral("pass"), pass == Pass::Lines ? QStringLiteral("lines") : QStringLiteral("document")}};
    ReaderProcess::putImage(job, image);
    // The staying worker keeps the engine loaded between jobs. A cancel or the hardLimit backstop
    // kills it, and the next job starts another.
    const ReaderProcess::Outcome outcome =
        ReaderProcess::run(job, hardLimit, &cancel, ReaderProcess::Worker::Staying);
    if (outcome.status == ReaderProcess::Status::Cancelled)
        throw Cancelled();
    // TimedOut, Failed and Unavailable all become Failed here, carrying ReaderProcess's own
    // explanation as the message.
    if (outcome.status != ReaderProcess::Status::Done)
        throw Failed(outcome.problem.toStdString());
    const QJsonObject &h = outcome.reply.header;
    // The worker ran but reported an error in its reply, and that text becomes the message.
    if (h.contains(QStringLiteral("error")))
        throw Failed(h.value(QStringLiteral("error")).toString().toStdString());

    const auto box = [](const QJsonArray &a, qsizetype from) {
        return nelka::NelkaBox{a.at(from).toDouble(), a.at(from + 1).toDouble(), a.at(from + 2).toDouble(),
                               a.at(from + 3).toDouble()};
    };
    nelka::RecognizedDocument doc;
    // Each line is [text, x, y, w, h]. An entry with any other length is skipped, so one malformed
    // line does not fail the whole document.
    for (const QJsonValue &v : h.value(QStringLiteral("lines")).toArray()) {
        const QJsonArray line = v.toArray();
        if (line.size() == 5)
            doc.lines.append({line.at(0).toString(), box(line, 1)});
    }
    doc.transcript = h.value(QStringLiteral("transcript")).toString();
    for (const QJsonValue &v : h.value(QStringLiteral("boxes")).toArray()) {
        const QJsonArray a = v.toArray();
        // Every entry keeps its place, so character boxes stay aligned with the transcript. An
        // entry that is not four numbers becomes an empty box rather than being dropped.
        doc.characterBoxes.append(a.size() == 4 ? std::optional<nelka::NelkaBox>(box(a, 0)) : std::nullopt);
    }
    return doc;
}

} // namespace kestova
