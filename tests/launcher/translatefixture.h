#pragma once

#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <QStringList>

// The main database of a test program folder with the delivered translation table
// (data/translate.tsv: id, then one text per language, TAB-separated) and a language.
inline void createDatabaseWithTexts(const TestProgramFolder& folder, int language,
                                    bool forceRightToLeft = false)
{
    folder.createMainDatabase();
    Database db(QStringLiteral("setup"), TestProgramFolder::key());
    db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
    QFile file(QStringLiteral(CALVETRA_SOURCE_DIR "/data/translate.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("data/translate.tsv is missing");
    Transaction t(db);
    while (!file.atEnd()) {
        QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
        if (fields.size() < 2)
            continue;
        const QString id = fields.takeFirst();
        db.exec(QStringLiteral("INSERT INTO \"Translate\" (C0, C1) VALUES (?, ?)"),
                {id, fields.join(QStringLiteral("\r\n"))});
    }
    t.commit();
    SettingsStore s(db);
    s.SetParam_Integer(QStringLiteral("Language"), language);
    s.SetParam_Boolean(QStringLiteral("Force right to left"), forceRightToLeft);
}
