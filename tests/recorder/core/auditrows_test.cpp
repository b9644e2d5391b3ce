#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/audio/device/audioplayer.h"
#include "recorder/base/audittrail.h"
#include "recorder/browser/playbackcontrol.h"
#include "recorder/core/recorderengine.h"
#include "recorder/dialogs/optionseditor.h"
#include "recorder/users/usersession.h"
#include "shared/database.h"
#include "shared/translationstore.h"
#include "tests/recorder/audio/device/fakewavedevices.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The rows the running recorder writes into the audit trail for what an operator does.
class AuditRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        QString error;
        ASSERT_TRUE(engine.create(&error)) << qPrintable(error);
    }
    // "action|object" of every row of `action`, oldest first.
    QStringList rowsOf(const QString& action)
    {
        QStringList out;
        for (const AuditRow& row : engine.core().audit().rows({}, {}))
            if (row.action == action)
                out << row.object;
        return out;
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 11, 9), QTime(8, 30, 0))};
    RecorderEngine engine{clock, folder.path(), {}};
};

TEST_F(AuditRowsTest, OneRowPerSeteazaListsWhatChangedOldToNew)
{
    // A fresh install: no option is stored, and "Setează" without a change stores the
    // defaults, which is no change at all.
    OptionsEditor& options = engine.options();
    options.open();
    options.Seteaza();
    EXPECT_EQ(rowsOf(AuditAction::Options), QStringList());

    OptionsValues v = options.values();
    v.delay = 45;
    v.portOrvane = u"4000"_s;
    options.setValues(v);
    options.Seteaza();
    EXPECT_EQ(rowsOf(AuditAction::Options),
              QStringList{u"Delay: 30 \u2192 45; Port Orvane: 1352 \u2192 4000"_s});

    options.open();
    options.Seteaza();
    EXPECT_EQ(rowsOf(AuditAction::Options).size(), 1) << "the second Setează changed nothing";
}

TEST_F(AuditRowsTest, ASaveNamesTheCallByDateTimeLineAndNumber)
{
    CallRecordRow row;
    row.c1 = QDate(2024, 11, 9);
    row.c2 = QTime(8, 15, 30);
    row.c4 = u"0722111222"_s;
    row.c9 = u"2024110908153012345678"_s;
    row.c12 = u"003"_s;
    engine.auditSave(row, u"/home/ana/apel.WAV"_s);
    row.c4.clear();
    engine.auditSave(row, u"/home/ana/fara.wav"_s);
    EXPECT_EQ(rowsOf(AuditAction::Save),
              (QStringList{u"2024-11-09 08:15:30, linia 003, numărul 0722111222, înregistrarea "
                           u"2024110908153012345678 \u2192 /home/ana/apel.WAV"_s,
                           u"2024-11-09 08:15:30, linia 003, numărul -, înregistrarea "
                           u"2024110908153012345678 \u2192 /home/ana/fara.wav"_s}));
}

TEST_F(AuditRowsTest, APlaybackNamesTheCallItPlays)
{
    auto device = std::make_shared<FakePlaybackDevice>();
    device->playsAtOnce = false;
    engine.player().SetBackendFactory(fakePlaybackFactory(device));
    CallRecordRow row;
    row.c1 = QDate(2024, 11, 9);
    row.c2 = QTime(8, 15, 30);
    row.c3 = u"105"_s;
    row.c4 = u"0722111222"_s;
    row.c9 = u"2024110908153012345678"_s;
    row.c12 = u"002"_s;
    TWave wave;
    writeLineWave(wave, distinctSamples(8000 * 3));
    DatabaseConnections& connections = engine.core().connections();
    const auto archive = engine.core().paths().attachmentArchive(row.c1, row.c12);
    DayArchive::openForWriting(connections.log1, archive.file, archive.table,
                               ArchiveSchema::attachment());
    connections.log1.exec(u"INSERT INTO "_s + quoteIdentifier(archive.table) +
                              u" (C0, C1) VALUES (?, ?)"_s,
                          {row.c9, wave.image()});
    connections.log1.close();

    engine.session().Activare(true, true, true);
    engine.playback().Redare(row);
    ASSERT_EQ(engine.playback().state(), PlaybackControl::State::Playing);
    EXPECT_EQ(rowsOf(AuditAction::Playback),
              QStringList{u"2024-11-09 08:15:30, linia 002, numărul 0722111222, înregistrarea "
                          u"2024110908153012345678"_s});
    engine.session().Activare(false, false, false);
}

TEST_F(AuditRowsTest, ALanguageSaveWritesWhatChangedAndNothingWhenNothingDid)
{
    // Written in the language chosen, English here.
    ASSERT_EQ(engine.core().translations().state(), LanguageState{});
    const LanguageState english{1, true, false};
    engine.changeLanguage(english);
    engine.changeLanguage(english);
    EXPECT_EQ(rowsOf(AuditAction::Language),
              QStringList{u"language: Română \u2192 English; right alignment: no \u2192 yes"_s});
}

} // namespace
