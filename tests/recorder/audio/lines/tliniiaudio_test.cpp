// The lines window on the offscreen platform: what it shows of the lines' players.
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/recordids.h"
#include "recorder/audio/device/audioplayer.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/lines/linelook.h"
#include "recorder/audio/lines/tliniiaudio.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/base/runningconfig.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QColor colourOf(const LineColour& c)
{
    return QColor(c.red, c.green, c.blue);
}

class LinesWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folders = RecorderFolders::compute(dir.path() + QStringLiteral("/"));
        folders.createMissing();
        texts[31] = QStringLiteral("Linia");
        texts[32] = QStringLiteral("inactivă");
        config.lines[1].active = true;
        lines = std::make_unique<AudioLines>(clock, config, texts, ids, folders, queues,
                                             [] { return QStringList(); });
        window = std::make_unique<TLiniiAudio>(*lines);
        window->sd->setOption(QFileDialog::DontUseNativeDialog);
    }

    QColor shownButtonColour(int n, int position) const
    {
        return window->lineControls(n).But[size_t(position - 1)]->palette().color(QPalette::Button);
    }

    static void send(QWidget* widget, QEvent::Type type)
    {
        QEvent event(type);
        QApplication::sendEvent(widget, &event);
    }

    QTemporaryDir dir;
    RecorderFolders folders;
    ManualClock clock;
    RunningConfig config;
    MessageTexts texts;
    RecordIdGenerator ids{clock};
    HandOffQueues queues;
    std::unique_ptr<AudioLines> lines;
    std::unique_ptr<TLiniiAudio> window;
};

TEST_F(LinesWindowTest, ShowsEachLinesCaptionButtonsAndMeter)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Agendă casuţe vocale"));
    lines->player(2).ActivareLinia(true);
    lines->player(3).ActivareLinia(false);
    const auto& two = window->lineControls(2);
    const auto& three = window->lineControls(3);
    EXPECT_EQ(two.Label->text(), QStringLiteral("Linia 2"));
    EXPECT_EQ(three.Label->text(), QStringLiteral("Linia 3 (inactivă)"));
    EXPECT_EQ(two.LbDur->text(), QStringLiteral("  "));

    for (int position = 1; position <= 10; ++position) {
        SCOPED_TRACE(position);
        EXPECT_EQ(two.But[size_t(position - 1)]->isEnabled(), position == 1 || position == 8);
        EXPECT_FALSE(three.But[size_t(position - 1)]->isEnabled());
        EXPECT_EQ(shownButtonColour(2, position), colourOf(kButtonNormalColour));
        EXPECT_EQ(shownButtonColour(3, position), colourOf(kButtonInactiveColour));
        EXPECT_FALSE(two.But[size_t(position - 1)]->accessibleName().isEmpty());
    }
    EXPECT_EQ(two.But[0]->toolTip(), QStringLiteral("Redare"));
    EXPECT_EQ(two.But[8]->text(), QStringLiteral("+"));
    EXPECT_EQ(two.But[9]->text(), QStringLiteral("-"));

    // Level 36 lights four segments, each in its own colour.
    lines->player(2).Volum(36);
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(two.VolCh[size_t(k - 1)]->palette().color(QPalette::Window),
                  colourOf(meterSegmentColour(k, 4)));
    }
    lines->player(2).Volum(0);
    EXPECT_EQ(two.VolCh[0]->palette().color(QPalette::Window), colourOf(kMeterOffColour));
}

TEST_F(LinesWindowTest, ButtonsUnderTheMouseTakeTheHoverColourOnlyOnAnActiveLine)
{
    lines->player(2).ActivareLinia(true);
    lines->player(3).ActivareLinia(false);
    QToolButton* play = window->lineControls(2).But[0];
    send(play, QEvent::Enter);
    EXPECT_EQ(shownButtonColour(2, 1), colourOf(kButtonHoverColour));
    send(play, QEvent::Leave);
    EXPECT_EQ(shownButtonColour(2, 1), colourOf(kButtonNormalColour));

    send(window->lineControls(3).But[0], QEvent::Enter);
    send(window->lineControls(3).But[0], QEvent::Leave);
    EXPECT_EQ(shownButtonColour(3, 1), colourOf(kButtonInactiveColour));

    send(window->AdvSmoothButton1, QEvent::Enter);
    EXPECT_EQ(window->AdvSmoothButton1->palette().color(QPalette::Button),
              colourOf(kButtonHoverColour));
    EXPECT_EQ(window->AdvSmoothButton1->focusPolicy() & Qt::TabFocus, 0) << "not a tab stop";
}

TEST_F(LinesWindowTest, SaveProposesTheLinesNameAndRemembersTheFolder)
{
    lines->player(2).ActivareLinia(true);
    TWave wave;
    writeLineWave(wave, distinctSamples(16000));
    lines->player(2).Play().SetWave(&wave);

    const QString target = dir.path() + QStringLiteral("/first.wav");
    QStringList proposed;
    QStringList shownFolders;
    // Whether each answer found the window's save dialog up. The answer checks nothing itself
    // and closes whatever dialog is up, so that a fault fails the test instead of leaving a
    // dialog waiting.
    QList<bool> asked;
    const auto answer = [&](const QString& path) {
        QTimer::singleShot(0, window.get(), [&, path] {
            QWidget* modal = QApplication::activeModalWidget();
            asked << (modal == window->sd && window->sd->isVisible());
            if (!asked.constLast()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                return;
            }
            proposed << QFileInfo(window->sd->selectedFiles().value(0)).fileName();
            shownFolders << window->sd->directory().absolutePath();
            if (path.isEmpty()) {
                window->sd->reject();
            } else {
                window->sd->selectFile(path);
                static_cast<QDialog*>(window->sd)->accept();
            }
        });
    };
    answer(target);
    window->SaveClick(2);
    QApplication::processEvents(); // an answer whose dialog never came
    ASSERT_EQ(asked, QList<bool>{true});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), wave.image());

    answer(QString());
    window->SaveClick(2);
    QApplication::processEvents();
    EXPECT_EQ(asked, (QList<bool>{true, true}));
    EXPECT_EQ(proposed, QStringList({QStringLiteral("Export Canal 2.wav"),
                                     QStringLiteral("Export Canal 2.wav")}));
    EXPECT_EQ(shownFolders, QStringList({QDir(QDir::homePath()).absolutePath(),
                                         QDir(dir.path()).absolutePath()}));

    // Nothing to save on a line without audio: no dialog.
    lines->player(4).ActivareLinia(true);
    answer(QString());
    window->SaveClick(4);
    QApplication::processEvents();
    EXPECT_EQ(asked, (QList<bool>{true, true, false}));
}

TEST_F(LinesWindowTest, ClosingOnlyHides)
{
    window->show();
    ASSERT_TRUE(window->isVisible());
    window->AdvSmoothButton1->click();
    EXPECT_FALSE(window->isVisible());
    window->show();
    EXPECT_TRUE(window->isVisible()) << "the same window shows again";
    window->hide();
}

} // namespace
