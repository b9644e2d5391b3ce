#pragma once

#include <QString>

// Deletes the files of folder `dDir` whose names match the wildcard `Mask` ("Temp_*.*").
// Folders and hidden files are left; a link that points to a folder is removed itself, never
// followed. A missing folder and files that cannot be deleted are passed over silently.
// Returns how many entries were removed.
int DelFilesFromDir(const QString& dDir, const QString& Mask);
