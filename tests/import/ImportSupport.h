#pragma once

#include "common/DataStoreTestAccess.h"
#include "store/StoreFakes.h"

#include "kestova/ocr/OCRService.h"
#include "kestova/store/DataStore.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <coroutine>
#include <functional>
#include <memory>

namespace kestova::test {

// Bytes the receipt reader takes for a PDF (it goes by content, not by the
// name); the scripted recognition never looks inside.
inline QByteArray receiptBytes(const char *tag)
{
    return QByteArray("%PDF-1.4\n% ") + tag + '\n';
}

// Recognition scripted per file name (the stored copy keeps the name, maybe
// behind a prefix). A gated name waits until release() hands its text over.
class ScriptedOCR final : public OCRService {
public:
    QCoro::Task<QString> recognizeText(QUrl fileUrl, QString) override
    {
        const QString name = fileUrl.fileName();
        readOrder.append(name);
        if (onRead)
            onRead(name);
        QString key;
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            if (name == it.key() || name.endsWith(QLatin1Char('_') + it.key()))
                key = it.key();
        }
        // One receipt read twice at the same time is a fault wherever it shows.
        if (++reading[key] > 1)
            overlapped = true;
        const auto done = qScopeGuard([this, key] { --reading[key]; });
        if (gated.contains(key)) {
            struct Gate {
                ScriptedOCR *ocr;
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<> h) { ocr->waiting.append(h); }
                void await_resume() const noexcept {}
            };
            co_await Gate{this};
        }
        co_return texts.value(key);
    }

    // Lets the oldest gated reading finish.
    void release()
    {
        if (!waiting.isEmpty())
            waiting.takeFirst().resume();
    }

    QHash<QString, QString> texts;
    QSet<QString> gated;
    // Called as each reading starts, before anything is recognised.
    std::function<void(const QString &name)> onRead;
    QStringList readOrder;
    QList<std::coroutine_handle<>> waiting;
    QHash<QString, int> reading;
    bool overlapped = false;
};

// A store over fakes with the given recognition, its load resolved, an empty
// receipts folder and a folder for the files the test drops.
class ImportTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (const auto folder = DataStore::receiptsFolder())
            QDir(*folder).removeRecursively();
        ASSERT_TRUE(files.isValid());
    }

    DataStore &openStore(std::shared_ptr<OCRService> ocr)
    {
        store = std::make_unique<DataStore>(persistence, auth, std::move(ocr), nullptr, &manualClock);
        EXPECT_TRUE(spinUntil([&] { return store->hasPendingInsightRefresh(); }));
        settle();
        return *store;
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    void importPaths(const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls.append(QUrl::fromLocalFile(p));
        store->importFiles(urls);
    }

    const ImportRecord *row(const QString &name) const
    {
        for (const ImportRecord &r : store->data().imports) {
            if (r.name == name)
                return &r;
        }
        return nullptr;
    }

    const Transaction *txn(const std::optional<QString> &id) const
    {
        for (const Transaction &t : store->data().txns) {
            if (id && t.id == *id)
                return &t;
        }
        return nullptr;
    }

    bool noneParsing() const
    {
        for (const ImportRecord &r : store->data().imports) {
            if (r.status == QStringLiteral("Parsing\u2026"))
                return false;
        }
        return store->refineTotal() == 0;
    }

    QTemporaryDir files;
};

} // namespace kestova::test
