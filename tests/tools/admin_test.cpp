#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/attachmenthash.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/base/audittrail.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/databasekey.h"
#include "shared/passwordhash.h"
#include "shared/settingsstore.h"
#include "tests/support/programrun.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

const QString kAdmin = QStringLiteral(CALVETRA_PROGRAM_DIR "/calvetra-admin");

class AdminTest : public ::testing::Test
{
protected:
    ProgramRun admin(QStringList args, const QByteArray& input = {})
    {
        args.prepend(folder.path());
        args.prepend(QStringLiteral("--program-folder"));
        return runProgram(kAdmin, args, input);
    }
    void init()
    {
        const auto run =
            admin({QStringLiteral("init"), QStringLiteral("--password-file"), QStringLiteral("-")},
                  "s3cret pass\n");
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    }
    QStringList lines(const ProgramRun& run) const
    {
        return QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    }

    TestProgramFolder folder;
};

TEST_F(AdminTest, InitCreatesTheDeliveredTablesAndAnAdministratorWithAHashedPassword)
{
    QFile tsv(folder.dataFolder() + QStringLiteral("translate.tsv"));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    tsv.write("ID0000\tRomână\tEnglish\nID0024\tCalvetra\tCalvetra\nnot a row\n");
    tsv.close();
    init();

    const auto tables = admin({QStringLiteral("sql"), folder.mainDatabase(),
                               QStringLiteral("SELECT name FROM sqlite_master ORDER BY name")});
    EXPECT_EQ(lines(tables),
              (QStringList{QStringLiteral("AuditTrail"), QStringLiteral("AuditTrail no delete"),
                           QStringLiteral("AuditTrail no update"), QStringLiteral("Parameters"),
                           QStringLiteral("Records"), QStringLiteral("Records_CNP"),
                           QStringLiteral("Translate"), QStringLiteral("Users")}));

    Database db(QStringLiteral("check"), TestProgramFolder::key());
    db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
    const auto users = db.select(QStringLiteral("SELECT C0, C1, C2, length(CNP) FROM Users"));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0][0].toString(), QStringLiteral("Administrator"));
    EXPECT_EQ(users[0][2].toString(), QStringLiteral("Administrator"));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("s3cret pass"), users[0][1].toString()));
    EXPECT_EQ(users[0][3].toInt(), 25);
    EXPECT_EQ(
        db.selectValue(QStringLiteral("SELECT C1 FROM Translate WHERE C0 = 'ID0000'"))->toString(),
        QStringLiteral("Română\r\nEnglish\r\n"));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM Translate"))->toInt(), 2);
}

TEST_F(AdminTest, TheFirstInitMakesTheFoldersOwnPasswordAndKeepsOneThatIsThere)
{
    // Two folders as an installed package leaves them: no password file, or one without the
    // password line.
    TestProgramFolder other;
    QFile::remove(folder.dataFolder() + QStringLiteral("database.conf"));
    {
        QFile conf(other.dataFolder() + QStringLiteral("database.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("; no password yet\n");
    }
    QStringList passwords;
    for (const TestProgramFolder* f : {&folder, &other}) {
        const auto run =
            runProgram(kAdmin,
                       {QStringLiteral("--program-folder"), f->path(), QStringLiteral("init"),
                        QStringLiteral("--password-file"), QStringLiteral("-")},
                       "pw\n");
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QString conf = f->dataFolder() + QStringLiteral("database.conf");
        EXPECT_EQ(QFile::permissions(conf),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        const QString password = DatabasePassword::load(f->dataFolder());
        EXPECT_EQ(password.size(), 36);
        passwords << password;
        // The main database is encrypted with that password.
        Database db(QStringLiteral("check"), DatabaseKey::derive(password));
        db.open(f->mainDatabase(), Database::OpenMode::ExistingOnly);
        EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM Users"))->toInt(), 1);
    }
    EXPECT_NE(passwords[0], passwords[1]) << "every folder has a key of its own";

    // A password that is there is the one the databases are made with: a later init (after the
    // main database was removed) keeps it.
    ASSERT_TRUE(QFile::remove(folder.mainDatabase()));
    init();
    EXPECT_EQ(DatabasePassword::load(folder.dataFolder()), passwords[0]);
}

TEST_F(AdminTest, TranslationsReplacesTheTableOfAnExistingDatabaseOrChangesNothing)
{
    init();
    const auto table = [&] {
        return lines(admin(
            {QStringLiteral("sql"), folder.mainDatabase(),
             QStringLiteral("SELECT C0, replace(C1, char(13) || char(10), '|') FROM Translate "
                            "ORDER BY rowid")}));
    };
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(folder.path() + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    const QString rows =
        write(QStringLiteral("rows.tsv"), "ID0000\tRomână\tEnglish\nid0012\tStop\tHalt\n");
    const auto loaded = admin({QStringLiteral("translations"), rows});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err.constData();
    EXPECT_TRUE(
        QString::fromUtf8(loaded.out).startsWith(QStringLiteral("loaded 2 translation rows")));
    const QStringList expected = {QStringLiteral("ID0000\tRomână|English|"),
                                  QStringLiteral("ID0012\tStop|Halt|")};
    EXPECT_EQ(table(), expected);

    const QString notRows = write(QStringLiteral("limba.tsv"), "Limba\nID0012\tx\ty\n");
    EXPECT_EQ(admin({QStringLiteral("translations"), notRows}).exitCode, 2);
    EXPECT_EQ(admin({QStringLiteral("translations"), folder.path() + QStringLiteral("none.tsv")})
                  .exitCode,
              1);
    EXPECT_EQ(table(), expected);
}

TEST_F(AdminTest, InitNeverTouchesAnExistingDatabase)
{
    init();
    QFile file(folder.mainDatabase());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const auto again = admin({QStringLiteral("init")});
    EXPECT_EQ(again.exitCode, 3);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(AdminTest, GeneratedPasswordIsPrintedOnceAndLogsIn)
{
    const auto run =
        admin({QStringLiteral("init"), QStringLiteral("--admin"), QStringLiteral("boss")});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QString out = QString::fromUtf8(run.out);
    const QString marker = QStringLiteral("password of user boss: ");
    ASSERT_TRUE(out.contains(marker)) << qPrintable(out);
    const QString password = out.mid(out.indexOf(marker) + marker.size()).trimmed();
    EXPECT_GE(password.size(), 20);
    const auto stored = admin({QStringLiteral("sql"), QStringLiteral("Data/MainDatabase.dbe"),
                               QStringLiteral("SELECT C1 FROM Users WHERE C0 = 'boss'")});
    ASSERT_EQ(lines(stored).size(), 1);
    EXPECT_TRUE(PasswordHash::verify(password, lines(stored)[0]));
    EXPECT_FALSE(QString::fromUtf8(stored.out).contains(password));
}

TEST_F(AdminTest, SettingsOfEveryTypeAreSetAndRead)
{
    init();
    const struct
    {
        const char* type;
        const char* value;
        const char* readBack;
    } cases[] = {
        {"string", "127.0.0.1", "127.0.0.1"},
        {"integer", "-42", "-42"},
        {"float", "2.5", "2.5"},
        {"float", "0.1", "0.1"},
        {"float", "1e-7", "1e-07"},
        {"boolean", "true", "true"},
        {"date", "2024-10-31", "2024-10-31"},
        {"time", "23:59:30", "23:59:30"},
        {"datetime", "2024-10-31T23:59:30", "2024-10-31T23:59:30"},
        {"memo", "two words", "two words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        const QString type = QString::fromLatin1(c.type);
        const QString name = QStringLiteral("Setting ") + type;
        ASSERT_EQ(admin({QStringLiteral("set"), type, name, QString::fromUtf8(c.value)}).exitCode,
                  0);
        const auto got = admin({QStringLiteral("get"), type, name.toUpper()});
        EXPECT_EQ(got.exitCode, 0);
        EXPECT_EQ(QString::fromUtf8(got.out).trimmed(), QString::fromUtf8(c.readBack));
    }
    EXPECT_EQ(admin({QStringLiteral("get"), QStringLiteral("integer"), QStringLiteral("Absent")})
                  .exitCode,
              1);
    EXPECT_EQ(admin({QStringLiteral("get"), QStringLiteral("integer"), QStringLiteral("Absent"),
                     QStringLiteral("200")})
                  .out.trimmed(),
              "200");
    EXPECT_EQ(admin({QStringLiteral("set"), QStringLiteral("integer"), QStringLiteral("X"),
                     QStringLiteral("ten")})
                  .exitCode,
              2);
    EXPECT_EQ(admin({QStringLiteral("set"), QStringLiteral("colour"), QStringLiteral("X"),
                     QStringLiteral("1")})
                  .exitCode,
              2);
}

TEST_F(AdminTest, SqlRefusesEveryStatementThatWouldChangeTheFile)
{
    init();
    const auto fileBytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = fileBytes(folder.mainDatabase());
    const QString attached = folder.path() + QStringLiteral("copy.dbe");
    const struct
    {
        const char* what;
        QString sql;
        const char* refusal;
    } cases[] = {
        {"rekey", QStringLiteral("PRAGMA rekey = 'locked out'"), "PRAGMA rekey"},
        {"key", QStringLiteral("PRAGMA key = 'another'"), "PRAGMA key"},
        {"journal mode", QStringLiteral("PRAGMA journal_mode = DELETE"), "PRAGMA journal_mode"},
        {"query_only off", QStringLiteral("PRAGMA query_only = OFF"), "PRAGMA query_only"},
        {"user version", QStringLiteral("PRAGMA user_version = 5"), "PRAGMA user_version"},
        {"insert", QStringLiteral("INSERT INTO Users (C0) VALUES ('intruder')"), "INSERT Users"},
        {"delete", QStringLiteral("DELETE FROM Users"), "DELETE Users"},
        {"write through a CTE",
         QStringLiteral("WITH t(x) AS (SELECT 'intruder') INSERT INTO Users (C0) SELECT x FROM t"),
         "INSERT Users"},
        {"attach", QStringLiteral("ATTACH DATABASE '%1' AS copy KEY ''").arg(attached), "ATTACH"},
        {"create", QStringLiteral("CREATE TABLE extra (x)"), "a change of the schema"},
        {"transaction", QStringLiteral("BEGIN IMMEDIATE"), "a transaction"},
        {"export", QStringLiteral("SELECT sqlcipher_export('main')"), "sqlcipher_export"},
        {"a write after a read", QStringLiteral("SELECT 1; DELETE FROM Users"),
         "one statement at a time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = admin({QStringLiteral("sql"), folder.mainDatabase(), c.sql});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(run.err.contains("refused")) << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.refusal)) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(fileBytes(folder.mainDatabase()), before);
    }
    EXPECT_FALSE(QFile::exists(attached));

    // The recorder's key still opens the file, as it was.
    Database db(QStringLiteral("check"), TestProgramFolder::key());
    db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM Users"))->toInt(), 1);
    EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA journal_mode"))->toString(),
              QStringLiteral("wal"));
}

TEST_F(AdminTest, SqlReadsAndKeyOpensTheFiles)
{
    init();
    const auto count = admin({QStringLiteral("sql"), folder.mainDatabase(),
                              QStringLiteral("SELECT count(*), 0.1 FROM Users")});
    EXPECT_EQ(count.exitCode, 0) << count.err.constData();
    EXPECT_EQ(count.out.trimmed(), "1\t0.1");
    const auto layout = admin(
        {QStringLiteral("sql"), folder.mainDatabase(), QStringLiteral("PRAGMA table_info(Users)")});
    EXPECT_EQ(layout.exitCode, 0) << layout.err.constData();
    EXPECT_EQ(lines(layout).size(), 7);
    const auto recursive = admin(
        {QStringLiteral("sql"), folder.mainDatabase(),
         QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
                        "< 3) SELECT sum(i) FROM n;  ")});
    EXPECT_EQ(recursive.out.trimmed(), "6") << recursive.err.constData();

    const auto key = admin({QStringLiteral("key")});
    EXPECT_EQ(QString::fromLatin1(key.out.trimmed()), TestProgramFolder::key().hex());
    EXPECT_FALSE(key.out.contains(TestProgramFolder::kPassword.toUtf8()));
}

TEST_F(AdminTest, WrongPasswordNamesTheFile)
{
    init();
    QFile conf(folder.dataFolder() + QStringLiteral("database.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write("DatabasePassword=another\n");
    conf.close();
    const auto run = admin({QStringLiteral("get"), QStringLiteral("integer"), QStringLiteral("X"),
                            QStringLiteral("1")});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains("MainDatabase.dbe")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("wrong database password"));
}

} // namespace

namespace {

TEST(AdminDevicesTest, ListsTheCaptureDevicesAsTheLinesStoreThem)
{
    if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
        GTEST_SKIP() << "no test audio lines (tools/test-audio.sh start DIR)";
    const auto run = runProgram(kAdmin, {QStringLiteral("devices")});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        // The name a line stores, then its description.
        EXPECT_TRUE(lines.contains(QStringLiteral("line%1\tLine %1").arg(n)))
            << qPrintable(lines.join(u'|'));
    }
    for (const QString& line : lines) {
        SCOPED_TRACE(qPrintable(line));
        EXPECT_FALSE(line.startsWith(QStringLiteral("play"))) << "a playback device is no line";
        EXPECT_NE(line.section(u'\t', 0, 0), QStringLiteral("null"))
            << "ALSA's null device captures nothing real";
    }
}

// "verify" reads every attachment of the days asked for and names those whose audio no longer
// matches its stored hash; a row stored before the hashes existed is counted, not judged.
TEST_F(AdminTest, VerifyNamesTheRecordingsWhoseAudioNoLongerMatches)
{
    const ArchivePaths paths(folder.path() + QStringLiteral("Records/"));
    Database db(QStringLiteral("archive"), TestProgramFolder::key());
    const auto store = [&](const QDate& day, const QString& line, const QString& id,
                           const QByteArray& audio, const QVariant& hash) {
        const auto archive = paths.attachmentArchive(day, line);
        DayArchive::openForWriting(db, archive.file, archive.table, ArchiveSchema::attachment());
        db.exec(QStringLiteral("INSERT INTO ") + archive.table +
                    QStringLiteral(" (C0, C1, C2) VALUES (?, ?, ?)"),
                {id, audio, hash});
        db.close();
    };
    const QByteArray audio = "RIFF recording";
    store(QDate(2024, 3, 14), QStringLiteral("001"), QStringLiteral("2024031410000011111111"),
          audio, AttachmentHash::of(audio));
    store(QDate(2024, 3, 14), QStringLiteral("002"), QStringLiteral("2024031410000022222222"),
          audio + "changed", AttachmentHash::of(audio));
    store(QDate(2024, 3, 15), QStringLiteral("001"), QStringLiteral("2024031510000033333333"),
          audio, QVariant());
    store(QDate(2024, 3, 17), QStringLiteral("001"), QStringLiteral("2024031710000044444444"),
          audio + "changed too", AttachmentHash::of(audio));

    const auto range = admin(
        {QStringLiteral("verify"), QStringLiteral("2024-03-14"), QStringLiteral("2024-03-16")});
    EXPECT_EQ(range.exitCode, 4) << range.err.constData();
    const QStringList out = lines(range);
    ASSERT_EQ(out.size(), 2) << range.out.constData();
    EXPECT_TRUE(out[0].startsWith(QStringLiteral("mismatch\t2024-03-14\t")));
    EXPECT_TRUE(out[0].contains(QStringLiteral("RECBox_002")));
    EXPECT_TRUE(out[0].contains(QStringLiteral("2024031410000022222222")));
    EXPECT_TRUE(out[1].startsWith(QStringLiteral("3 days, 3 archives: 2 recordings checked, 1 do "
                                                 "not match, 1 without a stored hash")))
        << qPrintable(out[1]);

    const auto clean = admin({QStringLiteral("verify"), QStringLiteral("2024-03-15")});
    EXPECT_EQ(clean.exitCode, 0) << clean.out.constData();
    for (const QStringList& wrong :
         {QStringList{QStringLiteral("verify")},
          QStringList{QStringLiteral("verify"), QStringLiteral("14.03.2024")},
          QStringList{QStringLiteral("verify"), QStringLiteral("2024-03-16"),
                      QStringLiteral("2024-03-14")}}) {
        SCOPED_TRACE(qPrintable(wrong.join(u' ')));
        EXPECT_EQ(admin(wrong).exitCode, 2);
    }
}

} // namespace

namespace {

TEST_F(AdminTest, AuditPrintsTheTrailAndVerifyFindsATamperedRow)
{
    init();
    {
        Database db(QStringLiteral("CalvetraDatabase"), TestProgramFolder::key());
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        const SystemClock clock;
        AuditTrail trail(db, clock);
        ASSERT_TRUE(trail.append(QStringLiteral("ana"), AuditAction::Login, QString()));
        ASSERT_TRUE(trail.append(QStringLiteral("ana"), AuditAction::Save,
                                 QStringLiteral("2024031410000512345678 -> /tmp/a.wav")));
    }
    auto run = admin({QStringLiteral("audit"), QStringLiteral("--verify")});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    const QStringList out = lines(run);
    // The first row is the init's own.
    ASSERT_EQ(out.size(), 5);
    EXPECT_TRUE(out[2].startsWith(QStringLiteral("3\t"))) << qPrintable(out[2]);
    EXPECT_TRUE(
        out[2].contains(QStringLiteral("\tana\tsave\t2024031410000512345678 -> /tmp/a.wav\t")));
    EXPECT_EQ(out[3], QStringLiteral("audit: the chain is intact (3 rows)"));

    {
        Database db(QStringLiteral("CalvetraDatabase"), TestProgramFolder::key());
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        db.exec(QStringLiteral("DROP TRIGGER \"AuditTrail no update\""));
        db.exec(QStringLiteral("UPDATE AuditTrail SET Object = '/tmp/other.wav' WHERE Seq = 3"));
    }
    run = admin({QStringLiteral("audit"), QStringLiteral("--verify")});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(lines(run)[3].startsWith(QStringLiteral("audit: the chain is broken at row 3")));
    EXPECT_EQ(
        admin({QStringLiteral("audit"), QStringLiteral("--from"), QStringLiteral("x")}).exitCode,
        2);
}

// Each change made through the tool leaves an audit row naming the tool and the system user;
// a change that is refused leaves none.
TEST_F(AdminTest, EveryChangeThroughTheToolLeavesAnAuditRowNamingTheToolAndTheUser)
{
    QFile tsv(folder.dataFolder() + QStringLiteral("translate.tsv"));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    tsv.write("ID0000\tRomână\tEnglish\n");
    tsv.close();
    init();
    const auto set = [&](const char* type, const char* name, const char* value) {
        return admin({QStringLiteral("set"), QString::fromLatin1(type), QString::fromLatin1(name),
                      QString::fromLatin1(value)})
            .exitCode;
    };
    EXPECT_EQ(set("boolean", "Record channel1", "false"), 0);
    EXPECT_EQ(set("integer", "Monitor rows", "many"), 2) << "no value: refused";
    EXPECT_EQ(admin({QStringLiteral("translations")}).exitCode, 0);
    EXPECT_EQ(admin({QStringLiteral("translations"), folder.path() + QStringLiteral("none.tsv")})
                  .exitCode,
              1);

    const QString user =
        QStringLiteral("calvetra-admin (") + QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
    const auto run = admin({QStringLiteral("audit"), QStringLiteral("--verify")});
    EXPECT_EQ(run.exitCode, 0) << run.out.constData();
    const QStringList out = lines(run);
    ASSERT_EQ(out.size(), 5) << run.out.constData();
    const QStringList expected[] = {
        {QStringLiteral("users"), QStringLiteral("init: administrator Administrator")},
        {QStringLiteral("options"), QStringLiteral("Record channel1 = false")},
        {QStringLiteral("translations"), folder.dataFolder() + QStringLiteral("translate.tsv")},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(qPrintable(expected[i][0]));
        const QStringList fields = out[i].split(u'\t');
        ASSERT_EQ(fields.size(), 6);
        EXPECT_TRUE(fields[2].startsWith(user)) << qPrintable(fields[2]);
        EXPECT_EQ(fields[3], expected[i][0]);
        EXPECT_EQ(fields[4], expected[i][1]);
    }
    EXPECT_EQ(out[3], QStringLiteral("audit: the chain is intact (3 rows)"));
    EXPECT_TRUE(out[4].startsWith(QStringLiteral("audit: 3 witnessed heads in ")))
        << qPrintable(out[4]);
}

// With the key the tool prints, the triggers are dropped, the first row deleted, the rest
// chained again and the head rewritten: the chain is whole in itself, its witnesses are not.
TEST_F(AdminTest, AuditVerifySaysWhenTheKeyHolderRewroteTheChain)
{
    init();
    for (const char* value : {"1", "2", "3"})
        ASSERT_EQ(admin({QStringLiteral("set"), QStringLiteral("integer"),
                         QStringLiteral("Monitor rows"), QString::fromLatin1(value)})
                      .exitCode,
                  0);
    const ProgramRun printed = admin({QStringLiteral("key")});
    ASSERT_EQ(printed.exitCode, 0);
    {
        Database db(QStringLiteral("attacker"),
                    DatabaseKey::fromHex(QString::fromLatin1(printed.out.trimmed())));
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        db.exec(QStringLiteral("DROP TRIGGER \"AuditTrail no update\""));
        db.exec(QStringLiteral("DROP TRIGGER \"AuditTrail no delete\""));
        db.exec(QStringLiteral("DELETE FROM AuditTrail WHERE Seq = 1"));
        QString previous = AuditTrail::kFirstPrevious;
        qint64 seq = 0;
        for (const QVariantList& values :
             db.select(QStringLiteral("SELECT Time, UserName, Action, Object, Seq FROM AuditTrail "
                                      "ORDER BY Seq"))) {
            AuditRow row{++seq,
                         values[0].toString(),
                         values[1].toString(),
                         values[2].toString(),
                         values[3].toString(),
                         {}};
            row.hash = AuditTrail::chainHash(previous, row);
            previous = row.hash;
            db.exec(QStringLiteral("UPDATE AuditTrail SET Seq = ?, Hash = ? WHERE Seq = ?"),
                    {row.seq, row.hash, values[4]});
        }
        ASSERT_TRUE(SettingsStore(db).SetParam_String(AuditTrail::kHeadSetting,
                                                      QString::number(seq) + u' ' + previous));
    }
    const auto run = admin({QStringLiteral("audit"), QStringLiteral("--verify")});
    EXPECT_EQ(run.exitCode, 3);
    const QStringList out = lines(run);
    ASSERT_GE(out.size(), 2);
    EXPECT_EQ(out[out.size() - 2], QStringLiteral("audit: the chain is intact (3 rows)"));
    EXPECT_TRUE(out.last().startsWith(
        QStringLiteral("audit: the chain does not fit its witnesses: row 1, witnessed at ")))
        << qPrintable(out.last());
    EXPECT_TRUE(out.last().contains(QStringLiteral("rows up to it were rewritten (4 witnessed "
                                                   "heads do not fit)")))
        << qPrintable(out.last());
}

// A damaged attachment archive: "verify" names each recording it could not read - the one
// whose audio is damaged, the one the call archive names and no archive holds, those of an
// archive that does not open at all - and still checks the rest.
TEST_F(AdminTest, VerifyNamesEachRecordingItCouldNotRead)
{
    const ArchivePaths paths(folder.path() + QStringLiteral("Records/"));
    const QDate day(2024, 3, 14);
    Database db(QStringLiteral("archive"), TestProgramFolder::key());
    const QByteArray audio(300000, 'a');
    const auto id = [](int n) {
        return QStringLiteral("202403141%1000%1%1%1%1%1%1%1%1").arg(n);
    };
    const auto good = paths.attachmentArchive(day, QStringLiteral("001"));
    DayArchive::openForWriting(db, good.file, good.table, ArchiveSchema::attachment(),
                               Database::kLargePages);
    for (int n = 1; n <= 3; ++n)
        db.exec(QStringLiteral("INSERT INTO Msg_20240314 (C0, C1, C2) VALUES (?, ?, ?)"),
                {id(n), audio, AttachmentHash::of(audio)});
    db.close();
    const auto calls = paths.callArchive(day);
    DayArchive::openForWriting(db, calls.file, calls.table, ArchiveSchema::callRecord());
    for (const auto& [n, line] : {std::pair{1, "001"}, std::pair{2, "001"}, std::pair{3, "001"},
                                  std::pair{4, "001"}, std::pair{5, "003"}})
        db.exec(QStringLiteral("INSERT INTO Rec_20240314 (C9, C12, CNP) VALUES (?, ?, ?)"),
                {id(n), QString::fromLatin1(line), QString(id(n) + QStringLiteral("000"))});
    db.close();
    // The middle of the second recording's audio, and an archive of line 003 that is no
    // database any more.
    QFile damaged(good.file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    ASSERT_TRUE(damaged.seek(300000 + 150000));
    damaged.write(QByteArray(2000, '\xA5'));
    damaged.close();
    const auto gone = paths.attachmentArchive(day, QStringLiteral("003"));
    QDir().mkpath(QFileInfo(gone.file).absolutePath());
    QFile garbage(gone.file);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(40000, '\x5A'));
    garbage.close();

    const auto run = admin({QStringLiteral("verify"), QStringLiteral("2024-03-14")});
    EXPECT_EQ(run.exitCode, 4) << run.err.constData();
    const QStringList out = lines(run);
    ASSERT_EQ(out.size(), 5) << run.out.constData();
    const QString prefix = QStringLiteral("unreadable recording\t2024-03-14\t");
    EXPECT_EQ(out[0].section(u'\t', 0, 3), prefix + good.file + u'\t' + id(2));
    EXPECT_TRUE(out[0].contains(QStringLiteral("its audio cannot be read"))) << qPrintable(out[0]);
    EXPECT_TRUE(out[1].startsWith(QStringLiteral("unreadable\t2024-03-14\t") + gone.file))
        << qPrintable(out[1]);
    EXPECT_EQ(out[2].section(u'\t', 0, 3), prefix + good.file + u'\t' + id(4));
    EXPECT_EQ(out[3].section(u'\t', 0, 3), prefix + gone.file + u'\t' + id(5));
    EXPECT_EQ(out[4], QStringLiteral("1 days, 2 archives: 2 recordings checked, 0 do not match, "
                                     "0 without a stored hash (not read since they were "
                                     "archived), 1 archives unreadable, 3 recordings unreadable"));
}

} // namespace
