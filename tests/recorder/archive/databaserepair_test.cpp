#include "recorder/archive/archiveschema.h"
#include "shared/settingsstore.h"
#include "tests/recorder/archive/archivefixture.h"
#include "tests/support/damageddatabase.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int kSqliteCorrupt = 11;

class DatabaseRepairTest : public ArchiveFixture
{
protected:
    static QString cnp(int n) { return QStringLiteral("%1").arg(n, 25, 10, QChar(u'0')); }

    // A day call archive with `count` rows, CNP 1 ... count. The rows come before the
    // indexes, as in an archive made before them: its first pages hold the table.
    ArchivePaths::ArchiveFile makeCallArchive(int count, const QDate& day = QDate(2024, 3, 14))
    {
        const auto archive = paths.callArchive(day);
        Database& log1 = connections.log1;
        QDir().mkpath(QFileInfo(archive.file).absolutePath());
        log1.open(archive.file, Database::OpenMode::CreateIfMissing);
        log1.createTable(archive.table, ArchiveSchema::callRecord());
        Transaction t(log1);
        for (int n = 1; n <= count; ++n)
            log1.exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(archive.table) +
                          QStringLiteral(" (C1, C2, C3, C7, CNP) VALUES (?, ?, ?, ?, ?)"),
                      {day, QTime(9, 0).addSecs(n), QStringLiteral("001"),
                       QStringLiteral("00:00:10"), cnp(n)});
        t.commit();
        DayArchive::openForWriting(log1, archive.file, archive.table, ArchiveSchema::callRecord());
        log1.close();
        return archive;
    }

    // Reads every CNP of the archive on the matching connection, with repair on open. The
    // rows are read from the table itself: no index holds both CNP and C3.
    std::vector<QString> readCallArchive(const ArchivePaths::ArchiveFile& archive)
    {
        std::vector<QString> cnps;
        repair.run(connections.log3, [&] {
            cnps.clear();
            if (!DayArchive::openForReading(connections.log3, archive.file, archive.table))
                return;
            for (const auto& row : connections.log3.select(QStringLiteral("SELECT CNP, C3 FROM ") +
                                                           quoteIdentifier(archive.table) +
                                                           QStringLiteral(" ORDER BY rowid")))
                cnps.push_back(row.value(0).toString());
        });
        connections.log3.close();
        return cnps;
    }

    // The connection is open on `path` as before, and the file reads in full.
    void expectWorkingAgain(Database& connection, const QString& path, Database::Sharing sharing)
    {
        ASSERT_TRUE(connection.isOpen());
        EXPECT_EQ(connection.fileName(), path);
        EXPECT_EQ(connection.openMode(), Database::OpenMode::ExistingOnly);
        EXPECT_EQ(connection.sharing(), sharing);
        EXPECT_FALSE(connection.damageReported());
        EXPECT_EQ(connection.selectValue(QStringLiteral("PRAGMA quick_check"))->toString(),
                  QStringLiteral("ok"));
        EXPECT_EQ(connection.selectValue(QStringLiteral("PRAGMA locking_mode"))->toString(),
                  sharing == Database::Sharing::Alone ? QStringLiteral("exclusive")
                                                      : QStringLiteral("normal"));
        ASSERT_EQ(events.lines().size(), 1);
        EXPECT_TRUE(events.lines().front().contains(QStringLiteral("Database repaired: ") + path))
            << qPrintable(events.lines().front());
        EXPECT_TRUE(QFile::exists(path + QStringLiteral(".damaged-20240314-100000")));
    }

    QString quickCheck(const QString& file)
    {
        Database db(QStringLiteral("check"), TestProgramFolder::key());
        db.open(file, Database::OpenMode::ExistingOnly);
        return db.selectValue(QStringLiteral("PRAGMA quick_check"))->toString();
    }
};

TEST_F(DatabaseRepairTest, DamagedDayArchiveIsRepairedOnFirstUseAndKeepsItsReadableRows)
{
    const auto archive = makeCallArchive(2000);
    // Among the table's pages, which fill the first half of the file (its indexes follow).
    damage(archive.file, 3000, QFileInfo(archive.file).size() / 4);
    const QByteArray damagedBytes = readFile(archive.file);

    const std::vector<QString> cnps = readCallArchive(archive);

    // Most rows are found, in their order, each exactly as stored; the damaged stretch is not.
    ASSERT_GT(cnps.size(), 1500U);
    EXPECT_LT(cnps.size(), 2000U);
    EXPECT_EQ(cnps.front(), cnp(1));
    EXPECT_EQ(cnps.back(), cnp(2000));
    EXPECT_TRUE(std::is_sorted(cnps.begin(), cnps.end()));
    EXPECT_EQ(quickCheck(archive.file), QStringLiteral("ok"));

    // The damaged file is kept beside it, byte for byte, and the repair is in the event log.
    const QString kept = archive.file + QStringLiteral(".damaged-20240314-100000");
    EXPECT_EQ(siblings(archive.file),
              (QStringList{QStringLiteral("Rec_20240314.dbe"),
                           QStringLiteral("Rec_20240314.dbe.damaged-20240314-100000")}));
    EXPECT_EQ(readFile(kept), damagedBytes);
    ASSERT_EQ(events.lines().size(), 1);
    EXPECT_TRUE(events.lines().front().contains(archive.file));
    EXPECT_TRUE(events.lines().front().contains(QStringLiteral("%1 rows kept").arg(cnps.size())));

    // The repaired file is an ordinary archive again: no second repair, writers append to it.
    EXPECT_EQ(readCallArchive(archive), cnps);
    DayArchive::openForWriting(connections.log1, archive.file, archive.table,
                               ArchiveSchema::callRecord());
    connections.log1.exec(QStringLiteral("INSERT INTO Rec_20240314 (CNP) VALUES (?)"), {cnp(2001)});
    connections.log1.close();
    EXPECT_EQ(readCallArchive(archive).back(), cnp(2001));
    EXPECT_EQ(events.lines().size(), 1);
}

TEST_F(DatabaseRepairTest, ASettingsReadThatMeetsDamageInTheMainDatabaseLeadsToARepair)
{
    const QString path = folder.mainDatabase();
    makeDamagedMainDatabase(path, DamagedTable::Parameters);
    Database& main = connections.main;
    repair.openRepairing(main, path, Database::OpenMode::ExistingOnly);
    ASSERT_TRUE(events.lines().isEmpty()) << "the first page is whole: opening finds nothing";
    SettingsStore settings(main);

    // The read scans the whole table and meets the damaged page: failed, not absent.
    SettingRead outcome = SettingRead::Found;
    EXPECT_EQ(settings.GetParam_Integer(QStringLiteral("Stop recording time"), 5, &outcome), 5);
    ASSERT_EQ(outcome, SettingRead::Failed);
    EXPECT_TRUE(main.damageReported());

    EXPECT_TRUE(repair.repairIfDamaged(main));
    expectWorkingAgain(main, path, Database::Sharing::Shared);
    EXPECT_EQ(settings.GetParam_Integer(QStringLiteral("Stop recording time"), 5, &outcome), 5);
    EXPECT_EQ(outcome, SettingRead::Absent);
    EXPECT_EQ(settings.GetParam_Integer(QStringLiteral("Monitor rows"), 200), 300);
    EXPECT_TRUE(settings.SetParam_Integer(QStringLiteral("Stop recording time"), 7));
    EXPECT_EQ(settings.GetParam_Integer(QStringLiteral("Stop recording time"), 5), 7);

    // Nothing more to do, and nothing is done twice.
    EXPECT_FALSE(repair.repairIfDamaged(main));
    EXPECT_EQ(events.lines().size(), 1);
}

TEST_F(DatabaseRepairTest, AWriteThatMeetsDamageInTheMainDatabaseLeadsToARepair)
{
    const QString path = folder.mainDatabase();
    makeDamagedMainDatabase(path, DamagedTable::Records);
    Database& main = connections.main;
    repair.openRepairing(main, path, Database::OpenMode::ExistingOnly);
    const QString update = QStringLiteral("UPDATE Records SET C9 = ? WHERE CNP = ?");

    // The writer keeps the error to itself, as the live table's writers do.
    try {
        main.exec(update, {QStringLiteral("2024031409000000000001"), cnp(1)});
        FAIL() << "the update did not meet the damaged page";
    } catch (const DatabaseCorruption&) {
    }
    ASSERT_TRUE(main.damageReported());

    EXPECT_TRUE(repair.repairIfDamaged(main));
    expectWorkingAgain(main, path, Database::Sharing::Shared);
    main.exec(update, {QStringLiteral("2024031409000000000001"), cnp(1)});
    EXPECT_EQ(main.changes(), 1);
    EXPECT_EQ(SettingsStore(main).GetParam_Integer(QStringLiteral("Monitor rows"), 200), 300);
}

TEST_F(DatabaseRepairTest, RunRepairsTheFileOfAConnectionThatStaysOpenAndRunsTheWorkAgain)
{
    for (const auto sharing : {Database::Sharing::Shared, Database::Sharing::Alone}) {
        const bool alone = sharing == Database::Sharing::Alone;
        SCOPED_TRACE(alone ? "alone" : "shared");
        events.clear();
        const QString path = folder.dataFolder() +
                             (alone ? QStringLiteral("alone.dbe") : QStringLiteral("shared.dbe"));
        makeDamagedMainDatabase(path, DamagedTable::Records);
        Database& main = connections.main;
        main.open(path, Database::OpenMode::ExistingOnly, sharing);

        int runs = 0;
        qint64 rows = 0;
        repair.run(main, [&] {
            ++runs;
            rows = main.selectValue(QStringLiteral("SELECT count(C3) FROM Records"))->toLongLong();
        });
        EXPECT_EQ(runs, 2);
        EXPECT_GT(rows, 3000);
        EXPECT_LT(rows, 3999);
        expectWorkingAgain(main, path, sharing);
        main.close();
    }
}

TEST_F(DatabaseRepairTest, ConnectionThatReportedNoDamageIsLeftAlone)
{
    const auto archive = makeCallArchive(50);
    const QByteArray before = readFile(archive.file);
    DayArchive::openForReading(connections.log3, archive.file, archive.table);
    EXPECT_THROW(connections.log3.exec(QStringLiteral("SELECT * FROM missing")), DatabaseError);
    EXPECT_FALSE(repair.repairIfDamaged(connections.log3));
    EXPECT_TRUE(connections.log3.isOpen());
    EXPECT_EQ(readFile(archive.file), before);
    EXPECT_TRUE(events.lines().isEmpty());
}

TEST_F(DatabaseRepairTest, DamageAmongTheFirstRowsLosesOnlyThoseRows)
{
    // Page 3 holds the first rows of the table; the copy must find its way past them.
    const auto archive = makeCallArchive(2000, QDate(2024, 3, 16));
    damage(archive.file, 1024, 2 * 1024);

    const std::vector<QString> cnps = readCallArchive(archive);
    ASSERT_GT(cnps.size(), 1500U);
    EXPECT_NE(cnps.front(), cnp(1));
    EXPECT_EQ(cnps.back(), cnp(2000));
    EXPECT_EQ(events.lines().size(), 1);
}

TEST_F(DatabaseRepairTest, DamagedAttachmentArchiveStillGivesTheRecordingsThatCanBeRead)
{
    // Recordings large enough to span many pages each.
    std::vector<QByteArray> audio;
    for (int n = 0; n < 12; ++n) {
        audio.push_back(QByteArray("RIFF") + QByteArray(20000, static_cast<char>('a' + n)));
        storeAttachment(QDate(2024, 3, 14), QStringLiteral("001"),
                        QStringLiteral("20240314090000000000%1").arg(n, 2, 10, QChar(u'0')),
                        audio.back());
    }
    const auto archive = paths.attachmentArchive(QDate(2024, 3, 14), QStringLiteral("001"));
    damage(archive.file, 2000);

    int found = 0;
    for (int n = 0; n < 12; ++n) {
        const QString file =
            store.get_file(QStringLiteral("20240314090000000000%1").arg(n, 2, 10, QChar(u'0')),
                           QStringLiteral("001"));
        clock.advanceMs(1);
        if (file.isEmpty())
            continue;
        ++found;
        SCOPED_TRACE(n);
        EXPECT_EQ(readFile(file), audio[static_cast<size_t>(n)]);
    }
    EXPECT_GE(found, 9);
    EXPECT_LT(found, 12);
    EXPECT_EQ(events.lines().size(), 1);
    EXPECT_EQ(siblings(archive.file).size(), 2);
}

TEST_F(DatabaseRepairTest, FileWhoseFirstPageCannotBeReadIsLeftAsItIsAndReportedOnce)
{
    struct Case
    {
        const char* what;
        QDate day;
        std::function<void(const ArchivePaths::ArchiveFile&)> spoil;
    };
    const std::vector<Case> cases = {
        {"written with another password", QDate(2024, 3, 14),
         [](const ArchivePaths::ArchiveFile& archive) {
             QFile::remove(archive.file);
             Database other(QStringLiteral("other"), DatabaseKey::fromHex(QString(64, u'7')));
             other.open(archive.file, Database::OpenMode::CreateIfMissing);
             other.createTable(archive.table, ArchiveSchema::callRecord());
         }},
        {"first page overwritten", QDate(2024, 3, 15),
         [](const ArchivePaths::ArchiveFile& archive) {
             damage(archive.file, 1024, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto archive = makeCallArchive(50, c.day);
        c.spoil(archive);
        const QByteArray before = readFile(archive.file);
        events.clear();

        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_THROW(readCallArchive(archive), DatabaseError);
        EXPECT_EQ(readFile(archive.file), before);
        EXPECT_EQ(siblings(archive.file), QStringList{QFileInfo(archive.file).fileName()});
        ASSERT_EQ(events.lines().size(), 1);
        EXPECT_TRUE(events.lines().front().contains(QStringLiteral("not repaired")));
    }
}

TEST_F(DatabaseRepairTest, DamageReportedForAHealthyFileRepairsNothing)
{
    // Work that uses two files: the error did not come from the one the connection is on.
    const auto archive = makeCallArchive(50);
    const QByteArray before = readFile(archive.file);
    int runs = 0;
    EXPECT_THROW(repair.run(connections.log3,
                            [&] {
                                ++runs;
                                DayArchive::openForReading(connections.log3, archive.file,
                                                           archive.table);
                                throw DatabaseError("another file is damaged", kSqliteCorrupt);
                            }),
                 DatabaseError);
    EXPECT_EQ(runs, 1);
    // The connection is left as the work had it.
    EXPECT_TRUE(connections.log3.isOpen());
    connections.log3.close();
    EXPECT_EQ(readFile(archive.file), before);
    EXPECT_EQ(siblings(archive.file), QStringList{QStringLiteral("Rec_20240314.dbe")});
    EXPECT_TRUE(events.lines().isEmpty());
}

} // namespace
