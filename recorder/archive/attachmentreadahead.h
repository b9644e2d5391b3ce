#pragma once

#include "recorder/archive/archivepaths.h"
#include "shared/databasekey.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class AttachmentReader;

// What reading one recording ahead came to.
struct AttachmentRead
{
    enum class Outcome
    {
        Found,      // `audio` or `file` holds it (empty for a row stored without audio)
        NotFound,   // no such archive, table or row
        Failed,     // a database failure (traced)
        NotWritten, // found, but its temporary file could not be written (traced)
        Refused,    // found, but its audio no longer matches the hash stored with it
    };
    Outcome outcome = Outcome::NotFound;
    QByteArray audio;
    // With a write folder: the temporary file holding the audio, flushed to disk, for
    // PreparedFile::commit (or discard); `audio` is then empty.
    QString file;
    // Found: the SHA-256 of the audio, computed as it was read, and whether the row had it
    // stored (a row archived before the hashes existed has none yet).
    QString sha256;
    bool hashStored = false;

    // A result of `outcome` that holds nothing.
    static AttachmentRead only(Outcome outcome)
    {
        AttachmentRead read;
        read.outcome = outcome;
        return read;
    }
};

// Reads recordings out of their day archives ahead of the thread that writes them: worker
// threads, each with its own AttachmentReader (its own connections, a few day archives kept
// open), take the requests in the order they were made, and the owner takes the results by
// the ticket it gave each request. At most `limit` requests are outstanding (requested and
// not taken), which bounds the memory held by recordings read and not yet written.
//
// Each recording is hashed while it is read (SHA-256) and checked against the hash stored with
// it; audio that does not match is not handed over (Refused).
//
// With a write folder, each recording found is also written there by the worker, into a
// temporary file (PreparedFile) that threads of their own (half as many) flush to disk, so
// that the owner only has to rename it.
//
// Requests and results are made and taken on the owner's thread. Destroying it (or clear())
// drops the requests not yet started and throws away the results of reads in progress, with
// their temporary files; destroying it waits for those reads to end and closes every archive.
class AttachmentReadAhead
{
public:
    AttachmentReadAhead(const ArchivePaths& paths, const DatabaseKey& key, int workers, int limit,
                        QString writeFolder = QString());
    ~AttachmentReadAhead();
    AttachmentReadAhead(const AttachmentReadAhead&) = delete;
    AttachmentReadAhead& operator=(const AttachmentReadAhead&) = delete;

    // Worker threads for this machine: its cores but two (the owner's thread and the rest of
    // the program), at least one, at most eight.
    static int defaultWorkers();

    // True when another request fits under the limit.
    bool hasRoom() const;
    // Asks for the recording (IDr, IDm) under `ticket`, which no outstanding request uses;
    // `stem` starts the name of its temporary file. False, asking nothing, when the limit is
    // reached or the ticket is in use.
    bool request(int ticket, const QString& IDr, const QString& IDm,
                 const QString& stem = QString());
    bool requested(int ticket) const;
    // Waits for the result of `ticket` and hands it over; Failed for a ticket not requested.
    AttachmentRead take(int ticket);
    // Drops every outstanding request.
    void clear();

private:
    struct Job
    {
        int ticket = 0;
        quint64 generation = 0;
        QString IDr;
        QString IDm;
        QString stem;
    };

    // A recording written into a temporary file, waiting for its flush to disk.
    struct Flush
    {
        int ticket = 0;
        quint64 generation = 0;
        QString file;
        // What is handed over once the file is on disk.
        AttachmentRead result;
    };

    void work(int worker);
    // Flushes the files the workers wrote, so that a worker waits for no disk.
    void flushFiles();
    // Under the lock: hands a result over, or removes its file when it will never be taken.
    void deliver(int ticket, quint64 generation, AttachmentRead result);
    AttachmentRead run(AttachmentReader& reader, const Job& job) const;
    // Removes the temporary files of results that will never be taken. Under the lock.
    void discardResults();

    const ArchivePaths m_paths;
    const DatabaseKey m_key;
    const int m_limit;
    const QString m_writeFolder;
    mutable std::mutex m_mutex;
    std::mutex m_closeMutex;
    std::condition_variable m_jobQueued;
    std::condition_variable m_resultReady;
    std::condition_variable m_flushQueued;
    std::deque<Flush> m_flushes;
    std::deque<Job> m_jobs;
    std::set<int> m_outstanding;
    std::map<int, AttachmentRead> m_results;
    // Raised by clear(): results of jobs of an earlier generation are thrown away.
    quint64 m_generation = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
    std::vector<std::thread> m_flushers;
};
