#include "recorder/localisation/clipboardrows.h"

#include "shared/database.h"
#include "shared/translationstore.h"

namespace ClipboardRows {

namespace {

constexpr QChar kTab = u'\t';
const QString kLineBreak = QStringLiteral("\r\n");
// The id column holds ten characters; a longer id could not be stored as it was written.
constexpr int kIdSize = 10;

bool namesAnId(const QString& id)
{
    return id.contains(QLatin1StringView("ID"), Qt::CaseInsensitive);
}

QString storedText(const QStringList& texts)
{
    QString text;
    for (const QString& t : texts)
        text += t + kLineBreak;
    return text;
}

} // namespace

Row readLine(const QString& line)
{
    Row row;
    const qsizetype firstTab = line.indexOf(kTab);
    if (firstTab < 0)
        return row;
    const QString id = line.left(firstTab);
    if (!namesAnId(id))
        return row;
    row.id = id;
    qsizetype start = firstTab + 1;
    for (qsizetype tab = line.indexOf(kTab, start); tab >= 0; tab = line.indexOf(kTab, start)) {
        row.texts.append(line.mid(start, tab - start));
        start = tab + 1;
    }
    if (start < line.size())
        row.texts.append(line.mid(start));
    return row;
}

bool accepted(const QString& text)
{
    const QStringList lines = splitTextLines(text);
    return !lines.isEmpty() && lines.first().contains(kTab) &&
           !readLine(lines.first()).id.isEmpty();
}

QString exportTable(Database& db)
{
    QString text;
    for (const QVariantList& row :
         db.select(QStringLiteral("SELECT C0, C1 FROM \"Translate\" ORDER BY rowid"))) {
        QString line = row.value(0).toString();
        for (const QString& t : splitTextLines(row.value(1).toString()))
            line += kTab + t;
        text += line + kLineBreak;
    }
    return text;
}

std::optional<int> importTable(Database& db, const QString& text)
{
    if (!accepted(text))
        return std::nullopt;
    int rows = 0;
    Transaction t(db);
    // The table keeps its layout; its rows are numbered from 1 again once it is empty.
    if (!db.ensureTable(TranslateTable::kName, TranslateTable::layout()))
        db.exec(QStringLiteral("DELETE FROM \"Translate\""));
    for (const QString& line : splitTextLines(text)) {
        const Row row = readLine(line);
        if (row.id.isEmpty())
            continue;
        if (row.id.size() > kIdSize) {
            qWarning("translation import: id longer than %d characters left out: %s", kIdSize,
                     qPrintable(row.id.left(40)));
            continue;
        }
        db.exec(QStringLiteral("INSERT INTO \"Translate\" (C0, C1) VALUES (?, ?)"),
                {row.id.toUpper(), storedText(row.texts)});
        ++rows;
    }
    t.commit();
    return rows;
}

std::optional<int> addLanguages(Database& db, const QString& text)
{
    if (!accepted(text))
        return std::nullopt;
    int changed = 0;
    Transaction t(db);
    for (const QString& line : splitTextLines(text)) {
        const Row row = readLine(line);
        if (row.id.isEmpty() || row.texts.isEmpty())
            continue;
        const auto found = db.select(
            QStringLiteral(
                "SELECT rowid, C1 FROM \"Translate\" WHERE C0 = ? ORDER BY rowid LIMIT 1"),
            {row.id});
        if (found.empty())
            continue;
        QString stored = found.front().value(1).toString();
        // Text edited in the editor may lack its final break: the new texts start on a line of
        // their own, so that line k stays language k.
        if (!stored.isEmpty() && !stored.endsWith(u'\n') && !stored.endsWith(u'\r'))
            stored += kLineBreak;
        db.exec(QStringLiteral("UPDATE \"Translate\" SET C1 = ? WHERE rowid = ?"),
                {QVariant(stored + storedText(row.texts)), found.front().value(0)});
        ++changed;
    }
    t.commit();
    return changed;
}

std::optional<int> addMissingRows(Database& db, const QString& text)
{
    if (!accepted(text))
        return std::nullopt;
    int added = 0;
    Transaction t(db);
    db.ensureTable(TranslateTable::kName, TranslateTable::layout());
    for (const QString& line : splitTextLines(text)) {
        const Row row = readLine(line);
        if (row.id.isEmpty() || row.id.size() > kIdSize)
            continue;
        const QString id = row.id.toUpper();
        if (db.selectValue(QStringLiteral("SELECT 1 FROM \"Translate\" WHERE C0 = ?"), {id}))
            continue;
        // The language names stay the first row, which the editor relies on.
        const bool first = id == QLatin1StringView("ID0000");
        const QString columns = first ? QStringLiteral("rowid, C0, C1") : QStringLiteral("C0, C1");
        const QString values =
            first ? QStringLiteral("(SELECT ifnull(min(rowid), 1) - 1 FROM \"Translate\"), ?, ?")
                  : QStringLiteral("?, ?");
        db.exec(QStringLiteral("INSERT INTO \"Translate\" (%1) VALUES (%2)").arg(columns, values),
                {id, storedText(row.texts)});
        ++added;
    }
    t.commit();
    return added;
}

} // namespace ClipboardRows
