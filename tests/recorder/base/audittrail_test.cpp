#include "recorder/base/audittrail.h"
#include "recorder/base/auditwitness.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class AuditTrailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        trail.ensureTable();
        for (const auto& [user, action, object] :
             {std::tuple{"ana", AuditAction::Login, "Administrator"},
              std::tuple{"ana", AuditAction::Playback, "2024031410000512345678"},
              std::tuple{"ana", AuditAction::Export, "3 files -> /srv/export"},
              std::tuple{"ana", AuditAction::Logout, ""},
              std::tuple{"ion", AuditAction::FailedLogin, ""}}) {
            clock.advanceMs(60000);
            ASSERT_TRUE(trail.append(QString::fromUtf8(user), action, QString::fromUtf8(object)));
        }
    }
    // What somebody with the database key can do: drop the triggers and change the table.
    void tamper(const QString& sql)
    {
        db.exec(QStringLiteral("DROP TRIGGER \"AuditTrail no update\""));
        db.exec(QStringLiteral("DROP TRIGGER \"AuditTrail no delete\""));
        db.exec(sql);
    }

    TestProgramFolder folder;
    ManualClock clock;
    Database db{QStringLiteral("CalvetraDatabase"), TestProgramFolder::key()};
    AuditTrail trail{db, clock};
};

TEST_F(AuditTrailTest, RowsAreNumberedChainedAndListedByDay)
{
    const auto rows = trail.rows({}, {});
    ASSERT_EQ(rows.size(), 5u);
    QString previous = AuditTrail::kFirstPrevious;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].seq, qint64(i + 1));
        EXPECT_EQ(rows[i].hash, AuditTrail::chainHash(previous, rows[i]));
        previous = rows[i].hash;
    }
    EXPECT_EQ(rows[1].time, QStringLiteral("2024-03-14 10:02:00"));
    EXPECT_EQ(rows[2].object, QStringLiteral("3 files -> /srv/export"));
    EXPECT_TRUE(trail.verify().intact);
    EXPECT_EQ(trail.verify().rows, 5);

    clock.advanceMs(24 * 3600 * 1000);
    ASSERT_TRUE(trail.append(QStringLiteral("ana"), AuditAction::Login, QString()));
    EXPECT_EQ(trail.rows(QDate(2024, 3, 15), QDate(2024, 3, 15)).size(), 1u);
    EXPECT_EQ(trail.rows(QDate(), QDate(2024, 3, 14)).size(), 5u);
    EXPECT_EQ(trail.rows(QDate(), QDate(), 2, 2).front().seq, 3);
}

TEST_F(AuditTrailTest, TheTableRefusesChangesAndDeletions)
{
    EXPECT_THROW(db.exec(QStringLiteral("UPDATE AuditTrail SET Object = 'x' WHERE Seq = 2")),
                 DatabaseError);
    EXPECT_THROW(db.exec(QStringLiteral("DELETE FROM AuditTrail WHERE Seq = 5")), DatabaseError);
    EXPECT_TRUE(trail.verify().intact);
}

TEST_F(AuditTrailTest, TheChainShowsEveryKindOfTampering)
{
    const struct
    {
        const char* row;
        const char* sql;
        qint64 brokenAt;
        AuditTrail::Break kind;
        const char* detail;
    } cases[] = {
        {"a row altered", "UPDATE AuditTrail SET Object = '1 files -> /srv/export' WHERE Seq = 3",
         3, AuditTrail::Break::Changed, ""},
        {"a user changed", "UPDATE AuditTrail SET UserName = 'ion' WHERE Seq = 2", 2,
         AuditTrail::Break::Changed, ""},
        {"a row deleted", "DELETE FROM AuditTrail WHERE Seq = 2", 2, AuditTrail::Break::Missing,
         "2"},
        {"the first row deleted", "DELETE FROM AuditTrail WHERE Seq = 1", 1,
         AuditTrail::Break::Missing, "1"},
        {"the last rows deleted", "DELETE FROM AuditTrail WHERE Seq >= 4", 4,
         AuditTrail::Break::EndRemoved, "5"},
        {"a row renumbered into a gap",
         "DELETE FROM AuditTrail WHERE Seq = 2; UPDATE AuditTrail SET Seq = 2 WHERE Seq = 3", 2,
         AuditTrail::Break::Changed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        TestProgramFolder copy;
        // The trail's last pages may still be in the write-ahead log.
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            if (QFile::exists(folder.mainDatabase() + suffix)) {
                ASSERT_TRUE(
                    QFile::copy(folder.mainDatabase() + suffix, copy.mainDatabase() + suffix));
            }
        }
        Database other(QStringLiteral("CalvetraDatabase"), TestProgramFolder::key());
        other.open(copy.mainDatabase(), Database::OpenMode::ExistingOnly);
        other.exec(QStringLiteral("DROP TRIGGER \"AuditTrail no update\""));
        other.exec(QStringLiteral("DROP TRIGGER \"AuditTrail no delete\""));
        for (const QString& statement : QString::fromLatin1(c.sql).split(u';'))
            other.exec(statement);
        const AuditTrail::Verification check = AuditTrail(other, clock).verify();
        EXPECT_FALSE(check.intact);
        EXPECT_EQ(check.brokenAt, c.brokenAt) << qPrintable(check.reason);
        EXPECT_EQ(check.kind, c.kind) << qPrintable(check.reason);
        EXPECT_EQ(check.detail, QString::fromLatin1(c.detail));
    }
}

TEST_F(AuditTrailTest, ANewRowAfterTamperingDoesNotHealTheChain)
{
    tamper(QStringLiteral("UPDATE AuditTrail SET Action = 'logout' WHERE Seq = 1"));
    ASSERT_TRUE(trail.append(QStringLiteral("ana"), AuditAction::Login, QString()));
    EXPECT_EQ(trail.verify().brokenAt, 1);
}

// What somebody with the key does to make a rewritten trail look whole: the rows replaced by
// `rows`, numbered from 1 and chained again, and the head setting set to the new last row.
void rewriteChain(Database& db, std::vector<AuditRow> rows)
{
    db.exec(QStringLiteral("DROP TRIGGER \"AuditTrail no update\""));
    db.exec(QStringLiteral("DROP TRIGGER \"AuditTrail no delete\""));
    db.exec(QStringLiteral("DELETE FROM AuditTrail"));
    QString previous = AuditTrail::kFirstPrevious;
    for (size_t i = 0; i < rows.size(); ++i) {
        AuditRow& row = rows[i];
        row.seq = qint64(i + 1);
        row.hash = AuditTrail::chainHash(previous, row);
        previous = row.hash;
        db.exec(QStringLiteral("INSERT INTO AuditTrail VALUES (?, ?, ?, ?, ?, ?)"),
                {row.seq, row.time, row.user, row.action, row.object, row.hash});
    }
    SettingsStore(db).SetParam_String(AuditTrail::kHeadSetting,
                                      QString::number(rows.size()) + u' ' + previous);
}

TEST_F(AuditTrailTest, EveryHeadIsWitnessedInAnOwnerOnlyFileBesideTheDatabase)
{
    const QString file = folder.dataFolder() + QStringLiteral("audit-heads.log");
    QFile witnesses(file);
    ASSERT_TRUE(witnesses.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(witnesses.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const auto rows = trail.rows({}, {});
    ASSERT_EQ(lines.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lines[i], QStringLiteral("%1 %2 %3").arg(i + 1).arg(rows[i].hash, rows[i].time));
    struct stat info
    {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    AuditTrail::WitnessCheck check = trail.verifyWitnesses();
    EXPECT_EQ(check.kind, AuditTrail::WitnessCheck::Kind::Fits) << qPrintable(check.reason);
    EXPECT_EQ(check.witnessed, 5);

    // Lines that are no head are counted and passed over.
    witnesses.close();
    ASSERT_TRUE(witnesses.open(QIODevice::Append));
    witnesses.write("not a head\n" + QByteArray(5000, 'x') + "\n");
    witnesses.close();
    check = trail.verifyWitnesses();
    EXPECT_EQ(check.kind, AuditTrail::WitnessCheck::Kind::Fits);
    EXPECT_EQ(check.unreadableLines, 2);

    // A witness file that is gone is said, not taken for a trail that fits.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(trail.verifyWitnesses().kind, AuditTrail::WitnessCheck::Kind::NoWitnessFile);

    // A link in its place is not followed: the head is not witnessed, the target untouched.
    const QString target = folder.path() + QStringLiteral("elsewhere");
    ASSERT_TRUE(QFile::link(target, file));
    EXPECT_FALSE(
        AuditWitness::witness(file, folder.mainDatabase(), {6, rows[0].hash, rows[0].time}));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(AuditTrailTest, TheWitnessedHeadsShowAChainThatTheKeyHolderRewroteWhole)
{
    const std::vector<AuditRow> original = trail.rows({}, {});
    const struct
    {
        const char* row;
        std::vector<AuditRow> rows;
        AuditTrail::WitnessCheck::Kind kind;
        qint64 seq;
        qint64 notFitting;
    } cases[] = {
        {"the first row deleted, the rest renumbered and chained again",
         {original.begin() + 1, original.end()},
         AuditTrail::WitnessCheck::Kind::Rewritten,
         1,
         5},
        {"the last two rows deleted and the head set back",
         {original.begin(), original.end() - 2},
         AuditTrail::WitnessCheck::Kind::Removed,
         4,
         2},
        {"a row changed and the rows after it chained again",
         [&] {
             auto rows = original;
             rows[2].object = QStringLiteral("1 files -> /srv/export");
             return rows;
         }(),
         AuditTrail::WitnessCheck::Kind::Rewritten, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        TestProgramFolder copy;
        for (const QString& name :
             {QStringLiteral("MainDatabase.dbe"), QStringLiteral("MainDatabase.dbe-wal"),
              QStringLiteral("audit-heads.log")}) {
            if (QFile::exists(folder.dataFolder() + name)) {
                ASSERT_TRUE(QFile::copy(folder.dataFolder() + name, copy.dataFolder() + name));
            }
        }
        Database other(QStringLiteral("CalvetraDatabase"), TestProgramFolder::key());
        other.open(copy.mainDatabase(), Database::OpenMode::ExistingOnly);
        rewriteChain(other, c.rows);
        const AuditTrail rewritten(other, clock);
        ASSERT_TRUE(rewritten.verify().intact) << "the chain alone cannot tell";

        const AuditTrail::WitnessCheck check = rewritten.verifyWitnesses();
        EXPECT_EQ(check.kind, c.kind) << qPrintable(check.reason);
        EXPECT_EQ(check.seq, c.seq);
        EXPECT_EQ(check.notFitting, c.notFitting);
        EXPECT_EQ(check.time, original[size_t(c.seq - 1)].time);
    }
}

} // namespace
