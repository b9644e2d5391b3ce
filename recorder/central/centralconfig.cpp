#include "recorder/central/centralconfig.h"

#include "shared/atomicfile.h"
#include "shared/inifile.h"
#include "shared/settingsstore.h"

#include <QDir>
#include <QHostAddress>
#include <QHostInfo>
#include <sys/stat.h>

namespace {

QString setting(const char* name)
{
    return QString::fromLatin1(name);
}

const QStringList& tlsModes()
{
    static const QStringList kModes = {QStringLiteral("disable"),   QStringLiteral("allow"),
                                       QStringLiteral("prefer"),    QStringLiteral("require"),
                                       QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return kModes;
}

} // namespace

CentralConfig CentralConfig::load(SettingsStore& settings)
{
    CentralConfig c;
    c.enabled = settings.GetParam_Boolean(setting(kEnabledSetting), false);
    c.host = settings.GetParam_String(setting(kHostSetting), QString()).trimmed();
    c.port = settings.GetParam_Integer(setting(kPortSetting), kDefaultPort);
    c.database = settings.GetParam_String(setting(kDatabaseSetting), c.database).trimmed();
    c.user = settings.GetParam_String(setting(kUserSetting), QString()).trimmed();
    c.tlsMode = settings.GetParam_String(setting(kTlsModeSetting), c.tlsMode).trimmed();
    c.caFile = settings.GetParam_String(setting(kCaFileSetting), QString()).trimmed();
    c.workstation = settings.GetParam_String(setting(kWorkstationSetting), QString()).trimmed();
    if (c.workstation.isEmpty())
        c.workstation = QHostInfo::localHostName();
    return c;
}

bool CentralConfig::store(SettingsStore& settings) const
{
    return settings.SetParam_Boolean(setting(kEnabledSetting), enabled) &&
           settings.SetParam_String(setting(kHostSetting), host) &&
           settings.SetParam_Integer(setting(kPortSetting), port) &&
           settings.SetParam_String(setting(kDatabaseSetting), database) &&
           settings.SetParam_String(setting(kUserSetting), user) &&
           settings.SetParam_String(setting(kTlsModeSetting), tlsMode) &&
           settings.SetParam_String(setting(kCaFileSetting), caFile) &&
           settings.SetParam_String(setting(kWorkstationSetting), workstation);
}

bool CentralConfig::isLocalHost() const
{
    if (host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@'))
        return true;
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<QString> CentralConfig::problem() const
{
    if (database.isEmpty())
        return QStringLiteral("no database is set (\"%1\")").arg(setting(kDatabaseSetting));
    if (port < 1 || port > 65535)
        return QStringLiteral("the port %1 is not a TCP port (\"%2\")")
            .arg(port)
            .arg(setting(kPortSetting));
    if (!tlsModes().contains(tlsMode))
        return QStringLiteral("the TLS mode \"%1\" is none of %2 (\"%3\")")
            .arg(tlsMode, tlsModes().join(u", "), setting(kTlsModeSetting));
    if (isLocalHost())
        return std::nullopt;
    if (tlsMode != u"verify-full")
        return QStringLiteral("the host %1 is not local: its TLS mode must be verify-full, not "
                              "\"%2\" (\"%3\")")
            .arg(host, tlsMode, setting(kTlsModeSetting));
    if (caFile.isEmpty())
        return QStringLiteral("the host %1 is not local: a CA file is needed to check its "
                              "certificate (\"%2\")")
            .arg(host, setting(kCaFileSetting));
    return std::nullopt;
}

PgConnection::Keywords CentralConfig::keywords(const QString& asUser, const QString& password) const
{
    PgConnection::Keywords k;
    if (!host.isEmpty())
        k[QStringLiteral("host")] = host;
    k[QStringLiteral("port")] = QString::number(port);
    k[QStringLiteral("dbname")] = database;
    k[QStringLiteral("user")] = asUser;
    if (!password.isEmpty())
        k[QStringLiteral("password")] = password;
    k[QStringLiteral("sslmode")] = tlsMode;
    if (!caFile.isEmpty())
        k[QStringLiteral("sslrootcert")] = caFile;
    k[QStringLiteral("connect_timeout")] = QString::number(kConnectTimeoutSeconds);
    // A server that stops answering is found within half a minute, not after the kernel's hours.
    k[QStringLiteral("keepalives")] = QStringLiteral("1");
    k[QStringLiteral("keepalives_idle")] = QStringLiteral("10");
    k[QStringLiteral("keepalives_interval")] = QStringLiteral("5");
    k[QStringLiteral("keepalives_count")] = QStringLiteral("3");
    k[QStringLiteral("tcp_user_timeout")] = QStringLiteral("30000");
    // Of several hosts (a primary and its standby), only the one that takes writes.
    k[QStringLiteral("target_session_attrs")] = QStringLiteral("read-write");
    k[QStringLiteral("application_name")] = QStringLiteral("Calvetra ") + workstation.left(40);
    return k;
}

QString CentralConfig::describe() const
{
    return QStringLiteral("host=%1 port=%2 database=%3 user=%4 sslmode=%5")
        .arg(host.isEmpty() ? QStringLiteral("(default socket)") : host)
        .arg(port)
        .arg(database, user.isEmpty() ? QStringLiteral("(none)") : user, tlsMode);
}

namespace CentralPassword {

QString path(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QString::fromLatin1(CentralConfig::kPasswordFile));
}

QString load(const QString& dataFolder)
{
    const QString file = path(dataFolder);
    struct stat st
    {};
    if (::lstat(QFile::encodeName(file).constData(), &st) != 0)
        throw std::runtime_error("no central archive password: " + file.toStdString() +
                                 " does not exist (calvetra-admin central init writes it)");
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error("no central archive password: " + file.toStdString() +
                                 " is not a regular file");
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw std::runtime_error("the central archive password file " + file.toStdString() +
                                 " can be read by other users; it must have mode 0600");
    IniFile ini;
    if (!ini.load(file))
        throw std::runtime_error("no central archive password: cannot read " + file.toStdString());
    const QString value = ini.value(QString(), QString::fromLatin1(CentralConfig::kPasswordKey));
    if (value.isEmpty())
        throw std::runtime_error("no central archive password: " + file.toStdString() + " has no " +
                                 CentralConfig::kPasswordKey + " line");
    return value;
}

bool store(const QString& dataFolder, const QString& password, QString* error)
{
    const QString file = path(dataFolder);
    const QByteArray text =
        QByteArrayLiteral("; The password of this workstation's login role on the central "
                          "archive.\n; Written by calvetra-admin central init; keep it readable "
                          "only by the account that runs the recorder.\n") +
        CentralConfig::kPasswordKey + '=' + password.toUtf8() + '\n';
    // The temporary file is created under the process's umask; 077 keeps it private from the
    // first byte, and the mode is set again after the rename.
    const mode_t previous = ::umask(077);
    const bool written = AtomicFile::write(file, text, error);
    ::umask(previous);
    if (!written)
        return false;
    if (::chmod(QFile::encodeName(file).constData(), 0600) != 0) {
        if (error)
            *error = QStringLiteral("cannot set the mode of %1 to 0600").arg(file);
        return false;
    }
    return true;
}

} // namespace CentralPassword

QString centralRoleName(const QString& text, int maxLength)
{
    QString name;
    for (const QChar c : text.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            name += c;
        else if (!name.endsWith(u'_'))
            name += u'_';
    }
    while (name.startsWith(u'_'))
        name.remove(0, 1);
    name = name.left(maxLength);
    while (name.endsWith(u'_'))
        name.chop(1);
    if (name.isEmpty() || name.front().isDigit())
        name.prepend(u'w');
    return name;
}
