/*
 * Turns a dropped byte array, an in-memory image, one file or a list of files into a PNG logo, or
 * into an error text that says why not. Files go through fromFile. It reads them with the bounded
 * reader and falls back to a plain bounded read so that SVG text can pass, decodes HEIC by path,
 * and hands everything else to fromBytes. fromBytes splits SVG drawings from raster bytes:
 * drawings are screened for outside references and rendered by a separately loaded module, while
 * raster bytes are sniffed and then decoded. Every successful route ends in fromImage, which trims
 * plain margins, caps the longer side at maxStoredSide and encodes PNG. The only state is the
 * static regular expressions and the message texts.
 */
#include "kestova/screens/settings/LogoImage.h"

#include "kestova/ocr/VisionOCRService.h"
#include "kestova/screens/settings/SvgDrawing.h"
#include "kestova/services/BoundedFile.h"
#include "kestova/services/ModuleLoader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace kestova::LogoImage {

namespace {

// These texts go back to callers in Result::error for refusals that have no more specific message.
const QString unreadable = QStringLiteral("That picture can't be used as a logo.");
const QString tooLarge = QStringLiteral("That picture is too large to use as a logo.");
const QString outsideFiles =
    QStringLiteral("That drawing refers to files outside itself, so it can't be used as a logo.");

// A reference that stays inside the drawing: a fragment or inline data.
bool staysInside(QStringView target)
{
    // Blank references, "#fragment" targets and "data:" URIs in any letter case count as inside.
    // For example, " DATA:image/png;…" is trimmed and then matched without regard to case.
    const QStringView t = target.trimmed();
    return t.isEmpty() || t.startsWith(u'#') || t.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// Decoded by content at most maxDecodeSide on the longer side; refused when
// the header claims more pixels than images may have.
Result decodeRaster(const QByteArray &bytes)
{
    // QBuffer needs a pointer to a modifiable array, hence the local copy of the const input.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // Only the header is consulted here. An invalid size means the content is not a format the
    // reader knows, or its header cannot be read.
    const QSize stored = reader.size();
    if (!stored.isValid())
        return {std::nullopt, unreadable};
    // The product is taken in 64 bits because 50000 × 50000 would overflow an int.
    if (qint64(stored.width()) * stored.height() > VisionOCRService::maxImagePixels)
        return {std::nullopt, tooLarge};
    // For example, a stored 6000 × 4000 picture is decoded at about 2048 × 1365, so the full-size
    // bitmap is never built.
    if (std::max(stored.width(), stored.height()) > maxDecodeSide)
        reader.setScaledSize(stored.scaled(maxDecodeSide, maxDecodeSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return {std::nullopt, unreadable};
    // fromImage does the trimming, the cap at maxStoredSide and the PNG encoding.
    return fromImage(image);
}

} // namespace

bool isSvg(const QByteArray &bytes)
{
    // Only the first 4096 bytes are looked at, so an SVG whose "<svg" tag begins later is not
    // recognised.
    const QByteArray head = bytes.left(4096);
    qsizetype i = 0;
    // Skips the three leading marker bytes tested above before looking for the first character.
    if (head.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i])))
        ++i;
    // After optional leading whitespace the content must start with '<', as an XML prolog, a
    // comment or the svg tag itself does. Then "<svg" must appear somewhere in the head.
    if (i >= head.size() || head[i] != '<')
        return false;
    return head.contains("<svg");
}

bool namesOutsideFiles(const QByteArray &svg)
{
    const QString text = QString::fromUtf8(svg);
    // Matches href attributes, bare or with a namespace prefix such as xlink:href, that begin the
    // text or follow whitespace or '<'. A double-quoted value is captured in group 1 and a
    // single-quoted value in group 2.
    static const QRegularExpression href(
        QStringLiteral(R"re((?:^|[\s<])(?:[\w-]+:)?href\s*=\s*(?:"([^"]*)"|'([^']*)'))re"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    for (auto it = href.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Group 1 is null when the single-quoted branch matched, so group 2 holds the value then.
        if (!staysInside(m.capturedView(1).isNull() ? m.capturedView(2) : m.capturedView(1)))
            return true;
    }
    static const QRegularExpression url(QStringLiteral(R"re(url\(\s*["']?([^"')]*))re"),
                                        QRegularExpression::UseUnicodePropertiesOption |
                                            QRegularExpression::CaseInsensitiveOption);
    for (auto it = url.globalMatch(text); it.hasNext();) {
        if (!staysInside(it.next().capturedView(1)))
            return true;
    }
    // Other ways to pull in outside content: CSS @import, entity declarations with SYSTEM or
    // PUBLIC, and any include element, with or without a namespace prefix. A single match anywhere
    // refuses the drawing.
    static const QRegularExpression elsewhere(
        QStringLiteral(R"(@import|<!ENTITY[^>]*\b(?:SYSTEM|PUBLIC)\b|<\s*[\w-]*:?include\b)"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    return elsewhere.match(text).hasMatch();
}

std::optional<QByteArray> rasterizeSVG(const QByteArray &data, int maxPixelSize)
{
    // The drawing function is resolved from the module by name on each call. A failed resolve, or
    // a false return from the function, gives no PNG.
    const auto draw = ModuleLoader::resolveAs<DrawSvg>(QLatin1String(svgModuleName), drawSvgSymbol);
    QImage image;
    if (!draw || !draw.function(&data, maxPixelSize, &image))
        return std::nullopt;
    return pngData(image);
}

QString svgUnavailableReason()
{
    const auto draw = ModuleLoader::resolveAs<DrawSvg>(QLatin1String(svgModuleName), drawSvgSymbol);
    // An empty string means the module resolved. Otherwise the loader's error text is put into the
    // sentence.
    return draw ? QString() : QStringLiteral("Drawings can't be used as a logo here: %1.").arg(draw.error);
}

std::optional<QByteArray> pngData(const QImage &image)
{
    // A null image gives no result rather than empty PNG bytes.
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

QImage trimmed(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    if (w < 1 || h < 1)
        return image;
    // After conversion each pixel is four bytes, R, G, B, A in that order, which the indexing
    // below relies on.
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const auto at = [&pixels](int x, int y) { return pixels.constScanLine(y) + 4 * x; };

    // The background: an opaque colour that at least three corners share.
    const auto opaque = [](const uchar *p) { return p[3] >= 241; };
    // Two corners are alike only when both are nearly opaque (alpha of at least 241) and each
    // colour channel differs by at most 20.
    const auto similar = [&](const uchar *a, const uchar *b) {
        return opaque(a) && opaque(b) && std::abs(a[0] - b[0]) <= 20 && std::abs(a[1] - b[1]) <= 20 &&
               std::abs(a[2] - b[2]) <= 20;
    };
    // The corners are taken in the order top-left, top-right, bottom-left, bottom-right.
    const uchar *corners[] = {at(0, 0), at(w - 1, 0), at(0, h - 1), at(w - 1, h - 1)};
    const uchar *background = nullptr;
    // The first corner that matches at least two others is the background. For example, with white
    // at three corners and a dark bottom-right, top-left finds two matches. With only two white
    // corners every count is 1, there is no background, and only transparency is trimmed.
    for (int i = 0; i < 4 && !background; ++i) {
        int alike = 0;
        for (int j = 0; j < 4; ++j)
            alike += j != i && similar(corners[i], corners[j]);
        if (alike >= 2)
            background = corners[i];
    }

    // The bounds start inverted so that "no content at all" can be detected after the scan.
    int minX = w;
    int minY = h;
    int maxX = 0;
    int maxY = 0;
    for (int y = 0; y < h; ++y) {
        const uchar *row = pixels.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar *p = row + 4 * x;
            bool content;
            // A pixel with alpha below 10 is always margin. With no background, every other pixel
            // is content. With a background, semi-transparent pixels are content, and opaque ones
            // are content only when some channel differs from the background by more than 20.
            if (p[3] < 10)
                content = false;
            else if (!background || p[3] < 241)
                content = true;
            else
                content = std::abs(p[0] - background[0]) > 20 || std::abs(p[1] - background[1]) > 20 ||
                          std::abs(p[2] - background[2]) > 20;
            if (content) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    // A fully transparent or uniformly background-coloured image is returned unchanged.
    if (maxX < minX || maxY < minY)
        return image;
    // Two pixels of padding are added and clamped to the image. For example, with w = 100 and
    // content in x = 0…50, the result is x0 = 0 and x1 = 52, a width of 53.
    const int x0 = std::max(minX - 2, 0);
    const int x1 = std::min(maxX + 2, w - 1);
    const int y0 = std::max(minY - 2, 0);
    const int y1 = std::min(maxY + 2, h - 1);
    // Cut from the picture itself: no colour inside the bounds changes.
    return image.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

QByteArray trimLogoMargins(const QByteArray &png)
{
    // Bytes that do not decode as PNG are handed back untouched.
    const QImage image = QImage::fromData(png, "PNG");
    if (image.isNull())
        return png;
    const QImage cut = trimmed(image);
    // When nothing was cut, the original bytes are returned without being encoded again.
    if (cut.size() == image.size())
        return png;
    // If the trimmed image cannot be encoded, the untrimmed bytes are kept.
    return pngData(cut).value_or(png);
}

Result fromImage(const QImage &image)
{
    if (image.isNull())
        return {std::nullopt, unreadable};
    // Trimming comes before scaling so that margins do not count toward the size cap. For example,
    // a trimmed 3000 × 1000 image becomes 1024 × 341.
    QImage logo = trimmed(image);
    // The ledger is sealed again on every settings change: a logo is kept small.
    if (std::max(logo.width(), logo.height()) > maxStoredSide)
        logo = logo.scaled(maxStoredSide, maxStoredSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    std::optional<QByteArray> png = pngData(logo);
    if (!png)
        return {std::nullopt, unreadable};
    return {std::move(png), QString()};
}

Result fromBytes(const QByteArray &bytes)
{
    if (isSvg(bytes)) {
        // The size is checked before the regular expression scan, so oversized text is never
        // scanned.
        if (bytes.size() > maxSvgBytes)
            return {std::nullopt, tooLarge};
        if (namesOutsideFiles(bytes))
            return {std::nullopt, outsideFiles};
        // When the drawing module cannot be loaded, the reason is given in words instead of the
        // generic message.
        if (const QString why = svgUnavailableReason(); !why.isEmpty())
            return {std::nullopt, why};
        // The drawing is rendered at svgPixelSize on its longer side, then decoded from PNG again
        // so fromImage can trim it.
        const std::optional<QByteArray> png = rasterizeSVG(bytes, svgPixelSize);
        if (!png)
            return {std::nullopt, unreadable};
        return fromImage(QImage::fromData(*png, "PNG"));
    }
    // The first 1024 bytes are sniffed, and anything the bounded reader does not class as an image
    // is refused before any decoding.
    if (!BoundedFile::isImage(BoundedFile::sniff(bytes.left(1024))))
        return {std::nullopt, unreadable};
    return decodeRaster(bytes);
}

Result fromFile(const QString &path)
{
    // The file is read as an image first, so type and size bounds for pictures apply.
    BoundedFile::Result file = BoundedFile::read(path, BoundedFile::Kind::Image);
    if (file.refusal == BoundedFile::Refusal::WrongType) {
        // Not a bitmap: perhaps a drawing, which is text. Read as plain bytes
        // (a regular file, bounded) and judged by its content.
        file = BoundedFile::read(path, BoundedFile::Kind::Backup);
        // After the plain read, text over maxSvgBytes gets tooLarge and other non-SVG content gets
        // unreadable. If the plain read itself fails, its message is returned below.
        if (file.ok() && (file.bytes.size() > maxSvgBytes || !isSvg(file.bytes)))
            return {std::nullopt, file.bytes.size() > maxSvgBytes ? tooLarge : unreadable};
    }
    if (!file.ok())
        return {std::nullopt, file.message};
    // HEIC goes to VisionOCRService by path, not through QImageReader, using the resolved path
    // when the reader supplied one.
    if (file.type == BoundedFile::Type::Heic) {
        const std::optional<QImage> image =
            VisionOCRService::decodeImage(file.resolvedPath.isEmpty() ? path : file.resolvedPath);
        if (!image)
            return {std::nullopt, unreadable};
        QImage small = *image;
        // Unlike decodeRaster, this image is decoded at full size and only then shrunk to
        // maxDecodeSide.
        if (std::max(small.width(), small.height()) > maxDecodeSide)
            small = small.scaled(maxDecodeSide, maxDecodeSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return fromImage(small);
    }
    return fromBytes(file.bytes);
}

bool offersPicture(const QString &path)
{
    // A file that passes the image check needs no further look.
    if (BoundedFile::check(path, BoundedFile::Kind::Image).ok())
        return true;
    // A drawing is text: any regular file within the bounds, judged by its
    // first bytes.
    if (!BoundedFile::check(path, BoundedFile::Kind::Backup).ok())
        return false;
    QFile file(path);
    // 4096 bytes matches the window that isSvg inspects.
    return file.open(QIODevice::ReadOnly) && isSvg(file.read(4096));
}

Result fromFiles(const QStringList &paths)
{
    // An empty list gives the generic refusal.
    if (paths.isEmpty())
        return {std::nullopt, unreadable};
    for (const QString &path : paths) {
        if (offersPicture(path))
            return fromFile(path);
    }
    // When no file offers a picture, the first one is still run through fromFile so that its
    // specific refusal text reaches the user.
    return fromFile(paths.first());
}

} // namespace kestova::LogoImage
