#include "shared/databasekey.h"

#include "shared/atomicfile.h"
#include "shared/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <unistd.h>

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

namespace {

QString newPassword()
{
    QByteArray bytes(18, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(bytes.size())) != 1)
        throw std::runtime_error("no random bytes for the database password");
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

QString ensure(const QString& dataFolder, bool* made)
{
    if (made)
        *made = false;
    if (!qEnvironmentVariableIsEmpty(kEnvironmentVariable))
        return load(dataFolder);
    const QString path = QDir(dataFolder).filePath(QString::fromLatin1(kFileName));
    const bool exists = QFileInfo::exists(path);
    if (exists) {
        IniFile ini;
        if (!ini.load(path))
            throw std::runtime_error("no database password: cannot read " + path.toStdString());
        const QString value = ini.value(QString(), QString::fromLatin1(kSettingName));
        if (!value.isEmpty())
            return value;
    }

    const QString password = newPassword();
    const QByteArray text =
        "; The password from which the key of every Calvetra database file is derived.\n"
        "; Both programs read it from here; the environment variable " +
        QByteArray(kEnvironmentVariable) +
        " overrides it.\n"
        "; Made on this machine for this program folder. Keep this file readable only by the\n"
        "; account that runs the recorder: whoever reads it can open every recording.\n" +
        QByteArray(kSettingName) + '=' + password.toLatin1() + '\n';
    // Written whole (owner-only, as every AtomicFile) beside the file, then put in place; a file
    // that appeared meanwhile (another first init) is kept, since its password may already encrypt
    // a database.
    const QString temporary =
        path + QStringLiteral(".new-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                             QLatin1Char('0'));
    QString error;
    if (!AtomicFile::write(temporary, text, &error))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + error.toStdString());
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(path);
    const int placed = exists ? ::rename(from.constData(), to.constData())
                              : ::link(from.constData(), to.constData());
    const int code = errno;
    ::unlink(from.constData());
    if (placed != 0) {
        if (!exists && code == EEXIST)
            return load(dataFolder);
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + std::strerror(code));
    }
    if (made)
        *made = true;
    return password;
}

} // namespace DatabasePassword
