#pragma once

#include <QString>
#include <vector>

// Field types of the system's tables. Dates, times and date-times are stored as the fixed
// texts of FormatDT, so that time comparisons are text comparisons and a file stays readable
// with the sqlcipher shell.
enum class FieldType
{
    WideText, // Unicode text of at most `size` characters
    AnsiText, // 8-bit text of at most `size` characters
    Integer,  // 32-bit signed integer
    Float,    // double
    Boolean,  // 0 or 1
    Date,     // "yyyy-MM-dd"
    Time,     // "hh:mm:ss"
    DateTime, // "yyyy-MM-ddThh:mm:ss"
    Memo,     // long text
    Blob,     // binary large object
};

struct FieldDef
{
    QString name;
    FieldType type = FieldType::WideText;
    int size = 0;
    QString label;
};

using TableLayout = std::vector<FieldDef>;

// "name" with embedded quotes doubled: safe for any table or column name.
QString quoteIdentifier(const QString& name);
// The column type written into CREATE TABLE; its affinity follows SQLite's naming rules.
QString sqlColumnType(const FieldDef& field);
QString createTableSql(const QString& table, const TableLayout& layout);
