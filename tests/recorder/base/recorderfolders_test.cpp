#include "recorder/base/recorderfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(RecorderFoldersTest, AWritableProgramFolderHasNoProblemAndKeepsNoTrialFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Data")));
    const RecorderFolders folders = RecorderFolders::compute(dir.path());
    EXPECT_EQ(folders.writeProblem(), QString());
    for (const QString& f : {folders.ProgramFolder, folders.DataFolder, folders.RecordsFolder,
                             folders.MessagesFolder, folders.TempFolder})
        EXPECT_TRUE(QDir(f).entryList(QDir::Files | QDir::Hidden).isEmpty()) << qPrintable(f);
}

TEST(RecorderFoldersTest, AFolderThatCannotBeWrittenIsNamed)
{
    const struct
    {
        const char* name;
        const char* blocked; // made a file instead of a folder; empty: the folder is read-only
        const char* named;
    } cases[] = {
        {"Messages is a file", "Messages", "Messages/"},
        {"Temp is a file", "Temp", "Temp/"},
        {"Records is a file", "Records", "Records/"},
        {"Data is a file", "Data", "Data/"},
        {"a read-only program folder", "", "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString blocked = QString::fromLatin1(c.blocked);
        if (blocked.isEmpty()) {
            if (::geteuid() == 0)
                continue; // root writes into read-only folders; the end-to-end test covers it
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
        } else {
            QFile f(dir.path() + u'/' + blocked);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const QString problem = RecorderFolders::compute(dir.path()).writeProblem();
        EXPECT_TRUE(problem.startsWith(QStringLiteral("the program folder cannot be written")))
            << qPrintable(problem);
        EXPECT_TRUE(problem.contains(QString::fromLatin1(c.named))) << qPrintable(problem);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    }
}

} // namespace
