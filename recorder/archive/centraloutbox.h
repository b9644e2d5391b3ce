#pragma once

#include "shared/database.h"

#include <QDate>
#include <QString>
#include <vector>

// What changed in the local archive and is still to be sent to the central archive: a durable
// list of references, kept in its own file ("Data/CentralOutbox.dbe"). An entry names a day's
// call archive and the rows of it that changed: those whose `column` ("CNP" or "C9") holds
// `value`, or, with an empty column, every row of the day. The replicator reads the rows as they
// are when it sends them, so an entry never goes stale, sending one twice gives the same rows on
// the server, and a change is never missed as long as its entry is durable before the change
// itself is committed (CallRecordWriter adds it first).
//
// Entries with the same day, column and value are one entry: adding it again moves it to the end,
// so that a replicator that sent the older state removes only the entry it took (by id) and the
// newer change stays. The outbox is bounded: past `limit` entries an addition becomes the entry
// of its whole day (one per day, whatever changes), so that days without a server cost a bounded
// file and lose nothing. nearLimit() is true from half the limit on, long before that.
class CentralOutbox
{
public:
    static constexpr const char* kFileName = "CentralOutbox.dbe";
    static constexpr qint64 kDefaultLimit = 1000000;

    struct Ref
    {
        QDate day;
        QString column; // "CNP", "C9", or empty for every row of the day
        QString value;
        bool operator==(const Ref&) const = default;
    };
    struct Entry
    {
        qint64 id = 0;
        Ref ref;
    };

    CentralOutbox(const QString& path, const DatabaseKey& key, qint64 limit = kDefaultLimit);

    // Stores the references in one committed transaction (with full synchronisation). False
    // when the file cannot be written, with a warning.
    bool add(const std::vector<Ref>& refs);
    // The oldest `count` entries, oldest first.
    std::vector<Entry> oldest(int count);
    // Removes the entries with these ids (those a replicator has had committed by the server).
    void remove(const std::vector<qint64>& ids);
    qint64 size();
    // Whether an entry still names `day`: its rows (and the recordings they name) are not all
    // on the server yet. True when the outbox cannot be read, so that nothing is taken for sent.
    bool holdsDay(const QDate& day);
    qint64 limit() const { return m_limit; }
    bool nearLimit() { return size() >= m_limit / 2; }
    const QString& path() const { return m_path; }

private:
    void open();

    QString m_path;
    Database m_db;
    qint64 m_limit;
};
