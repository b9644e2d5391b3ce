#include "recorder/browser/archivedaypool.h"

#include <QThread>
#include <algorithm>
#include <sqlcipher/sqlite3.h>

ArchiveDayPool::ArchiveDayPool(const DatabaseKey& key, int workers)
    : m_key(key), m_query(std::make_shared<const DayQuery>())
{
    if (workers <= 0) {
        m_inline = std::make_unique<ArchiveDayReader>(QStringLiteral("CalvetraFilterDay"), m_key);
        return;
    }
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this, i] { work(i); });
}

ArchiveDayPool::~ArchiveDayPool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_jobReady.notify_all();
    // A worker finishes the day it is reading (a few milliseconds) and ends.
    for (std::thread& thread : m_threads)
        thread.join();
}

int ArchiveDayPool::workersForThisMachine()
{
    // Each worker has its own connection and no connection is shared, which needs an engine
    // built thread-safe (multi-thread or serialized mode).
    if (sqlite3_threadsafe() == 0)
        return 0;
    return std::clamp(QThread::idealThreadCount(), 1, kMaxWorkers);
}

void ArchiveDayPool::begin(DayQuery query)
{
    const std::lock_guard lock(m_mutex);
    ++m_generation;
    m_jobs.clear();
    m_results.clear();
    m_query = std::make_shared<const DayQuery>(std::move(query));
}

void ArchiveDayPool::cancel()
{
    const std::lock_guard lock(m_mutex);
    ++m_generation;
    m_jobs.clear();
    m_results.clear();
}

void ArchiveDayPool::submit(quint64 day, const ArchivePaths::ArchiveFile& archive)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back({m_generation, day, archive, m_query});
    }
    m_jobReady.notify_one();
}

DayResult ArchiveDayPool::take(quint64 day)
{
    std::unique_lock lock(m_mutex);
    if (m_inline) {
        const auto job =
            std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Job& j) { return j.day == day; });
        if (job == m_jobs.end()) {
            qWarning("ArchiveDayPool: day %llu was not handed out",
                     static_cast<unsigned long long>(day));
            return {};
        }
        const Job taken = *job;
        m_jobs.erase(job);
        lock.unlock();
        return m_inline->read(taken.archive, *taken.query);
    }
    m_resultReady.wait(lock, [&] { return m_results.contains(day); });
    DayResult result = std::move(m_results.at(day));
    m_results.erase(day);
    return result;
}

void ArchiveDayPool::work(int index)
{
    // The worker's connection is made, used and closed on this thread only.
    ArchiveDayReader reader(QStringLiteral("CalvetraFilterDay%1").arg(index), m_key);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_jobReady.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            return;
        const Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        DayResult result = reader.read(job.archive, *job.query);
        lock.lock();
        // A result of a run that was cancelled meanwhile is thrown away.
        if (job.generation == m_generation) {
            m_results.emplace(job.day, std::move(result));
            m_resultReady.notify_all();
        }
    }
}
