#pragma once

#include "recorder/archive/attachmentstore.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/base/messagetexts.h"
#include "recorder/browser/exportmanifest.h"
#include "recorder/browser/exportnames.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AnnotationCache;
class AttachmentReadAhead;
struct AttachmentRead;
class CallListModel;
class Clock;

// The rows an export goes through, in list order.
class ExportRowSource
{
public:
    virtual ~ExportRowSource() = default;
    // The number of rows now.
    virtual int rowCount() = 0;
    // Row `row` (0 <= row < rowCount()).
    virtual CallRecordRow rowAt(int row) = 0;
};

// The rows of the call list in its current view. The count is that of the whole list: rows
// not read yet are read first.
class CallListExportRows final : public ExportRowSource
{
public:
    explicit CallListExportRows(CallListModel& model) : m_model(model) {}
    int rowCount() override;
    CallRecordRow rowAt(int row) override;

private:
    CallListModel& m_model;
};

// Where the save and folder dialogs start: the user's home the first time, afterwards the
// folder chosen last. Kept for the run.
class ExportFolders
{
public:
    explicit ExportFolders(QString home);

    // The save dialog's folder: that of the file saved last.
    const QString& saveFolder() const { return m_saveFolder; }
    void fileChosen(const QString& file);
    // The export's folder dialog: the folder exported to last.
    const QString& exportFolder() const { return m_exportFolder; }
    void folderChosen(const QString& folder);

private:
    QString m_saveFolder;
    QString m_exportFolder;
};

// "Salvează" for `row`: its recording into the file chosen in the save dialog. Nothing happens
// (false) when the row has no extension (C3) or no recording (C9). A chosen name that ends in
// ".wav" in any letter case is written as chosen; any other gets ".wav". False also when the
// recording is not in the archive or the file could not be written (traced).
// The saved file's SHA-256 is added to the SHA256SUMS file of its folder (ChecksumFile).
bool saveRecording(AttachmentStore& store, const CallRecordRow& row, const QString& chosenFile);
// Adds `files` (SHA-256, name) to the SHA256SUMS file of `folder`; a failure is traced and
// written as an event, and gives false.
bool writeChecksums(AttachmentStore& store, const QString& folder,
                    const std::vector<std::pair<QString, QString>>& files);
// Adds `entries` to the manifest.csv of `folder` (ExportManifest); a failure is traced and
// written as an event, and gives false.
bool writeManifest(AttachmentStore& store, const QString& folder,
                   const std::vector<ExportManifest::Entry>& entries);

// "Exportă": every recording of the call list into a folder, one row per step. A QTimer of its
// own runs the steps, so the window keeps drawing and a second use of the action (stop())
// is seen between two rows; tests may call step() themselves.
//
// Each step shows the progress (TextMesaje entry 10, " ", row number, "/", rows) and writes the
// row's recording as ExportNames::exportFileName in the folder; a name already written in this
// export gets "_2", "_3" ... Rows without extension or recording are counted but give no file;
// a row whose recording is not found or cannot be written is skipped with a warning. A stop
// request ends the export before the next row.
//
// While one row's file is put in place, the recordings of the rows after it are read out of
// the archive and written into temporary files of the folder (flushed to disk) ahead, on
// worker threads (AttachmentStore::readAhead), a few at a time. Each step takes its row's
// file and renames it to the row's name, in row order, so the files, their names and their
// bytes are those of one row after the other; the folder is synchronised after every few
// renames and at the end. A row whose read-ahead found nothing or failed, or that changed in
// the list since it was read ahead, is read again through save_file (after a failed one, with
// the read-ahead's archives closed, so that a damaged archive can be repaired). A stop throws away
// what was read ahead (with its temporary files); the archives the export opened are closed when it
// ends.
//
// Every recording is checked against the SHA-256 stored with it as it is read (audio that no
// longer matches is refused, with an event, and the row counts as failed). When the export
// ends, also by a stop, the hashes of the files written are added to the folder's SHA256SUMS
// file, so that the copies can be checked with `sha256sum -c`, and the files with their rows,
// notes, hashes, who exported them and when to its manifest.csv (ExportManifest).
class RecordingExport : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Idle,
        Running,
    };

    // `readAheadWorkers` threads read ahead (AttachmentReadAhead::defaultWorkers() by
    // default); 0 reads every row on the calling thread as it is written.
    RecordingExport(AttachmentStore& store, const MessageTexts& texts, QObject* parent = nullptr,
                    int readAheadWorkers = -1);
    ~RecordingExport() override;

    // Where the manifest takes the rows' notes and the time of the export from; without them
    // its notes and time are empty. Both must outlive the export.
    void setManifestSource(AnnotationCache* notes, const Clock* clock);

    // Starts exporting `rows` (which must live until finished) into `folder` for the user
    // `exportedBy`; false, and nothing starts, while an export runs or when the folder is
    // empty. The first row is written at the first step.
    bool start(ExportRowSource& rows, const QString& folder, const QString& exportedBy = {});
    // A second use of "Exportă" while running: the export stops before its next row.
    void stop();
    // One row (or the end): what the timer runs.
    void step();

    State state() const { return m_state; }
    bool running() const { return m_state == State::Running; }
    bool stopRequested() const { return m_stopRequested; }
    // The action's caption: entry 4 while running, entry 15 when idle.
    QString actionCaption() const;
    // The progress caption of the action's group; empty when idle.
    const QString& progressCaption() const { return m_progressCaption; }
    // The folder of the current or last export, ending with "/".
    const QString& folder() const { return m_folder; }

    // Of the current or last export: rows gone through, files written, rows skipped because
    // their recording was not found or could not be written.
    int rowsDone() const { return m_rowsDone; }
    int filesWritten() const { return m_filesWritten; }
    int rowsFailed() const { return m_rowsFailed; }
    // Of the files written, those whose recording was read ahead.
    int rowsReadAhead() const { return m_rowsReadAhead; }
    // The last export's SHA256SUMS file was written (or it wrote no file).
    bool checksumsWritten() const { return m_checksumsWritten; }
    // The last export's manifest.csv was written (or it wrote no file).
    bool manifestWritten() const { return m_manifestWritten; }

Q_SIGNALS:
    // The state, the action's caption or the progress caption changed.
    void captionsChanged();
    // Row `row` (0-based) of `rows` is being exported: the call list makes it current.
    void progress(int row, int rows);
    // The export ended, at the end of the list or by a stop.
    void finished(int filesWritten, bool stopped);

private:
    void exportRow(const CallRecordRow& row, int index);
    // Asks for the recordings of the rows after `index` (up to `rows`) while there is room.
    void readAhead(int index, int rows);
    // What was read ahead for row `index`, when it was read for this row's recording and
    // found; what was asked for the row is dropped (its file removed) otherwise.
    std::optional<AttachmentRead> takeReadAhead(const CallRecordRow& row, int index);
    // Puts the file read ahead in place as `target` + ".wav".
    bool writeReadAhead(const AttachmentRead& read, const QString& target);
    // Closes every archive the read-ahead holds open and starts it again after row `index`.
    void restartReadAhead(int index);
    void finish(bool stopped);

    AttachmentStore& m_store;
    const MessageTexts& m_texts;
    QTimer m_timer;
    State m_state = State::Idle;
    bool m_stopRequested = false;
    ExportRowSource* m_rows = nullptr;
    QString m_folder;
    ExportNameSet m_names;
    QString m_progressCaption;
    int m_next = 0;
    int m_rowsDone = 0;
    int m_filesWritten = 0;
    int m_rowsFailed = 0;
    int m_rowsReadAhead = 0;
    int m_readAheadWorkers;
    std::unique_ptr<AttachmentReadAhead> m_readAhead;
    // The first row not yet looked at for reading ahead.
    int m_nextAhead = 0;
    // The rows read ahead and not yet written, with the recording (C9, C12) asked for.
    std::map<int, std::pair<QString, QString>> m_askedAhead;
    // Files renamed into the folder since it was last synchronised.
    int m_unsynced = 0;
    // A read ahead failed since the read-ahead was (re)started.
    bool m_readAheadFailed = false;
    // The files written, as (SHA-256, name) for the SHA256SUMS file.
    std::vector<std::pair<QString, QString>> m_checksums;
    // Hashes of rows read ahead that had none stored yet.
    std::vector<AttachmentStore::FirstHash> m_firstHashes;
    bool m_checksumsWritten = false;
    AnnotationCache* m_notes = nullptr;
    const Clock* m_clock = nullptr;
    QString m_exportedBy;
    std::vector<ExportManifest::Entry> m_manifest;
    bool m_manifestWritten = false;
};
