#pragma once

#include <QByteArray>
#include <QString>

// The 256-bit raw key with which every database file of the system is opened. It is derived
// once per process from the database password with PBKDF2-HMAC-SHA256 (fixed salt and
// iteration count, see docs/database.md), because SQLCipher's own passphrase derivation would
// cost tens of milliseconds on every open of a day archive.
class DatabaseKey
{
public:
    static constexpr int kKeyBytes = 32;
    static constexpr int kIterations = 100000;
    static const char* const kSalt;

    static DatabaseKey derive(const QString& password);
    // A key given directly as 64 hex digits; invalid text gives an invalid key.
    static DatabaseKey fromHex(const QString& hex);

    bool isValid() const { return m_raw.size() == kKeyBytes; }
    const QByteArray& raw() const { return m_raw; }
    // 64 lower-case hex digits, the form the sqlcipher shell takes as PRAGMA key = "x'...'".
    QString hex() const;

private:
    QByteArray m_raw;
};

// Where the database password comes from: the environment variable overrides the setting
// file "database.conf" of the data folder. The value is never logged or printed.
namespace DatabasePassword {

inline constexpr const char* kEnvironmentVariable = "CALVETRA_DB_PASSWORD";
inline constexpr const char* kFileName = "database.conf";
inline constexpr const char* kSettingName = "DatabasePassword";

// Throws std::runtime_error naming the file when neither source gives a password.
QString load(const QString& dataFolder);

// The password of `load`; when neither source gives one, a new one of 144 random bits is made
// and written to "database.conf" (owner-only), and `made` is set. This is how an installed
// program folder gets a password of its own: at its first "calvetra-admin init", on the
// machine, never when a package is built. A file that exists but cannot be read is never
// replaced (throws), and of two callers at once both get the password that was kept.
QString ensure(const QString& dataFolder, bool* made = nullptr);

} // namespace DatabasePassword
