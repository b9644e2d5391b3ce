#pragma once

#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>

// Adds the rows of the delivered translation table (data/translate.tsv: id, then one text per
// language, TAB-separated) to the table "Translate" of `db`, in one transaction.
inline void insertDeliveredTexts(Database& db)
{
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
}

// Fills the table "Translate" of the main database `databaseFile` with the delivered
// translation table and sets the language.
inline void fillDeliveredTexts(const QString& databaseFile, int language,
                               bool forceRightToLeft = false)
{
    Database db(QStringLiteral("setup"), TestProgramFolder::key());
    db.open(databaseFile, Database::OpenMode::ExistingOnly);
    insertDeliveredTexts(db);
    SettingsStore s(db);
    s.SetParam_Integer(QStringLiteral("Language"), language);
    s.SetParam_Boolean(QStringLiteral("Force right to left"), forceRightToLeft);
}

// The main database of a test program folder with the delivered translation table and a
// language.
inline void createDatabaseWithTexts(const TestProgramFolder& folder, int language,
                                    bool forceRightToLeft = false)
{
    folder.createMainDatabase();
    fillDeliveredTexts(folder.mainDatabase(), language, forceRightToLeft);
}
