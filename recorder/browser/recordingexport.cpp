#include "recorder/browser/recordingexport.h"

#include "recorder/archive/attachmentreadahead.h"
#include "recorder/archive/attachmentstore.h"
#include "recorder/archive/preparedfile.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/integritytexts.h"
#include "recorder/browser/annotationcache.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/browser/checksumfile.h"
#include "shared/clock.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>

namespace {

constexpr int kActionIdleText = 15;
constexpr int kActionRunningText = 4;
constexpr int kProgressText = 10;
// Recordings read ahead and not yet written, per worker: enough that no worker waits for the
// writing, few enough that little memory is held (a recording of an hour is 29 MB).
constexpr int kReadAheadPerWorker = 2;
// How far ahead of the row being written rows are looked at, so that a long stretch of rows
// without recording does not make one step slow.
constexpr int kReadAheadRows = 64;
// Renames made durable together by one synchronisation of the folder.
constexpr int kRenamesPerSync = 64;

QString withSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool hasRecording(const CallRecordRow& row)
{
    return !row.c3.isEmpty() && !row.c9.isEmpty();
}

// save_file, with whatever it throws traced as a failure; `sha256` gets the hash of the bytes
// written.
bool saveFile(AttachmentStore& store, const CallRecordRow& row, const QString& target,
              const char* where, QString* sha256)
{
    try {
        if (store.save_file(row.c9, row.c12, target, sha256))
            return true;
        qWarning("%s: recording %s of line %s not written to %s.wav", where, qPrintable(row.c9),
                 qPrintable(row.c12), qPrintable(target));
    } catch (const std::exception& e) {
        qWarning("%s: recording %s: %s", where, qPrintable(row.c9), e.what());
    }
    return false;
}

} // namespace

int CallListExportRows::rowCount()
{
    while (m_model.canFetchMore(QModelIndex()))
        m_model.fetchMore(QModelIndex());
    return m_model.rowCount();
}

CallRecordRow CallListExportRows::rowAt(int row)
{
    return m_model.rowAt(row);
}

ExportFolders::ExportFolders(QString home) : m_saveFolder(home), m_exportFolder(std::move(home)) {}

void ExportFolders::fileChosen(const QString& file)
{
    if (!file.isEmpty())
        m_saveFolder = QFileInfo(file).absolutePath();
}

void ExportFolders::folderChosen(const QString& folder)
{
    if (!folder.isEmpty())
        m_exportFolder = folder;
}

bool saveRecording(AttachmentStore& store, const CallRecordRow& row, const QString& chosenFile)
{
    if (!hasRecording(row) || chosenFile.isEmpty())
        return false;
    const QString target = ExportNames::saveTarget(chosenFile);
    QString sha256;
    try {
        if (!store.saveAs(row.c9, row.c12, target, &sha256)) {
            qWarning("saving a recording: recording %s of line %s not written to %s",
                     qPrintable(row.c9), qPrintable(row.c12), qPrintable(target));
            return false;
        }
    } catch (const std::exception& e) {
        qWarning("saving a recording: recording %s: %s", qPrintable(row.c9), e.what());
        return false;
    }
    writeChecksums(store, QFileInfo(target).absolutePath(),
                   {{sha256, QFileInfo(target).fileName()}});
    return true;
}

bool writeChecksums(AttachmentStore& store, const QString& folder,
                    const std::vector<std::pair<QString, QString>>& files)
{
    if (files.empty())
        return true;
    QString error;
    if (ChecksumFile::update(folder, files, &error))
        return true;
    qWarning("writing the checksums of saved recordings: %s", qPrintable(error));
    store.events().Evenimente(store.eventText(IntegrityTexts::kChecksumsNotWritten, {folder}));
    return false;
}

bool writeManifest(AttachmentStore& store, const QString& folder,
                   const std::vector<ExportManifest::Entry>& entries)
{
    if (entries.empty())
        return true;
    QString error;
    if (ExportManifest::update(folder, entries, &error))
        return true;
    qWarning("writing the export's manifest: %s", qPrintable(error));
    store.events().Evenimente(
        store.events().text(QStringLiteral("ID1419"),
                            QStringLiteral("The export's manifest could not be written:")) +
        u' ' + error);
    return false;
}

RecordingExport::RecordingExport(AttachmentStore& store, const MessageTexts& texts, QObject* parent,
                                 int readAheadWorkers)
    : QObject(parent), m_store(store), m_texts(texts),
      m_readAheadWorkers(readAheadWorkers < 0 ? AttachmentReadAhead::defaultWorkers()
                                              : readAheadWorkers)
{
    // Zero: a row whenever the window has drawn and handled its input.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &RecordingExport::step);
}

RecordingExport::~RecordingExport() = default;

void RecordingExport::setManifestSource(AnnotationCache* notes, const Clock* clock)
{
    m_notes = notes;
    m_clock = clock;
}

bool RecordingExport::start(ExportRowSource& rows, const QString& folder, const QString& exportedBy)
{
    if (running() || folder.isEmpty())
        return false;
    m_exportedBy = exportedBy;
    m_manifest.clear();
    m_manifestWritten = false;
    m_rows = &rows;
    m_folder = withSlash(folder);
    m_names.clear();
    m_stopRequested = false;
    m_next = 0;
    m_rowsDone = 0;
    m_filesWritten = 0;
    m_rowsFailed = 0;
    m_rowsReadAhead = 0;
    m_nextAhead = 0;
    m_askedAhead.clear();
    m_unsynced = 0;
    m_readAheadFailed = false;
    m_checksums.clear();
    m_firstHashes.clear();
    m_checksumsWritten = false;
    if (m_readAheadWorkers > 0)
        m_readAhead = m_store.readAhead(m_readAheadWorkers,
                                        m_readAheadWorkers * kReadAheadPerWorker, m_folder);
    m_state = State::Running;
    m_timer.start();
    Q_EMIT captionsChanged();
    return true;
}

void RecordingExport::stop()
{
    if (running())
        m_stopRequested = true;
}

void RecordingExport::step()
{
    if (!running())
        return;
    if (m_stopRequested) {
        finish(true);
        return;
    }
    // The list may have changed since the last row (a monitor view follows new records).
    const int rows = m_rows->rowCount();
    if (m_next >= rows) {
        finish(false);
        return;
    }
    const int index = m_next++;
    m_progressCaption = messageText(m_texts, kProgressText) + u' ' + QString::number(index + 1) +
                        u'/' + QString::number(rows);
    Q_EMIT captionsChanged();
    Q_EMIT progress(index, rows);
    readAhead(index, rows);
    exportRow(m_rows->rowAt(index), index);
    ++m_rowsDone;
}

void RecordingExport::readAhead(int index, int rows)
{
    if (!m_readAhead)
        return;
    m_nextAhead = std::max(m_nextAhead, index);
    const int end = std::min(rows, index + kReadAheadRows);
    while (m_nextAhead < end && m_readAhead->hasRoom()) {
        const int ahead = m_nextAhead++;
        const CallRecordRow row = m_rows->rowAt(ahead);
        if (hasRecording(row) &&
            m_readAhead->request(ahead, row.c9, row.c12,
                                 ExportNames::exportFileName(row) + QStringLiteral(".wav")))
            m_askedAhead[ahead] = {row.c9, row.c12};
    }
}

std::optional<AttachmentRead> RecordingExport::takeReadAhead(const CallRecordRow& row, int index)
{
    const auto asked = m_askedAhead.find(index);
    if (asked == m_askedAhead.end())
        return std::nullopt;
    const bool sameRecording = asked->second == std::pair(row.c9, row.c12);
    m_askedAhead.erase(asked);
    AttachmentRead read = m_readAhead->take(index);
    if (sameRecording && (read.outcome == AttachmentRead::Outcome::Found ||
                          read.outcome == AttachmentRead::Outcome::Refused))
        return read;
    m_readAheadFailed = m_readAheadFailed || read.outcome == AttachmentRead::Outcome::Failed;
    PreparedFile::discard(read.file);
    return std::nullopt;
}

bool RecordingExport::writeReadAhead(const AttachmentRead& read, const QString& target)
{
    if (read.file.isEmpty())
        return AttachmentStore::writeAudio(read.audio, target);
    QString error;
    if (!PreparedFile::commit(read.file, target + QStringLiteral(".wav"), &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (++m_unsynced >= kRenamesPerSync) {
        PreparedFile::syncFolder(m_folder);
        m_unsynced = 0;
    }
    return true;
}

void RecordingExport::restartReadAhead(int index)
{
    m_readAhead.reset();
    m_askedAhead.clear();
    m_readAhead =
        m_store.readAhead(m_readAheadWorkers, m_readAheadWorkers * kReadAheadPerWorker, m_folder);
    m_nextAhead = index + 1;
    m_readAheadFailed = false;
}

void RecordingExport::exportRow(const CallRecordRow& row, int index)
{
    const std::optional<AttachmentRead> ahead = takeReadAhead(row, index);
    if (!hasRecording(row))
        return;
    const QString name = m_names.unique(ExportNames::exportFileName(row));
    const QString target = m_folder + name;
    const QByteArray where = "exporting row " + QByteArray::number(index + 1);
    // Without a read-ahead, save_file reads the recording (and repairs a damaged archive).
    bool written = false;
    QString sha256;
    if (ahead && ahead->outcome == AttachmentRead::Outcome::Refused) {
        m_store.audioRefused(row.c9, row.c12);
    } else if (ahead) {
        written = writeReadAhead(*ahead, target);
        sha256 = ahead->sha256;
        if (written && !ahead->hashStored)
            m_firstHashes.push_back({row.c9, row.c12, sha256});
        m_rowsReadAhead += written ? 1 : 0;
        if (!written)
            qWarning("%s: recording %s of line %s not written to %s.wav", where.constData(),
                     qPrintable(row.c9), qPrintable(row.c12), qPrintable(target));
    } else {
        // A failed read-ahead may mean a damaged archive, which save_file repairs: no other
        // connection may be open on it meanwhile.
        if (m_readAheadFailed)
            restartReadAhead(index);
        written = saveFile(m_store, row, target, where.constData(), &sha256);
    }
    if (written) {
        m_names.add(name);
        m_checksums.emplace_back(sha256, name + QStringLiteral(".wav"));
        const RowAnnotations* annotations = m_notes ? m_notes->of(row) : nullptr;
        m_manifest.push_back(
            {name + QStringLiteral(".wav"), row,
             annotations && annotations->note ? annotations->note->text : QString(), sha256,
             m_exportedBy, m_clock ? m_clock->now() : QDateTime()});
        ++m_filesWritten;
    } else {
        ++m_rowsFailed;
    }
}

void RecordingExport::finish(bool stopped)
{
    m_timer.stop();
    // Reads still in progress end and are thrown away; the archives are closed.
    m_readAhead.reset();
    m_askedAhead.clear();
    if (m_unsynced > 0)
        PreparedFile::syncFolder(m_folder);
    m_unsynced = 0;
    // After the files it lists are on disk: a SHA256SUMS that names a file always finds it.
    m_checksumsWritten = writeChecksums(m_store, m_folder, m_checksums);
    m_checksums.clear();
    m_manifestWritten = writeManifest(m_store, m_folder, m_manifest);
    m_manifest.clear();
    // Rows archived before the hashes existed keep the hash of the audio exported now.
    m_store.storeFirstHashes(m_firstHashes);
    m_firstHashes.clear();
    m_state = State::Idle;
    m_stopRequested = false;
    m_rows = nullptr;
    m_progressCaption.clear();
    Q_EMIT captionsChanged();
    Q_EMIT finished(m_filesWritten, stopped);
}

QString RecordingExport::actionCaption() const
{
    return messageText(m_texts, running() ? kActionRunningText : kActionIdleText);
}
