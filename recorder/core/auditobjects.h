#pragma once

#include "shared/languagestate.h"

#include <QString>
#include <QStringList>

struct CallRecordRow;
class StorageTexts;

// What the audit rows written by the recorder name, in the interface language of the moment
// they are written (as every text of the trail's window).
namespace AuditObjects {

// A call as an operator finds it again in the list: date and time, line, number ("-" when it
// has none) and recording id, e.g. "2024-03-14 10:00:05, linia 001, numărul 0722111222,
// înregistrarea 2024031410000512345678".
QString call(const StorageTexts& texts, const CallRecordRow& row);
// A recording saved into `file`: the call, " → ", the file.
QString saved(const StorageTexts& texts, const CallRecordRow& row, const QString& file);
// The changes of a language save, each "what: old → new" (the language by its name from
// `names`, the two flags as yes or no), joined by "; "; empty when nothing changed.
QString languageChange(const StorageTexts& texts, const LanguageState& before,
                       const LanguageState& after, const QStringList& names);

} // namespace AuditObjects
