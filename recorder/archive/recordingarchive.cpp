#include "recorder/archive/recordingarchive.h"

#include "recorder/archive/databaseconnections.h"
#include "recorder/base/recorderfolders.h"

RecordingArchive::RecordingArchive(const ArchiveContext& context, HandOffQueues& queues,
                                   CallMatcher& matcher, CallLineConsumer& callLines,
                                   CallRecordWriter& writer, QObject* parent)
    : QObject(parent), m_ingestion(context, matcher, writer),
      m_pump(context.clock, context.ids, context.folders.MessagesFolder, queues, callLines,
             m_ingestion),
      m_attachments(context.connections.log2, context.paths, context.folders.TempFolder,
                    context.clock, context.repair, context.events, &context.translations)
{}
