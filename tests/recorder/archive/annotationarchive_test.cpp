#include "recorder/archive/annotationarchive.h"
#include "recorder/archive/archivepaths.h"
#include "recorder/archive/callrecordrow.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class AnnotationArchiveTest : public ::testing::Test
{
protected:
    TestProgramFolder folder;
    ArchivePaths paths{folder.path() + QStringLiteral("Records/")};
    AnnotationArchive archive{paths, TestProgramFolder::key()};
    const QDate day{2024, 10, 31};
    const QDateTime at{day, QTime(12, 0, 5)};
};

TEST_F(AnnotationArchiveTest, NotesAndHoldsOfADayLieEncryptedBesideItsCallArchive)
{
    const QString cnp = QStringLiteral("2024103112000500000000001");
    archive.writeNote(day, cnp, {QStringLiteral("martor: Ion Popescu"), QStringLiteral("ana"), at});
    archive.setHold(day, cnp, {QStringLiteral("sam"), at});
    archive.writeNote(day, QStringLiteral("2"),
                      {QStringLiteral("alta"), QStringLiteral("ana"), at});

    const QString file = archive.fileOf(day);
    EXPECT_EQ(file,
              paths.dirrecord(QStringLiteral("2024-10-31")) + QStringLiteral("Notes_20241031.dbe"));
    EXPECT_EQ(AnnotationArchive::fileBeside(paths.callArchive(day)), file);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("Popescu"));

    // Another object over the same folder (a restart) reads the same.
    AnnotationArchive again(paths, TestProgramFolder::key());
    const auto all = again.ofDay(day);
    ASSERT_EQ(all.size(), 2u);
    const RowAnnotations& first = all.at(cnp);
    EXPECT_EQ(first.note,
              (CallNote{QStringLiteral("martor: Ion Popescu"), QStringLiteral("ana"), at}));
    EXPECT_EQ(first.hold, (EvidenceHold{QStringLiteral("sam"), at}));
    EXPECT_FALSE(all.at(QStringLiteral("2")).hold);
    EXPECT_EQ(again.dayHold(day), AnnotationArchive::DayHold::Held);

    again.liftHold(day, cnp);
    EXPECT_EQ(archive.dayHold(day), AnnotationArchive::DayHold::None);
    EXPECT_TRUE(archive.ofDay(day).at(cnp).note);
    // A day without annotations has no file, and reading it makes none.
    EXPECT_TRUE(archive.ofDay(day.addDays(1)).empty());
    EXPECT_EQ(archive.dayHold(day.addDays(1)), AnnotationArchive::DayHold::None);
    EXPECT_FALSE(QFile::exists(archive.fileOf(day.addDays(1))));
}

TEST_F(AnnotationArchiveTest, AFileThatDoesNotReadMayHoldEvidence)
{
    archive.setHold(day, QStringLiteral("1"), {QStringLiteral("sam"), at});
    QFile file(archive.fileOf(day));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_EQ(archive.dayHold(day), AnnotationArchive::DayHold::Unreadable);
    EXPECT_ANY_THROW(archive.ofDay(day));
}

TEST_F(AnnotationArchiveTest, ARowIsKeptUnderItsDateElseTheDayOfItsRecordId)
{
    CallRecordRow row;
    row.cnp = QStringLiteral("2024031409300000000000001");
    EXPECT_EQ(AnnotationArchive::dayOf(row), QDate(2024, 3, 14));
    row.c1 = QDate(2024, 3, 13);
    EXPECT_EQ(AnnotationArchive::dayOf(row), QDate(2024, 3, 13));
    row.c1 = {};
    row.cnp = QStringLiteral("x");
    EXPECT_FALSE(AnnotationArchive::dayOf(row).isValid());
}

} // namespace
