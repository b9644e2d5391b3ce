#pragma once

#include "recorder/archive/archivepaths.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class AttachmentReadAhead;
class Clock;
class Database;
class DatabaseRepair;
class EventLog;
class TranslationStore;

// Gets the audio of a recording out of its day attachment archive: into a temporary WAV file
// for playback, or into a file the operator chose. A recording is found by its recording id
// (`IDr`, whose first eight digits are the day of the archive) and its line identifier (`IDm`).
// Reads go through the reading connection "CalvetraLog2", which is closed after every
// operation so that no day archive stays open. Everything is silent: a missing archive, table
// or row and every error give an empty result.
//
// Audio that no longer matches the SHA-256 stored with it when it was archived is refused: the
// result is empty, as for a recording not found, and an event says which recording it was. A
// row stored before the hashes existed gets the hash of its audio when it is first read.
class AttachmentStore
{
public:
    // `tempFolder` ends with "/". A damaged archive is repaired on open through `repair`;
    // refused audio is written to `events`, in the texts of `translations`.
    AttachmentStore(Database& log2, const ArchivePaths& paths, QString tempFolder,
                    const Clock& clock, DatabaseRepair& repair, EventLog& events,
                    const TranslationStore* translations = nullptr);

    // The full path of a new temporary file "Temp_" + millisecond tick + ".wav" in the temp
    // folder holding the recording's audio, or empty. Two extractions in the same millisecond
    // get the same name; the second replaces the first file.
    QString get_file(const QString& IDr, const QString& IDm);
    // Writes the recording's audio to `fis` + ".wav" (`fis` is a full path without the
    // extension), replacing a file of that name. Writes nothing and returns false when IDr is
    // empty, the recording is not found or refused, or writing fails; an existing file is then
    // as it was. `sha256` receives the hash of the bytes written.
    bool save_file(const QString& IDr, const QString& IDm, const QString& fis,
                   QString* sha256 = nullptr);
    // The same into the file `path` exactly as named (the save dialog's choice).
    bool saveAs(const QString& IDr, const QString& IDm, const QString& path,
                QString* sha256 = nullptr);
    // Reads the recording's audio and drops it: a damaged archive is repaired, audio that no
    // longer matches its hash gets its event. True when the audio was read and matches.
    bool check(const QString& IDr, const QString& IDm);
    // The event of audio refused because it no longer matches its stored hash.
    void audioRefused(const QString& IDr, const QString& IDm);
    // The event log the store writes to, and the text of an event (IntegrityTexts) with its
    // markers filled by `values`.
    EventLog& events() const { return m_events; }
    QString eventText(const char* id, const QStringList& values = {}) const;

    // The hash of a recording whose audio was read elsewhere (by a read-ahead).
    struct FirstHash
    {
        QString IDr;
        QString IDm;
        QString sha256;
    };
    // Stores hashes of recordings read elsewhere into their rows when those have none yet
    // (rows archived before the hashes existed), one transaction per archive. Failures are
    // traced and passed over: the row is then hashed when it is next read.
    void storeFirstHashes(const std::vector<FirstHash>& hashes);
    // Writes audio read elsewhere (by a read-ahead) exactly as save_file writes it.
    static bool writeAudio(QByteArrayView audio, const QString& fis);

    // A read-ahead over the same day archives for reading many recordings in a row (the
    // export): `workers` threads with their own connections, at most `limit` recordings
    // outstanding, written into temporary files of `writeFolder` when one is given. It does
    // not use "CalvetraLog2", so playback goes on beside it.
    std::unique_ptr<AttachmentReadAhead> readAhead(int workers, int limit,
                                                   const QString& writeFolder = QString()) const;

    // The archive file and table of a recording; nullopt when the first eight characters of
    // IDr are not a date.
    static std::optional<ArchivePaths::ArchiveFile> locate(const ArchivePaths& paths,
                                                           const QString& IDr, const QString& IDm);

private:
    // The row's audio (empty for a row stored without audio) and its hash in `sha256`, or
    // nullopt when not found or refused.
    std::optional<QByteArray> readAudio(const QString& IDr, const QString& IDm, QString* sha256);

    Database& m_log2;
    const ArchivePaths& m_paths;
    QString m_tempFolder;
    const Clock& m_clock;
    DatabaseRepair& m_repair;
    EventLog& m_events;
    const TranslationStore* m_translations;
};
