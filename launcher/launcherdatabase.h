#pragma once

#include "shared/database.h"
#include "shared/settingsstore.h"

#include <QString>
#include <memory>

// The launcher's own connection to the main database "Data/MainDatabase.dbe" of its program
// folder, opened shared (the recorder may hold it open too) with the key of the database
// password setting, and the settings store over it. The file is opened only when it exists;
// without it, or when it cannot be opened (no password setting, another key, a damaged
// file), the connection stays closed, with a warning, and every setting keeps its default.
// The launcher only reads: it never creates the file.
class LauncherDatabase
{
public:
    static inline const QString kConnectionName = QStringLiteral("StartDatabase");
    static inline const QString kFileName = QStringLiteral("MainDatabase.dbe");

    // `dataFolder` ends with "/".
    explicit LauncherDatabase(const QString& dataFolder);

    bool isOpen() const { return m_db && m_db->isOpen(); }
    // Only while open.
    SettingsStore& settings() { return *m_settings; }
    Database& database() { return *m_db; }
    void close();

private:
    std::unique_ptr<Database> m_db;
    std::unique_ptr<SettingsStore> m_settings;
};
