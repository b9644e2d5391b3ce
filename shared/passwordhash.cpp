#include "shared/passwordhash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <optional>
#include <stdexcept>

namespace PasswordHash {

namespace {

const QString kPrefix = QStringLiteral("$pbkdf2$");
constexpr auto kBase64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

QByteArray derive(const QString& password, const QByteArray& salt)
{
    const QByteArray pass = password.toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(pass.constData(), static_cast<int>(pass.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), kIterations, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

struct Parts
{
    QByteArray salt;
    QByteArray hash;
};

std::optional<Parts> split(const QString& stored)
{
    if (!stored.startsWith(kPrefix))
        return std::nullopt;
    const QStringList fields = stored.mid(kPrefix.size()).split(u'$');
    if (fields.size() != 2)
        return std::nullopt;
    const auto salt = QByteArray::fromBase64Encoding(
        fields[0].toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(
        fields[1].toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.size() != kSaltBytes || hash.decoded.size() != kHashBytes)
        return std::nullopt;
    return Parts{salt.decoded, hash.decoded};
}

} // namespace

QString hash(const QString& password)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random bytes for a password salt");
    return kPrefix + QString::fromLatin1(salt.toBase64(kBase64)) + u'$' +
           QString::fromLatin1(derive(password, salt).toBase64(kBase64));
}

bool isHashForm(const QString& stored)
{
    return split(stored).has_value();
}

bool verify(const QString& password, const QString& stored)
{
    const auto parts = split(stored);
    if (!parts) {
        // A password still kept as typed (an old database): compared in constant time, through
        // digests of equal length, so that the time taken tells nothing of where they differ.
        const QByteArray a =
            QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
        const QByteArray b = QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256);
        return CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
    }
    const QByteArray computed = derive(password, parts->salt);
    return CRYPTO_memcmp(computed.constData(), parts->hash.constData(), kHashBytes) == 0;
}

} // namespace PasswordHash
