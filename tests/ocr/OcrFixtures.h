#pragma once

#include "kestova/ocr/TextRecognizer.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kestova::test {

// One printed row of a receipt: a label on the left, an amount (possibly
// empty) flush right; a reversed row is printed white on a black band.
struct ReceiptRow {
    QString label;
    QString amount;
    bool reversed = false;
};

// The receipt the recognition tests read back.
QList<ReceiptRow> sampleReceipt();

// A small receipt painted in black on white.
QImage paintReceipt(const QList<ReceiptRow> &rows);

// PDFs written with QPdfWriter: rows as real text (a text layer), or the
// painted image placed on the page (no text layer).
bool writeTextPdf(const QString &path, const QList<ReceiptRow> &rows);
bool writeImagePdf(const QString &path, const QList<QImage> &pages, const QSizeF &pagePoints = QSizeF());
// A HEIC file made by heif-enc from the image.
bool writeHeic(const QString &path, const QImage &image);

// A PNG whose header claims `width` x `height` pixels (checksum fixed), with
// the pixel data of `png` behind it.
QByteArray withClaimedSize(QByteArray png, quint32 width, quint32 height);

// Whether `text` has a line holding the label and, after it, the amount.
bool hasRow(const QString &text, const ReceiptRow &row);

// The outcome of a task started in the background, while the test drives the
// event loop.
template <typename T> struct Pending {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T> std::shared_ptr<Pending<T>> startTask(QCoro::Task<T> task)
{
    auto pending = std::make_shared<Pending<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<Pending<T>> p) -> QCoro::Task<> {
        try {
            p->value = co_await std::move(t);
        } catch (...) {
            p->error = std::current_exception();
        }
        p->done = true;
    }(std::move(task), pending);
    return pending;
}

// A recognizer whose behaviour each test scripts; counts calls and watches
// that no two recognitions overlap.
class ScriptedRecognizer final : public TextRecognizer {
public:
    using Script = std::function<nelka::RecognizedDocument(const QImage &, Pass, const std::atomic<bool> &)>;

    explicit ScriptedRecognizer(Script script) : m_script(std::move(script)) {}

    nelka::RecognizedDocument recognize(const QImage &image, const QStringList &languages, Pass pass,
                                        const std::atomic<bool> &cancel) override;

    std::atomic<int> calls{0};
    std::atomic<int> documentCalls{0};
    std::atomic<int> lineCalls{0};
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    QStringList lastLanguages() const;

    // Helpers for scripts.
    static nelka::RecognizedDocument document(const QStringList &lines);
    // Blocks until cancelled (the service wakes it when it raises the flag),
    // then throws Cancelled.
    static nelka::RecognizedDocument blockUntilCancelled(const std::atomic<bool> &cancel);

private:
    Script m_script;
    mutable std::mutex m_mutex;
    QStringList m_lastLanguages;
};

} // namespace kestova::test
