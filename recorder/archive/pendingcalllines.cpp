#include "recorder/archive/pendingcalllines.h"

#include "shared/atomicfile.h"

#include <QFile>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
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

PendingCallLines::~PendingCallLines()
{
    closeFile();
}

void PendingCallLines::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_reservedTo = 0;
}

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
    m_fileSuspect = false;
    closeFile();
    QFile file(m_path);
    if (!file.exists())
        return 0;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("pending call-detail lines: cannot read %s", qPrintable(m_path));
        return 0;
    }

    // Whatever cannot be taken in makes the file a copy to keep.
    bool notAllRead = false;
    std::optional<qint64> cutOffAt;
    qint64 recordsRead = 0;
    qint64 bytesRead = 0;
    while (!file.atEnd()) {
        if (bytesRead >= m_limits.maxFileBytes) {
            notAllRead = true;
            break;
        }
        QByteArray raw = file.readLine(kMaxRecordBytes + 1);
        bytesRead += raw.size();
        if (!raw.endsWith('\n') && file.atEnd() && raw.size() <= kMaxRecordBytes) {
            // The last append was cut off by a kill or a power cut before it was flushed: what
            // it held never counted as kept. The file is cut back to its last whole record, so
            // that the next append does not join it.
            cutOffAt = bytesRead - raw.size();
            break;
        }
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
    if (cutOffAt) {
        qWarning("pending call-detail lines: %s ends in a record cut off while it was written; "
                 "the file is cut back to its last whole record",
                 qPrintable(m_path));
        if (!QFile::resize(m_path, *cutOffAt))
            notAllRead = true;
    }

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
    // Read once, written back without the finished records. A file that was kept aside must
    // be written anew; one that is only longer than needed stays usable as it is.
    if (notAllRead || recordsRead != size()) {
        if (!rewrite()) {
            m_fileSuspect = notAllRead;
            m_records = recordsRead;
        }
    } else {
        m_records = recordsRead;
    }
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
    // The file open for appending is the one the rename replaces.
    closeFile();
    if (m_entries.empty()) {
        // Nothing waits: the file goes, so that the drop folder is empty again.
        if (!QFile::remove(m_path) && QFile::exists(m_path)) {
            qWarning("pending call-detail lines: cannot remove %s", qPrintable(m_path));
            return false;
        }
        AtomicFile::syncFolder(m_path);
        m_unwritten.clear();
        m_fileSuspect = false;
        m_records = 0;
        return true;
    }
    if (!AtomicFile::write(m_path, bytes, &error)) {
        qWarning("pending call-detail lines: cannot write %s: %s", qPrintable(m_path),
                 qPrintable(error));
        return false;
    }
    m_unwritten.clear();
    m_fileSuspect = false;
    m_records = size();
    return true;
}

bool PendingCallLines::openForAppending()
{
    if (m_fd >= 0)
        return true;
    const QByteArray name = QFile::encodeName(m_path);
    const bool existed = ::access(name.constData(), F_OK) == 0;
    m_fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        qWarning("pending call-detail lines: cannot open %s: %s", qPrintable(m_path),
                 std::strerror(errno));
        return false;
    }
    // A file made here must still be there after a power cut.
    if (!existed)
        AtomicFile::syncFolder(m_path);
    return true;
}

bool PendingCallLines::append(const QByteArray& bytes)
{
    if (!openForAppending())
        return false;
    struct stat before
    {};
    if (::fstat(m_fd, &before) != 0) {
        qWarning("pending call-detail lines: cannot read the size of %s: %s", qPrintable(m_path),
                 std::strerror(errno));
        return false;
    }
    int failure = AtomicFile::writeAll(m_fd, bytes);
    if (failure == 0 && ::fdatasync(m_fd) != 0)
        failure = errno;
    if (failure != 0) {
        qWarning("pending call-detail lines: cannot append to %s: %s", qPrintable(m_path),
                 std::strerror(failure));
        // The file ends where it ended: the changes are appended whole at the next sync.
        if (::ftruncate(m_fd, before.st_size) != 0 || ::fdatasync(m_fd) != 0) {
            qWarning("pending call-detail lines: cannot cut %s back to its last record: %s",
                     qPrintable(m_path), std::strerror(errno));
            m_fileSuspect = true;
        }
        // The cut freed the room allocated beyond the end too.
        m_reservedTo = 0;
        return false;
    }
    // Room for the next appends, taken while there is some: a disk that fills up leaves the
    // journal writable for a while (the day archives fail first, and their lines wait here).
    const qint64 end = static_cast<qint64>(before.st_size) + bytes.size();
    if (m_reservedTo < end + kReserveBytes / 2) {
        if (::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, end, kReserveBytes) == 0)
            m_reservedTo = end + kReserveBytes;
        else
            m_reservedTo = end; // tried again at the next append
    }
    return true;
}

bool PendingCallLines::sync()
{
    if (m_fileSuspect)
        return rewrite();
    // A store that emptied, or a journal mostly of finished records, is written afresh; when
    // that cannot be done (a full disk), the changes are appended to the file as it is.
    const bool compact = (m_entries.empty() && m_records > 0) ||
                         m_records > 2 * static_cast<qint64>(m_entries.size()) + 1000;
    if (compact && rewrite())
        return true;
    if (m_unwritten.isEmpty())
        return true;
    if (!append(m_unwritten)) {
        // Changes that wait long enough to outgrow the entries they describe are dropped for a
        // whole rewrite at the next sync: what waits in memory stays bounded by the store.
        if (m_unwritten.size() > kMaxUnwrittenBytes) {
            m_unwritten.clear();
            m_fileSuspect = true;
        }
        return false;
    }
    m_unwritten.clear();
    return true;
}
