// Receipt files that cannot be read say why on their queue row, in words
// that lead to the mend: a picture cut short is incomplete or damaged (not a
// receipt without text), a name that is not UTF-8 is to be renamed (not a
// file that is gone).
#include "ImportSupport.h"

#include "kestova/ocr/VisionOCRService.h"

#include <QBuffer>
#include <QImageWriter>

#include <fcntl.h>
#include <unistd.h>

using namespace kestova;
using namespace Qt::StringLiterals;
using namespace kestova::test;

namespace {

QByteArray receiptPhoto()
{
    QImage image(320, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont(u"DejaVu Sans"_s, 18));
    painter.drawText(20, 60, u"CORNER CAFE"_s);
    painter.drawText(20, 120, u"TOTAL 7.40"_s);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

class UnreadableReceiptFileTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        openStore(std::make_shared<ScriptedOCR>());
    }

    // The reason the row of `name` shows once the import and its retries
    // are over.
    QString reasonAfterImport(const QString &path, const QString &name)
    {
        importPaths({path});
        EXPECT_TRUE(spinUntil([&] { return noneParsing() && !store->isAutoRetrying(); }));
        const ImportRecord *r = row(name);
        EXPECT_TRUE(r) << name.toStdString();
        return r ? r->failure.value_or(QString()) : QString();
    }
};

} // namespace

TEST_F(UnreadableReceiptFileTest, APhotoCutShortIsIncompleteOrDamaged)
{
    const QByteArray whole = receiptPhoto();
    const QString cut = writeFile(u"cut.jpg"_s, whole.left(whole.size() / 2));
    const QString reason = reasonAfterImport(cut, u"cut.jpg"_s);
    EXPECT_TRUE(reason.contains(u"incomplete or damaged"_s)) << reason.toStdString();
    EXPECT_FALSE(reason.contains(u"no text"_s)) << reason.toStdString();

    // A copy cut short in the receipts folder (written before it was
    // checked, or damaged since) says the same when it is read again.
    const QString stored = *DataStore::receiptsFolder() + u"/stored-cut.jpg"_s;
    QFile file(stored);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(whole.left(whole.size() / 2));
    file.close();
    const VisionOCRService::Decoding decoded = VisionOCRService::decodeImageOrSayWhy(stored);
    EXPECT_FALSE(decoded.image);
    EXPECT_TRUE(decoded.failure.contains(u"incomplete or damaged"_s)) << decoded.failure.toStdString();
    EXPECT_TRUE(VisionOCRService::decodeImageOrSayWhy(writeFile(u"whole.jpg"_s, whole)).image);
}

TEST_F(UnreadableReceiptFileTest, ANameThatIsNotUtf8IsToBeRenamed)
{
    // "café.jpg" as an older system wrote it, in Latin-1.
    const QByteArray raw = QFile::encodeName(files.path()) + "/caf\xE9.jpg";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray bytes = receiptPhoto();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
    // What a drop or the file panel hands over: the name as text.
    const QString name = QFile::decodeName("caf\xE9.jpg");
    const QString reason = reasonAfterImport(files.filePath(name), name);
    EXPECT_TRUE(reason.contains(u"not valid UTF-8"_s)) << reason.toStdString();
    EXPECT_TRUE(reason.contains(u"Rename it"_s)) << reason.toStdString();
    EXPECT_FALSE(reason.contains(u"no longer exists"_s)) << reason.toStdString();
}
