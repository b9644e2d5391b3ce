#pragma once

#include "recorder/archive/archivecontext.h"
#include "recorder/archive/attachmentstore.h"
#include "recorder/archive/queuepump.h"
#include "recorder/archive/recordingingestion.h"

#include <QObject>

class CallLineConsumer;
class CallMatcher;
class CallRecordWriter;
class HandOffQueues;

// The recording archive of the running recorder: the ingestion of handed-off recordings, the
// queue pump that drives it (and hands call-detail lines to `callLines`), and the attachment
// store that gets recordings back out.
class RecordingArchive : public QObject
{
    Q_OBJECT

public:
    RecordingArchive(const ArchiveContext& context, HandOffQueues& queues, CallMatcher& matcher,
                     CallLineConsumer& callLines, CallRecordWriter& writer,
                     QObject* parent = nullptr);

    RecordingIngestion& ingestion() { return m_ingestion; }
    QueuePump& pump() { return m_pump; }
    AttachmentStore& attachments() { return m_attachments; }

private:
    RecordingIngestion m_ingestion;
    QueuePump m_pump;
    AttachmentStore m_attachments;
};
