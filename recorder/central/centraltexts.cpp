#include "recorder/central/centraltexts.h"

#include "recorder/base/storagetexts.h"

namespace CentralTexts {

QString status(const StorageTexts& texts, const CentralBacklog& backlog)
{
    const QStringList values{QString::number(backlog.entries)};
    return backlog.problem.isEmpty() ? texts.message(QStringLiteral("ID1500"), values)
                                     : texts.message(QStringLiteral("ID1501"), values);
}

QString nearLimitEvent(const StorageTexts& texts, qint64 entries, qint64 limit)
{
    return texts.message(QStringLiteral("ID1502"),
                         {QString::number(entries), QString::number(limit)});
}

QString unusableEvent(const StorageTexts& texts, const QString& problem)
{
    return texts.message(QStringLiteral("ID1504"), {problem});
}

QString panelName(const StorageTexts& texts)
{
    return texts.message(QStringLiteral("ID1503"), {});
}

} // namespace CentralTexts
