#pragma once

#include "recorder/central/centralconfig.h"
#include "recorder/central/pgconnection.h"

#include <QString>

// The PostgreSQL 15 cluster that tests/support/pg-cluster.sh started for this ctest run (the
// fixture "CentralCluster"), read from its cluster.env.
struct PgCluster
{
    QString socketFolder;
    int port = 0;
    QString superuser;
    QString caFile;
    QString dataFolder;
    qint64 pid = 0;

    // The running cluster; a test fails with the reason when there is none.
    static const PgCluster& get();
    // The superuser on the Unix socket (trusted there), in `database`.
    PgConnection::Keywords superuserKeywords(const QString& database) const;
};

// A database of its own for one test, made empty on the cluster and dropped at the end (with
// the login roles made for it).
class PgTestDatabase
{
public:
    PgTestDatabase();
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    const QString& name() const { return m_name; }
    PgConnection superuser() const;
    // Settings that reach this database on the cluster's socket (no user yet).
    CentralConfig socketConfig(const QString& workstation) const;
    // The same on 127.0.0.1 or "localhost" with TLS, verify-full against the test CA.
    CentralConfig tlsConfig(const QString& workstation, const QString& host) const;

private:
    QString m_name;
};
