#pragma once

#include "tablelayout.h"

#include <QString>

class Database;

// Opening the per-day archive files.
namespace DayArchive {

// For writing: points the connection at the file (creating the file and its folders when
// missing) and creates the table with its layout when it does not exist.
void openForWriting(Database& connection, const QString& file, const QString& table,
                    const TableLayout& layout);

// For reading: false, with the connection closed, when the file or the table does not exist.
// A reader never creates a file.
bool openForReading(Database& connection, const QString& file, const QString& table);

} // namespace DayArchive
