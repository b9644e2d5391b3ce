#include "shared/sha256.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace {

// Fetched once: looking the algorithm up for every digest costs more than hashing a short
// recording.
const EVP_MD* sha256Algorithm()
{
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!algorithm)
        throw std::runtime_error("SHA-256 is not available in the crypto library");
    return algorithm;
}

} // namespace

struct Sha256::Context
{
    EVP_MD_CTX* ctx = nullptr;
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>())
{
    m_context->ctx = EVP_MD_CTX_new();
    if (!m_context->ctx || EVP_DigestInit_ex(m_context->ctx, sha256Algorithm(), nullptr) != 1)
        throw std::runtime_error("cannot start a SHA-256 digest");
}

Sha256::~Sha256() = default;

void Sha256::add(QByteArrayView bytes)
{
    if (!bytes.isEmpty() &&
        EVP_DigestUpdate(m_context->ctx, bytes.data(), size_t(bytes.size())) != 1)
        throw std::runtime_error("SHA-256 digest update failed");
}

QString Sha256::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(m_context->ctx, digest, &size) != 1 ||
        EVP_DigestInit_ex(m_context->ctx, sha256Algorithm(), nullptr) != 1)
        throw std::runtime_error("SHA-256 digest failed");
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex());
}

QString Sha256::of(QByteArrayView bytes)
{
    Sha256 hash;
    hash.add(bytes);
    return hash.hex();
}

bool Sha256::isDigest(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}
