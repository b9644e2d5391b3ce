#pragma once

#include "recorder/archive/archiveschema.h"
#include "recorder/archive/calllineconsumer.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/queuepump.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/core/recordercore.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

// A call matching that answers what the test says, or asks the recorder's own matching when
// `real` is set.
struct ScriptedMatcher : CallMatcher
{
    std::function<CallMatch(const QString& p3)> answer = [](const QString&) {
        return CallMatch();
    };
    CallMatcher* real = nullptr;
    CallMatch cautaapel(const QString& p1, const QString& p2, const QString& p3, const QString& p4,
                        const QString& p5) override
    {
        return real ? real->cautaapel(p1, p2, p3, p4, p5) : answer(p3);
    }
};

// Call-detail lines are not what these tests feed the pump.
struct NoCallLines : CallLineConsumer
{
    Outcome adaugaapel(const QString&, QString&) override
    {
        ADD_FAILURE() << "no call-detail line expected";
        return Outcome::Done;
    }
    std::optional<QDate> archiveDayOf(const QString&) const override { return std::nullopt; }
};

class IngestionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase(true);
        QString error;
        ASSERT_TRUE(core.FormCreate(&error)) << qPrintable(error);
        writer = std::make_unique<CallRecordWriter>(core.connections(), core.paths(), core.repair(),
                                                    core.config());
        archive = std::make_unique<RecordingArchive>(core.archiveContext(), queues, matcher,
                                                     callLines, *writer);
        core.TextMesaje[10] = QStringLiteral("Mesaj");
        core.TextMesaje[35] = QStringLiteral("Inregistrator 10m");
    }

    // A hand-off as a line writes it: audio file and message file in the drop folder.
    QString handOff(const QString& code, const QString& lineId, int type,
                    const QByteArray& audio = lineWaveImage("line-audio-bytes"),
                    const QString& date = QStringLiteral("2024-03-14"),
                    const QTime& start = QTime(10, 0, 5))
    {
        const QString drop = core.folders().MessagesFolder;
        const QString audioName = LineFiles::audioFileName(1, code);
        QFile a(drop + audioName);
        EXPECT_TRUE(a.open(QIODevice::WriteOnly));
        a.write(audio);
        a.close();
        LineFiles::RecordingMessage m{*FormatDT::parseDate(date),
                                      start,
                                      lineId,
                                      QStringLiteral("00:00:12"),
                                      type,
                                      audioName,
                                      {}};
        const QString messageName = LineFiles::messageFileName(1, code);
        QFile f(drop + messageName);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(m.toBytes());
        return messageName;
    }

    std::vector<QVariantList> liveRows()
    {
        return core.connections().main.select(
            QStringLiteral("SELECT C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, CNP FROM "
                           "\"Records\" ORDER BY CNP"));
    }

    std::vector<QVariantList> dayRows(const QDate& day = QDate(2024, 3, 14))
    {
        const auto file = core.paths().callArchive(day);
        Database db(QStringLiteral("check"), TestProgramFolder::key());
        if (!DayArchive::openForReading(db, file.file, file.table))
            return {};
        return db.select(QStringLiteral("SELECT C3, C9, CNP FROM ") + file.table);
    }

    std::vector<QVariantList> attachments(const QString& line)
    {
        const auto file = core.paths().attachmentArchive(QDate(2024, 3, 14), line);
        Database db(QStringLiteral("check"), TestProgramFolder::key());
        if (!DayArchive::openForReading(db, file.file, file.table))
            return {};
        return db.select(QStringLiteral("SELECT C0, C1 FROM ") + file.table);
    }

    QStringList dropFolder() const
    {
        return QDir(core.folders().MessagesFolder).entryList(QDir::Files, QDir::Name);
    }

    // What the ingestion set aside: the entries of the drop folder's rejected folder.
    QStringList rejectedFiles() const
    {
        return QDir(core.folders().MessagesFolder + RecordingIngestion::kRejectedFolder)
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // A file of the drop folder as a test writes it by hand.
    void dropFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(core.folders().MessagesFolder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A call record as the call intake stores it, in "Records" and in the day archive.
    void storeCall(const QString& cnp, const char* time, const char* duration,
                   const QString& recordingId = {})
    {
        const QString sql =
            QStringLiteral("INSERT INTO %1 (C1, C2, C3, C4, C5, C6, C8, C9, C10, C11, CNP) "
                           "VALUES ('2024-03-14', ?, '105', '0744111222', 'T1', ?, 'Intrare', "
                           "?, '1', 1, ?)");
        const QVariantList values{QString::fromLatin1(time), QString::fromLatin1(duration),
                                  recordingId, cnp};
        core.connections().main.exec(sql.arg(QStringLiteral("\"Records\"")), values);
        const auto dayFile = core.paths().callArchive(QDate(2024, 3, 14));
        Database log(QStringLiteral("setup"), TestProgramFolder::key());
        DayArchive::openForWriting(log, dayFile.file, dayFile.table, ArchiveSchema::callRecord());
        log.exec(sql.arg(dayFile.table), values);
    }

    // Every row of "Records" and of the day archive of 14 March, in that order: C3, C4, C5, C6,
    // C9, C10, C12, CNP.
    std::vector<QVariantList> allRows()
    {
        const QString columns = QStringLiteral("SELECT C3, C4, C5, C6, C9, C10, C12, CNP FROM ");
        auto rows = core.connections().main.select(columns + QStringLiteral("\"Records\""));
        const auto file = core.paths().callArchive(QDate(2024, 3, 14));
        Database db(QStringLiteral("check"), TestProgramFolder::key());
        if (DayArchive::openForReading(db, file.file, file.table)) {
            const auto day = db.select(columns + file.table);
            rows.insert(rows.end(), day.begin(), day.end());
        }
        return rows;
    }

    // The rows (of both tables) whose column `index` of allRows() is `value`.
    std::vector<QVariantList> rowsWhere(int index, const QString& value)
    {
        std::vector<QVariantList> found;
        for (const QVariantList& row : allRows()) {
            if (row[index].toString() == value)
                found.push_back(row);
        }
        return found;
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 1, 0))};
    RecorderCore core{clock, folder.path()};
    HandOffQueues queues;
    ScriptedMatcher matcher;
    NoCallLines callLines;
    std::unique_ptr<CallRecordWriter> writer;
    std::unique_ptr<RecordingArchive> archive;
};
