/*
 * AES-256-GCM sealing and opening of the nonce, ciphertext, tag layout through OpenSSL's EVP
 * interface, plus SHA-256 and chained HMAC. seal draws a nonce with randomBytes and hands off to
 * sealWithNonce; sealInPlace runs the same encryption over the caller's buffer and returns nonce
 * and tag apart. open takes the nonce and tag from the two ends of the combined form and returns
 * plaintext only once the final decryption step accepts the tag. Each call builds its own context;
 * the only shared state is the test hook g_randomFill.
 */
#include "kestova/services/LedgerCipher.h"

#include "kestova/model/JsonCodec.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <atomic>
#include <memory>

namespace kestova {

namespace {

// Null means RAND_bytes is used; atomic so a test can swap the hook while other threads draw
// bytes.
std::atomic<LedgerCipher::RandomFill> g_randomFill{nullptr};

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

struct MacDeleter {
    void operator()(EVP_MAC *m) const { EVP_MAC_free(m); }
};
struct MacCtxDeleter {
    void operator()(EVP_MAC_CTX *c) const { EVP_MAC_CTX_free(c); }
};

const unsigned char *bytes(const QByteArray &a)
{
    return reinterpret_cast<const unsigned char *>(a.constData());
}

unsigned char *bytes(QByteArray &a)
{
    return reinterpret_cast<unsigned char *>(a.data());
}

} // namespace

std::optional<LedgerCipher::SealedBox> LedgerCipher::sealedBox(const QByteArray &combined)
{
    // A 28-byte input gives an empty ciphertext; 27 bytes is rejected.
    if (combined.size() < overhead)
        return std::nullopt;
    const qsizetype n = combined.size() - overhead;
    // For 40 bytes: nonce is bytes 0 to 11, ciphertext bytes 12 to 27 (n = 12), tag bytes 28 to
    // 39.
    return SealedBox{combined.left(nonceLength), combined.mid(nonceLength, n), combined.right(tagLength)};
}

std::optional<QByteArray> LedgerCipher::randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    const RandomFill fill = g_randomFill.load();
    // A hook must follow RAND_bytes' convention: 1 on success, anything else is failure.
    const int ok = fill ? fill(bytes(out), count) : RAND_bytes(bytes(out), count);
    if (ok != 1)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> LedgerCipher::seal(const QByteArray &plaintext, const QByteArray &key)
{
    if (key.size() != keyLength)
        return std::nullopt;
    const auto nonce = randomBytes(nonceLength);
    if (!nonce)
        return std::nullopt;
    return sealWithNonce(plaintext, key, *nonce);
}

std::optional<QByteArray> LedgerCipher::sealWithNonce(const QByteArray &plaintext, const QByteArray &key,
                                                      const QByteArray &nonce)
{
    // Capping at INT_MAX minus overhead keeps the output size and the int lengths handed to EVP
    // from overflowing.
    if (key.size() != keyLength || nonce.size() != nonceLength || plaintext.size() > INT_MAX - overhead)
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // The cipher is chosen first and the 12-byte IV length set before the key and nonce are
    // supplied in a second init.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceLength, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        return std::nullopt;

    // One buffer for the whole combined form: no copy of a large ledger.
    QByteArray out(plaintext.size() + overhead, Qt::Uninitialized);
    std::copy(nonce.cbegin(), nonce.cend(), out.begin());
    unsigned char *cipher = bytes(out) + nonceLength;
    int written = 0;
    // An empty plaintext skips the update; the final step still yields a tag, so it seals to 28
    // bytes.
    if (!plaintext.isEmpty() && EVP_EncryptUpdate(ctx.get(), cipher, &written, bytes(plaintext),
                                                  static_cast<int>(plaintext.size())) != 1)
        return std::nullopt;
    int tail = 0;
    // GCM adds no padding, so anything other than exactly the plaintext's length means the output
    // is incomplete.
    if (EVP_EncryptFinal_ex(ctx.get(), cipher + written, &tail) != 1 || written + tail != plaintext.size())
        return std::nullopt;
    // The tag goes straight after the ciphertext, filling the last 16 bytes of the buffer.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagLength, cipher + plaintext.size()) != 1)
        return std::nullopt;
    return out;
}

std::optional<LedgerCipher::SealedInPlace> LedgerCipher::sealInPlace(QByteArray &data, const QByteArray &key)
{
    if (key.size() != keyLength || data.size() > INT_MAX - overhead)
        return std::nullopt;
    // The nonce is drawn before `data` is touched, so on this failure `data` is still the
    // plaintext.
    std::optional<QByteArray> nonce = randomBytes(nonceLength);
    if (!nonce)
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceLength, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(*nonce)) != 1)
        return std::nullopt;
    // GCM encrypts in place when input and output are the same bytes.
    int written = 0;
    if (!data.isEmpty() &&
        EVP_EncryptUpdate(ctx.get(), bytes(data), &written, bytes(data), static_cast<int>(data.size())) != 1)
        return std::nullopt;
    QByteArray tag(tagLength, Qt::Uninitialized);
    int tail = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), bytes(data) + written, &tail) != 1 || written + tail != data.size())
        return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagLength, bytes(tag)) != 1)
        return std::nullopt;
    return SealedInPlace{*std::move(nonce), std::move(tag)};
}

std::optional<QByteArray> LedgerCipher::open(const QByteArray &combined, const QByteArray &key)
{
    if (key.size() != keyLength || combined.size() < overhead)
        return std::nullopt;
    const qsizetype n = combined.size() - overhead;
    // qsizetype can exceed int, while the EVP calls take int lengths.
    if (n > INT_MAX)
        return std::nullopt;
    const unsigned char *nonce = bytes(combined);
    const unsigned char *cipher = nonce + nonceLength;
    // Copied because the tag-setting call takes a writable pointer and `combined` is const.
    QByteArray tag = combined.right(tagLength);

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceLength, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), nonce) != 1)
        return std::nullopt;
    // Room past the end lets the ledger's JSON reader parse the text in place.
    QByteArray plain;
    // Reserving before resizing leaves spare capacity past the end without a later reallocation.
    plain.reserve(n + jsonTextPadding);
    plain.resize(n);
    int written = 0;
    // Plaintext is written here before the tag is checked; a failure below drops it with the
    // return.
    if (n > 0 && EVP_DecryptUpdate(ctx.get(), bytes(plain), &written, cipher, static_cast<int>(n)) != 1)
        return std::nullopt;
    // GCM needs the expected tag set before the final step, which compares against it.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagLength, bytes(tag)) != 1)
        return std::nullopt;
    int tail = 0;
    // The tag is checked here; a failure means a wrong key or changed bytes.
    if (EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + written, &tail) != 1 || written + tail != n)
        return std::nullopt;
    return plain;
}

void LedgerCipher::wipe(QByteArray &secret)
{
    // Only a buffer this holder alone owns is cleansed: on a shared one, data() would detach and
    // cleanse a fresh copy, leaving the original bytes.
    if (!secret.isEmpty() && secret.isDetached())
        OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    secret.clear();
}

QByteArray LedgerCipher::sha256(const QByteArray &data)
{
    // 32 bytes is the SHA-256 digest size; failure returns empty, which a success never is.
    QByteArray out(32, Qt::Uninitialized);
    unsigned int len = 0;
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()), bytes(out), &len, EVP_sha256(),
                   nullptr) != 1)
        return {};
    return out;
}

QByteArray LedgerCipher::hmacSha256(const QByteArray &key, const QByteArray &message)
{
    // One round of the chain is a plain HMAC-SHA256.
    return hmacChain(key, message, 1);
}

QByteArray LedgerCipher::hmacChain(const QByteArray &key, const QByteArray &first, int rounds)
{
    std::unique_ptr<EVP_MAC, MacDeleter> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    if (!mac)
        return {};
    std::unique_ptr<EVP_MAC_CTX, MacCtxDeleter> ctx(EVP_MAC_CTX_new(mac.get()));
    if (!ctx)
        return {};
    // A writable array because the parameter constructor takes char *; length 0 makes OpenSSL
    // measure the string.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    // An empty key is valid HMAC input; OpenSSL wants a non-null pointer.
    static const unsigned char none = 0;
    const unsigned char *keyBytes = key.isEmpty() ? &none : bytes(key);
    if (EVP_MAC_init(ctx.get(), keyBytes, static_cast<size_t>(key.size()), params) != 1)
        return {};

    // With rounds of zero or less the loop never runs and `first` is returned as it is; with 3 it
    // returns HMAC(key, HMAC(key, HMAC(key, first))).
    QByteArray u = first;
    QByteArray next(32, Qt::Uninitialized);
    for (int i = 0; i < rounds; ++i) {
        // Re-initialising with no key keeps the key set above.
        if (i > 0 && EVP_MAC_init(ctx.get(), nullptr, 0, nullptr) != 1)
            return {};
        size_t len = 0;
        // Each round MACs the previous U; after u = next the two share a buffer, and the non-const
        // bytes() calls detach them before next is overwritten.
        if (EVP_MAC_update(ctx.get(), bytes(u), static_cast<size_t>(u.size())) != 1 ||
            EVP_MAC_final(ctx.get(), bytes(next), &len, static_cast<size_t>(next.size())) != 1 || len != 32)
            return {};
        u = next;
    }
    return u;
}

void LedgerCipher::setRandomFillForTesting(RandomFill fill)
{
    // Tests set a failing fill here; passing null goes back to RAND_bytes.
    g_randomFill.store(fill);
}

} // namespace kestova
