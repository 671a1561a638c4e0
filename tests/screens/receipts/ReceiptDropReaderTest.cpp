/*
 * Tests ReceiptDropReader on three jobs. It narrows dropped URLs to absolute local files. It
 * expands dropped folders into their receipt files under a cap that counts what it leaves out. It
 * delivers the result through either a single import callback or a toast. The folder test builds
 * real files and POSIX symlinks in a temporary directory.
 */
#include "ReceiptsTestSupport.h"

#include "kestova/screens/receipts/ReceiptDropReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kestova;
using namespace kestova::test;

namespace {

QUrl local(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace

TEST(ReceiptDropReader, OnlyAbsoluteLocalFilesCount)
{
    // Only the localhost and empty-host file URLs survive. Remote schemes, other hosts, relative
    // paths and the empty URL are dropped, and %20 decodes to a space.
    const QList<QUrl> urls{QUrl(QStringLiteral("https://example.com/r.pdf")),
                           QUrl(QStringLiteral("file:relative.pdf")),
                           QUrl(QStringLiteral("relative.pdf")),
                           QUrl(QStringLiteral("file://otherhost/tmp/x.pdf")),
                           QUrl(QStringLiteral("file://localhost/tmp/a.pdf")),
                           QUrl(QStringLiteral("file:///tmp/b%20c.pdf")),
                           QUrl()};
    const QList<QUrl> kept = ReceiptDropReader::localFiles(urls);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].toLocalFile(), QStringLiteral("/tmp/a.pdf"));
    EXPECT_EQ(kept[1].toLocalFile(), QStringLiteral("/tmp/b c.pdf"));
}

TEST(ReceiptDropReader, FoldersBecomeTheirReceiptFilesInTheDropsOrder)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    // Inside the folder, only b.png, c.pdf and nested/d.png are real receipts. The text files, the
    // text-only fake.pdf, the hidden .secret.png and everything under the hidden .cache folder are
    // expected to be left out.
    ReceiptsTest::writeBytes(root + "/a.pdf", ReceiptsTest::pdfBytes());
    ReceiptsTest::writeBytes(root + "/notes.txt", "just words\n");
    ReceiptsTest::writeBytes(root + "/folder/c.pdf", ReceiptsTest::pdfBytes());
    ReceiptsTest::writeBytes(root + "/folder/b.png", ReceiptsTest::pngBytes());
    ReceiptsTest::writeBytes(root + "/folder/readme.txt", "not a receipt\n");
    ReceiptsTest::writeBytes(root + "/folder/fake.pdf", "plain text named like a PDF\n");
    ReceiptsTest::writeBytes(root + "/folder/.secret.png", ReceiptsTest::pngBytes());
    ReceiptsTest::writeBytes(root + "/folder/.cache/e.pdf", ReceiptsTest::pdfBytes());
    ReceiptsTest::writeBytes(root + "/folder/nested/d.png", ReceiptsTest::pngBytes());
    // A link back up (a loop) and a link to a receipt: neither is followed.
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/folder").constData(),
                        QFile::encodeName(root + "/folder/nested/loop").constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/a.pdf").constData(),
                        QFile::encodeName(root + "/folder/link.pdf").constData()),
              0);

    // Folder contents come first, by name with the nested folder after, then the dropped files in
    // drop order. notes.txt is kept because it was dropped directly, and the https URL is dropped.
    const ReceiptDropReader::Result result =
        ReceiptDropReader::read({local(root + "/folder"), QUrl(QStringLiteral("https://example.com/x.pdf")),
                                 local(root + "/notes.txt"), local(root + "/a.pdf")});
    QStringList paths;
    for (const QUrl &url : result.files)
        paths << url.toLocalFile().mid(root.size() + 1);
    // A dropped file is taken as it is (the import says when it is no receipt).
    EXPECT_EQ(paths,
              (QStringList{"folder/b.png", "folder/c.pdf", "folder/nested/d.png", "notes.txt", "a.pdf"}));
    EXPECT_EQ(result.leftOut, 0);

    // The cap keeps the first ones and counts the rest.
    const ReceiptDropReader::Result capped =
        ReceiptDropReader::read({local(root + "/folder"), local(root + "/a.pdf")}, 2);
    EXPECT_EQ(capped.files.size(), 2);
    EXPECT_EQ(capped.leftOut, 2);
    // The text names 500 whatever number is passed. The argument fills only the count of files not
    // imported.
    EXPECT_EQ(ReceiptDropReader::leftOutText(2),
              QStringLiteral("Only 500 files per drop \u2014 2 more were not imported"));

    // One import call, or the toast when nothing is left.
    QList<QList<QUrl>> imports;
    QStringList toasts;
    const auto import = [&](const QList<QUrl> &files) { imports.append(files); };
    const auto toast = [&](const QString &message) { toasts.append(message); };
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("empty")));
    // An empty folder plus a remote URL leaves nothing, so the toast fires and import is never
    // called.
    ReceiptDropReader::deliver({local(root + "/empty"), QUrl(QStringLiteral("https://example.com/x.pdf"))},
                               import, toast);
    EXPECT_TRUE(imports.isEmpty());
    EXPECT_EQ(toasts, QStringList{ReceiptDropReader::nothingToImportText});
    // a.pdf plus nested/d.png make one import call with two files, and no new toast.
    ReceiptDropReader::deliver({local(root + "/a.pdf"), local(root + "/folder/nested")}, import, toast);
    ASSERT_EQ(imports.size(), 1);
    EXPECT_EQ(imports[0].size(), 2);
    EXPECT_EQ(toasts.size(), 1);
}
