#pragma once

#include "recorder/archive/attachmentstore.h"
#include "recorder/archive/queuepump.h"
#include "recorder/archive/recordingingestion.h"

#include <QObject>

class RecorderCore;

// The recording archive of the running recorder: the ingestion of handed-off recordings, the
// queue pump that drives it, and the attachment store that gets recordings back out. Created
// with the main window's engine; the start-up sequence enables the pump.
class RecordingArchive : public QObject
{
    Q_OBJECT

public:
    explicit RecordingArchive(RecorderCore& core, QObject* parent = nullptr);

    RecordingIngestion& ingestion() { return m_ingestion; }
    QueuePump& pump() { return m_pump; }
    AttachmentStore& attachments() { return m_attachments; }

private:
    RecordingIngestion m_ingestion;
    QueuePump m_pump;
    AttachmentStore m_attachments;
};
