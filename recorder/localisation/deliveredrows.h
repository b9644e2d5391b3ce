#pragma once

#include <QString>
#include <optional>

class DatabaseKey;

// The delivered translation table ("Data/translate.tsv", the one `calvetra-admin init` and
// `translations` load) put back into a main database that a repair left without some of its
// rows: only the rows whose id is missing are added; the texts that are there stay, an
// operator's edits included.
namespace DeliveredRows {

inline const QString kFileName = QStringLiteral("translate.tsv");

// Adds the missing rows of the delivered table `deliveredFile` to the main database
// `mainDatabase`, over a connection of its own. The number of rows added; nullopt, with a
// warning, when the delivered table cannot be read or the rows cannot be stored.
std::optional<int> refill(const QString& mainDatabase, const DatabaseKey& key,
                          const QString& deliveredFile);

} // namespace DeliveredRows
