#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestova {

// AES-256-GCM sealing in the one layout every encrypted file of the
// application uses: 12-byte nonce, ciphertext, 16-byte tag, no header and no
// additional data. Also the hashes the key derivations are built from.
// Stateless and callable from any thread.
class LedgerCipher {
public:
    static constexpr int keyLength = 32;
    static constexpr int nonceLength = 12;
    static constexpr int tagLength = 16;
    // Smallest valid sealed form: nonce and tag around an empty plaintext.
    static constexpr int overhead = nonceLength + tagLength;

    struct SealedBox {
        QByteArray nonce;
        QByteArray ciphertext;
        QByteArray tag;
        QByteArray combined() const { return nonce + ciphertext + tag; }
    };

    // Splits the combined form; none when it is shorter than `overhead`.
    static std::optional<SealedBox> sealedBox(const QByteArray &combined);

    // Seals under a 32-byte key with a fresh random nonce and returns the
    // combined form; none when the key has the wrong length or no random
    // nonce could be drawn (nothing is sealed under an unfilled nonce).
    static std::optional<QByteArray> seal(const QByteArray &plaintext, const QByteArray &key);
    // Same, with the caller's nonce (benchmarks and fixed test vectors).
    static std::optional<QByteArray> sealWithNonce(const QByteArray &plaintext, const QByteArray &key,
                                                   const QByteArray &nonce);
    // Seals `data` where it lies, with a fresh random nonce: `data` then
    // holds the ciphertext, and nonce, `data` and tag in that order are the
    // combined form. Spares a large ledger a second buffer. None on any
    // failure, `data` then in no defined state (wipe it).
    struct SealedInPlace {
        QByteArray nonce;
        QByteArray tag;
    };
    static std::optional<SealedInPlace> sealInPlace(QByteArray &data, const QByteArray &key);
    // Opens the combined form and checks the tag; none on any failure
    // (short input, wrong key, changed bytes).
    static std::optional<QByteArray> open(const QByteArray &combined, const QByteArray &key);

    // `count` bytes from the system's secure generator; none when it fails.
    static std::optional<QByteArray> randomBytes(int count);

    static QByteArray sha256(const QByteArray &data);
    static QByteArray hmacSha256(const QByteArray &key, const QByteArray &message);
    // `rounds` chained HMAC-SHA256 computations under one key:
    // U1 = HMAC(key, first), Ui = HMAC(key, Ui-1); returns the last U.
    static QByteArray hmacChain(const QByteArray &key, const QByteArray &first, int rounds);

    // Overwrites a key, password or plaintext held only by `secret`, then
    // empties it, so the bytes do not linger in freed memory. A buffer still
    // shared with another holder is only released here.
    static void wipe(QByteArray &secret);

    // Lets tests make the secure generator fail. Null restores it.
    using RandomFill = int (*)(unsigned char *buffer, int count);
    static void setRandomFillForTesting(RandomFill fill);
};

} // namespace kestova
