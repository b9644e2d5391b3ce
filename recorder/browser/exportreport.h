#pragma once

#include <QString>

class StorageTexts;

// What "Salvează" and "Exportă" say when they end, in the interface language.
namespace ExportReport {

// "31 fișiere exportate în /home/ana/apeluri" (one file: "1 fișier exportat în …"), followed
// by how many rows could not be exported when there were any.
QString done(const StorageTexts& texts, int written, int failed, const QString& folder);
// The save into `file` did not happen.
QString saveFailed(const StorageTexts& texts, const QString& file);

} // namespace ExportReport
