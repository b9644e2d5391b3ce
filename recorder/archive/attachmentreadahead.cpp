#include "recorder/archive/attachmentreadahead.h"

#include "recorder/archive/attachmentreader.h"
#include "recorder/archive/preparedfile.h"
#include "shared/database.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace {

// Day archives each worker keeps open: those of the eight lines of one day, and some more
// for a list that goes back and forth between days.
constexpr int kOpenArchivesPerWorker = 12;

} // namespace

AttachmentReadAhead::AttachmentReadAhead(const ArchivePaths& paths, const DatabaseKey& key,
                                         int workers, int limit, QString writeFolder)
    : m_paths(paths), m_key(key), m_limit(std::max(1, limit)), m_writeFolder(std::move(writeFolder))
{
    const int count = std::max(1, workers);
    m_workers.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        m_workers.emplace_back([this, i] { work(i); });
    if (!m_writeFolder.isEmpty()) {
        for (int i = 0; i < std::max(1, count / 2); ++i)
            m_flushers.emplace_back([this] { flushFiles(); });
    }
}

AttachmentReadAhead::~AttachmentReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_jobQueued.notify_all();
    m_flushQueued.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    for (std::thread& flusher : m_flushers)
        flusher.join();
    discardResults();
}

void AttachmentReadAhead::discardResults()
{
    for (const Flush& waiting : m_flushes)
        PreparedFile::discard(waiting.file);
    m_flushes.clear();
    for (const auto& [ticket, result] : m_results)
        PreparedFile::discard(result.file);
    m_results.clear();
}

int AttachmentReadAhead::defaultWorkers()
{
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 2, 1, 8);
}

bool AttachmentReadAhead::hasRoom() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_outstanding.size()) < m_limit;
}

bool AttachmentReadAhead::request(int ticket, const QString& IDr, const QString& IDm,
                                  const QString& stem)
{
    {
        const std::lock_guard lock(m_mutex);
        if (int(m_outstanding.size()) >= m_limit || m_outstanding.contains(ticket))
            return false;
        m_outstanding.insert(ticket);
        m_jobs.push_back(Job{ticket, m_generation, IDr, IDm, stem});
    }
    m_jobQueued.notify_one();
    return true;
}

bool AttachmentReadAhead::requested(int ticket) const
{
    const std::lock_guard lock(m_mutex);
    return m_outstanding.contains(ticket);
}

AttachmentRead AttachmentReadAhead::take(int ticket)
{
    std::unique_lock lock(m_mutex);
    if (!m_outstanding.contains(ticket))
        return AttachmentRead::only(AttachmentRead::Outcome::Failed);
    m_resultReady.wait(lock, [&] { return m_results.contains(ticket); });
    AttachmentRead result = std::move(m_results.at(ticket));
    m_results.erase(ticket);
    m_outstanding.erase(ticket);
    return result;
}

void AttachmentReadAhead::clear()
{
    const std::lock_guard lock(m_mutex);
    m_jobs.clear();
    m_outstanding.clear();
    discardResults();
    ++m_generation;
}

void AttachmentReadAhead::work(int worker)
{
    auto reader = std::make_unique<AttachmentReader>(
        m_paths, m_key, QStringLiteral("CalvetraLog2ReadAhead%1").arg(worker + 1),
        kOpenArchivesPerWorker);
    // The readers close their archives one after the other: the last connection to close a
    // file in WAL mode removes its log, and two closing at once may each leave it to the
    // other.
    const auto closeReader = [&] {
        const std::lock_guard closing(m_closeMutex);
        reader.reset();
    };
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_jobQueued.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        AttachmentRead result = run(*reader, job);
        const std::lock_guard lock(m_mutex);
        if (!result.file.isEmpty() && job.generation == m_generation && !m_stopping) {
            const QString file = result.file;
            m_flushes.push_back(Flush{job.ticket, job.generation, file, std::move(result)});
            m_flushQueued.notify_one();
        } else {
            deliver(job.ticket, job.generation, std::move(result));
        }
    }
    closeReader();
}

void AttachmentReadAhead::flushFiles()
{
    for (;;) {
        Flush waiting;
        {
            std::unique_lock lock(m_mutex);
            m_flushQueued.wait(lock, [&] { return m_stopping || !m_flushes.empty(); });
            if (m_stopping)
                return;
            waiting = std::move(m_flushes.front());
            m_flushes.pop_front();
        }
        QString error;
        AttachmentRead result = std::move(waiting.result);
        if (!PreparedFile::flush(waiting.file, &error)) {
            qWarning("writing a recording ahead: %s", qPrintable(error));
            result = AttachmentRead::only(AttachmentRead::Outcome::NotWritten);
        }
        const std::lock_guard lock(m_mutex);
        deliver(waiting.ticket, waiting.generation, std::move(result));
    }
}

void AttachmentReadAhead::deliver(int ticket, quint64 generation, AttachmentRead result)
{
    if (generation != m_generation || m_stopping) {
        PreparedFile::discard(result.file);
        return;
    }
    m_results[ticket] = std::move(result);
    m_resultReady.notify_all();
}

AttachmentRead AttachmentReadAhead::run(AttachmentReader& reader, const Job& job) const
{
    std::optional<QByteArray> audio;
    AudioHashes hashes;
    try {
        audio = reader.read(job.IDr, job.IDm, &hashes);
    } catch (const std::exception& e) {
        qWarning("reading recording %s of line %s ahead: %s", qPrintable(job.IDr),
                 qPrintable(job.IDm), e.what());
        return AttachmentRead::only(AttachmentRead::Outcome::Failed);
    }
    if (!audio)
        return AttachmentRead::only(AttachmentRead::Outcome::NotFound);
    if (hashes.stored && *hashes.stored != hashes.computed)
        return AttachmentRead::only(AttachmentRead::Outcome::Refused);
    AttachmentRead found = AttachmentRead::only(AttachmentRead::Outcome::Found);
    found.sha256 = hashes.computed;
    found.hashStored = hashes.stored.has_value();
    if (m_writeFolder.isEmpty()) {
        found.audio = std::move(*audio);
        return found;
    }
    QString error;
    found.file = PreparedFile::write(m_writeFolder, job.stem, *audio, &error, false);
    if (found.file.isEmpty()) {
        qWarning("writing recording %s of line %s ahead: %s", qPrintable(job.IDr),
                 qPrintable(job.IDm), qPrintable(error));
        return AttachmentRead::only(AttachmentRead::Outcome::NotWritten);
    }
    return found;
}
