#include "recorder/browser/exportmanifest.h"

#include "shared/atomicfile.h"
#include "shared/formatdt.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

namespace ExportManifest {

namespace {

QByteArray quoted(const QString& field)
{
    QByteArray bytes = field.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') &&
        !bytes.contains('\n'))
        return bytes;
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

} // namespace

const QStringList& columns()
{
    static const QStringList kColumns = {QStringLiteral("File"),
                                         QStringLiteral("Date"),
                                         QStringLiteral("Time"),
                                         QStringLiteral("Line"),
                                         QStringLiteral("Extension"),
                                         QStringLiteral("Number"),
                                         QStringLiteral("Trunk"),
                                         QStringLiteral("Call duration"),
                                         QStringLiteral("Recording duration"),
                                         QStringLiteral("Call type"),
                                         QStringLiteral("Notes"),
                                         QStringLiteral("SHA-256"),
                                         QStringLiteral("Exported by"),
                                         QStringLiteral("Exported at")};
    return kColumns;
}

QStringList fieldsOf(const Entry& entry)
{
    const CallRecordRow& row = entry.row;
    return {entry.file,
            row.c1.isValid() ? FormatDT::date(row.c1) : QString(),
            row.c2.isValid() ? FormatDT::time(row.c2) : QString(),
            row.c12,
            row.c3,
            row.c4,
            row.c5,
            row.c6,
            row.c7,
            row.c8,
            entry.note,
            entry.sha256,
            entry.exportedBy,
            entry.exportedAt.isValid() ? FormatDT::dateTime(entry.exportedAt) : QString()};
}

QByteArray record(const QStringList& fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += quoted(fields[i]);
    }
    return line + "\r\n";
}

std::optional<std::vector<QStringList>> parse(const QByteArray& text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString all = utf8(text);
    if (utf8.hasError())
        return std::nullopt;
    std::vector<QStringList> records;
    QStringList fields;
    QString field;
    bool inQuotes = false;
    // The current field was quoted and its closing quote is behind: only a separator may follow.
    bool closed = false;
    bool recordStarted = false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all.at(i);
        if (inQuotes) {
            if (c != u'"') {
                field += c;
            } else if (i + 1 < all.size() && all.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else {
                inQuotes = false;
                closed = true;
            }
            continue;
        }
        if (c == u',') {
            fields << field;
            field.clear();
            closed = false;
            recordStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            // CRLF ends a record; a bare LF is taken as its end too.
            if (c == u'\r' && (i + 1 >= all.size() || all.at(i + 1) != u'\n'))
                return std::nullopt;
            if (c == u'\r')
                ++i;
            fields << field;
            records.push_back(fields);
            fields.clear();
            field.clear();
            closed = false;
            recordStarted = false;
        } else if (c == u'"') {
            if (!field.isEmpty() || closed)
                return std::nullopt;
            inQuotes = true;
            recordStarted = true;
        } else {
            if (closed)
                return std::nullopt;
            field += c;
            recordStarted = true;
        }
    }
    if (inQuotes)
        return std::nullopt;
    // A last record without its line break.
    if (recordStarted || !field.isEmpty() || closed) {
        fields << field;
        records.push_back(fields);
    }
    return records;
}

bool update(const QString& folder, const std::vector<Entry>& entries, QString* error)
{
    const QString path = (folder.endsWith(u'/') ? folder : folder + u'/') + kFileName;
    const auto fail = [&](const QString& why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    };
    std::vector<QStringList> records;
    QFile existing(path);
    if (existing.exists()) {
        if (existing.size() > kMaxBytes || !existing.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("too large or not readable"));
        const auto read = parse(existing.read(kMaxBytes + 1));
        if (!read)
            return fail(QStringLiteral("not a CSV file"));
        records = *read;
        if (records.empty() || records.front() != columns())
            return fail(QStringLiteral("not a manifest of this recorder"));
    } else {
        records.push_back(columns());
    }
    QHash<QString, size_t> listed;
    for (size_t i = 1; i < records.size(); ++i)
        listed.insert(records[i].value(0), i);
    for (const Entry& entry : entries) {
        const QStringList fields = fieldsOf(entry);
        const auto at = listed.constFind(entry.file);
        if (at != listed.constEnd()) {
            records[*at] = fields;
        } else {
            listed.insert(entry.file, records.size());
            records.push_back(fields);
        }
    }
    QByteArray text;
    for (const QStringList& r : records)
        text += record(r);
    return AtomicFile::write(path, text, error);
}

} // namespace ExportManifest
