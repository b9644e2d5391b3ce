#include "shared/durationtext.h"

QString DurataRec(qint64 seconds)
{
    const QChar zero(u'0');
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, zero)
        .arg((seconds % 3600) / 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

QString Calculeazadurata(qint64 milliseconds)
{
    return DurataRec(milliseconds / 1000);
}
