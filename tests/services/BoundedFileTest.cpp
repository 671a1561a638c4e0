#include "kestova/services/BoundedFile.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/SecretStore.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace kestova;
using Kind = BoundedFile::Kind;
using Refusal = BoundedFile::Refusal;
using Type = BoundedFile::Type;

namespace {

const QByteArray pdfBytes = QByteArrayLiteral("%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n");
const QByteArray pngBytes = QByteArrayLiteral("\x89PNG\r\n\x1a\n\0\0\0\rIHDR");

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct Case {
    const char *name;
    // Makes the thing at `path` inside the folder `dir`.
    std::function<void(const QString &path, const QDir &dir)> make;
    const char *fileName;
    Kind kind;
    Refusal refusal;
    Type type;             // when read
    const char *inMessage; // part of the refusal's message
};

} // namespace

// Every kind of hostile or mistaken path ends at once with its own reason;
// good files are recognised by their bytes, whatever their name says.
TEST(BoundedFile, RefusesWhatIsNotASmallRegularFileOfTheRightKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Case cases[] = {
        {"empty file", [](const QString &p, const QDir &) { write(p, {}); }, "empty.pdf", Kind::Receipt,
         Refusal::Empty, Type::Unknown, "is empty"},
        {"directory named like a PDF", [](const QString &p, const QDir &) { ASSERT_TRUE(QDir().mkpath(p)); },
         "scan.pdf", Kind::Receipt, Refusal::NotAFile, Type::Unknown, "is a folder, not a file"},
        {"FIFO without a writer",
         [](const QString &p, const QDir &) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
         },
         "ledger.enc", Kind::Ledger, Refusal::NotAFile, Type::Unknown, "is a pipe, not a file"},
        {"symlink to /dev/zero",
         [](const QString &p, const QDir &) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); },
         "backup.qlx", Kind::Backup, Refusal::NotAFile, Type::Unknown, "is a device, not a file"},
        {"dangling symlink",
         [](const QString &p, const QDir &d) {
             ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("gone")), p));
         },
         "receipt.png", Kind::Receipt, Refusal::Missing, Type::Unknown, "no longer exists"},
        {"missing file", [](const QString &, const QDir &) {}, "nothing.jpg", Kind::Image, Refusal::Missing,
         Type::Unknown, "no longer exists"},
        {"text named like a PDF", [](const QString &p, const QDir &) { write(p, "Total 12.50\n"); },
         "scan.pdf", Kind::Receipt, Refusal::WrongType, Type::Unknown, "is not an image or PDF"},
        {"PDF named like a photo", [](const QString &p, const QDir &) { write(p, pdfBytes); }, "photo.jpg",
         Kind::Receipt, Refusal::None, Type::Pdf, ""},
        {"PDF where an image is wanted", [](const QString &p, const QDir &) { write(p, pdfBytes); },
         "photo.png", Kind::Image, Refusal::WrongType, Type::Pdf, "is not an image"},
        {"PNG named like a PDF", [](const QString &p, const QDir &) { write(p, pngBytes); }, "scan.pdf",
         Kind::Receipt, Refusal::None, Type::Png, ""},
        {"symlink to a receipt",
         [](const QString &p, const QDir &d) {
             write(d.filePath(QStringLiteral("target.bin")), pngBytes);
             ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("target.bin")), p));
         },
         "link.png", Kind::Image, Refusal::None, Type::Png, ""},
        {"over the cap (sparse)",
         [](const QString &p, const QDir &) {
             write(p, pngBytes);
             ASSERT_EQ(::truncate(QFile::encodeName(p).constData(), BoundedFile::maxBytes(Kind::Image) + 1),
                       0);
         },
         "huge.png", Kind::Image, Refusal::TooLarge, Type::Unknown, "is too large"},
        {"binary where a model is wanted", [](const QString &p, const QDir &) { write(p, pngBytes); },
         "nelka_core_learned.mlmodel", Kind::Model, Refusal::WrongType, Type::Png,
         "is not a learned-parser file"},
        {"model JSON", [](const QString &p, const QDir &) { write(p, " {\"trees\": []}"); }, "model.mlmodel",
         Kind::Model, Refusal::None, Type::Json, ""},
        {"sealed ledger bytes", [](const QString &p, const QDir &) { write(p, QByteArray(40, '\x07')); },
         "ledger.enc", Kind::Ledger, Refusal::None, Type::Unknown, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QDir sub(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(QDir().mkpath(sub.path()));
        const QString path = sub.filePath(QString::fromLatin1(c.fileName));
        c.make(path, sub);

        const BoundedFile::Result read = BoundedFile::read(path, c.kind);
        EXPECT_EQ(read.refusal, c.refusal) << read.message.toStdString();
        EXPECT_TRUE(read.message.contains(QString::fromLatin1(c.inMessage))) << read.message.toStdString();
        if (c.refusal != Refusal::None) {
            EXPECT_TRUE(read.bytes.isEmpty());
            EXPECT_TRUE(read.message.contains(QString::fromLatin1(c.fileName))) << read.message.toStdString();
            continue;
        }
        EXPECT_EQ(read.type, c.type);
        QFile resolved(read.resolvedPath);
        ASSERT_TRUE(resolved.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.bytes, resolved.readAll());
        // The first-bytes check agrees and hands no bytes over.
        const BoundedFile::Result checked = BoundedFile::check(path, c.kind);
        EXPECT_TRUE(checked.ok());
        EXPECT_EQ(checked.type, c.type);
        EXPECT_TRUE(checked.bytes.isEmpty());
    }
}

TEST(BoundedFile, SniffsTheImageKindsTheDecodersRead)
{
    const struct {
        QByteArray head;
        Type type;
    } cases[] = {
        {QByteArrayLiteral("\xFF\xD8\xFF\xE0\0\x10JFIF"), Type::Jpeg},
        {QByteArrayLiteral("\0\0\0\x18"
                           "ftypheic\0\0\0\0"),
         Type::Heic},
        {QByteArrayLiteral("\0\0\0\x18"
                           "ftypmif1\0\0\0\0"),
         Type::Heic},
        {QByteArrayLiteral("\0\0\0\x18"
                           "ftypisom\0\0\0\0"),
         Type::Unknown}, // a video
        {QByteArrayLiteral("GIF89a\x01\0\x01\0"), Type::Gif},
        {QByteArrayLiteral("RIFF\x10\0\0\0WEBPVP8 "), Type::Webp},
        {QByteArrayLiteral("II*\0\x08\0\0\0"), Type::Tiff},
        {QByteArrayLiteral("junk before the header %PDF-1.7"), Type::Pdf},
        {QByteArrayLiteral("%PD"), Type::Unknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.head.toStdString());
        EXPECT_EQ(BoundedFile::sniff(c.head), c.type);
    }
}

// The ledger path swapped for a pipe or a device: the load gives up at once,
// as for a missing file, and nothing is written over it.
TEST(BoundedFile, LedgerLoadRefusesPipesAndDevicesWithoutWaiting)
{
    QSettings settings;
    settings.remove(EncryptedFilePersistence::syncEnabledKey);
    auto secrets = std::make_shared<InMemorySecretStore>();
    ManualClock clock;
    EncryptedFilePersistence persistence(secrets, &clock);
    ASSERT_TRUE(persistence.ledgerKey(true));
    const QString ledger = persistence.localLedgerURL();
    QDir().mkpath(QFileInfo(ledger).absolutePath());

    QFile::remove(ledger);
    ASSERT_EQ(::mkfifo(QFile::encodeName(ledger).constData(), 0600), 0);
    EXPECT_FALSE(persistence.load());

    QFile::remove(ledger);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), ledger));
    EXPECT_FALSE(persistence.load());
    EXPECT_EQ(QFileInfo(ledger).symLinkTarget(), QStringLiteral("/dev/zero"));
    QFile::remove(ledger);
}
