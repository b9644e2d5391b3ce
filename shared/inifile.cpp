#include "shared/inifile.h"

#include "shared/atomicfile.h"

#include <QFile>

namespace {
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

bool IniFile::load(const QString& path)
{
    m_lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    setText(QString::fromUtf8(file.readAll()));
    return true;
}

bool IniFile::save(const QString& path) const
{
    return AtomicFile::write(path, text().toUtf8());
}

void IniFile::setText(const QString& text)
{
    m_lines.clear();
    if (text.contains(u"\r\n"))
        m_lineEnding = QStringLiteral("\r\n");
    QStringList raws = text.split(u'\n');
    if (!raws.isEmpty() && raws.last().isEmpty())
        raws.removeLast();
    QString section;
    for (QString raw : raws) {
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        Line line = parseLine(raw, section);
        if (line.header)
            section = line.section;
        m_lines.push_back(std::move(line));
    }
}

QString IniFile::text() const
{
    QString out;
    for (const Line& line : m_lines)
        out += line.raw + m_lineEnding;
    return out;
}

IniFile::Line IniFile::parseLine(const QString& raw, const QString& currentSection)
{
    Line line;
    line.raw = raw;
    line.section = currentSection;
    const QString trimmed = raw.trimmed();
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
        line.header = true;
        line.section = trimmed.mid(1, trimmed.size() - 2).trimmed();
        return line;
    }
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
        return line;
    const qsizetype eq = raw.indexOf(u'=');
    if (eq > 0)
        line.key = raw.left(eq).trimmed();
    return line;
}

const IniFile::Line* IniFile::findKey(const QString& section, const QString& key) const
{
    for (const Line& line : m_lines) {
        if (!line.header && !line.key.isEmpty() && sameName(line.section, section) &&
            sameName(line.key, key))
            return &line;
    }
    return nullptr;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return findKey(section, key) != nullptr;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    const Line* line = findKey(section, key);
    if (!line)
        return fallback;
    return line->raw.mid(line->raw.indexOf(u'=') + 1).trimmed();
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    if (auto* found = const_cast<Line*>(findKey(section, key))) {
        found->raw = found->key + u'=' + value;
        return;
    }
    // Append after the last line of the section, or add the section at the end.
    qsizetype insertAt = -1;
    bool sectionSeen = section.isEmpty();
    for (qsizetype i = 0; i < static_cast<qsizetype>(m_lines.size()); ++i) {
        const Line& line = m_lines[static_cast<size_t>(i)];
        if (sameName(line.section, section)) {
            sectionSeen = true;
            if (!line.raw.trimmed().isEmpty() || line.header)
                insertAt = i + 1;
        }
    }
    if (section.isEmpty() && insertAt < 0) {
        // The unnamed section ends at the first header.
        insertAt = 0;
        while (insertAt < static_cast<qsizetype>(m_lines.size()) &&
               !m_lines[static_cast<size_t>(insertAt)].header)
            ++insertAt;
    }
    if (!sectionSeen) {
        Line header;
        header.raw = u'[' + section + u']';
        header.section = section;
        header.header = true;
        m_lines.push_back(header);
        insertAt = static_cast<qsizetype>(m_lines.size());
    }
    Line line;
    line.raw = key + u'=' + value;
    line.section = section;
    line.key = key;
    m_lines.insert(m_lines.begin() + insertAt, line);
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line& line : m_lines) {
        if (line.header && !out.contains(line.section, Qt::CaseInsensitive))
            out << line.section;
    }
    return out;
}
