#include "tools/admin/centralcommands.h"

#include "recorder/archive/centraloutbox.h"
#include "recorder/base/audittrail.h"
#include "recorder/central/centralconfig.h"
#include "recorder/central/centralschema.h"
#include "recorder/central/pgconnection.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tools/admin/adminsupport.h"

#include <QFileInfo>

namespace {

struct InitOptions
{
    QString adminUser = QStringLiteral("postgres");
    QString adminPasswordFile;
    QString workstation;
};

std::optional<InitOptions> parseInit(const QStringList& args)
{
    InitOptions o;
    for (int i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return std::nullopt;
        if (args[i] == u"--admin-user")
            o.adminUser = args[++i];
        else if (args[i] == u"--admin-password-file")
            o.adminPasswordFile = args[++i];
        else if (args[i] == u"--workstation")
            o.workstation = args[++i].trimmed();
        else
            return std::nullopt;
    }
    return o;
}

int init(AdminContext& ctx, const QStringList& args)
{
    const std::optional<InitOptions> options = parseInit(args);
    if (!options)
        return ctx.err << centralUsage(), 2;
    Database db(QStringLiteral("CalvetraAdmin"), loadKey(ctx));
    db.open(mainDatabasePath(ctx), Database::OpenMode::ExistingOnly);
    SettingsStore settings(db);
    CentralConfig config = CentralConfig::load(settings);
    if (!options->workstation.isEmpty())
        config.workstation = options->workstation;
    if (const auto problem = config.problem())
        return ctx.err << "central init: " << *problem << "\n", 2;
    const QString adminPassword = options->adminPasswordFile.isEmpty()
                                      ? QString()
                                      : readPasswordFile(ctx, options->adminPasswordFile);

    PgConnection admin(config.keywords(options->adminUser, adminPassword));
    const CentralSchema::Upgrade upgrade = CentralSchema::upgrade(admin, config.database);
    if (upgrade.from == upgrade.to)
        ctx.out << "central init: the schema is at version " << upgrade.to << "\n";
    else
        ctx.out << "central init: schema version " << upgrade.from << " -> " << upgrade.to << "\n";

    const QString password = generatedPassword();
    const QString login =
        CentralSchema::registerWorkstation(admin, config.database, config.workstation, password);
    QString error;
    if (!CentralPassword::store(dataFolder(ctx), password, &error)) {
        ctx.err << "central init: the password of " << login << " could not be written (" << error
                << "); run central init again\n";
        return 3;
    }
    config.user = login;
    const bool stored = changeWithAuditRow(
        db, AuditAction::Options,
        QStringLiteral("central init: workstation %1, role %2, schema version %3")
            .arg(config.workstation, login)
            .arg(upgrade.to),
        [&] {
            SettingsStore s(db);
            return s.SetParam_String(QString::fromLatin1(CentralConfig::kUserSetting), login) &&
                   s.SetParam_String(QString::fromLatin1(CentralConfig::kWorkstationSetting),
                                     config.workstation);
        });
    if (!stored) {
        ctx.err << "central init: the settings could not be stored; run central init again\n";
        return 3;
    }
    ctx.out << "central init: workstation " << config.workstation << " logs in as " << login
            << " (password in " << CentralPassword::path(dataFolder(ctx)) << ")\n";
    if (!config.enabled)
        ctx.out << "central init: replication is off; turn it on with: calvetra-admin set "
                   "boolean \""
                << CentralConfig::kEnabledSetting << "\" true\n";
    return 0;
}

int status(AdminContext& ctx, const QStringList& args)
{
    if (!args.isEmpty())
        return ctx.err << centralUsage(), 2;
    Database db(QStringLiteral("CalvetraAdmin"), loadKey(ctx));
    db.open(mainDatabasePath(ctx), Database::OpenMode::ExistingOnly);
    SettingsStore settings(db);
    const CentralConfig config = CentralConfig::load(settings);
    ctx.out << "central archive: " << (config.enabled ? "on" : "off") << "\n";
    ctx.out << "workstation: " << config.workstation << "\n";
    // The outbox is read whether or not the server answers: it is what waits for it.
    const QString outboxPath = dataFolder(ctx) + QString::fromLatin1(CentralOutbox::kFileName);
    if (QFileInfo::exists(outboxPath)) {
        CentralOutbox outbox(outboxPath, loadKey(ctx));
        ctx.out << "backlog: " << outbox.size() << " entries (bound " << outbox.limit() << ")\n";
    } else {
        ctx.out << "backlog: 0 entries\n";
    }
    if (const auto problem = config.problem())
        return ctx.out << "connection: not usable: " << *problem << "\n", 2;
    if (config.user.isEmpty())
        return ctx.out << "connection: no user (run calvetra-admin central init)\n", 2;
    int result = 0;
    try {
        const QString password = CentralPassword::load(dataFolder(ctx));
        PgConnection conn(config.keywords(config.user, password));
        ctx.out << "connection: " << config.describe() << ": connected, PostgreSQL "
                << conn.serverVersion() << (conn.usesTls() ? ", TLS" : ", no TLS") << "\n";
        const int version = CentralSchema::serverVersion(conn);
        ctx.out << "schema version: " << version
                << " (this program: " << CentralSchema::knownVersion() << ")\n";
        if (version != CentralSchema::knownVersion())
            result = 3;
        const PgResult own =
            conn.exec(QStringLiteral("SELECT calvetra.own_workstation() IS NOT NULL"));
        if (own.rows() == 1 && own.text(0, 0) == u"t") {
            ctx.out << "registered: yes\n";
        } else {
            ctx.out << "registered: no (run calvetra-admin central init)\n";
            result = 3;
        }
    } catch (const std::exception& e) {
        ctx.out << "connection: " << config.describe() << ": failed: " << e.what() << "\n";
        return 3;
    }
    return result;
}

} // namespace

QString centralUsage()
{
    return QStringLiteral(
        "  calvetra-admin [--program-folder DIR] central init [--admin-user NAME]\n"
        "      [--admin-password-file FILE] [--workstation NAME]\n"
        "      # creates or upgrades the central schema and registers this workstation\n"
        "  calvetra-admin [--program-folder DIR] central status\n");
}

int centralCommand(AdminContext& ctx, const QStringList& args)
{
    const QString sub = args.value(0);
    if (sub == u"init")
        return init(ctx, args.mid(1));
    if (sub == u"status")
        return status(ctx, args.mid(1));
    ctx.err << centralUsage();
    return 2;
}
