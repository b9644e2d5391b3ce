#include "recorder/archive/packtable.h"

#include "recorder/archive/archiveschema.h"
#include "shared/database.h"

#include <algorithm>

namespace LiveTableTrim {

qint64 trimThreshold(int monitorRows)
{
    // 1.5 × m is a whole number for even m and ends in .5 for odd m; there the even neighbour
    // of the two candidates is taken.
    const qint64 m = std::max(1, monitorRows);
    const qint64 down = m + m / 2;
    if (m % 2 == 0)
        return down;
    return down % 2 == 0 ? down : down + 1;
}

bool trimNeeded(qint64 rowCount, int monitorRows)
{
    return rowCount > trimThreshold(monitorRows);
}

} // namespace LiveTableTrim

int PackTable(Database& main, int monitorRows)
{
    try {
        const int keep = std::max(1, monitorRows);
        const QString records = quoteIdentifier(ArchiveSchema::kRecordsTable);
        const QString count = QStringLiteral("SELECT count(*) FROM ") + records;
        if (!LiveTableTrim::trimNeeded(main.selectValue(count)->toLongLong(), keep))
            return 0;
        Transaction transaction(main);
        // Counted again under the write lock: another connection may have changed the table.
        const qint64 rows = main.selectValue(count)->toLongLong();
        if (!LiveTableTrim::trimNeeded(rows, keep))
            return 0;
        const qint64 surplus = std::min<qint64>(rows - keep, LiveTableTrim::kMaxDeletionsPerTrim);
        // Oldest first: the record id sorts in creation order; rowid settles equal ids.
        main.exec(QStringLiteral("DELETE FROM ") + records +
                      QStringLiteral(" WHERE rowid IN (SELECT rowid FROM ") + records +
                      QStringLiteral(" ORDER BY CNP, rowid LIMIT ?)"),
                  {surplus});
        const int deleted = main.changes();
        transaction.commit();
        return deleted;
    } catch (const std::exception& e) {
        // The transaction has rolled back; the next insert above the threshold tries again.
        qWarning("trimming \"Records\": %s", e.what());
        return 0;
    }
}
