#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <map>
#include <vector>

// The journal of received call-detail lines: every line the call-accounting connection
// delivers is kept here, on disk, before the queue pump sees it, and leaves only once it is
// stored in its day archive. Lines whose archive could not be written wait here for their
// retry, and a kill at any moment leaves every delivered line in the file for the next start.
//
// The file is a journal of text records, one per line: "A<tab>key<tab>record id<tab>line"
// keeps (or replaces) an entry, "D<tab>key" says that it was stored. Changes are appended and
// flushed to disk (fdatasync) by sync(), once for all the changes made since the last one; an
// append that fails is cut off again, so the file never ends in half a record. Room for the
// next appends is kept allocated beyond the end of the file, so that lines still reach the
// disk for a while after it filled up. The file is rewritten whole (atomically) when it is
// read and when it holds many finished records, and removed when the store empties; a rewrite that
// fails (a full disk) leaves the file as it was and the changes are appended instead. A last record
// cut off by a kill in the middle of its append never counted as kept: reading cuts the file
// back to the record before it. Reading is bounded: a file that is damaged, too large or holds more
// lines than the store takes gives what could be read, and the file itself is kept aside beside it,
// never deleted.
class PendingCallLines
{
public:
    struct Limits
    {
        // Room for a full queue at close on top of lines that failed.
        qsizetype maxLines = 200000;
        qint64 maxFileBytes = 128ll * 1024 * 1024;
        // The characters of all kept lines together: memory stays bounded whatever their length.
        qint64 maxTextChars = 32ll * 1024 * 1024;
    };
    // The longest record read or written; received lines are far shorter.
    static constexpr qsizetype kMaxRecordBytes = 256 * 1024;

    struct Entry
    {
        QString line;
        // The id the call was stored under when it became a new call record (empty: none yet).
        QString recordId;
        // When it may be tried again (monotonic ms); what the file holds is due at once.
        qint64 retryAtMs = 0;
        // Failed tries since the recorder started.
        int failures = 0;
    };
    using Key = quint64;

    // The most changes kept in memory while the file cannot be written.
    static constexpr qsizetype kMaxUnwrittenBytes = 16 * 1024 * 1024;
    // The room kept allocated beyond the end of the file.
    static constexpr qint64 kReserveBytes = 1024 * 1024;

    explicit PendingCallLines(QString path) : PendingCallLines(std::move(path), Limits()) {}
    PendingCallLines(QString path, Limits limits);
    ~PendingCallLines();
    PendingCallLines(const PendingCallLines&) = delete;
    PendingCallLines& operator=(const PendingCallLines&) = delete;

    // Reads the file; returns how many lines it held. `now` names the copy of a file that
    // could not be read in full.
    qsizetype load(const QDateTime& now);

    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const QString& path() const { return m_path; }

    // Keeps a line. False when the store is full or the line is too long to keep.
    bool add(const QString& line, const QString& recordId, qint64 retryAtMs, int failures);
    // The keys of the entries due at `nowMs`, oldest first, at most `max` of them.
    std::vector<Key> due(qint64 nowMs, qsizetype max) const;
    bool hasDue(qint64 nowMs) const;
    const Entry& entry(Key key) const { return m_entries.at(key); }
    // The line of `key` is stored: it goes.
    void done(Key key);
    // The line of `key` failed again; it keeps `recordId` and waits until `retryAtMs`.
    void failed(Key key, const QString& recordId, qint64 retryAtMs);
    // Every entry is due at once (the space they failed for came back).
    void makeAllDue()
    {
        for (auto& [key, entry] : m_entries)
            entry.retryAtMs = 0;
    }
    // Calls f(key, entry) for the entries kept after the one of `after`, oldest first (keys
    // only grow, so a caller that remembers the last key it saw looks only at what is new).
    template <typename F> void forEachAfter(Key after, F&& f) const
    {
        for (auto it = m_entries.upper_bound(after); it != m_entries.end(); ++it)
            f(it->first, it->second);
    }
    // All lines, oldest first.
    std::vector<Entry> entries() const;

    // Writes the changes since the last sync to disk. False, with a warning, when the file
    // could not be written; the entries stay and are written at the next sync.
    bool sync();
    // Whether every change is on disk (false after a sync that failed, until one succeeds).
    bool isWritten() const { return m_unwritten.isEmpty() && !m_fileSuspect; }

private:
    QByteArray record(Key key, const Entry& entry) const;
    bool hasRoomFor(qsizetype chars) const;
    // Keeps or replaces the entry of `key`, and forgets it, counting its characters.
    Entry& put(Key key, const QString& line, const QString& recordId);
    bool drop(Key key);
    bool rewrite();
    bool append(const QByteArray& bytes);
    bool openForAppending();
    void closeFile();

    const QString m_path;
    const Limits m_limits;
    std::map<Key, Entry> m_entries;
    Key m_nextKey = 1;
    qint64 m_textChars = 0;
    QByteArray m_unwritten;
    // What the file holds is not known (an append that could not be cut off again, a file
    // taken up but not written back): only a rewrite may write it.
    bool m_fileSuspect = false;
    // The file, open for appending, and how far room is allocated in it.
    int m_fd = -1;
    qint64 m_reservedTo = 0;
    // Records in the file (written or waiting in m_unwritten).
    qint64 m_records = 0;
};
