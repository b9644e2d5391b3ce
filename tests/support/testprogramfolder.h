#pragma once

#include "shared/databasekey.h"

#include <QString>
#include <QTemporaryDir>

// A temporary program folder with "Data/database.conf", and on request the main database with
// its delivered tables, as the admin tool creates it.
class TestProgramFolder
{
public:
    static inline const QString kPassword = QStringLiteral("test database password");

    TestProgramFolder();
    // The same below `parentFolder` (a file system of the test's own).
    explicit TestProgramFolder(const QString& parentFolder);

    QString path() const { return m_dir.path() + u'/'; }
    QString dataFolder() const { return path() + QStringLiteral("Data/"); }
    QString mainDatabase() const { return dataFolder() + QStringLiteral("MainDatabase.dbe"); }
    // The key derived from kPassword (derived once per test process).
    static const DatabaseKey& key();
    // Creates the main database with "Parameters", "Translate" and "Users" (no "Records").
    void createMainDatabase(bool withRecords = false) const;

private:
    QTemporaryDir m_dir;
};
