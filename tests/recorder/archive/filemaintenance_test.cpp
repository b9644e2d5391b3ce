#include "recorder/archive/filemaintenance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

TEST(DelFilesFromDirTest, RemovesOnlyMatchingFilesAndNeverFollowsLinks)
{
    QTemporaryDir root;
    const QString temp = root.filePath(QStringLiteral("Temp")) + u'/';
    const QString outside = root.filePath(QStringLiteral("outside")) + u'/';
    QDir().mkpath(temp);
    QDir().mkpath(outside);
    for (const char* name :
         {"Temp_1.wav", "Temp_2", "temp_3.WAV", "Channel 1.wav", "Records.ini", ".Temp_hidden.wav"})
        touch(temp + QString::fromLatin1(name));
    touch(outside + QStringLiteral("keep.wav"));
    QDir().mkpath(temp + QStringLiteral("Temp_folder"));
    QFile::link(outside, temp + QStringLiteral("Temp_link"));

    DelFilesFromDir(temp, QStringLiteral("Temp_*.*"));

    QStringList left =
        QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left,
              (QStringList{QStringLiteral(".Temp_hidden.wav"), QStringLiteral("Channel 1.wav"),
                           QStringLiteral("Records.ini"), QStringLiteral("Temp_folder")}));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("keep.wav")));
}

TEST(DelFilesFromDirTest, MissingFolderIsNotAnError)
{
    EXPECT_EQ(
        DelFilesFromDir(QStringLiteral("/nonexistent/calvetra/Temp/"), QStringLiteral("Temp_*.*")),
        0);
}

} // namespace
