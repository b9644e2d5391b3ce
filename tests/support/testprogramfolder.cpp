#include "tests/support/testprogramfolder.h"

#include "recorder/archive/archiveschema.h"
#include "shared/database.h"
#include "shared/settingsstore.h"

#include <QDir>
#include <QFile>

TestProgramFolder::TestProgramFolder(const QString& parentFolder)
    : m_dir(parentFolder + QStringLiteral("/calvetra-XXXXXX"))
{
    QDir().mkpath(dataFolder());
    QFile conf(dataFolder() + QStringLiteral("database.conf"));
    if (conf.open(QIODevice::WriteOnly))
        conf.write("DatabasePassword=" + kPassword.toUtf8() + "\n");
}

TestProgramFolder::TestProgramFolder()
{
    QDir().mkpath(dataFolder());
    QFile conf(dataFolder() + QStringLiteral("database.conf"));
    if (conf.open(QIODevice::WriteOnly))
        conf.write("DatabasePassword=" + kPassword.toUtf8() + "\n");
}

const DatabaseKey& TestProgramFolder::key()
{
    static const DatabaseKey k = DatabaseKey::derive(kPassword);
    return k;
}

void TestProgramFolder::createMainDatabase(bool withRecords) const
{
    Database db(QStringLiteral("CalvetraDatabase"), key());
    db.open(mainDatabase(), Database::OpenMode::CreateIfMissing);
    SettingsStore(db).Param_Exists(QStringLiteral("Language"));
    db.createTable(ArchiveSchema::kTranslateTable, ArchiveSchema::translate());
    db.createTable(ArchiveSchema::kUsersTable, ArchiveSchema::users());
    if (withRecords)
        db.createTable(ArchiveSchema::kRecordsTable, ArchiveSchema::callRecord());
}
