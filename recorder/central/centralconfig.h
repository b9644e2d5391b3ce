#pragma once

#include "recorder/central/pgconnection.h"

#include <QString>
#include <optional>

class SettingsStore;

// Where this workstation's central archive is and how to reach it: settings of "Parameters"
// (off by default), and the password of its login role in its own file beside
// "database.conf" (`kPasswordFile`, mode 0600), never in the settings table and never logged.
//
// TLS is required: any host that is not a Unix socket or a loopback address must be reached
// with "verify-full" and a CA file, so that the server's certificate is checked against the
// name the settings give.
struct CentralConfig
{
    static constexpr const char* kEnabledSetting = "Central archive";
    static constexpr const char* kHostSetting = "Central host";
    static constexpr const char* kPortSetting = "Central port";
    static constexpr const char* kDatabaseSetting = "Central database";
    static constexpr const char* kUserSetting = "Central user";
    static constexpr const char* kTlsModeSetting = "Central TLS mode";
    static constexpr const char* kCaFileSetting = "Central CA file";
    static constexpr const char* kWorkstationSetting = "Central workstation";
    static constexpr const char* kPasswordFile = "central.conf";
    static constexpr const char* kPasswordKey = "CentralPassword";
    static constexpr int kDefaultPort = 5432;
    static constexpr int kConnectTimeoutSeconds = 5;

    bool enabled = false;
    QString host;
    int port = kDefaultPort;
    QString database = QStringLiteral("calvetra");
    QString user;
    QString tlsMode = QStringLiteral("verify-full");
    QString caFile;
    QString workstation;

    // The settings as stored; a workstation name not set is the host name of this machine.
    static CentralConfig load(SettingsStore& settings);
    // Stores every field (not the password).
    bool store(SettingsStore& settings) const;

    // Why these settings cannot be used to connect (no host, a TLS mode libpq does not know, a
    // remote host without "verify-full" or without a CA file); nullopt when they can.
    std::optional<QString> problem() const;
    // A Unix socket (a path, or no host: libpq's default socket) or a loopback address.
    bool isLocalHost() const;

    // The libpq keywords of a connection as `user` with `password` (empty: none is sent).
    // Call only when problem() is nullopt.
    PgConnection::Keywords keywords(const QString& asUser, const QString& password) const;
    // host, port, database, user and TLS mode, for messages (never the password).
    QString describe() const;
};

// The password file of the central archive's login role in `dataFolder`.
namespace CentralPassword {

QString path(const QString& dataFolder);
// The password; throws std::runtime_error naming the file when it is missing, has no password
// line, or can be read by other users than its owner (it must be 0600 or stricter).
QString load(const QString& dataFolder);
// Writes the file atomically with mode 0600; false with the reason in `error`.
bool store(const QString& dataFolder, const QString& password, QString* error);

} // namespace CentralPassword

// The name of a PostgreSQL role or database derived from free text: lower-case letters, digits
// and "_", at most `maxLength` characters ("Post 3/Dispecer" → "post_3_dispecer").
QString centralRoleName(const QString& text, int maxLength = 40);
