#pragma once

#include <QString>

// What the programs write is readable by the account that runs them only: recordings,
// call-detail lines and the database password are nobody else's business on a shared machine.
namespace OwnerOnly {

// The mode of a file this system creates, and of a folder.
inline constexpr unsigned kFileMode = 0600;
inline constexpr unsigned kFolderMode = 0700;

// Sets the file mode creation mask of the process to 077, so that every file and folder it
// creates from now on, through whichever library, has no group or other bits. The first step
// of each program's main().
void restrictNewFiles();

// Removes the group and other bits of `path` and of everything below it; a symbolic link is
// neither followed nor changed, and nothing below another file system is visited. An entry
// whose mode cannot be changed is passed over with a warning. Returns how many entries were
// changed; a missing `path` changes nothing.
int repairTree(const QString& path);

} // namespace OwnerOnly
