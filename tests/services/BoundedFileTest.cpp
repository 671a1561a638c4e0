/*
 * Checks how BoundedFile screens user-chosen paths. The read and check calls run over a table of
 * hostile, mistaken and good paths made in a temporary folder. The sniff call gets bare file
 * heads, and endsEarly and read get whole and cut-short pictures. Names that the disk holds in
 * bytes that are not UTF-8 are made through raw POSIX calls. One test also points
 * EncryptedFilePersistence::load at a ledger path swapped for a pipe or a device link. Each
 * refusal is matched by its Refusal value and by phrases its message must contain, so a change to
 * those messages must keep the quoted words.
 */
#include "kestova/services/BoundedFile.h"
#include "kestova/services/EncryptedFilePersistence.h"
#include "kestova/services/SecretStore.h"

#include "common/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestova;
using Kind = BoundedFile::Kind;
using Refusal = BoundedFile::Refusal;
using Type = BoundedFile::Type;

namespace {

// A tiny PDF-shaped text. It has no real objects, only the leading header and the end marker, so
// it passes as a PDF by its bytes alone.
const QByteArray pdfBytes = QByteArrayLiteral("%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n");
// A whole picture in `format` ("png", "jpeg"), as the decoders read it.
QByteArray pictureBytes(const char *format, bool progressive = false)
{
    // Every third column gets a colour taken from its position, so the encoded picture is not one
    // flat fill.
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); x += 3)
            image.setPixel(x, y, qRgb(x * 5, y * 7, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // This asks for progressive scans only when the caller does, which gives the progressive JPEG
    // cases their own byte layout.
    writer.setProgressiveScanWrite(progressive);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void. A failed write is reported and the bytes come back short or empty.
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// Built once when the test binary starts, and shared by every case that needs a whole PNG.
const QByteArray pngBytes = pictureBytes("png");

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // In this void helper a failed ASSERT returns from the helper only, and the calling test
    // carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One row of the refusal table: how to make the path, what to call it, which kind to read it as,
// and what the read must report.
struct Case {
    const char *name;
    // Makes the thing at `path` inside the folder `dir`.
    std::function<void(const QString &path, const QDir &dir)> make;
    const char *fileName;
    Kind kind;
    Refusal refusal;
    // Only compared when the case expects no refusal; refused reads are not checked for a type.
    Type type;             // when read
    // An empty string is contained in every message, so the good cases check nothing here.
    const char *inMessage; // part of the refusal's message
};

} // namespace

// Every kind of hostile or mistaken path ends at once with its own reason;
// good files are recognised by their bytes, whatever their name says.
TEST(BoundedFile, RefusesWhatIsNotASmallRegularFileOfTheRightKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file names are chosen to disagree with the bytes. A PDF named .jpg and a PNG named .pdf
    // are accepted as Receipt by their contents, while the kinds Image, Model and Ledger each
    // refuse what they do not take. A ledger of 40 arbitrary bytes is accepted as Type::Unknown.
    const Case cases[] = {
        {"empty file", [](const QString &p, const QDir &) { write(p, {}); }, "empty.pdf", Kind::Receipt,
         Refusal::Empty, Type::Unknown, "is empty"},
        {"directory named like a PDF", [](const QString &p, const QDir &) { ASSERT_TRUE(QDir().mkpath(p)); },
         "scan.pdf", Kind::Receipt, Refusal::NotAFile, Type::Unknown, "is a folder, not a file"},
        {"FIFO without a writer",
         [](const QString &p, const QDir &) {
             // Opening a FIFO for reading blocks until a writer appears, so this case finishes
             // only if the read refuses the path by its type instead of opening it.
             ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
         },
         "ledger.enc", Kind::Ledger, Refusal::NotAFile, Type::Unknown, "is a pipe, not a file"},
        {"symlink to /dev/zero",
         [](const QString &p, const QDir &) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); },
         "backup.qlx", Kind::Backup, Refusal::NotAFile, Type::Unknown, "is a device, not a file"},
        {"dangling symlink",
         [](const QString &p, const QDir &d) {
             // The link points at "gone" in the same folder, which is never created, so the link
             // itself exists but its target does not.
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
             // The target carries a .bin name, so the Png type must come from its bytes. The
             // resolvedPath checked later is this target, not the link.
             write(d.filePath(QStringLiteral("target.bin")), pngBytes);
             ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("target.bin")), p));
         },
         "link.png", Kind::Image, Refusal::None, Type::Png, ""},
        {"over the cap (sparse)",
         [](const QString &p, const QDir &) {
             // The truncate grows the file to one byte past the Image cap without writing data.
             // The result is sparse and quick to make, and the size alone must trigger the
             // refusal.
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
        // Each case gets its own subfolder, named after the case, so repeated names such as
        // scan.pdf or ledger.enc never meet.
        const QDir sub(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(QDir().mkpath(sub.path()));
        const QString path = sub.filePath(QString::fromLatin1(c.fileName));
        c.make(path, sub);

        const BoundedFile::Result read = BoundedFile::read(path, c.kind);
        EXPECT_EQ(read.refusal, c.refusal) << read.message.toStdString();
        EXPECT_TRUE(read.message.contains(QString::fromLatin1(c.inMessage))) << read.message.toStdString();
        if (c.refusal != Refusal::None) {
            // A refused read hands over no bytes, and its message names the file so the user can
            // tell which one failed.
            EXPECT_TRUE(read.bytes.isEmpty());
            EXPECT_TRUE(read.message.contains(QString::fromLatin1(c.fileName))) << read.message.toStdString();
            continue;
        }
        EXPECT_EQ(read.type, c.type);
        // Reading the resolved path again proves that the returned bytes are the whole file, not
        // just the head that was sniffed.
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

// Each head is only as long as the sniff needs. A PDF header after leading junk still counts,
// while a PDF header cut before its end does not.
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
        // sniff takes bytes, not a path, so no files are involved here.
        EXPECT_EQ(BoundedFile::sniff(c.head), c.type);
    }
}

// The ledger path swapped for a pipe or a device: the load gives up at once,
// as for a missing file, and nothing is written over it.
TEST(BoundedFile, LedgerLoadRefusesPipesAndDevicesWithoutWaiting)
{
    // With the sync switch cleared, localLedgerURL is the path that load reads.
    QSettings settings;
    settings.remove(EncryptedFilePersistence::syncEnabledKey);
    auto secrets = std::make_shared<InMemorySecretStore>();
    ManualClock clock;
    EncryptedFilePersistence persistence(secrets, &clock);
    // A key is created first so that load gets past the key lookup and actually meets the swapped
    // file.
    ASSERT_TRUE(persistence.ledgerKey(true));
    const QString ledger = persistence.localLedgerURL();
    QDir().mkpath(QFileInfo(ledger).absolutePath());

    QFile::remove(ledger);
    // If load opened this FIFO it would block forever, so a false result here shows it refused by
    // type.
    ASSERT_EQ(::mkfifo(QFile::encodeName(ledger).constData(), 0600), 0);
    EXPECT_FALSE(persistence.load());

    QFile::remove(ledger);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), ledger));
    EXPECT_FALSE(persistence.load());
    // The link still points at /dev/zero afterwards, so load replaced nothing at that path.
    EXPECT_EQ(QFileInfo(ledger).symLinkTarget(), QStringLiteral("/dev/zero"));
    QFile::remove(ledger);
}

// A JPEG or PNG that stops before its picture does (a copy or a download cut
// short) is refused as incomplete, whatever point it stops at; a whole one
// is read, with what some cameras write after its end, a thumbnail inside
// its metadata, or progressive scans.
TEST(BoundedFile, APictureCutShortIsIncompleteOrDamaged)
{
    const QByteArray jpeg = pictureBytes("jpeg");
    const QByteArray progressive = pictureBytes("jpeg", true);
    const QByteArray png = pictureBytes("png");
    // A thumbnail (a whole JPEG of its own) inside an APP1 segment, as
    // cameras write one, before the picture's own segments.
    QByteArray thumbnail = jpeg;
    // The APP1 length counts its own two length bytes, the six bytes of the Exif identifier and
    // the whole thumbnail. For a 1000-byte thumbnail, segment is 1008: the high byte is 3 and the
    // low byte 240 (3 × 256 + 240). This only holds while the JPEG stays under 65,528 bytes, as
    // this small picture does.
    const qsizetype segment = 2 + 6 + thumbnail.size();
    // The segment is spliced in right after the first two bytes of the main JPEG, so the
    // thumbnail, with its own end marker, comes before any of the picture's segments.
    QByteArray withThumbnail = jpeg.left(2) + QByteArray("\xFF\xE1", 2) + char(segment >> 8) +
                               char(segment & 0xFF) + QByteArray("Exif\0\0", 6) + thumbnail + jpeg.mid(2);
    struct Picture {
        const char *what;
        QByteArray bytes;
        bool incomplete;
    };
    // The cut points are fractions of each whole encoding, so they move with the encoder's output.
    // Chopping the last third of withThumbnail only removes bytes from the main picture, because
    // the thumbnail sits in the first half.
    const Picture pictures[] = {
        {"a whole JPEG", jpeg, false},
        {"a JPEG cut in its middle", jpeg.left(jpeg.size() * 6 / 10), true},
        {"a JPEG without its end marker", jpeg.chopped(2), true},
        {"a JPEG cut in its headers", jpeg.left(40), true},
        {"a JPEG with bytes after its end", jpeg + QByteArray(64, '\0') + "TRAILER", false},
        {"a progressive JPEG", progressive, false},
        {"a progressive JPEG cut short", progressive.left(progressive.size() * 7 / 10), true},
        {"a thumbnail whole, the picture cut short", withThumbnail.chopped(withThumbnail.size() / 3), true},
        {"a thumbnail and a whole picture", withThumbnail, false},
        {"a whole PNG", png, false},
        {"a PNG cut in its data", png.left(png.size() / 2), true},
        {"a PNG without the end of its last chunk", png.chopped(4), true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Picture &p : pictures) {
        SCOPED_TRACE(p.what);
        // The type is sniffed from the bytes as written, just as a read would, and endsEarly
        // judges the ending by that type.
        const Type type = BoundedFile::sniff(p.bytes);
        EXPECT_EQ(BoundedFile::endsEarly(p.bytes, type), p.incomplete);
        // The same path is reused and rewritten each time; its .img name says nothing of the type.
        const QString path = dir.filePath(QStringLiteral("receipt.img"));
        write(path, p.bytes);
        // Both kinds that take pictures must refuse a cut picture the same way.
        for (const Kind kind : {Kind::Receipt, Kind::Image}) {
            const BoundedFile::Result read = BoundedFile::read(path, kind);
            EXPECT_EQ(read.refusal, p.incomplete ? Refusal::Incomplete : Refusal::None)
                << read.message.toStdString();
            if (p.incomplete) {
                EXPECT_TRUE(read.message.contains(QStringLiteral("incomplete or damaged")))
                    << read.message.toStdString();
            }
        }
        // Only the first bytes are looked at by a check: the reading says it.
        EXPECT_TRUE(BoundedFile::check(path, Kind::Receipt).ok());
    }
    // Other kinds of picture, and sealed bytes that begin like a JPEG, are not
    // judged by their end.
    EXPECT_FALSE(BoundedFile::endsEarly(QByteArray("GIF89a", 6), Type::Gif));
    const QString sealed = dir.filePath(QStringLiteral("ledger.enc"));
    write(sealed, QByteArray("\xFF\xD8\xFF", 3) + QByteArray(40, '\x07'));
    EXPECT_TRUE(BoundedFile::read(sealed, Kind::Ledger).ok());
}

// A file whose name the disk holds in bytes that are not UTF-8 cannot be
// reached through a text path: the refusal says so and how to mend it (the
// file, or the folder whose name it is), rather than that the file is gone.
TEST(BoundedFile, ANameThatIsNotUtf8SaysSoAndHowToMendIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    // "reçu.jpg" and "März" as older systems wrote them, in Latin-1.
    const QByteArray latinFile("re\xE7u.jpg");
    const QByteArray latinFolder("M\xE4rz");
    // The file is made with POSIX open on raw bytes, so the disk holds the Latin-1 name exactly.
    // It is given the 9-byte PDF header so that only its name stands in the way.
    const auto make = [](const QByteArray &path) {
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0) << path.constData();
        ASSERT_EQ(::write(fd, "%PDF-1.4\n", 9), 9);
        ::close(fd);
    };
    make(folder + '/' + latinFile);
    // The folder's name is raw bytes too, and the file inside it has a plain ASCII name, so only
    // the folder is unreadable.
    ASSERT_EQ(::mkdir((folder + '/' + latinFolder).constData(), 0700), 0);
    make(folder + '/' + latinFolder + "/receipt.pdf");

    struct Case {
        const char *what;
        QString path;
        Refusal refusal;
        QString named;
    };
    // decodeName turns the invalid bytes into U+FFFD, which the loop asserts, and that text can no
    // longer be encoded back to the name on disk. The third path holds a real U+FFFD in a valid
    // name and refers to nothing, so it must be reported as Missing, not as an unreadable name.
    const Case cases[] = {
        {"the file's name", dir.filePath(QFile::decodeName(latinFile)), Refusal::Unreadable,
         QFile::decodeName(latinFile)},
        {"its folder's name", dir.filePath(QFile::decodeName(latinFolder) + QStringLiteral("/receipt.pdf")),
         Refusal::Unreadable, QFile::decodeName(latinFolder)},
        {"a file that is gone", dir.filePath(QStringLiteral("re\uFFFDu-gone.jpg")), Refusal::Missing,
         QStringLiteral("re\uFFFDu-gone.jpg")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.path.contains(QChar::ReplacementCharacter));
        const BoundedFile::Result read = BoundedFile::read(c.path, Kind::Receipt);
        EXPECT_EQ(read.refusal, c.refusal) << read.message.toStdString();
        // The message quotes the part at fault, the file's name or the folder's, in curly quotes.
        EXPECT_TRUE(read.message.contains(QStringLiteral("\u201C") + c.named + QStringLiteral("\u201D")))
            << read.message.toStdString();
        // Only an unreadable name gets the UTF-8 explanation and the advice to rename it; a truly
        // absent file gets the plain "no longer exists".
        const bool mendable = c.refusal == Refusal::Unreadable;
        EXPECT_EQ(read.message.contains(QStringLiteral("not valid UTF-8")), mendable)
            << read.message.toStdString();
        EXPECT_EQ(read.message.contains(QStringLiteral("Rename it")), mendable) << read.message.toStdString();
        EXPECT_EQ(read.message.contains(QStringLiteral("no longer exists")), !mendable)
            << read.message.toStdString();
    }
}
