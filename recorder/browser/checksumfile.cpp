#include "recorder/browser/checksumfile.h"

#include "shared/atomicfile.h"
#include "shared/sha256.h"

#include <QFile>
#include <QHash>
#include <QList>

namespace ChecksumFile {

namespace {

QString withSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

QByteArray line(const QString& sha256, const QString& fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    if (!name.contains('\\') && !name.contains('\n'))
        return sha256.toLatin1() + "  " + name + '\n';
    QByteArray escaped;
    for (const char c : name) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return '\\' + sha256.toLatin1() + "  " + escaped + '\n';
}

std::optional<QString> nameOf(const QByteArray& text)
{
    const bool escaped = text.startsWith('\\');
    const QByteArray rest = escaped ? text.mid(1) : text;
    if (rest.size() < 66 || !Sha256::isDigest(QString::fromLatin1(rest.left(64)).toLower()) ||
        rest.at(64) != ' ' || (rest.at(65) != ' ' && rest.at(65) != '*'))
        return std::nullopt;
    const QByteArray name = rest.mid(66);
    if (!escaped)
        return QFile::decodeName(name);
    QByteArray plain;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i) != '\\') {
            plain += name.at(i);
            continue;
        }
        if (++i >= name.size())
            return std::nullopt;
        if (name.at(i) == '\\')
            plain += '\\';
        else if (name.at(i) == 'n')
            plain += '\n';
        else
            return std::nullopt;
    }
    return QFile::decodeName(plain);
}

bool update(const QString& folder, const std::vector<std::pair<QString, QString>>& entries,
            QString* error)
{
    const QString path = withSlash(folder) + kFileName;
    QList<QByteArray> lines;
    QFile existing(path);
    if (existing.exists()) {
        if (existing.size() > kMaxBytes || !existing.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("%1 is too large or cannot be read").arg(path);
            return false;
        }
        const QByteArray text = existing.read(kMaxBytes + 1);
        if (text.size() > kMaxBytes) {
            if (error)
                *error = QStringLiteral("%1 is too large").arg(path);
            return false;
        }
        lines = text.split('\n');
        // The break after the last line leaves an empty piece; a last line without its
        // break is kept and gets one.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    QHash<QString, qsizetype> listed;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = nameOf(lines[i]))
            listed.insert(*name, i);
    }
    for (const auto& [sha256, name] : entries) {
        QByteArray entry = line(sha256, name);
        entry.chop(1);
        const auto at = listed.constFind(name);
        if (at != listed.constEnd()) {
            lines[*at] = entry;
        } else {
            listed.insert(name, lines.size());
            lines << entry;
        }
    }
    QByteArray text;
    for (const QByteArray& l : lines)
        text += l + '\n';
    return AtomicFile::write(path, text, error);
}

} // namespace ChecksumFile
