#include "recorder/archive/cipherpages.h"

#include <QtEndian>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

constexpr int kSaltBytes = 16;
constexpr int kIvBytes = 16;
constexpr int kHmacBytes = 20;
// SQLCipher's mask of the salt for the HMAC key, and its iterations.
constexpr unsigned char kHmacSaltMask = 0x3a;
constexpr int kHmacKeyIterations = 2;
const QByteArray kFileHeader("SQLite format 3\0", 16);
constexpr int kLogHeaderBytes = 32;
constexpr int kFrameHeaderBytes = 24;

} // namespace

CipherPages::CipherPages(const QString& path, const DatabaseKey& key, int pageSize)
    : m_file(path), m_pageSize(pageSize), m_key(QByteArray::fromHex(key.hex().toLatin1()))
{
    if (!key.isValid() || m_key.size() != 32 || !m_file.open(QIODevice::ReadOnly))
        return;
    const QByteArray salt = m_file.read(kSaltBytes);
    if (salt.size() != kSaltBytes)
        return;
    QByteArray hmacSalt = salt;
    for (char& c : hmacSalt)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kHmacSaltMask);
    m_hmacKey.resize(32);
    if (PKCS5_PBKDF2_HMAC_SHA1(m_key.constData(), static_cast<int>(m_key.size()),
                               reinterpret_cast<const unsigned char*>(hmacSalt.constData()),
                               kSaltBytes, kHmacKeyIterations, static_cast<int>(m_hmacKey.size()),
                               reinterpret_cast<unsigned char*>(m_hmacKey.data())) != 1)
        return;
    m_pageCount = static_cast<quint32>(m_file.size() / m_pageSize);
    readWriteAheadLog(path + QStringLiteral("-wal"));
    m_opened = true;
}

void CipherPages::readWriteAheadLog(const QString& path)
{
    m_log.setFileName(path);
    if (!m_log.open(QIODevice::ReadOnly))
        return;
    const QByteArray header = m_log.read(kLogHeaderBytes);
    if (header.size() != kLogHeaderBytes)
        return;
    const quint32 magic = qFromBigEndian<quint32>(header.constData());
    if ((magic & 0xFFFFFFFE) != 0x377f0682 ||
        qFromBigEndian<quint32>(header.constData() + 8) != quint32(m_pageSize))
        return;
    const QByteArray salts = header.mid(16, 8);
    // Frames of this generation of the log (same salts), up to its last commit.
    QHash<quint32, qint64> pending;
    quint32 committedPages = 0;
    const qint64 frameBytes = kFrameHeaderBytes + m_pageSize;
    for (qint64 offset = kLogHeaderBytes; offset + frameBytes <= m_log.size();
         offset += frameBytes) {
        if (!m_log.seek(offset))
            break;
        const QByteArray frame = m_log.read(kFrameHeaderBytes);
        if (frame.size() != kFrameHeaderBytes || frame.mid(8, 8) != salts)
            break;
        const quint32 number = qFromBigEndian<quint32>(frame.constData());
        pending.insert(number, offset + kFrameHeaderBytes);
        if (qFromBigEndian<quint32>(frame.constData() + 4) != 0) {
            // A commit: its pages, and the size of the file it leaves.
            for (auto it = pending.cbegin(); it != pending.cend(); ++it)
                m_logged.insert(it.key(), it.value());
            pending.clear();
            committedPages = qFromBigEndian<quint32>(frame.constData() + 4);
        }
    }
    // The file ends where the last commit left it: pages past that end are stale.
    if (committedPages > 0)
        m_pageCount = committedPages;
}

std::optional<QByteArray> CipherPages::page(quint32 number)
{
    if (!m_opened || number == 0 || number > m_pageCount)
        return std::nullopt;
    QFile& from = m_logged.contains(number) ? m_log : m_file;
    const qint64 offset =
        m_logged.contains(number) ? m_logged.value(number) : qint64(number - 1) * m_pageSize;
    if (!from.seek(offset))
        return std::nullopt;
    const QByteArray stored = from.read(m_pageSize);
    if (stored.size() != m_pageSize)
        return std::nullopt;
    return decrypt(number, stored);
}

std::optional<QByteArray> CipherPages::decrypt(quint32 number, const QByteArray& stored) const
{
    // Page 1 keeps the salt in its first bytes; the rest is enciphered as every page is.
    const int start = number == 1 ? kSaltBytes : 0;
    const int dataEnd = m_pageSize - kReservedBytes;
    const auto* bytes = reinterpret_cast<const unsigned char*>(stored.constData());
    // The HMAC covers the enciphered data, the IV and the page number (4 bytes, little end
    // first).
    QByteArray covered = stored.mid(start, dataEnd - start + kIvBytes);
    covered.resize(covered.size() + 4);
    qToLittleEndian<quint32>(number, covered.data() + covered.size() - 4);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    if (!HMAC(EVP_sha1(), m_hmacKey.constData(), static_cast<int>(m_hmacKey.size()),
              reinterpret_cast<const unsigned char*>(covered.constData()),
              static_cast<size_t>(covered.size()), mac, &macLength) ||
        macLength != kHmacBytes || CRYPTO_memcmp(mac, bytes + dataEnd + kIvBytes, kHmacBytes) != 0)
        return std::nullopt;

    QByteArray plain(m_pageSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    const bool decrypted =
        cipher &&
        EVP_DecryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(m_key.constData()),
                           bytes + dataEnd) == 1 &&
        EVP_CIPHER_CTX_set_padding(cipher, 0) == 1 &&
        EVP_DecryptUpdate(cipher, out + start, &written, bytes + start, dataEnd - start) == 1 &&
        EVP_DecryptFinal_ex(cipher, out + start + written, &last) == 1;
    EVP_CIPHER_CTX_free(cipher);
    if (!decrypted)
        return std::nullopt;
    if (number == 1)
        plain.replace(0, kSaltBytes, kFileHeader);
    return plain;
}
