#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// A profile (INI) file that keeps its layout: comments, blank lines, the order of sections and
// keys, and the spelling of names stay as they were; only the values that are set change.
// Section and key names are compared without regard to case and may contain spaces. Keys
// before the first section header belong to the unnamed section "".
class IniFile
{
public:
    // False when the file cannot be read; the content is then empty.
    bool load(const QString& path);
    // Writes to a temporary file, flushes it to disk and renames it over the target, so a
    // crash mid-write never leaves a truncated file behind.
    bool save(const QString& path) const;

    void setText(const QString& text);
    QString text() const;

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key,
                  const QString& fallback = QString()) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    QStringList sections() const;

    // Line ending used when the text is written; a loaded file keeps the one it had.
    void setLineEnding(const QString& ending) { m_lineEnding = ending; }

private:
    struct Line
    {
        QString raw;
        QString section; // for a header line: its name; otherwise the section it belongs to
        QString key;     // empty for headers, comments and blank lines
        bool header = false;
    };

    const Line* findKey(const QString& section, const QString& key) const;
    static Line parseLine(const QString& raw, const QString& currentSection);

    std::vector<Line> m_lines;
    QString m_lineEnding = QStringLiteral("\n");
};
