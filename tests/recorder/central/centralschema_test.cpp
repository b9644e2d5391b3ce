#include "recorder/central/centralschema.h"
#include "tests/support/pgcluster.h"

#include <gtest/gtest.h>

namespace {

class CentralSchemaTest : public ::testing::Test
{
protected:
    // Registers `workstation` and connects as its login role, over TLS on loopback, with the
    // password the registration set.
    PgConnection asWorkstation(const QString& workstation)
    {
        PgConnection admin = db.superuser();
        const QString password = QStringLiteral("pw-") + workstation;
        const QString login =
            CentralSchema::registerWorkstation(admin, db.name(), workstation, password);
        CentralConfig config = db.tlsConfig(workstation, QStringLiteral("127.0.0.1"));
        return PgConnection(config.keywords(login, password));
    }
    static PgResult insertCall(PgConnection& conn, const QString& workstation,
                               const QString& recordId, const QString& start,
                               const QString& number = QStringLiteral("0721000111"))
    {
        return conn.exec(QStringLiteral("INSERT INTO calvetra.call_records "
                                        "(workstation, record_id, start_time, extension, number) "
                                        "VALUES ($1, $2, $3::timestamp, '201', $4)"),
                         {workstation, recordId, start, number});
    }
    void SetUp() override
    {
        PgConnection admin = db.superuser();
        CentralSchema::upgrade(admin, db.name());
    }

    PgTestDatabase db;
};

TEST_F(CentralSchemaTest, AnUpgradeAgainKeepsEveryRowAndANewerServerIsRefused)
{
    PgConnection ws = asWorkstation(QStringLiteral("Post 1"));
    CentralSchema::ensureMonth(ws, 2026, 12);
    insertCall(ws, QStringLiteral("Post 1"), QStringLiteral("R1"),
               QStringLiteral("2026-12-31 23:59:59"));

    PgConnection admin = db.superuser();
    const CentralSchema::Upgrade again = CentralSchema::upgrade(admin, db.name());
    EXPECT_EQ(again.from, CentralSchema::knownVersion());
    EXPECT_EQ(again.to, CentralSchema::knownVersion());
    EXPECT_EQ(
        admin.exec(QStringLiteral("SELECT count(*) FROM calvetra.call_records")).integer(0, 0), 1);

    admin.exec(QStringLiteral("INSERT INTO calvetra.schema_version (version) VALUES ($1)"),
               {CentralSchema::knownVersion() + 1});
    EXPECT_THROW(CentralSchema::upgrade(admin, db.name()), std::runtime_error);
    EXPECT_EQ(CentralSchema::serverVersion(admin), CentralSchema::knownVersion() + 1);
}

TEST_F(CentralSchemaTest, AWorkstationWritesOnlyItsOwnRowsAndDeletesNothing)
{
    PgConnection post1 = asWorkstation(QStringLiteral("Post 1"));
    PgConnection post2 = asWorkstation(QStringLiteral("Post 2"));
    // A month before the ones the schema starts with: made on demand by a workstation.
    CentralSchema::ensureMonth(post2, 2025, 3);
    insertCall(post2, QStringLiteral("Post 2"), QStringLiteral("R2"),
               QStringLiteral("2025-03-10 08:00:00"));
    post2.exec(QStringLiteral("INSERT INTO calvetra.recordings (workstation, recording_id, "
                              "start_time, length_ms, sha256, audio) VALUES ('Post 2', 'M2', "
                              "'2025-03-10 08:00:00', 1000, repeat('a', 64), 'RIFF')"));
    post2.exec(QStringLiteral("INSERT INTO calvetra.audit_rows (workstation, seq, at, user_name, "
                              "action, object, previous_hash, hash) VALUES ('Post 2', 1, "
                              "'2025-03-10 08:00:00', 'u', 'login', '', '', 'h')"));

    struct Attempt
    {
        const char* name;
        const char* sql;
    };
    const Attempt refused[] = {
        {"insert a row of another workstation",
         "INSERT INTO calvetra.call_records (workstation, record_id, start_time) "
         "VALUES ('Post 2', 'R9', '2025-03-11')"},
        {"upsert over another workstation's row",
         "INSERT INTO calvetra.call_records (workstation, record_id, start_time, number) "
         "VALUES ('Post 2', 'R2', '2025-03-10 08:00:00', 'x') ON CONFLICT (workstation, "
         "record_id, start_time) DO UPDATE SET number = excluded.number"},
        {"take another workstation's row", "UPDATE calvetra.call_records SET workstation = "
                                           "'Post 1' WHERE record_id = 'R2'"},
        {"delete a call", "DELETE FROM calvetra.call_records"},
        {"delete a recording", "DELETE FROM calvetra.recordings"},
        {"delete audit rows", "DELETE FROM calvetra.audit_rows"},
        {"truncate", "TRUNCATE calvetra.call_records"},
        {"register itself as another", "UPDATE calvetra.workstations SET login_role = "
                                       "session_user WHERE name = 'Post 2'"},
        {"create a table", "CREATE TABLE calvetra.mine (x int)"},
        {"write a partition directly",
         "INSERT INTO calvetra.call_records_2025_03 (workstation, record_id, start_time) "
         "VALUES ('Post 2', 'R8', '2025-03-11')"},
    };
    for (const Attempt& a : refused) {
        SCOPED_TRACE(a.name);
        try {
            const PgResult r = post1.exec(QString::fromLatin1(a.sql));
            // An UPDATE that the row policy hides changes nothing rather than failing.
            EXPECT_EQ(r.changed(), 0);
        } catch (const PgError& e) {
            EXPECT_TRUE(e.isRefusal()) << e.what() << " (" << e.sqlState().toStdString() << ")";
        }
    }
    PgConnection admin = db.superuser();
    const PgResult kept =
        admin.exec(QStringLiteral("SELECT (SELECT string_agg(workstation || ':' || record_id || "
                                  "':' || number, ',') FROM calvetra.call_records), "
                                  "(SELECT count(*) FROM calvetra.recordings), "
                                  "(SELECT count(*) FROM calvetra.audit_rows)"));
    EXPECT_EQ(kept.text(0, 0), u"Post 2:R2:0721000111");
    EXPECT_EQ(kept.integer(0, 1), 1);
    EXPECT_EQ(kept.integer(0, 2), 1);

    // Its own rows it inserts, replaces and reads, and it reads the others' too.
    insertCall(post1, QStringLiteral("Post 1"), QStringLiteral("R1"),
               QStringLiteral("2025-03-10 09:00:00"));
    EXPECT_EQ(post1
                  .exec(QStringLiteral("UPDATE calvetra.call_records SET number = '0740' WHERE "
                                       "record_id = 'R1'"))
                  .changed(),
              1);
    EXPECT_EQ(
        post1.exec(QStringLiteral("SELECT count(*) FROM calvetra.call_records")).integer(0, 0), 2);
}

TEST_F(CentralSchemaTest, TheReaderReadsEverythingAndWritesNothing)
{
    PgConnection post1 = asWorkstation(QStringLiteral("Post 1"));
    CentralSchema::ensureMonth(post1, 2026, 6);
    insertCall(post1, QStringLiteral("Post 1"), QStringLiteral("R1"),
               QStringLiteral("2026-06-01 10:00:00"));
    PgConnection admin = db.superuser();
    admin.execScript(QStringLiteral("CREATE ROLE %1_searcher LOGIN PASSWORD 'search' IN ROLE %2")
                         .arg(db.name(), CentralSchema::readerRole(db.name())));
    PgConnection reader(
        db.tlsConfig(QString(), QStringLiteral("localhost"))
            .keywords(db.name() + QStringLiteral("_searcher"), QStringLiteral("search")));
    EXPECT_TRUE(reader.usesTls());
    EXPECT_EQ(
        reader.exec(QStringLiteral("SELECT count(*) FROM calvetra.call_records")).integer(0, 0), 1);
    try {
        insertCall(reader, QStringLiteral("Post 1"), QStringLiteral("R2"),
                   QStringLiteral("2026-06-01 10:00:00"));
        ADD_FAILURE() << "the reader inserted a row";
    } catch (const PgError& e) {
        EXPECT_TRUE(e.isRefusal()) << e.what();
    }
}

TEST_F(CentralSchemaTest, ANumberFragmentIsFoundThroughTheTrigramIndex)
{
    PgConnection post1 = asWorkstation(QStringLiteral("Post 1"));
    CentralSchema::ensureMonth(post1, 2026, 6);
    for (int i = 0; i < 50; ++i)
        insertCall(post1, QStringLiteral("Post 1"), QStringLiteral("R%1").arg(i),
                   QStringLiteral("2026-06-01 10:%1:00").arg(i, 2, 10, QLatin1Char('0')),
                   QStringLiteral("07%1").arg(i * 7919, 8, 10, QLatin1Char('0')));
    post1.execScript(QStringLiteral("SET enable_seqscan = off"));
    const PgResult plan = post1.exec(
        QStringLiteral("EXPLAIN SELECT record_id FROM calvetra.call_records WHERE number LIKE $1"),
        {QStringLiteral("%0039595%")});
    QString text;
    for (int i = 0; i < plan.rows(); ++i)
        text += plan.text(i, 0) + u'\n';
    EXPECT_TRUE(text.contains(u"number_idx"_qs)) << text.toStdString();
    const PgResult found = post1.exec(
        QStringLiteral("SELECT record_id FROM calvetra.call_records WHERE number LIKE $1"),
        {QStringLiteral("%0039595%")});
    ASSERT_EQ(found.rows(), 1);
    EXPECT_EQ(found.text(0, 0), u"R5");
}

TEST_F(CentralSchemaTest, TheWrongPasswordOrNoTlsOnLoopbackIsRefusedByTheServer)
{
    asWorkstation(QStringLiteral("Post 1"));
    const QString login = CentralSchema::workstationLoginRole(db.name(), QStringLiteral("Post 1"));
    CentralConfig tls = db.tlsConfig(QStringLiteral("Post 1"), QStringLiteral("127.0.0.1"));
    EXPECT_THROW(PgConnection(tls.keywords(login, QStringLiteral("wrong"))), PgError);
    // The test server takes loopback connections only with TLS (hostssl).
    tls.tlsMode = QStringLiteral("disable");
    EXPECT_THROW(PgConnection(tls.keywords(login, QStringLiteral("pw-Post 1"))), PgError);
}

} // namespace
