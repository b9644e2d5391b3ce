// The status bar's indicators of the lines on the offscreen platform, with the delivered texts:
// one per line that is on, naming the line for a screen reader and in its tooltip.
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/recordids.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/lines/lineindicators.h"
#include "recorder/audio/lines/linewatch.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/base/runningconfig.h"
#include "shared/database.h"
#include "shared/translationstore.h"
#include "tests/support/deliveredtexts.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

TEST(LineIndicatorsTest, OneIndicatorPerLineThatIsOnAndAFailedOneIsRedAndNamed)
{
    TestProgramFolder folder;
    folder.createMainDatabase();
    Database db(QStringLiteral("CalvetraDatabase"), TestProgramFolder::key());
    db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
    TranslationStore translations;
    openDeliveredTexts(db, translations, 1); // English

    const RecorderFolders folders = RecorderFolders::compute(folder.path());
    folders.createMissing();
    ManualClock clock;
    RunningConfig config;
    // Line 3 is on with a device that is not there; the others are off.
    config.lines[2].active = true;
    config.lines[2].deviceName = QStringLiteral("unplugged");
    config.lines[2].id = QStringLiteral("Dispecer");
    RecordIdGenerator ids{clock};
    HandOffQueues queues;
    EventLog events{clock};
    AudioLines lines{clock, config, ids, folders, queues, [] {
                         return QStringList();
                     }};
    LineWatch watch{lines, config, events, translations, [] {
                        return QStringList();
                    }};
    LineIndicators bar(watch);
    bar.show();
    EXPECT_FALSE(bar.indicator(3)->isVisible()) << "nothing is shown before the lines start";

    lines.StartLinii();
    watch.start(); // the bar follows the watch by itself
    const QLabel* three = bar.indicator(3);
    ASSERT_TRUE(three->isVisible());
    EXPECT_EQ(three->accessibleName(), QStringLiteral("Line 3 (Dispecer): failed"));
    EXPECT_EQ(three->toolTip(), three->accessibleName());
    EXPECT_TRUE(three->text().endsWith(u'3'));
    EXPECT_TRUE(three->styleSheet().contains(QStringLiteral("#c00000")));
    for (int n : {1, 2, 4, 8}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(bar.indicator(n)->isVisible());
    }
    bar.applyTexts();
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("State of the audio lines"));
    ASSERT_EQ(events.lines().size(), 1);
    EXPECT_TRUE(events.lines()[0].endsWith(
        QStringLiteral("Line 3 (Dispecer): the device unplugged is not available; it is tried "
                       "again every 5 s")))
        << qPrintable(events.text());
}

} // namespace
