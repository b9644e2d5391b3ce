#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Database;

// The translation table as clipboard text: one line per row, the id and then the text of each
// language, separated by TAB ("ID0012" TAB "Stop" TAB "Stop"). Lines are written with CR LF;
// any line break ends a line when reading.
namespace ClipboardRows {

struct Row
{
    QString id; // empty: the line is skipped
    QStringList texts;
};

// The reading rule of one line: the text before the first TAB is the id, then one text per
// TAB-separated field (possibly empty), and what follows the last TAB is the last text when it
// is not empty. A line without a TAB, or whose id does not contain "ID", has an empty id.
Row readLine(const QString& line);
// The first line holds a TAB and its id part contains "ID". Anything else is not taken at all.
bool accepted(const QString& text);

// Every row of the table, in table order.
QString exportTable(Database& db);

// Replaces the table with the rows of `text` (ids in upper case, each text followed by CR LF),
// in one transaction: a failure leaves the previous table whole. nullopt when the text is not
// accepted (nothing changed); otherwise the number of rows stored. Throws on a database
// failure, after the rollback.
std::optional<int> importTable(Database& db, const QString& text);

// Appends the texts of each line to the stored text of the row with that id, so that they
// become its next languages; ids without a row are ignored (no row is created). One
// transaction. nullopt when the text is not accepted; otherwise the number of rows changed.
std::optional<int> addLanguages(Database& db, const QString& text);

// Adds the rows of `text` whose id the table does not hold (after a repair that lost rows),
// leaving every row that is there as it is, an operator's texts included. A missing "ID0000"
// (the language names) goes before the first row; the others after the last. One transaction.
// nullopt when the text is not accepted; otherwise the number of rows added.
std::optional<int> addMissingRows(Database& db, const QString& text);

} // namespace ClipboardRows
