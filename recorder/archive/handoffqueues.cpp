#include "recorder/archive/handoffqueues.h"

#include <utility>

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
        if (m_callLines.size() >= kMaxCallLines ||
            m_callLineChars + line.size() > kMaxCallLineChars) {
            ++dropped;
            continue;
        }
        m_callLines.append(line);
        m_callLineChars += line.size();
        added = true;
    }
    if (added)
        Q_EMIT callLinesQueued();
    return dropped;
}

QString HandOffQueues::takeCallLine()
{
    QString line = m_callLines.takeFirst();
    m_callLineChars -= line.size();
    return line;
}

QStringList HandOffQueues::takeCallLines()
{
    m_callLineChars = 0;
    return std::exchange(m_callLines, QStringList());
}

void HandOffQueues::clear()
{
    m_recordings.clear();
    m_callLines.clear();
    m_callLineChars = 0;
}
