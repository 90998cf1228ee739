// One SHA-1 block at a time through SHA1_Transform is where the time goes away: the engine's
// PBKDF2 goes through OpenSSL's generic MAC objects at every round.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "FileKey.h"

#include "Error.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <system_error>
#include <thread>

namespace store {

namespace {

constexpr int kRounds = 64000;
constexpr int kKeyBytes = 32;
constexpr int kBlockBytes = SHA_CBLOCK;
constexpr int kDigestBytes = SHA_DIGEST_LENGTH;

using Digest = std::array<unsigned char, kDigestBytes>;

void putBigEndian(unsigned char* out, SHA_LONG value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

Digest digestOf(const SHA_CTX& state) {
    Digest digest;
    const SHA_LONG words[] = {state.h0, state.h1, state.h2, state.h3, state.h4};
    for (int i = 0; i < 5; ++i)
        putBigEndian(digest.data() + 4 * i, words[i]);
    return digest;
}

// HMAC-SHA1 with one key: the hash states after the key's inner and outer pads are kept.
class Hmac {
public:
    explicit Hmac(const QByteArray& key) {
        unsigned char block[kBlockBytes] = {};
        if (key.size() > kBlockBytes)
            SHA1(reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size()),
                 block);
        else
            std::memcpy(block, key.constData(), size_t(key.size()));
        m_inner = padded(block, 0x36);
        m_outer = padded(block, 0x5c);
        OPENSSL_cleanse(block, sizeof block);
    }
    ~Hmac() {
        OPENSSL_cleanse(&m_inner, sizeof m_inner);
        OPENSSL_cleanse(&m_outer, sizeof m_outer);
    }
    Hmac(const Hmac&) = delete;
    Hmac& operator=(const Hmac&) = delete;

    Digest mac(const unsigned char* message, size_t size) const {
        SHA_CTX inner = m_inner;
        SHA1_Update(&inner, message, size);
        Digest innerDigest;
        SHA1_Final(innerDigest.data(), &inner);
        SHA_CTX outer = m_outer;
        SHA1_Update(&outer, innerDigest.data(), innerDigest.size());
        Digest result;
        SHA1_Final(result.data(), &outer);
        OPENSSL_cleanse(&inner, sizeof inner);
        OPENSSL_cleanse(&outer, sizeof outer);
        OPENSSL_cleanse(innerDigest.data(), innerDigest.size());
        return result;
    }

    // The MAC of a digest, as every round after the first takes it: a pad block plus 20 bytes
    // makes one more block for each hash, padding included.
    Digest macOfDigest(const Digest& message) const {
        unsigned char block[kBlockBytes] = {};
        std::memcpy(block, message.data(), message.size());
        block[kDigestBytes] = 0x80;
        const unsigned bits = (kBlockBytes + kDigestBytes) * 8;
        block[kBlockBytes - 2] = static_cast<unsigned char>(bits >> 8);
        block[kBlockBytes - 1] = static_cast<unsigned char>(bits);
        SHA_CTX inner = m_inner;
        SHA1_Transform(&inner, block);
        Digest innerDigest = digestOf(inner);
        std::memcpy(block, innerDigest.data(), innerDigest.size());
        SHA_CTX outer = m_outer;
        SHA1_Transform(&outer, block);
        const Digest result = digestOf(outer);
        OPENSSL_cleanse(block, sizeof block);
        OPENSSL_cleanse(&inner, sizeof inner);
        OPENSSL_cleanse(&outer, sizeof outer);
        OPENSSL_cleanse(innerDigest.data(), innerDigest.size());
        return result;
    }

private:
    static SHA_CTX padded(const unsigned char* key, unsigned char pad) {
        unsigned char block[kBlockBytes];
        for (int i = 0; i < kBlockBytes; ++i)
            block[i] = key[i] ^ pad;
        SHA_CTX state;
        SHA1_Init(&state);
        SHA1_Update(&state, block, sizeof block);
        OPENSSL_cleanse(block, sizeof block);
        return state;
    }

    SHA_CTX m_inner;
    SHA_CTX m_outer;
};

// PBKDF2's block `index` (from 1): the XOR of every round's MAC.
Digest keyBlock(const Hmac& hmac, const QByteArray& salt, quint32 index) {
    QByteArray first = salt;
    first.resize(salt.size() + 4);
    putBigEndian(reinterpret_cast<unsigned char*>(first.data()) + salt.size(), index);
    Digest round =
        hmac.mac(reinterpret_cast<const unsigned char*>(first.constData()), size_t(first.size()));
    Digest block = round;
    for (int i = 1; i < kRounds; ++i) {
        round = hmac.macOfDigest(round);
        for (int j = 0; j < kDigestBytes; ++j)
            block[size_t(j)] ^= round[size_t(j)];
    }
    OPENSSL_cleanse(round.data(), round.size());
    return block;
}

// Written straight into a buffer of its final size: a buffer that grows leaves copies of what it
// held in freed memory.
QByteArray rawKeyText(const Digest& first, const Digest& second, const QByteArray& salt) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    QByteArray raw(3 + 2 * (kKeyBytes + kFileSaltBytes), '\0');
    char* out = raw.data();
    *out++ = 'x';
    *out++ = '\'';
    const auto putHex = [&out](unsigned char byte) {
        *out++ = kHexDigits[byte >> 4];
        *out++ = kHexDigits[byte & 0xf];
    };
    for (int i = 0; i < kKeyBytes; ++i)
        putHex(i < kDigestBytes ? first[size_t(i)] : second[size_t(i - kDigestBytes)]);
    for (const char byte : salt)
        putHex(static_cast<unsigned char>(byte));
    *out = '\'';
    return raw;
}

} // namespace

QByteArray rawFileKey(const QByteArray& password, const QByteArray& salt) {
    const Hmac hmac(password);
    Digest first;
    Digest second;
    try {
        std::thread secondBlock([&] { second = keyBlock(hmac, salt, 2); });
        first = keyBlock(hmac, salt, 1);
        secondBlock.join();
    } catch (const std::system_error& error) {
        throw Error(QStringLiteral("Cannot derive the file's key: %1")
                        .arg(QString::fromLocal8Bit(error.what())));
    }
    QByteArray raw = rawKeyText(first, second, salt);
    OPENSSL_cleanse(first.data(), first.size());
    OPENSSL_cleanse(second.data(), second.size());
    return raw;
}

QByteArray newFileSalt() {
    QByteArray salt(kFileSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kFileSaltBytes) != 1)
        throw Error(
            QStringLiteral("Cannot make a new file: the system's random source gave no salt"));
    return salt;
}

void wipeKey(QByteArray& key) {
    if (!key.isEmpty())
        OPENSSL_cleanse(key.data(), size_t(key.size()));
}

} // namespace store
