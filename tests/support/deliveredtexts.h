#pragma once

#include "recorder/archive/archiveschema.h"
#include "shared/database.h"
#include "shared/translationstore.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>

// Opens `store` on the delivered translation table (data/translate.tsv: id, then one text per
// language, TAB-separated) in `language`. The rows go into the "Translate" table of `db` when
// it holds none yet.
inline void openDeliveredTexts(Database& db, TranslationStore& store, int language,
                               bool forceRightToLeft = false)
{
    db.ensureTable(ArchiveSchema::kTranslateTable, ArchiveSchema::translate());
    const auto rows = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM \"Translate\""));
    if (!rows || rows->toLongLong() == 0) {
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
    if (!store.open(db))
        throw std::runtime_error("the translation table does not open");
    store.setState(LanguageState{language, false, forceRightToLeft});
}
