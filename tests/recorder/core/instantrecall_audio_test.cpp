// "Reascultă" on a real line of the private sound server (tools/test-audio.sh; skipped without
// it): line 6 ("Interior" 106) records the sink line6 while a known random signal plays into
// it; the recall, taken while it plays, is exactly what was played, the recording stored
// afterwards holds every sample once, an operator of another extension gets nothing, and each
// recall played leaves its row in the audit trail. The recall plays through ALSA's default
// device, which PULSE_SINK points at line8, which no line of this test records.
#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/device/audioplayer.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/base/audittrail.h"
#include "recorder/browser/playbackcontrol.h"
#include "recorder/core/instantrecall.h"
#include "recorder/core/recorderengine.h"
#include "recorder/dialogs/optionseditor.h"
#include "recorder/users/usersession.h"
#include "shared/database.h"
#include "shared/passwordhash.h"
#include "tests/recorder/audio/device/waitfor.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"
#include "tests/support/storedrecordings.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRate = 8000;
constexpr int kLine = 6;
constexpr qsizetype kProbe = 48;

// Noise below the start level, then speech: every sample random, so that any stretch of it is
// found at one place only.
QByteArray pauseThenSpeech(qsizetype pauseBytes, qsizetype speechBytes)
{
    QRandomGenerator random(23);
    QByteArray samples;
    for (qsizetype i = 0; i < pauseBytes; ++i)
        samples.append(char(100 + random.bounded(35)));
    for (qsizetype i = 0; i < speechBytes; ++i)
        samples.append(char(140 + random.bounded(116)));
    return samples;
}

class InstantRecallAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio lines (tools/test-audio.sh start DIR)";
        qputenv("PULSE_SINK", "line8");
        folder.createMainDatabase(true);
        {
            Database db(u"users"_s, TestProgramFolder::key());
            db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
            const auto add = [&](const QString& name, const QString& rights,
                                 const QString& extension) {
                db.exec(u"INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                        u"VALUES (?, ?, ?, ?, ?, 0, ?)"_s,
                        {name, PasswordHash::hash(u"p"_s), rights, name, extension,
                         QString::number(++m_cnp)});
            };
            add(u"ion"_s, u"User"_s, u"106"_s);
            add(u"ana"_s, u"User"_s, u"105"_s);
            add(u"sef"_s, u"Supervisor"_s, QString());
        }
        engine = std::make_unique<RecorderEngine>(clock, folder.path(),
                                                  [] { return captureDeviceNames(); });
        QString error;
        ASSERT_TRUE(engine->create(&error)) << qPrintable(error);
        engine->core().IdleSeen = true;
        engine->core().TMStartTimer();
        ASSERT_TRUE(engine->core().StartupDone);

        const int device = captureDeviceNames().indexOf(u"line6"_s);
        ASSERT_GE(device, 0) << "the test audio's line6";
        OptionsEditor& options = engine->options();
        options.open();
        OptionsValues values = options.values();
        values.lines[kLine - 1] = {device, true, u"106"_s, 7, {}};
        values.minimRecordingLength = 10;
        values.stopRecordingTime = 5;
        values.startRecordingLevel = 5;
        options.setValues(values);
        options.Seteaza();
        ASSERT_TRUE(processEventsUntil([&] { return recorder().Active(); }, 10000));
    }

    void TearDown() override
    {
        if (player.state() != QProcess::NotRunning) {
            player.kill();
            player.waitForFinished();
        }
        engine.reset();
        qunsetenv("PULSE_SINK");
    }

    TAudioRecorder& recorder() { return engine->lines().line(kLine).AudioRecorder(); }

    void logIn(const QString& name)
    {
        engine->session().Action2Execute();
        ASSERT_TRUE(engine->session().Action1Execute([&] {
            return LoginEntry{name, u"p"_s, true};
        }));
    }

    // The objects of the audit rows "recall", with who wrote them.
    QStringList recallRows()
    {
        QStringList out;
        for (const AuditRow& row : engine->core().audit().rows({}, {}))
            if (row.action == AuditAction::Recall)
                out << row.user + u": "_s + row.object;
        return out;
    }

    // `samples` placed in what was played (by the start of the speech, or else by their last
    // samples): from the start of the speech to the end of the signal every sample is the one
    // played there; around it only what was played or the sink's silence (the line listened
    // before the signal began and after it ended, and a new stream may start a little late).
    void expectPlayedStretch(const QByteArray& samples, const char* what)
    {
        qsizetype offset = 0; // samples[i] is played[i + offset]
        if (const qsizetype at = samples.indexOf(played.mid(pauseBytes, kProbe)); at >= 0) {
            offset = pauseBytes - at;
        } else {
            const qsizetype last = played.indexOf(samples.right(kProbe));
            ASSERT_GE(last, 0) << what << ": ends with samples that were never played";
            offset = last - (samples.size() - kProbe);
        }
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const qsizetype p = i + offset;
            const bool inPlayed = p >= 0 && p < played.size();
            if (p >= pauseBytes && inPlayed) {
                ASSERT_EQ(samples[i], played[p]) << what << ": sample " << i << " of the speech";
            } else if (samples[i] != char(128)) {
                ASSERT_TRUE(inPlayed && samples[i] == played[p])
                    << what << ": sample " << i << " was never played there";
            }
        }
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 0))};
    std::unique_ptr<RecorderEngine> engine;
    QProcess player;
    const qsizetype pauseBytes = 2 * kRate;
    const QByteArray played = pauseThenSpeech(pauseBytes, 12 * kRate);
    int m_cnp = 0;
};

TEST_F(InstantRecallAudioTest, WhileTheLineRecordsTheRecallIsWhatWasPlayedAndTheRecordingStaysWhole)
{
    const QString file = folder.path() + u"played.wav"_s;
    {
        TWave wave;
        writeLineWave(wave, played);
        wave.SaveToFile(file);
    }
    ASSERT_NO_FATAL_FAILURE(logIn(u"ion"_s));
    InstantRecall& recall = engine->recall();
    EXPECT_EQ(recall.lines(), std::vector<int>{kLine}) << "the operator's own line";

    player.start(u"paplay"_s, {u"-d"_s, u"line6"_s, file});
    ASSERT_TRUE(player.waitForStarted());
    const LineRecorder& line = engine->lines().line(kLine);
    // Well into the speech: 7 s of it captured.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const RecallSnapshot now = line.recallSnapshot(60000);
            return now.samples.indexOf(played.mid(pauseBytes + 7 * kRate - kProbe, kProbe)) >= 0;
        },
        30000))
        << "the speech never reached the line";

    // The last 3 s, and the whole conversation so far, as the line has them now.
    const RecallSnapshot last = line.recallSnapshot(3000);
    ASSERT_EQ(last.samples.size(), 3 * kRate);
    EXPECT_EQ(last.source, RecallSnapshot::Source::ConversationInProgress);
    ASSERT_NO_FATAL_FAILURE(expectPlayedStretch(last.samples, "the last 3 s"));

    ASSERT_EQ(recall.Reasculta(kLine), InstantRecall::Outcome::Played);
    EXPECT_EQ(engine->playback().state(), PlaybackControl::State::Playing);
    const QByteArray recalled = recall.lastSnapshot().samples;
    EXPECT_TRUE(recalled.endsWith(last.samples)) << "the recall ends where the line is";
    EXPECT_EQ(engine->player().Wave().samples().toByteArray(), recalled)
        << "the player has what the line captured";
    ASSERT_NO_FATAL_FAILURE(expectPlayedStretch(recalled, "the recall"));
    EXPECT_TRUE(recorder().Active()) << "the line records on";

    // The signal ends; 6 s of the sink's silence (on the line's clock) end the run.
    ASSERT_TRUE(player.waitForFinished(30000));
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return recorder().Wave().writtenSamples().size() > 0 &&
                   recorder().Wave().writtenSamples().endsWith(QByteArray(kRate / 2, char(128)));
        },
        10000));
    clock.advanceMs(6000);
    std::vector<StoredRecording> stored;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            stored = storedRecordings(folder, u"106"_s);
            return !stored.empty();
        },
        30000))
        << "the recording was never stored";
    ASSERT_EQ(stored.size(), 1u);
    TWave audio;
    audio.setImage(stored[0].audio);
    const QByteArray samples = audio.samples().toByteArray();
    ASSERT_TRUE(samples.startsWith(QByteArray(2, char(128)))) << "the template in front";
    ASSERT_NO_FATAL_FAILURE(expectPlayedStretch(samples.mid(2), "the stored recording"));
    const qsizetype speechAt = samples.indexOf(played.mid(pauseBytes, kProbe));
    EXPECT_EQ(samples.mid(speechAt, played.size() - pauseBytes), played.mid(pauseBytes))
        << "every sample of the speech, once";
    EXPECT_EQ(samples.count(played.right(kProbe)), 1) << "nothing doubled";

    const QStringList rows = recallRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(u"ion: linia 6 (106), 00:00:"_s)) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(u" din convorbirea în curs ("_s)) << rows[0].toStdString();
}

TEST_F(InstantRecallAudioTest, AnOperatorCannotRecallAnotherExtensionsLineASupervisorCan)
{
    ASSERT_NO_FATAL_FAILURE(logIn(u"ana"_s));
    InstantRecall& recall = engine->recall();
    EXPECT_TRUE(recall.lines().empty()) << "line 6 is 106's";
    {
        TWave wave;
        writeLineWave(wave, played);
        wave.SaveToFile(folder.path() + u"played.wav"_s);
    }
    player.start(u"paplay"_s, {u"-d"_s, u"line6"_s, folder.path() + u"played.wav"_s});
    ASSERT_TRUE(player.waitForStarted());
    ASSERT_TRUE(processEventsUntil(
        [&] { return engine->lines().line(kLine).recallSnapshot(60000).conversationMs > 4000; },
        30000));
    EXPECT_EQ(recall.Reasculta(kLine), InstantRecall::Outcome::NotAllowed);
    EXPECT_EQ(engine->playback().state(), PlaybackControl::State::Idle);
    EXPECT_TRUE(recallRows().isEmpty()) << "nothing played, nothing written";

    ASSERT_NO_FATAL_FAILURE(logIn(u"sef"_s));
    EXPECT_EQ(recall.lines(), std::vector<int>{kLine});
    EXPECT_EQ(recall.Reasculta(kLine), InstantRecall::Outcome::Played);
    EXPECT_EQ(recallRows().size(), 1);
    EXPECT_TRUE(recallRows().value(0).startsWith(u"sef: linia 6 (106)"_s));
}

} // namespace
