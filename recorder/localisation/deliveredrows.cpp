#include "recorder/localisation/deliveredrows.h"

#include "recorder/localisation/clipboardrows.h"
#include "shared/database.h"

#include <QFile>

namespace DeliveredRows {

std::optional<int> refill(const QString& mainDatabase, const DatabaseKey& key,
                          const QString& deliveredFile)
{
    QFile file(deliveredFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("refilling the translation table: %s cannot be read", qPrintable(deliveredFile));
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(file.readAll());
    try {
        Database db(QStringLiteral("CalvetraRefill"), key);
        db.open(mainDatabase, Database::OpenMode::ExistingOnly);
        const std::optional<int> added = ClipboardRows::addMissingRows(db, text);
        if (!added)
            qWarning("refilling the translation table: %s is not a translation table",
                     qPrintable(deliveredFile));
        return added;
    } catch (const std::exception& e) {
        qWarning("refilling the translation table of %s: %s", qPrintable(mainDatabase), e.what());
        return std::nullopt;
    }
}

} // namespace DeliveredRows
