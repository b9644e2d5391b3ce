#pragma once

#include "recorder/archive/archiveschema.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <gtest/gtest.h>

// Which table of a damaged main database holds the thousands of rows that the damage hits.
enum class DamagedTable
{
    Parameters,
    Records,
};

// A main database at `path` ("Monitor rows" 300, one row in "Records") whose table `big` holds
// thousands of rows over many pages, with a page in the middle of the file - one of that
// table's - damaged on disk. The first rows of both tables lie before the damage, so opening
// the file works and the damage shows only when a statement reads or writes that page.
inline void makeDamagedMainDatabase(const QString& path, DamagedTable big)
{
    {
        Database db(QStringLiteral("build"), TestProgramFolder::key());
        db.open(path, Database::OpenMode::CreateIfMissing);
        SettingsStore settings(db);
        ASSERT_TRUE(settings.SetParam_Integer(QStringLiteral("Monitor rows"), 300));
        db.createTable(ArchiveSchema::kRecordsTable, ArchiveSchema::callRecord());
        db.exec(QStringLiteral("INSERT INTO Records (CNP) VALUES (?)"),
                {QStringLiteral("%1").arg(1, 25, 10, QChar(u'0'))});
        const QString fill =
            big == DamagedTable::Parameters
                ? QStringLiteral("INSERT INTO Parameters (cxn, cx1) SELECT 'Filler ' || i, "
                                 "printf('%030d', i) FROM n")
                : QStringLiteral("INSERT INTO Records (C3, C7, CNP) SELECT '001', "
                                 "'00:00:10', printf('%025d', i) FROM n WHERE i > 1");
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                               "FROM n WHERE i < 4000) ") +
                fill);
        db.close();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_GT(file.size(), 150 * 1024);
    ASSERT_TRUE(file.seek(file.size() / 2 / 1024 * 1024));
    file.write(QByteArray(1024, '\xA5'));
}
