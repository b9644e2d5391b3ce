#pragma once

// A program folder for a benchmark, below the current folder: its database password setting,
// a new main database with "Records", and the running recorder's engine over it (no capture
// devices unless the benchmark gives them). Removed when the benchmark ends.

#include "recorder/archive/archiveschema.h"
#include "recorder/core/recorderengine.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/databasekey.h"
#include "shared/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

struct BenchProgramFolder
{
    explicit BenchProgramFolder(const char* name)
        : dir(QDir::currentPath() + u'/' + QString::fromLatin1(name) + QStringLiteral("-XXXXXX"))
    {}

    // False, with the reason on standard error, when the engine cannot start.
    bool make()
    {
        static const QByteArray kPassword = "benchmark password";
        QDir().mkpath(dir.path() + QStringLiteral("/Data"));
        QFile conf(dir.path() + QStringLiteral("/Data/database.conf"));
        conf.open(QIODevice::WriteOnly);
        conf.write("DatabasePassword=" + kPassword + "\n");
        conf.close();
        {
            Database db(QStringLiteral("setup"), DatabaseKey::derive(QString::fromUtf8(kPassword)));
            db.open(dir.path() + QStringLiteral("/Data/MainDatabase.dbe"),
                    Database::OpenMode::CreateIfMissing);
            SettingsStore(db).Param_Exists(QStringLiteral("Language"));
            db.createTable(ArchiveSchema::kRecordsTable, ArchiveSchema::callRecord());
        }
        engine = std::make_unique<RecorderEngine>(clock, dir.path() + u'/', captureDevices);
        QString error;
        if (!engine->create(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        return true;
    }

    QTemporaryDir dir;
    SystemClock clock;
    // The capture devices the engine's lines see; none unless a benchmark sets them.
    std::function<QStringList()> captureDevices = [] {
        return QStringList();
    };
    std::unique_ptr<RecorderEngine> engine;
};
