#pragma once

#include "shared/database.h"

// The recorder's named connections, so that a day archive can be open while the main
// database stays open. The in-memory database "MEMORY" is attached to the connection that
// needs it (Database::attachInMemory).
struct DatabaseConnections
{
    explicit DatabaseConnections(const DatabaseKey& key)
        : main(QStringLiteral("CalvetraDatabase"), key), log1(QStringLiteral("CalvetraLog1"), key),
          log2(QStringLiteral("CalvetraLog2"), key), log3(QStringLiteral("CalvetraLog3"), key),
          raport(QStringLiteral("CalvetraRaport"), key)
    {}

    Database main;   // the main database (settings, texts, users, live table)
    Database log1;   // storing rows and attachments, switched per write
    Database log2;   // reading attachments
    Database log3;   // matching calls and recordings
    Database raport; // the filter, opened alone
};
