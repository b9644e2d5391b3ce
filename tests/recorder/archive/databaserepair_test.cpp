#include "tests/recorder/archive/archivefixture.h"

namespace {

constexpr int kSqliteCorrupt = 11;

class DatabaseRepairTest : public ArchiveFixture
{
protected:
    static QString cnp(int n) { return QStringLiteral("%1").arg(n, 25, 10, QChar(u'0')); }

    // A day call archive with `count` rows, CNP 1 ... count.
    ArchivePaths::ArchiveFile makeCallArchive(int count, const QDate& day = QDate(2024, 3, 14))
    {
        const auto archive = paths.callArchive(day);
        Database& log1 = connections.log1;
        DayArchive::openForWriting(log1, archive.file, archive.table, ArchiveSchema::callRecord());
        Transaction t(log1);
        for (int n = 1; n <= count; ++n)
            log1.exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(archive.table) +
                          QStringLiteral(" (C1, C2, C3, C7, CNP) VALUES (?, ?, ?, ?, ?)"),
                      {day, QTime(9, 0).addSecs(n), QStringLiteral("001"),
                       QStringLiteral("00:00:10"), cnp(n)});
        t.commit();
        log1.close();
        return archive;
    }

    // Reads every CNP of the archive on the matching connection, with repair on open.
    std::vector<QString> readCallArchive(const ArchivePaths::ArchiveFile& archive)
    {
        std::vector<QString> cnps;
        repair.run(connections.log3, [&] {
            cnps.clear();
            if (!DayArchive::openForReading(connections.log3, archive.file, archive.table))
                return;
            for (const auto& row : connections.log3.select(QStringLiteral("SELECT CNP FROM ") +
                                                           quoteIdentifier(archive.table) +
                                                           QStringLiteral(" ORDER BY rowid")))
                cnps.push_back(row.value(0).toString());
        });
        connections.log3.close();
        return cnps;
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
    damage(archive.file, 3000);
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
        EXPECT_EQ(readFile(file), audio[static_cast<size_t>(n)]) << n;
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
    EXPECT_EQ(readFile(archive.file), before);
    EXPECT_EQ(siblings(archive.file), QStringList{QStringLiteral("Rec_20240314.dbe")});
    EXPECT_TRUE(events.lines().isEmpty());
}

} // namespace
