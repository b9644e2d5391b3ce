#include "shared/databasekey.h"

#include "shared/inifile.h"

#include <QDir>
#include <QFile>
#include <openssl/evp.h>
#include <stdexcept>

const char* const DatabaseKey::kSalt = "Calvetra database key v1";

DatabaseKey DatabaseKey::derive(const QString& password)
{
    const QByteArray pass = password.toUtf8();
    DatabaseKey key;
    key.m_raw.resize(kKeyBytes);
    const int ok = PKCS5_PBKDF2_HMAC(pass.constData(), static_cast<int>(pass.size()),
                                     reinterpret_cast<const unsigned char*>(kSalt),
                                     static_cast<int>(qstrlen(kSalt)), kIterations, EVP_sha256(),
                                     kKeyBytes, reinterpret_cast<unsigned char*>(key.m_raw.data()));
    if (ok != 1)
        throw std::runtime_error("database key derivation failed");
    return key;
}

DatabaseKey DatabaseKey::fromHex(const QString& hex)
{
    DatabaseKey key;
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (hex.size() == 2 * kKeyBytes && bytes.size() == kKeyBytes)
        key.m_raw = bytes;
    return key;
}

QString DatabaseKey::hex() const
{
    return QString::fromLatin1(m_raw.toHex());
}

namespace DatabasePassword {

QString load(const QString& dataFolder)
{
    const QByteArray fromEnv = qgetenv(kEnvironmentVariable);
    if (!fromEnv.isEmpty())
        return QString::fromUtf8(fromEnv);

    const QString path = QDir(dataFolder).filePath(QString::fromLatin1(kFileName));
    IniFile ini;
    if (!ini.load(path))
        throw std::runtime_error("no database password: cannot read " + path.toStdString() +
                                 " and " + kEnvironmentVariable + " is not set");
    const QString value = ini.value(QString(), QString::fromLatin1(kSettingName));
    if (value.isEmpty())
        throw std::runtime_error("no database password: " + path.toStdString() + " has no " +
                                 kSettingName + " line");
    return value;
}

} // namespace DatabasePassword
