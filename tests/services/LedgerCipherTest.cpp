/*
 * Checks LedgerCipher's sealing and the backup key derivation that EncryptedFilePersistence builds
 * on it. A sealed box is laid out as a 12-byte nonce, then ciphertext as long as the plaintext,
 * then a 16-byte tag. The tests fix that layout and fixed-nonce outputs, then show that any
 * changed byte, a cut box, a wrong or short key, or a failed random source yields no result. The
 * derivation test rebuilds the chained HMAC with Qt's own HMAC and compares it with
 * deriveBackupKey. The last test covers how the hex helper writes bytes.
 */
#include "kestova/services/LedgerCipher.h"
#include "kestova/services/EncryptedFilePersistence.h"

#include "RandomFailure.h"

#include <QMessageAuthenticationCode>
#include <gtest/gtest.h>

using namespace kestova;

namespace {

QByteArray key32(char fill = 'k')
{
    // A key of the cipher's required length filled with one byte; a different fill gives a wrong
    // key of the right size.
    return QByteArray(LedgerCipher::keyLength, fill);
}

} // namespace

TEST(LedgerCipher, MatchesPublishedAesGcmVectors)
{
    // AES-256-GCM with an all-zero key and nonce (the GCM paper's cases 13 and 14).
    const QByteArray zeroKey(32, '\0');
    const QByteArray zeroNonce(12, '\0');
    // sealWithNonce takes the nonce from the caller, so the output is fixed and can be compared
    // with expected bytes; mid(12) skips the nonce and leaves the rest to compare.
    const auto empty = LedgerCipher::sealWithNonce({}, zeroKey, zeroNonce);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->mid(12).toHex(), QByteArray("530f8afbc74536b9a963b4f1c4cb738b"));

    const auto block = LedgerCipher::sealWithNonce(QByteArray(16, '\0'), zeroKey, zeroNonce);
    ASSERT_TRUE(block);
    // 12 nonce bytes + 16 ciphertext bytes (as many as the plaintext) + 16 tag bytes = 44.
    ASSERT_EQ(block->size(), 12 + 16 + 16);
    EXPECT_EQ(block->left(12), zeroNonce);
    EXPECT_EQ(block->mid(12, 16).toHex(), QByteArray("cea7403d4d606b6e074ec5d3baf39d18"));
    EXPECT_EQ(block->right(16).toHex(), QByteArray("d0d1c8a799996bf0265b98b5d48ab919"));
    // open takes the nonce from the front of the box, so no nonce is passed to it.
    EXPECT_EQ(LedgerCipher::open(*block, zeroKey), QByteArray(16, '\0'));

    // RFC 4231 test case 2.
    EXPECT_EQ(LedgerCipher::hmacSha256("Jefe", "what do ya want for nothing?").toHex(),
              QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
}

TEST(LedgerCipher, SealsWithAFreshNonceAndOpensOnlyTheUntouchedBoxUnderItsKey)
{
    const QByteArray plain = QByteArrayLiteral("{\"txns\":[],\"subs\":[]}");
    const auto a = LedgerCipher::seal(plain, key32());
    const auto b = LedgerCipher::seal(plain, key32());
    ASSERT_TRUE(a && b);
    // Sealing adds 28 bytes, the 12-byte nonce plus the 16-byte tag: the 21-byte plaintext here
    // seals to 49 bytes.
    EXPECT_EQ(a->size(), plain.size() + 28);
    // Each seal draws a fresh nonce, so the same plaintext and key give different boxes.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(LedgerCipher::open(*a, key32()), plain);
    EXPECT_EQ(LedgerCipher::open(*b, key32()), plain);

    // sealedBox splits a box into its three parts, and combined() joins them back into the same
    // bytes.
    const auto box = LedgerCipher::sealedBox(*a);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->nonce.size(), 12);
    EXPECT_EQ(box->ciphertext.size(), plain.size());
    EXPECT_EQ(box->tag.size(), 16);
    EXPECT_EQ(box->combined(), *a);

    struct Case {
        const char *what;
        QByteArray bytes;
        QByteArray key;
    };
    // Returns a copy of the box with the lowest bit of one byte flipped.
    auto flipped = [&](qsizetype at) {
        QByteArray c = *a;
        c[at] = static_cast<char>(c[at] ^ 0x01);
        return c;
    };
    const Case cases[] = {
        {"nonce byte changed", flipped(0), key32()},
        {"ciphertext byte changed", flipped(14), key32()},
        {"last byte changed", flipped(a->size() - 1), key32()},
        {"cut to 27 bytes", a->left(27), key32()},
        {"cut by one byte", a->left(a->size() - 1), key32()},
        {"empty", QByteArray(), key32()},
        {"wrong key", *a, key32('x')},
        {"short key", *a, QByteArray(16, 'k')},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(LedgerCipher::open(c.bytes, c.key)) << c.what;
    EXPECT_FALSE(LedgerCipher::sealedBox(a->left(27)));
    EXPECT_FALSE(LedgerCipher::seal(plain, QByteArray(31, 'k')));

    // Sealed where it lies: the same layout, the buffer turned ciphertext,
    // and the caller's copy of the plaintext untouched.
    QByteArray buffer = plain;
    // sealInPlace turns the buffer itself into ciphertext and returns the nonce and tag apart from
    // it; nonce + buffer + tag is then an ordinary box.
    const auto inPlace = LedgerCipher::sealInPlace(buffer, key32());
    ASSERT_TRUE(inPlace);
    // The buffer was a copy of plain, and writing to it leaves plain untouched.
    EXPECT_EQ(plain, QByteArrayLiteral("{\"txns\":[],\"subs\":[]}"));
    EXPECT_NE(buffer, plain);
    EXPECT_EQ(LedgerCipher::open(inPlace->nonce + buffer + inPlace->tag, key32()), plain);
    EXPECT_NE(inPlace->nonce, a->left(12));
    QByteArray refused = plain;
    EXPECT_FALSE(LedgerCipher::sealInPlace(refused, QByteArray(31, 'k')));
}

TEST(LedgerCipher, FailedRandomGeneratorSealsNothing)
{
    // While this object lives the random source fails; randomBytes gives nothing and both ways of
    // sealing fail instead of sealing without a fresh nonce.
    test::RandomFailure failure;
    EXPECT_FALSE(LedgerCipher::randomBytes(12));
    EXPECT_FALSE(LedgerCipher::seal("ledger", key32()));
    QByteArray ledger("ledger");
    EXPECT_FALSE(LedgerCipher::sealInPlace(ledger, key32()));
}

TEST(BackupKeyDerivation, IsTheChainedHmacOfTheFixedTag)
{
    // Built independently with Qt's HMAC to pin the scheme: K = SHA-256(P | T),
    // U1 = HMAC(K, T), Ui = HMAC(K, Ui-1), 10,000 in all, key = last U.
    auto reference = [](const QString &password) {
        // The fixed tag is both part of the hashed input and the first HMAC message.
        const QByteArray tag(EncryptedFilePersistence::backupTag);
        EXPECT_EQ(tag.size(), 20);
        const QByteArray k = LedgerCipher::sha256(password.toUtf8() + tag);
        // Qt's hash takes the message first and the key second, so tag is the message and k the
        // key.
        QByteArray u = QMessageAuthenticationCode::hash(tag, k, QCryptographicHash::Sha256);
        // One HMAC above and 9,999 in the loop make 10,000 in all.
        for (int i = 1; i < 10000; ++i)
            u = QMessageAuthenticationCode::hash(u, k, QCryptographicHash::Sha256);
        return u;
    };
    for (const QString &password :
         {QString(), QStringLiteral("correct horse"), QStringLiteral("Pässwörd ")}) {
        const QByteArray key = EncryptedFilePersistence::deriveBackupKey(password);
        EXPECT_EQ(key.size(), 32);
        EXPECT_EQ(key, reference(password)) << password.toStdString();
    }
    // Case matters: "a" and "A" give different keys.
    EXPECT_NE(EncryptedFilePersistence::deriveBackupKey(QStringLiteral("a")),
              EncryptedFilePersistence::deriveBackupKey(QStringLiteral("A")));
}

TEST(EncryptedFilePersistenceHex, ShowsEachByteAsTwoUpperCaseDigits)
{
    // Each byte, including 0x00, gives its own two-digit upper-case string, and an empty input
    // gives an empty list.
    EXPECT_EQ(EncryptedFilePersistence::hexByteStrings(QByteArray("\x0a\xff\x00", 3)),
              (QStringList{QStringLiteral("0A"), QStringLiteral("FF"), QStringLiteral("00")}));
    EXPECT_TRUE(EncryptedFilePersistence::hexByteStrings({}).isEmpty());
}
