#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>

// SHA-256 of bytes that may arrive in pieces, written as `sha256sum` writes it: 64 lowercase
// hexadecimal digits. The digest goes through OpenSSL, which uses the processor's SHA
// instructions where it has them.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(QByteArrayView bytes);
    // The digest of everything added; the hash starts again empty afterwards.
    QString hex();

    // The digest of `bytes` in one call.
    static QString of(QByteArrayView bytes);
    // True for 64 lowercase hexadecimal digits, the form a stored digest has.
    static bool isDigest(const QString& text);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};
