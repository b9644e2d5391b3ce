#include "recorder/base/recorderfolders.h"

#include <QDir>

RecorderFolders RecorderFolders::compute(const QString& programFolder)
{
    RecorderFolders f;
    f.ProgramFolder = QDir::cleanPath(QDir(programFolder).absolutePath()) + u'/';
    f.DataFolder = f.ProgramFolder + QStringLiteral("Data/");
    f.RecordsFolder = f.ProgramFolder + QStringLiteral("Records/");
    f.MessagesFolder = f.ProgramFolder + QStringLiteral("Messages/");
    f.TempFolder = f.ProgramFolder + QStringLiteral("Temp/");
    return f;
}

void RecorderFolders::createMissing() const
{
    for (const QString& folder : {RecordsFolder, MessagesFolder, TempFolder})
        QDir().mkpath(folder);
}
