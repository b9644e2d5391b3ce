// The recorder's main window on a real engine: a real main database and day archives in a
// temporary program folder, the call-accounting test peer on a loopback port, hand-off files
// as the lines leave them, and playback through ALSA's default device into the private
// PulseAudio of tools/test-audio.sh (skipped without it). An operator logs in through the
// dialog, sees a call, a call with its recording and a recorder-line recording in their colour
// sets, plays the linked row by double-clicking its call-type cell, and logs out.
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/queuepump.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/audio/wave.h"
#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/calllistdelegate.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/browser/calllistview.h"
#include "recorder/browser/playbackcontrol.h"
#include "recorder/core/playbackactions.h"
#include "recorder/core/recorderengine.h"
#include "recorder/core/tdispecerat.h"
#include "recorder/users/tparola.h"
#include "shared/database.h"
#include "shared/passwordhash.h"
#include "shared/settingsstore.h"
#include "tests/support/audiotones.h"
#include "tests/support/callpeerprocess.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace audiotones;
namespace Col = CallListColumns;

// The sink the main window's player plays into; no other test uses it.
const QString kSink = QStringLiteral("line7");

const QByteArray kCalls =
    // An incoming call on extension 105, which the recording of line 1 belongs to.
    "^C_SMDR|1@|2024-03-14|2@|10:00:20|3@|0744111222|4@|105|5@|65|6@||7@||8@||9@||10@||11@|2|"
    "12@|T1|13@|\r\n"
    // An outgoing call on extension 300, without a recording.
    "^C_SMDR|1@|2024-03-14|2@|10:03:00|3@|300|4@|0213334444|5@|40|6@||7@||8@||9@||10@||11@|1|"
    "12@|T2|13@|\r\n";

class MainWindowEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio: run tools/test-audio.sh start DIR and export its "
                            "variables";
        qputenv("PULSE_SINK", kSink.toUtf8());
        folder.createMainDatabase(true);
        QFile calls(folder.path() + QStringLiteral("calls.txt"));
        ASSERT_TRUE(calls.open(QIODevice::WriteOnly));
        calls.write(kCalls);
        calls.close();
        peer.start({QStringLiteral("--file"), calls.fileName()});
        ASSERT_FALSE(HasFatalFailure());

        QString error;
        ASSERT_TRUE(engine.create(&error)) << qPrintable(error);
        SettingsStore& s = engine.core().settings();
        // Line 1: extension 105 ("Interior"); line 2: a recorder line; line 3: extension 300.
        // None has a device: their recordings are handed in as files.
        const struct
        {
            int n;
            const char* id;
            int type;
        } lines[] = {{1, "105", 7}, {2, "102", 0}, {3, "300", 7}};
        for (const auto& line : lines) {
            s.SetParam_Boolean(QStringLiteral("Record channel%1").arg(line.n), true);
            s.SetParam_String(QStringLiteral("ID Channel%1").arg(line.n),
                              QString::fromLatin1(line.id));
            s.SetParam_Integer(QStringLiteral("Type Channel%1").arg(line.n), line.type);
        }
        s.SetParam_String(QStringLiteral("Orvane IP address"), QStringLiteral("127.0.0.1"));
        s.SetParam_String(QStringLiteral("Port Orvane"), peer.port());
        engine.core().connections().main.exec(
            QStringLiteral("INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                           "VALUES ('ana', ?, 'User', 'Ana Pop', '', 0, '1')"),
            {PasswordHash::hash(QStringLiteral("a1"))});
        window = std::make_unique<TDispecerat>(engine);
    }
    void TearDown() override
    {
        window.reset();
        qunsetenv("PULSE_SINK");
    }

    // A recording as line `n` hands it off: its audio file and its message file.
    void handOff(int n, const QString& time, const QString& lineId, int type,
                 const QByteArray& samples)
    {
        const QString drop = engine.core().folders().MessagesFolder;
        const QString code = QStringLiteral("2024031410%1").arg(n);
        TWave wave;
        writeLineWave(wave, samples);
        QFile wav(drop + QStringLiteral("A%1_%2.wav").arg(n).arg(code));
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write(wave.image());
        wav.close();
        QFile msg(drop + QStringLiteral("M%1_%2.msg").arg(n).arg(code));
        ASSERT_TRUE(msg.open(QIODevice::WriteOnly));
        const QString duration =
            QStringLiteral("00:00:%1").arg(samples.size() / kRate, 2, 10, QLatin1Char('0'));
        msg.write(QStringLiteral("2024-03-14\r\n%1\r\n%2\r\n%3\r\n%4\r\n%2\r\nA%5_%6.wav\r\n\r\n")
                      .arg(time, lineId, duration)
                      .arg(type)
                      .arg(n)
                      .arg(code)
                      .toUtf8());
    }

    // Ticks the queue pump (its own timer waits ten seconds first) until `done`.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
    {
        return QTest::qWaitFor(
            [&] {
                engine.archive().pump().TMVerificaTimer();
                return done();
            },
            timeoutMs);
    }

    int rowOf(const QString& kind)
    {
        CallListModel& list = engine.callList();
        for (int i = 0; i < list.rowCount(); ++i)
            if (list.rowAt(i).c10 == kind)
                return i;
        return -1;
    }

    // The background the grid drew in the time cell of `row`.
    QColor backgroundOf(int row)
    {
        CallListView& grid = *window->DBGrid1;
        const QRect cell = grid.visualRect(engine.callList().index(row, Col::C2));
        const QImage image = grid.viewport()->grab().toImage();
        return image.pixelColor(cell.left() + 2, cell.top() + 2);
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 5))};
    CallPeerProcess peer;
    RecorderEngine engine{clock, folder.path(), {}};
    std::unique_ptr<TDispecerat> window;
};

TEST_F(MainWindowEndToEndTest, AnOperatorLogsInSeesTheRowsPlaysTheLinkedRecordingAndLogsOut)
{
    // The login dialog comes at start-up; the operator types into it and presses Enter.
    auto* login = new QTimer(qApp);
    QObject::connect(login, &QTimer::timeout, login, [this, login] {
        if (QApplication::activeModalWidget() != window->Parola)
            return;
        login->stop();
        login->deleteLater();
        QTest::keyClicks(window->Parola->Edit1, QStringLiteral("ana"));
        QTest::keyClicks(window->Parola->Edit2, QStringLiteral("a1"));
        QTest::keyClick(window->Parola->Edit2, Qt::Key_Return);
    });
    login->start(20);
    window->resize(1200, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.core().user().nobody(); }, 10000));
    EXPECT_TRUE(window->DBGrid1->isVisible());

    // The calls come from the server first; then the lines' recordings are handed in.
    ASSERT_TRUE(pumpUntil([&] { return engine.callList().rowCount() == 2; }, 30000))
        << engine.core().events().lines().join(u'\n').toStdString();
    handOff(1, QStringLiteral("10:00:25"), QStringLiteral("105"), 7, toneSequence());
    handOff(2, QStringLiteral("10:04:00"), QStringLiteral("102"), 0, distinctSamples(kRate * 2));
    ASSERT_TRUE(pumpUntil(
        [&] {
            const int linked = rowOf(QStringLiteral("1"));
            return engine.callList().rowCount() == 3 && linked >= 0 &&
                   !engine.callList().rowAt(linked).c9.isEmpty();
        },
        30000));

    // Each row in its colour set: incoming calls 2, outgoing calls 3, recordings 1.
    const ColourSets& sets = engine.callListDisplay().colourSets;
    const QPalette palette = window->DBGrid1->palette();
    const struct
    {
        const char* kind;
        int set;
        bool recording;
    } rows[] = {{"1", 2, true}, {"2", 3, false}, {"0", 1, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        const int row = rowOf(QString::fromLatin1(r.kind));
        ASSERT_GE(row, 0);
        EXPECT_EQ(backgroundOf(row), resolveDesignColour(sets.set(r.set).background, palette));
        EXPECT_EQ(engine.callList().rowAt(row).c9.isEmpty(), !r.recording);
    }

    // A double-click on the linked row's call-type cell plays it into the output sink.
    MonitorRecording monitor(kSink);
    ASSERT_TRUE(monitor.started()) << "parec: " << monitor.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.samples().size() >= kRate / 2; }, 20000))
        << "the monitor of " << kSink.toStdString() << " delivers nothing";
    const int linked = rowOf(QStringLiteral("1"));
    const QString recordingId = engine.callList().rowAt(linked).c9;
    CallListView& grid = *window->DBGrid1;
    const QPoint c8 = grid.visualRect(engine.callList().index(linked, Col::C8)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, c8);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, c8);
    EXPECT_EQ(engine.playback().PlayingRecordingId(), recordingId);
    EXPECT_EQ(grid.playingRecordingId(), recordingId);
    EXPECT_EQ(window->Ribbon->currentIndex(), 1) << "the page of the playback actions";
    EXPECT_TRUE(window->Playback->Action19->isEnabled()) << "Pauză";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            monitor.samples();
            return engine.playback().state() == PlaybackControl::State::Idle;
        },
        60000));
    (void)QTest::qWaitFor([&] { return heardTones(monitor.samples()).hz.size() >= kToneHz.size(); },
                          20000);
    EXPECT_EQ(heardTones(monitor.samples()).hz, kToneHz);
    EXPECT_TRUE(grid.playingRecordingId().isEmpty());
    EXPECT_TRUE(window->Playback->Action5->isEnabled()) << "Redare";

    window->Action2->trigger();
    EXPECT_FALSE(window->DBGrid1->isVisible());
    EXPECT_TRUE(engine.core().user().nobody());
}

} // namespace
