#pragma once

#include "shared/languagestate.h"

#include <QString>
#include <QStringList>

struct CallRecordRow;

// What the audit rows written by the recorder name, as the trail stores it (in the same words
// whatever the interface language, so that rows of different days read alike).
namespace AuditObjects {

// A call as an operator finds it again in the list: "2024-03-14 10:00:05, line 001,
// number 0722111222, recording 2024031410000512345678" (the number "-" when it has none).
QString call(const CallRecordRow& row);
// A recording saved into `file`: the call, " -> ", the file.
QString saved(const CallRecordRow& row, const QString& file);
// The changes of a language save: "language: Română -> English", "right alignment: false ->
// true", "right to left: ..." for what changed (`names` the languages by number); empty when
// nothing did.
QString languageChange(const LanguageState& before, const LanguageState& after,
                       const QStringList& names);

} // namespace AuditObjects
