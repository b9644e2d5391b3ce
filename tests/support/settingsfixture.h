#pragma once

#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

// A fresh, empty encrypted database in a temporary folder and a settings store over it.
class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.open(folder.path() + QStringLiteral("main.dbe"), Database::OpenMode::CreateIfMissing);
    }

    TestProgramFolder folder;
    Database db{QStringLiteral("CalvetraDatabase"), TestProgramFolder::key()};
    SettingsStore s{db};
};
