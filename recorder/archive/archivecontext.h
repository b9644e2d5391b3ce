#pragma once

#include "recorder/base/messagetexts.h"

class ArchivePaths;
class Clock;
class DatabaseRepair;
class EventLog;
class RecordIdGenerator;
class TranslationStore;
struct DatabaseConnections;
struct RecorderFolders;
struct RunningConfig;

// What the parts that store calls and recordings use of the recorder: read-only views of the
// clock, the running configuration, the message texts, the folders and the archive paths, and
// the connections, ids, repair and event log they write through.
struct ArchiveContext
{
    const Clock& clock;
    const RunningConfig& config;
    const MessageTexts& texts;
    const RecorderFolders& folders;
    const ArchivePaths& paths;
    DatabaseConnections& connections;
    RecordIdGenerator& ids;
    DatabaseRepair& repair;
    EventLog& events;
    // The interface texts of the events that have no entry in `texts`.
    const TranslationStore& translations;
};
