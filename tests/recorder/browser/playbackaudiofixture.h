#pragma once

// The main window's player over a stored recording on the real output device: ALSA's default
// device plays into the private PulseAudio of tools/test-audio.sh. Skipped when that sound
// server's variables are not exported (CALVETRA_TEST_AUDIO among them).
//
// The player's default device goes to the sound server's default sink for this process, which
// PULSE_SINK points at line8: no other test plays into or records from it, so nothing a test
// plays reaches another test's line. Such tests still run alone (SERIAL in CMake), so that
// their streams do not load the sound server while another test compares recorded bytes.
#include "recorder/archive/attachmentstore.h"
#include "recorder/audio/device/audioplayer.h"
#include "recorder/browser/playbackcontrol.h"
#include "tests/recorder/archive/ingestionfixture.h"

class PlaybackAudioFixture : public IngestionTest
{
protected:
    static inline const QString kSink = QStringLiteral("line8");

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio: run tools/test-audio.sh start DIR and export its "
                            "variables";
        qputenv("PULSE_SINK", kSink.toUtf8());
        IngestionTest::SetUp();
        if (HasFatalFailure())
            return;
        QDir().mkpath(core.folders().TempFolder);
        store = std::make_unique<AttachmentStore>(core.connections().log2, core.paths(),
                                                  core.folders().TempFolder, clock, core.repair(),
                                                  core.events());
        control = std::make_unique<PlaybackControl>(player, *store, core.TextMesaje);
        control->Activare(true);
    }

    void TearDown() override
    {
        control.reset();
        qunsetenv("PULSE_SINK");
    }

    TAudioPlayer player;
    std::unique_ptr<AttachmentStore> store;
    std::unique_ptr<PlaybackControl> control;
};
