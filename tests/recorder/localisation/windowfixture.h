#pragma once

#include "recorder/archive/databaseconnections.h"
#include "recorder/core/recordercore.h"
#include "recorder/core/recorderengine.h"
#include "recorder/core/tdispecerat.h"
#include "shared/database.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The recorder's main window over a program folder with the delivered translation table,
// shown and through its start-up.
class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        {
            Database main(QStringLiteral("prepare"), TestProgramFolder::key());
            main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
            prepare(main);
        }
        QString error;
        ASSERT_TRUE(engine.create(&error)) << qPrintable(error);
        window = std::make_unique<TDispecerat>(engine);
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return core.StartupDone; }, 5000));
    }
    // Settings and rows the recorder finds at its start.
    virtual void prepare(Database&) {}
    void switchTo(int language, bool rightAlignment = false)
    {
        engine.changeLanguage({language, rightAlignment, false});
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 11, 9), QTime(8, 30, 0))};
    RecorderEngine engine{clock, folder.path(), {}};
    RecorderCore& core = engine.core();
    std::unique_ptr<TDispecerat> window;
};
