#pragma once

#include <QString>

// Whether a file can be created in `folder`: a file of a unique name is created there and
// removed again. The permission bits alone do not tell (a read-only file system, an immutable
// folder, a full disk do not show in them). On false, `reason` says what the system answered.
bool folderIsWritable(const QString& folder, QString* reason = nullptr);
