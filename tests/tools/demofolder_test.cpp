// Runs the built demo folder maker on a folder made by the admin tool and reads back what it
// stored, through the recorder's own readers.
#include "recorder/archive/annotationarchive.h"
#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/attachmentstore.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/audio/wave.h"
#include "recorder/base/eventlog.h"
#include "recorder/users/usersstore.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/durationtext.h"
#include "shared/formatdt.h"
#include "shared/passwordhash.h"
#include "shared/tablelayout.h"
#include "tests/support/programrun.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kAdminTool = QStringLiteral(CALVETRA_PROGRAM_DIR "/calvetra-admin");
const QString kDemoTool = QStringLiteral(CALVETRA_PROGRAM_DIR "/calvetra-demo-folder");
const QString kAudioFolder = QStringLiteral(CALVETRA_SOURCE_DIR "/data/demo");

ProgramRun initFolder(const TestProgramFolder& folder)
{
    return runProgram(kAdminTool,
                      {QStringLiteral("--program-folder"), folder.path(), QStringLiteral("init"),
                       QStringLiteral("--password-file"), QStringLiteral("-")},
                      "init password\n");
}

ProgramRun fillFolder(const TestProgramFolder& folder, QStringList args = {})
{
    args << QStringLiteral("--program-folder") << folder.path();
    if (!args.contains(QStringLiteral("--audio-folder")))
        args << QStringLiteral("--audio-folder") << kAudioFolder;
    return runProgram(kDemoTool, args);
}

std::vector<CallRecordRow> rowsOf(Database& db, const QString& table)
{
    std::vector<CallRecordRow> rows;
    for (const auto& values : db.select(
             QStringLiteral("SELECT ") + CallRecordRow::columns().join(u',') +
             QStringLiteral(" FROM ") + quoteIdentifier(table) + QStringLiteral(" ORDER BY CNP")))
        rows.push_back(CallRecordRow::fromValues(values));
    return rows;
}

// One folder filled once for the tests that only read it.
class DemoFolderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<TestProgramFolder>();
        const auto init = initFolder(*s_folder);
        ASSERT_EQ(init.exitCode, 0) << init.err.constData();
        s_run = std::make_unique<ProgramRun>(
            fillFolder(*s_folder, {QStringLiteral("--admin-password"), QStringLiteral("own pass"),
                                   QStringLiteral("--automatic-login")}));
        ASSERT_EQ(s_run->exitCode, 0) << s_run->err.constData();
        // The days it filled, as it reports them: "yyyy-MM-dd: 5 calls, 8 recordings".
        for (const QString& line : QString::fromUtf8(s_run->out).split(u'\n')) {
            if (const auto day = FormatDT::parseDate(line.section(u':', 0, 0)))
                s_days.push_back(*day);
        }
    }
    static void TearDownTestSuite()
    {
        s_run.reset();
        s_folder.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_run && s_run->exitCode == 0);
        main.open(s_folder->mainDatabase(), Database::OpenMode::ExistingOnly);
    }

    std::vector<CallRecordRow> liveRows() { return rowsOf(main, ArchiveSchema::kRecordsTable); }

    static inline std::unique_ptr<TestProgramFolder> s_folder;
    static inline std::unique_ptr<ProgramRun> s_run;
    static inline std::vector<QDate> s_days;
    Database main{QStringLiteral("CalvetraDatabase"), TestProgramFolder::key()};
};

TEST_F(DemoFolderTest, UsersLogInWithTheirPasswordsStoredOnlyAsHashes)
{
    struct Case
    {
        const char* name;
        const char* password;
        const char* rights;
        const char* extension;
    };
    const Case cases[] = {
        {"admin", "own pass", "Administrator", ""},
        {"supervizor", "demo-supervizor", "Supervisor", ""},
        {"operator", "demo-operator", "User", "101"},
        {"", "", "Administrator", ""}, // the automatic login
    };
    UsersStore users(main);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto user = users.lookup(QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        ASSERT_TRUE(user.has_value());
        EXPECT_EQ(user->rights, QString::fromUtf8(c.rights));
        EXPECT_EQ(user->extension, QString::fromUtf8(c.extension));
        const auto stored = main.selectValue(QStringLiteral("SELECT C1 FROM Users WHERE C0 = ?"),
                                             {QString::fromUtf8(c.name)});
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(PasswordHash::isHashForm(stored->toString()));
    }
    EXPECT_FALSE(users.lookup(QStringLiteral("admin"), QStringLiteral("demo-admin")));
    // The administrator made by init stays as it was.
    EXPECT_TRUE(users.lookup(QStringLiteral("Administrator"), QStringLiteral("init password")));
    EXPECT_NE(QString::fromUtf8(s_run->out).indexOf(u"operator (User): password demo-operator"),
              -1);
}

TEST_F(DemoFolderTest, BothDaysHoldRowsOfEveryKindAlsoInTheirDayArchives)
{
    ASSERT_EQ(s_days.size(), 2u);
    EXPECT_EQ(s_days[0].addDays(1), s_days[1]);
    const auto live = liveRows();
    ArchivePaths paths(s_folder->path() + QStringLiteral("Records/"));
    for (const QDate& day : s_days) {
        std::vector<CallRecordRow> ofDay;
        for (const CallRecordRow& row : live) {
            if (row.c1 == day)
                ofDay.push_back(row);
        }
        const auto count = [&](const std::function<bool(const CallRecordRow&)>& test) {
            return std::count_if(ofDay.begin(), ofDay.end(), test);
        };
        for (const char* kind : {"1", "2", "3", "0", "6", "7", "8"}) {
            SCOPED_TRACE(FormatDT::date(day).toStdString() + " kind " + kind);
            EXPECT_GE(count([&](const CallRecordRow& r) { return r.c10 == QLatin1String(kind); }),
                      1);
        }
        SCOPED_TRACE(FormatDT::date(day).toStdString());
        // Calls with their recording attached, and without one.
        const auto isCall = [](const CallRecordRow& r) {
            return r.c10 == u"1" || r.c10 == u"2" || r.c10 == u"3";
        };
        EXPECT_GE(count([&](const CallRecordRow& r) { return isCall(r) && !r.c9.isEmpty(); }), 2);
        EXPECT_GE(count([&](const CallRecordRow& r) { return isCall(r) && r.c9.isEmpty(); }), 1);
        // The further recording of a call carries the call's number and kind.
        const auto further = std::find_if(ofDay.begin(), ofDay.end(),
                                          [](const auto& r) { return r.c6 == u">>:>>:>>"; });
        ASSERT_NE(further, ofDay.end());
        EXPECT_FALSE(further->c9.isEmpty());
        EXPECT_EQ(count([&](const CallRecordRow& r) {
                      return isCall(r) && r.c6 != further->c6 && r.c4 == further->c4 &&
                             r.c10 == further->c10 && !r.c9.isEmpty();
                  }),
                  1);

        // The day archive keeps the same rows as "Records".
        const auto archive = paths.callArchive(day);
        Database log1(QStringLiteral("CalvetraLog1"), TestProgramFolder::key());
        log1.open(archive.file, Database::OpenMode::ExistingOnly);
        const auto archived = rowsOf(log1, archive.table);
        ASSERT_EQ(archived.size(), ofDay.size());
        for (size_t i = 0; i < ofDay.size(); ++i)
            EXPECT_EQ(archived[i].values(), ofDay[i].values()) << "row " << i;
    }
}

TEST_F(DemoFolderTest, EveryRecordingPlaysFromItsAttachmentArchive)
{
    QList<QByteArray> samples;
    for (int i = 1; i <= 3; ++i) {
        QFile file(kAudioFolder + QStringLiteral("/conversation%1.wav").arg(i));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        samples << file.readAll();
    }
    SystemClock clock;
    EventLog events(clock);
    DatabaseRepair repair(clock, events);
    ArchivePaths paths(s_folder->path() + QStringLiteral("Records/"));
    Database log2(QStringLiteral("CalvetraLog2"), TestProgramFolder::key());
    AttachmentStore store(log2, paths, s_folder->path() + QStringLiteral("Temp/"), clock, repair,
                          events);
    int recordings = 0;
    for (const CallRecordRow& row : liveRows()) {
        if (row.c9.isEmpty())
            continue;
        SCOPED_TRACE(QString(row.c9 + u' ' + row.c12).toStdString());
        ++recordings;
        const QString file = store.get_file(row.c9, row.c12);
        ASSERT_FALSE(file.isEmpty());
        QFile wav(file);
        ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
        const QByteArray audio = wav.readAll();
        EXPECT_TRUE(samples.contains(audio));
        // The recording's duration is the length of its audio.
        TWave wave;
        wave.setImage(audio);
        EXPECT_EQ(row.c7, Calculeazadurata(wave.Length()));
        wav.remove();
    }
    EXPECT_EQ(recordings, 2 * 8);
}

TEST_F(DemoFolderTest, TheNewestRowCarriesANoteAndTheOneBeforeItAnEvidenceHold)
{
    std::vector<CallRecordRow> rows = liveRows();
    ASSERT_GE(rows.size(), 2u);
    std::sort(rows.begin(), rows.end(),
              [](const CallRecordRow& a, const CallRecordRow& b) { return a.cnp > b.cnp; });
    AnnotationArchive annotations(ArchivePaths(s_folder->path() + QStringLiteral("Records/")),
                                  TestProgramFolder::key());
    const auto day = annotations.ofDay(AnnotationArchive::dayOf(rows[0]));
    ASSERT_TRUE(day.contains(rows[0].cnp));
    EXPECT_TRUE(day.at(rows[0].cnp).note);
    const auto before = annotations.ofDay(AnnotationArchive::dayOf(rows[1]));
    ASSERT_TRUE(before.contains(rows[1].cnp));
    EXPECT_EQ(before.at(rows[1].cnp).hold->setBy, QStringLiteral("supervizor"));
}

TEST(DemoFolderRefusalTest, RefusesWithAReasonAndLeavesTheFolderAsItWas)
{
    struct Case
    {
        const char* name;
        bool init;
        bool filledBefore;
        QStringList args;
        int exitCode;
        const char* reason;
    };
    const Case cases[] = {
        {"no main database", false, false, {}, 3, "calvetra-admin init"},
        {"filled already", true, true, {}, 3, "holds the demo users already"},
        {"no sample audio",
         true,
         false,
         {QStringLiteral("--audio-folder"), QStringLiteral("/nonexistent")},
         2,
         "conversation1.wav"},
        {"empty password",
         true,
         false,
         {QStringLiteral("--operator-password"), QString()},
         2,
         "password of operator is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestProgramFolder folder;
        if (c.init) {
            ASSERT_EQ(initFolder(folder).exitCode, 0);
        }
        if (c.filledBefore) {
            ASSERT_EQ(fillFolder(folder).exitCode, 0);
        }
        const auto listing = [&] {
            QStringList files;
            const QString root = folder.path();
            std::function<void(const QString&)> walk = [&](const QString& dir) {
                for (const QFileInfo& info :
                     QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
                    files << info.filePath().mid(root.size()) + u' ' +
                                 QString::number(info.isDir() ? 0 : info.size());
                    if (info.isDir())
                        walk(info.filePath());
                }
            };
            walk(root);
            files.sort();
            return files;
        };
        const QStringList before = listing();
        const auto run = fillFolder(folder, c.args);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.indexOf(c.reason), -1) << run.err.constData();
        EXPECT_EQ(listing(), before);
        if (c.init) {
            Database db(QStringLiteral("check"), TestProgramFolder::key());
            db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
            EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM Users"))->toInt(),
                      c.filledBefore ? 4 : 1);
        }
    }
}

} // namespace
