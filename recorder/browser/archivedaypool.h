#pragma once

#include "recorder/archive/archivepaths.h"
#include "recorder/browser/archivedayreader.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Reads day archives on worker threads, each with its own reader (and so its own
// connection), so that the decryption of the days of a range, which is all CPU, runs on
// several cores. The caller hands out days by number (submit) and takes their results back
// in its own order (take), waiting for a day that is not read yet.
//
// begin() starts a run with its query; cancel() ends it: the days not yet begun are dropped
// and the results of the days being read are thrown away when they come, so a run never sees
// a result of another. The caller bounds the days in flight (submitted and not taken).
//
// With no workers (an engine built without thread safety) take() reads the day itself, on
// the caller's thread.
class ArchiveDayPool
{
public:
    ArchiveDayPool(const DatabaseKey& key, int workers);
    ~ArchiveDayPool();
    ArchiveDayPool(const ArchiveDayPool&) = delete;
    ArchiveDayPool& operator=(const ArchiveDayPool&) = delete;

    // The workers for this machine: none when the engine may not be used from several
    // threads, else one per core up to kMaxWorkers.
    static int workersForThisMachine();
    static constexpr int kMaxWorkers = 6;

    int workers() const { return int(m_threads.size()); }

    // Drops the days of the run before and begins one with `query`.
    void begin(DayQuery query);
    void submit(quint64 day, const ArchivePaths::ArchiveFile& archive);
    // The result of a submitted day of the current run, once it is read.
    DayResult take(quint64 day);
    void cancel();

private:
    struct Job
    {
        quint64 generation;
        quint64 day;
        ArchivePaths::ArchiveFile archive;
        std::shared_ptr<const DayQuery> query;
    };

    void work(int index);

    DatabaseKey m_key;
    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_resultReady;
    std::deque<Job> m_jobs;
    std::map<quint64, DayResult> m_results;
    std::shared_ptr<const DayQuery> m_query;
    quint64 m_generation = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
    // Reads on the caller's thread when there are no workers.
    std::unique_ptr<ArchiveDayReader> m_inline;
};
