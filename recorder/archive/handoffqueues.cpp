#include "recorder/archive/handoffqueues.h"

void HandOffQueues::queueRecording(const QString& messageFile)
{
    m_recordings.append(messageFile);
    Q_EMIT recordingQueued();
}

int HandOffQueues::queueCallLines(const QStringList& lines)
{
    int dropped = 0;
    bool added = false;
    for (const QString& line : lines) {
        if (m_callLines.size() >= kMaxCallLines) {
            ++dropped;
            continue;
        }
        m_callLines.append(line);
        added = true;
    }
    if (added)
        Q_EMIT callLinesQueued();
    return dropped;
}

void HandOffQueues::clear()
{
    m_recordings.clear();
    m_callLines.clear();
}
