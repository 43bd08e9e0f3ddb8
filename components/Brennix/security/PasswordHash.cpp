/*
 * Makes and checks scrypt password hashes that carry their own parameters and salt. hash() draws a
 * salt, derives a key and writes everything into one string; verify() parses such a string,
 * derives a key from the typed password with the parsed values and compares the two keys. Both go
 * through derive(), and isHash() is the parser alone, so it costs no derivation.
 */
#include "security/PasswordHash.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>

namespace mrv::brennix::PasswordHash {
namespace {

// Used for new hashes only. Verification takes its parameters from the stored string, so older
// hashes still match after a change here. N is 2^15 = 32768, which with r = 8 takes about 32 MiB.
constexpr int kLogN = 15, kR = 8, kP = 1;
constexpr int kSaltBytes = 16, kHashBytes = 32;

struct Parsed {
    int logN = 0, r = 0, p = 0;
    QByteArray salt, hash;
};

bool parse(const QString& stored, Parsed& out)
{
    // The leading '$' makes the first of the five parts empty.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 5 || !parts[0].isEmpty() || parts[1] != QLatin1String("scrypt"))
        return false;
    const QStringList params = parts[2].split(QLatin1Char(','));
    if (params.size() != 3 || !params[0].startsWith(QLatin1String("ln=")) ||
        !params[1].startsWith(QLatin1String("r=")) || !params[2].startsWith(QLatin1String("p=")))
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    out.logN = params[0].mid(3).toInt(&ok1);
    out.r = params[1].mid(2).toInt(&ok2);
    out.p = params[2].mid(2).toInt(&ok3);
    // Bounds keep a planted hash from costing unbounded time or memory.
    if (!ok1 || !ok2 || !ok3 || out.logN < 1 || out.logN > 20 || out.r < 1 || out.r > 32 || out.p < 1 ||
        out.p > 16)
        return false;
    // Without the abort option Qt skips invalid characters, and a damaged string would decode to
    // some other salt or hash.
    const auto opts = QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors;
    auto salt = QByteArray::fromBase64Encoding(parts[3].toLatin1(), opts);
    auto hash = QByteArray::fromBase64Encoding(parts[4].toLatin1(), opts);
    if (!salt || !hash || salt.decoded.size() < 8 || hash.decoded.size() < 16 || hash.decoded.size() > 64)
        return false;
    out.salt = salt.decoded;
    out.hash = hash.decoded;
    return true;
}

bool derive(const QString& password, const QByteArray& salt, int logN, int r, int p, QByteArray& key)
{
    const QByteArray pass = password.toUtf8();
    const std::uint64_t n = std::uint64_t(1) << logN;
    // OpenSSL refuses to derive above this limit, so it follows the parameters. It needs 64 bits:
    // ln=20 with r=32 alone comes to 4 GiB.
    const std::uint64_t maxMem = 128ull * r * (n + p + 2) + (1u << 20);
    return EVP_PBE_scrypt(pass.constData(), static_cast<size_t>(pass.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<size_t>(salt.size()),
                          n, static_cast<std::uint64_t>(r), static_cast<std::uint64_t>(p), maxMem,
                          reinterpret_cast<unsigned char*>(key.data()), static_cast<size_t>(key.size())) == 1;
}

QByteArray b64(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
}

} // namespace

QString hash(const QString& password)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        return {};
    QByteArray key(kHashBytes, '\0');
    if (!derive(password, salt, kLogN, kR, kP, key))
        return {};
    return QStringLiteral("$scrypt$ln=%1,r=%2,p=%3$").arg(kLogN).arg(kR).arg(kP) + QString::fromLatin1(b64(salt)) +
           QLatin1Char('$') + QString::fromLatin1(b64(key));
}

bool verify(const QString& password, const QString& stored)
{
    Parsed parsed;
    if (!parse(stored, parsed))
        return false;
    // The size of the key decides how many bytes derive() produces, so it has to equal the stored
    // hash's.
    QByteArray key(parsed.hash.size(), '\0');
    if (!derive(password, parsed.salt, parsed.logN, parsed.r, parsed.p, key))
        return false;
    return CRYPTO_memcmp(key.constData(), parsed.hash.constData(), static_cast<size_t>(key.size())) == 0;
}

bool isHash(const QString& stored)
{
    Parsed parsed;
    return parse(stored, parsed);
}

} // namespace mrv::brennix::PasswordHash
