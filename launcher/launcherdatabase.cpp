#include "launcher/launcherdatabase.h"

#include "shared/databasekey.h"
#include "shared/guarded.h"

#include <QFileInfo>

LauncherDatabase::LauncherDatabase(const QString& dataFolder)
{
    const QString path = dataFolder + kFileName;
    if (!QFileInfo(path).isFile())
        return;
    guarded("opening the launcher's main database", [&] {
        auto db = std::make_unique<Database>(
            kConnectionName, DatabaseKey::derive(DatabasePassword::load(dataFolder)));
        db->open(path, Database::OpenMode::ExistingOnly, Database::Sharing::Shared);
        m_db = std::move(db);
        m_settings = std::make_unique<SettingsStore>(*m_db);
    });
}

void LauncherDatabase::close()
{
    m_settings.reset();
    if (m_db)
        m_db->close();
}
