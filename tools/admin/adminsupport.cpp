#include "tools/admin/adminsupport.h"

#include "recorder/archive/archiveschema.h"
#include "recorder/base/audittrail.h"
#include "shared/clock.h"
#include "shared/database.h"

#include <QFile>
#include <openssl/rand.h>
#include <pwd.h>
#include <unistd.h>

QString dataFolder(const AdminContext& ctx)
{
    return ctx.programFolder + QStringLiteral("Data/");
}

QString mainDatabasePath(const AdminContext& ctx)
{
    return dataFolder(ctx) + ArchiveSchema::kMainDatabaseFile;
}

DatabaseKey loadKey(const AdminContext& ctx)
{
    return DatabaseKey::derive(DatabasePassword::load(dataFolder(ctx)));
}

QString generatedPassword()
{
    // 18 random bytes: 24 characters of base64url.
    QByteArray bytes(18, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), 18) != 1)
        throw std::runtime_error("no random bytes for a password");
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

QString readPasswordFile(AdminContext& ctx, const QString& path)
{
    QString text;
    if (path == u"-") {
        text = ctx.in.readLine();
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the password file " + path.toStdString());
        text = QString::fromUtf8(file.readLine());
    }
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    if (text.isEmpty())
        throw std::runtime_error("the password is empty");
    return text;
}

QString auditUser()
{
    const uid_t uid = getuid();
    const passwd* entry = getpwuid(uid);
    QString user = entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
    if (uid == 0) {
        if (const QByteArray by = qgetenv("SUDO_USER"); !by.isEmpty())
            user += QStringLiteral(", sudo by ") + QString::fromLocal8Bit(by);
    }
    return QStringLiteral("calvetra-admin (%1)").arg(user);
}

bool changeWithAuditRow(Database& db, const QString& action, const QString& object,
                        const std::function<bool()>& change)
{
    const SystemClock clock;
    AuditTrail trail(db, clock);
    Transaction t(db);
    trail.ensureTable();
    if (!change())
        return false;
    const std::optional<AuditRow> row = trail.store(auditUser(), action, object);
    if (!row)
        return false;
    t.commit();
    trail.witness(*row);
    return true;
}
