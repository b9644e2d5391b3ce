#pragma once

#include "recorder/archive/archiveschema.h"
#include "shared/database.h"
#include "shared/translationstore.h"
#include "tests/support/translatefixture.h"

#include <stdexcept>

// Opens `store` on the delivered translation table in `language`. The rows go into the
// "Translate" table of `db` when it holds none yet.
inline void openDeliveredTexts(Database& db, TranslationStore& store, int language,
                               bool forceRightToLeft = false)
{
    db.ensureTable(ArchiveSchema::kTranslateTable, ArchiveSchema::translate());
    const auto rows = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM \"Translate\""));
    if (!rows || rows->toLongLong() == 0)
        insertDeliveredTexts(db);
    if (!store.open(db))
        throw std::runtime_error("the translation table does not open");
    store.setState(LanguageState{language, false, forceRightToLeft});
}
