#include "tests/support/pgcluster.h"

#include "recorder/central/centralschema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QHash<QString, QString> readEnvFile(const QString& path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        if (!line.startsWith(u"export "))
            continue;
        line = line.mid(7);
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        QString value = line.mid(eq + 1);
        if (value.startsWith(u'\'') && value.endsWith(u'\''))
            value = value.mid(1, value.size() - 2);
        values.insert(line.left(eq), value);
    }
    return values;
}

PgCluster loadCluster()
{
    const QString path = QStringLiteral(CALVETRA_PG_CLUSTER_DIR "/cluster.env");
    const QHash<QString, QString> env = readEnvFile(path);
    PgCluster c;
    c.socketFolder = env.value(QStringLiteral("CALVETRA_PG_SOCKET"));
    c.port = env.value(QStringLiteral("CALVETRA_PG_PORT")).toInt();
    c.superuser = env.value(QStringLiteral("CALVETRA_PG_SUPERUSER"));
    c.caFile = env.value(QStringLiteral("CALVETRA_PG_CA"));
    c.dataFolder = env.value(QStringLiteral("CALVETRA_PG_DATA"));
    c.pid = env.value(QStringLiteral("CALVETRA_PG_PID")).toLongLong();
    return c;
}

QAtomicInt g_databases;

} // namespace

const PgCluster& PgCluster::get()
{
    static const PgCluster cluster = loadCluster();
    if (cluster.port == 0)
        ADD_FAILURE() << "no PostgreSQL test cluster: " CALVETRA_PG_CLUSTER_DIR
                         "/cluster.env is missing (ctest starts it with the test "
                         "central_cluster_start, label postgres)";
    return cluster;
}

PgConnection::Keywords PgCluster::superuserKeywords(const QString& database) const
{
    return {{QStringLiteral("host"), socketFolder},
            {QStringLiteral("port"), QString::number(port)},
            {QStringLiteral("user"), superuser},
            {QStringLiteral("dbname"), database}};
}

PgTestDatabase::PgTestDatabase()
    : m_name(QStringLiteral("t%1_%2").arg(::getpid()).arg(g_databases.fetchAndAddRelaxed(1)))
{
    PgConnection admin(PgCluster::get().superuserKeywords(QStringLiteral("postgres")));
    admin.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    admin.execScript(QStringLiteral("CREATE DATABASE %1").arg(m_name));
}

PgTestDatabase::~PgTestDatabase()
{
    try {
        PgConnection admin(PgCluster::get().superuserKeywords(QStringLiteral("postgres")));
        admin.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        // The roles named after this database: its login roles and its two group roles.
        const PgResult roles =
            admin.exec(QStringLiteral("SELECT rolname FROM pg_roles WHERE rolname LIKE $1 "
                                      "ORDER BY rolname LIKE '%\\_ws\\_%' DESC"),
                       {QString(m_name + QStringLiteral("\\_%"))});
        for (int i = 0; i < roles.rows(); ++i)
            admin.execScript(
                QStringLiteral("DROP ROLE %1").arg(admin.quoteIdentifier(roles.text(i, 0))));
    } catch (const std::exception& e) {
        qWarning("PgTestDatabase: %s not dropped: %s", qPrintable(m_name), e.what());
    }
}

PgConnection PgTestDatabase::superuser() const
{
    return PgConnection(PgCluster::get().superuserKeywords(m_name));
}

CentralConfig PgTestDatabase::socketConfig(const QString& workstation) const
{
    CentralConfig c;
    c.enabled = true;
    c.host = PgCluster::get().socketFolder;
    c.port = PgCluster::get().port;
    c.database = m_name;
    c.workstation = workstation;
    return c;
}

CentralConfig PgTestDatabase::tlsConfig(const QString& workstation, const QString& host) const
{
    CentralConfig c = socketConfig(workstation);
    c.host = host;
    c.tlsMode = QStringLiteral("verify-full");
    c.caFile = PgCluster::get().caFile;
    return c;
}
