#pragma once

#include "recorder/archive/callrecordrow.h"

// A call record of `extension` and kind `kind` whose record id is the `n`-th in creation
// order: an incoming call on 2024-03-14, n seconds after ten, without trunk, durations or
// recording.
inline CallRecordRow sampleCallRow(int n, const QString& extension, const QString& kind)
{
    CallRecordRow row;
    row.c1 = QDate(2024, 3, 14);
    row.c2 = QTime(10, 0).addSecs(n);
    row.c3 = extension;
    row.c4 = QStringLiteral("0722%1").arg(n, 6, 10, QLatin1Char('0'));
    row.c8 = QStringLiteral("Apel intrare");
    row.c10 = kind;
    row.c11 = true;
    row.cnp = QStringLiteral("20240314100000000%1").arg(n, 8, 10, QLatin1Char('0'));
    return row;
}
