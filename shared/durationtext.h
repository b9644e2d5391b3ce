#pragma once

#include <QString>

// Duration texts "HH:MM:SS": whole seconds split into hours, minutes and seconds, each written
// with at least two digits (hours may take more).

// From milliseconds; a fraction of a second is dropped.
QString Calculeazadurata(qint64 milliseconds);
// From seconds.
QString DurataRec(qint64 seconds);
