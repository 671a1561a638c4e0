#include "kestova/app/UpdateFeed.h"

#include "kestova/services/IpAddress.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/evp.h>

#include <cmath>
#include <memory>

namespace kestova {

namespace {

constexpr int keyLength = 32;
constexpr int signatureLength = 64;
constexpr int hashLength = 32;

std::optional<QByteArray> strictBase64(const QString &text)
{
    auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

UpdateFeed::Result failure(const QString &error)
{
    return {std::nullopt, error};
}

} // namespace

bool UpdateFeed::verifySignature(const QByteArray &publicKey, const QByteArray &message,
                                 const QByteArray &signature)
{
    if (publicKey.size() != keyLength || signature.size() != signatureLength)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size())) == 1;
}

std::optional<QByteArray> UpdateFeed::decodePublicKey(const QString &setting)
{
    if (setting.trimmed().isEmpty())
        return std::nullopt;
    std::optional<QByteArray> key = strictBase64(setting);
    if (!key || key->size() != keyLength)
        return std::nullopt;
    return key;
}

bool UpdateFeed::isAcceptableUrl(const QUrl &url, bool allowLoopbackHttp)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return true;
    if (scheme != QStringLiteral("http") || !allowLoopbackHttp)
        return false;
    const std::optional<IpAddress> host = IpAddress::parse(url.host());
    return host && host->isLoopback();
}

UpdateFeed::Result UpdateFeed::verify(const QByteArray &feedBody, const QByteArray &publicKey,
                                      bool allowLoopbackHttp)
{
    if (feedBody.size() > maxFeedBytes)
        return failure(QStringLiteral("The update feed is too large."));
    QJsonParseError parseError;
    const QJsonDocument outer = QJsonDocument::fromJson(feedBody, &parseError);
    if (parseError.error != QJsonParseError::NoError || !outer.isObject())
        return failure(QStringLiteral("The update feed is not readable."));
    const QJsonObject envelope = outer.object();
    const QJsonValue itemValue = envelope.value(QStringLiteral("item"));
    const QJsonValue signatureValue = envelope.value(QStringLiteral("signature"));
    if (!itemValue.isString() || !signatureValue.isString())
        return failure(QStringLiteral("The update feed is not readable."));
    const std::optional<QByteArray> itemBytes = strictBase64(itemValue.toString());
    const std::optional<QByteArray> signature = strictBase64(signatureValue.toString());
    if (!itemBytes || !signature)
        return failure(QStringLiteral("The update feed is not readable."));

    // The signature comes first: nothing unsigned is trusted.
    if (!verifySignature(publicKey, *itemBytes, *signature))
        return failure(QStringLiteral("The update feed's signature is not valid."));

    const QJsonDocument inner = QJsonDocument::fromJson(*itemBytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !inner.isObject())
        return failure(QStringLiteral("The update description is not readable."));
    const QJsonObject o = inner.object();

    UpdateItem item;
    item.version = o.value(QStringLiteral("version")).toString();
    if (item.version.isEmpty() || item.versionNumber().isNull())
        return failure(QStringLiteral("The update has no readable version."));
    item.packageUrl = QUrl(o.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (!isAcceptableUrl(item.packageUrl, allowLoopbackHttp))
        return failure(QStringLiteral("The update package is not offered over a secure connection."));
    const QString hex = o.value(QStringLiteral("sha256")).toString();
    item.sha256 = QByteArray::fromHex(hex.toLatin1());
    if (hex.size() != 2 * hashLength || item.sha256.size() != hashLength ||
        item.sha256.toHex() != hex.toLower().toLatin1())
        return failure(QStringLiteral("The update has no readable checksum."));
    const QJsonValue length = o.value(QStringLiteral("length"));
    const double lengthValue = length.toDouble(-1);
    if (!length.isDouble() || lengthValue < 1 || std::trunc(lengthValue) != lengthValue)
        return failure(QStringLiteral("The update has no readable size."));
    if (lengthValue > double(maxPackageBytes))
        return failure(QStringLiteral(
            "The announced update is larger than any Kestova package and was not downloaded."));
    item.length = qint64(lengthValue);
    item.notes = o.value(QStringLiteral("notes")).toString();
    return {item, {}};
}

} // namespace kestova
