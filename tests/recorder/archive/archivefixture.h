#pragma once

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/attachmentstore.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/base/eventlog.h"
#include "shared/database.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// A program folder with the recorder's connections, the event log, the repair on open and the
// attachment store, as the main window holds them.
class ArchiveFixture : public ::testing::Test
{
protected:
    QString recordsFolder() const { return folder.path() + QStringLiteral("Records/"); }
    QString tempFolder() const { return folder.path() + QStringLiteral("Temp/"); }

    // Stores an attachment row the way the ingestion does, on the writing connection.
    // A null `audio` gives a row stored without audio.
    void storeAttachment(const QDate& day, const QString& line, const QString& IDr,
                         const QByteArray& audio)
    {
        const auto archive = paths.attachmentArchive(day, line);
        DayArchive::openForWriting(connections.log1, archive.file, archive.table,
                                   ArchiveSchema::attachment());
        connections.log1.exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(archive.table) +
                                  QStringLiteral(" (C0, C1) VALUES (?, ?)"),
                              {IDr, audio.isNull() ? QVariant() : QVariant(audio)});
        connections.log1.close();
    }

    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Overwrites `count` bytes starting at `offset` (negative: the middle of the file).
    static void damage(const QString& path, qint64 count, qint64 offset = -1)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(offset < 0 ? f.size() / 2 : offset));
        f.write(QByteArray(count, '\xA5'));
    }
    // The names in the folder of `file`, sorted.
    static QStringList siblings(const QString& file)
    {
        return QFileInfo(file).dir().entryList(QDir::Files, QDir::Name);
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 0))};
    ArchivePaths paths{recordsFolder()};
    DatabaseConnections connections{TestProgramFolder::key()};
    EventLog events{clock};
    DatabaseRepair repair{clock, events};
    AttachmentStore store{connections.log2, paths, tempFolder(), clock, repair, events};
};
