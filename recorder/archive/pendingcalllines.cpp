#include "recorder/archive/pendingcalllines.h"

#include "shared/atomicfile.h"

#include <QFile>
#include <cctype>
#include <optional>
#include <unistd.h>

namespace {

constexpr char kAdd = 'A';
constexpr char kDone = 'D';

// One record without its line break: its fields, or nothing when it is not a record.
struct Parsed
{
    char kind = 0;
    PendingCallLines::Key key = 0;
    QString recordId;
    QString line;
};

std::optional<Parsed> parse(const QByteArray& raw)
{
    if (raw.size() < 3 || raw.at(1) != '\t')
        return std::nullopt;
    Parsed p;
    p.kind = raw.at(0);
    const qsizetype keyEnd = raw.indexOf('\t', 2);
    bool ok = false;
    p.key = raw.mid(2, keyEnd < 0 ? -1 : keyEnd - 2).toULongLong(&ok);
    if (!ok || p.key == 0)
        return std::nullopt;
    if (p.kind == kDone)
        return keyEnd < 0 ? std::optional(p) : std::nullopt;
    if (p.kind != kAdd || keyEnd < 0)
        return std::nullopt;
    const qsizetype idEnd = raw.indexOf('\t', keyEnd + 1);
    if (idEnd < 0)
        return std::nullopt;
    // Record ids are digits; letters are let through, nothing else.
    const QByteArray id = raw.mid(keyEnd + 1, idEnd - keyEnd - 1);
    if (id.size() > 64)
        return std::nullopt;
    for (const char c : id) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    p.recordId = QString::fromLatin1(id);
    p.line = QString::fromUtf8(raw.mid(idEnd + 1));
    return p;
}

} // namespace

PendingCallLines::PendingCallLines(QString path, Limits limits)
    : m_path(std::move(path)), m_limits(limits)
{}

QByteArray PendingCallLines::record(Key key, const Entry& entry) const
{
    QString line = entry.line;
    // A record is one line of the file.
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return kAdd + QByteArray("\t") + QByteArray::number(key) + '\t' + entry.recordId.toLatin1() +
           '\t' + line.toUtf8() + '\n';
}

qsizetype PendingCallLines::load(const QDateTime& now)
{
    m_entries.clear();
    m_textChars = 0;
    m_unwritten.clear();
    m_records = 0;
    m_rewriteNeeded = false;
    QFile file(m_path);
    if (!file.exists())
        return 0;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("pending call-detail lines: cannot read %s", qPrintable(m_path));
        return 0;
    }

    // Whatever cannot be taken in makes the file a copy to keep.
    bool notAllRead = false;
    qint64 recordsRead = 0;
    qint64 bytesRead = 0;
    while (!file.atEnd()) {
        if (bytesRead >= m_limits.maxFileBytes) {
            notAllRead = true;
            break;
        }
        QByteArray raw = file.readLine(kMaxRecordBytes + 1);
        bytesRead += raw.size();
        if (!raw.endsWith('\n')) {
            // Longer than any record, or cut off by a crash while it was appended.
            notAllRead = true;
            while (!file.atEnd() && bytesRead < m_limits.maxFileBytes) {
                const QByteArray rest = file.readLine(kMaxRecordBytes + 1);
                bytesRead += rest.size();
                if (rest.endsWith('\n'))
                    break;
            }
            continue;
        }
        raw.chop(1);
        ++recordsRead;
        const auto p = parse(raw);
        if (!p) {
            notAllRead = true;
            continue;
        }
        m_nextKey = std::max(m_nextKey, p->key + 1);
        if (p->kind == kDone) {
            drop(p->key);
            continue;
        }
        if (m_entries.find(p->key) == m_entries.end() && !hasRoomFor(p->line.size())) {
            notAllRead = true;
            continue;
        }
        put(p->key, p->line, p->recordId);
    }
    file.close();

    if (notAllRead) {
        const QString kept =
            m_path + QStringLiteral(".kept-") + now.toString(QStringLiteral("yyyyMMdd-hhmmss"));
        if (!QFile::rename(m_path, kept)) {
            // Left as it is rather than written over: the lines taken up are appended to it.
            qWarning("pending call-detail lines: %s could not be read in full and not be kept "
                     "aside",
                     qPrintable(m_path));
            m_records = recordsRead;
            return size();
        }
        qWarning("pending call-detail lines: %s could not be read in full; %lld lines taken up, "
                 "the file is kept as %s",
                 qPrintable(m_path), static_cast<long long>(size()), qPrintable(kept));
    }
    // Read once, written back without the finished records.
    if (notAllRead || recordsRead != size())
        rewrite();
    else
        m_records = recordsRead;
    return size();
}

bool PendingCallLines::add(const QString& line, const QString& recordId, qint64 retryAtMs,
                           int failures)
{
    if (!hasRoomFor(line.size()) || line.size() > kMaxRecordBytes / 4)
        return false;
    const Key key = m_nextKey++;
    Entry& e = put(key, line, recordId);
    e.retryAtMs = retryAtMs;
    e.failures = failures;
    m_unwritten += record(key, e);
    ++m_records;
    return true;
}

bool PendingCallLines::hasRoomFor(qsizetype chars) const
{
    return size() < m_limits.maxLines && m_textChars + chars <= m_limits.maxTextChars;
}

PendingCallLines::Entry& PendingCallLines::put(Key key, const QString& line,
                                               const QString& recordId)
{
    Entry& e = m_entries[key];
    m_textChars += line.size() - e.line.size();
    e.line = line;
    e.recordId = recordId;
    return e;
}

bool PendingCallLines::drop(Key key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return false;
    m_textChars -= it->second.line.size();
    m_entries.erase(it);
    return true;
}

std::vector<PendingCallLines::Key> PendingCallLines::due(qint64 nowMs, qsizetype max) const
{
    std::vector<Key> keys;
    for (const auto& [key, e] : m_entries) {
        if (static_cast<qsizetype>(keys.size()) >= max)
            break;
        if (e.retryAtMs <= nowMs)
            keys.push_back(key);
    }
    return keys;
}

bool PendingCallLines::hasDue(qint64 nowMs) const
{
    return !due(nowMs, 1).empty();
}

void PendingCallLines::done(Key key)
{
    if (!drop(key))
        return;
    m_unwritten += kDone + QByteArray("\t") + QByteArray::number(key) + '\n';
    ++m_records;
}

void PendingCallLines::failed(Key key, const QString& recordId, qint64 retryAtMs)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    Entry& e = it->second;
    ++e.failures;
    e.retryAtMs = retryAtMs;
    if (e.recordId != recordId) {
        // The id a retried new call keeps must survive a restart too.
        e.recordId = recordId;
        m_unwritten += record(key, e);
        ++m_records;
    }
}

std::vector<PendingCallLines::Entry> PendingCallLines::entries() const
{
    std::vector<Entry> all;
    all.reserve(m_entries.size());
    for (const auto& [key, e] : m_entries)
        all.push_back(e);
    return all;
}

bool PendingCallLines::rewrite()
{
    QByteArray bytes;
    for (const auto& [key, e] : m_entries)
        bytes += record(key, e);
    QString error;
    if (!AtomicFile::write(m_path, bytes, &error)) {
        qWarning("pending call-detail lines: cannot write %s: %s", qPrintable(m_path),
                 qPrintable(error));
        m_rewriteNeeded = true;
        return false;
    }
    m_unwritten.clear();
    m_rewriteNeeded = false;
    m_records = size();
    return true;
}

bool PendingCallLines::append(const QByteArray& bytes)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() ||
        !file.flush() || ::fsync(file.handle()) != 0) {
        qWarning("pending call-detail lines: cannot append to %s: %s", qPrintable(m_path),
                 qPrintable(file.errorString()));
        return false;
    }
    return true;
}

bool PendingCallLines::sync()
{
    // A store that emptied, or a journal mostly of finished records, is written afresh.
    const bool compact = (m_entries.empty() && m_records > 0) ||
                         m_records > 2 * static_cast<qint64>(m_entries.size()) + 1000;
    if (m_rewriteNeeded || compact)
        return rewrite();
    if (m_unwritten.isEmpty())
        return true;
    if (!append(m_unwritten)) {
        // What the file holds is uncertain now: the next sync writes it whole.
        m_rewriteNeeded = true;
        m_unwritten.clear();
        return false;
    }
    m_unwritten.clear();
    return true;
}
