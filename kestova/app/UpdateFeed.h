#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

namespace kestova {

// One release announced by the update feed.
struct UpdateItem {
    QString version;
    QUrl packageUrl;
    QByteArray sha256; // 32 raw bytes
    qint64 length = 0;
    QString notes;

    QVersionNumber versionNumber() const { return QVersionNumber::fromString(version); }
};

// The signed update feed. On the wire it is a JSON object
//   {"item": "<base64 of the item JSON>", "signature": "<base64 Ed25519 signature of those bytes>"}
// and the item JSON is
//   {"version": "0.2.0", "url": "https://…/kestova-0.2.0.tar.gz",
//    "sha256": "<64 hex digits>", "length": 123456, "notes": "…"}.
// Nothing inside the item is read before its signature checks out.
class UpdateFeed {
public:
    static constexpr qint64 maxFeedBytes = 256 * 1024;
    // Far above any real package: an item announcing more is refused before
    // anything is downloaded.
    static constexpr qint64 maxPackageBytes = qint64(1) << 30;

    struct Result {
        std::optional<UpdateItem> item;
        QString error; // empty when item is set

        bool ok() const { return item.has_value(); }
    };

    // Checks the signature against `publicKey` (32 raw Ed25519 bytes) and
    // then reads the item. `allowLoopbackHttp` lets a package on 127.0.0.1
    // come over plain HTTP (tests only).
    static Result verify(const QByteArray &feedBody, const QByteArray &publicKey,
                         bool allowLoopbackHttp = false);

    // Decodes the public-key setting: base64 of the 32 raw key bytes.
    static std::optional<QByteArray> decodePublicKey(const QString &setting);

    // True when a download from `url` is acceptable: HTTPS, or plain HTTP to a
    // loopback host when `allowLoopbackHttp` is set.
    static bool isAcceptableUrl(const QUrl &url, bool allowLoopbackHttp);

    // Ed25519 signature check with OpenSSL.
    static bool verifySignature(const QByteArray &publicKey, const QByteArray &message,
                                const QByteArray &signature);
};

} // namespace kestova
