#pragma once

#include "shared/languagestate.h"
#include "shared/tablelayout.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class Database;

// The translation table of the main database: one row per text id ("ID" and four digits),
// column C1 holding one line of text per language (line k is language k). The row "ID0000"
// names the languages.
namespace TranslateTable {

inline const QString kName = QStringLiteral("Translate");
inline const QString kLanguageNamesId = QStringLiteral("ID0000");
const TableLayout& layout();

} // namespace TranslateTable

// The lines of a stored text: CR, LF and CR LF each end a line, and a break at the very end
// adds no empty line ("" has no line, "a\r\n" one, "a\r\n\r\nb" three).
QStringList splitTextLines(const QString& text);

// `sx` with its UTF-16 code units in reverse order.
QString DreaptaStanga(const QString& sx);

// `text` with its markers %1 … %9 replaced by `values` in one pass; a value that holds a marker
// stays as it is, and a marker without a value stays in the text.
QString fillMarkers(const QString& text, const QStringList& values);

// The lookup of interface texts by text id, as both programs use it. The table is read into
// memory when it is opened (at start, and again after the language editor saved), so that a
// lookup costs no query; the texts it gives are the stored ones. Ids are compared exactly.
class TranslationStore
{
public:
    // Reads every row of the table "Translate" of `db`, in table order; of rows with one id the
    // first counts. False, with a warning, when the table is missing or cannot be read: the
    // store is then closed and every lookup is empty. Nothing in the database is changed.
    bool open(Database& db);
    void close();
    bool isOpen() const { return m_open; }

    const LanguageState& state() const { return m_state; }
    void setState(const LanguageState& state) { m_state = state; }

    // The text of the current language for the id, reversed when "Force right to left" is on;
    // empty when the store is closed, the id has no row, the row has no line for the language
    // (a negative language has none), or that line is empty. There is no fallback.
    QString GetTranslation(const QString& sx) const;
    // The text of a template with its markers %1 … %9 filled by `values` first, then reversed
    // when "Force right to left" is on, so that the markers are still markers when they are
    // filled; empty when there is no text. Values that are texts of this store are given as
    // `plainText` gives them, so that the whole is reversed once.
    QString GetTranslation(const QString& sx, const QStringList& values) const;
    // The text of the current language as stored, never reversed; empty as GetTranslation.
    QString plainText(const QString& sx) const;

    // The lines of the id's row; nullopt when the store is closed or there is no row.
    std::optional<QStringList> linesOf(const QString& id) const;
    // The language names: the lines of "ID0000" (none when it has no row).
    QStringList languageNames() const;

private:
    bool m_open = false;
    LanguageState m_state;
    QHash<QString, QStringList> m_rows;
};
