/*
 * Fixture for receipts tests that starts the store before each test, then lets a test plant import
 * rows into its data and write small PDF or PNG files to disk or memory for importing or
 * previewing. Rows built here carry fixed merchant, amount and time text, so a test sets only the
 * id, status, progress and stored path it checks.
 */
#pragma once

#include "common/DataStoreTestAccess.h"
#include "common/ShellColumn.h"
#include "store/StoreFakes.h"

#include "kestova/model/AppData.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace kestova::test {

// A started store on the manual clock and helpers to plant queue rows and
// receipt files.
class ReceiptsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // StoreTest::SetUp must run before the store is started, so every test begins with it
        // running.
        startStore();
    }

    // The name is the id plus ".pdf", so distinct ids give distinct names; progress and storedPath
    // stay empty unless passed.
    static ImportRecord row(const QString &id, const QString &status, std::optional<double> progress = {},
                            std::optional<QString> storedPath = {})
    {
        ImportRecord r;
        r.id = id;
        r.name = id + QStringLiteral(".pdf");
        r.merchant = QStringLiteral("Reading\u2026");
        r.amount = QStringLiteral("\u2014");
        r.status = status;
        r.time = QStringLiteral("just now");
        r.progress = progress;
        r.storedPath = std::move(storedPath);
        return r;
    }

    // Fails the test if the store refuses the change fn makes to its data.
    template <class Fn> void plant(Fn &&fn) { ASSERT_TRUE(DataStoreTestAccess::mutate(*store, fn)); }

    // A small file in the receipts folder; its path.
    static QString storedReceipt(const QString &name)
    {
        const QString path = *DataStore::receiptsFolder() + QLatin1Char('/') + name;
        QImage image(120, 160, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.save(path, "PNG");
        return path;
    }

public:
    // Fixture files, also for tests without a store.
    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        // Parent folders are made first so nested fixture paths can be written; if the file cannot
        // be opened, nothing is written and no failure is reported.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    static QByteArray pdfBytes()
    {
        return QByteArrayLiteral("%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n");
    }
    static QByteArray pngBytes()
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

} // namespace kestova::test
