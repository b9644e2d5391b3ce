#include "recorder/intake/linereceiver.h"

#include "recorder/intake/calldetailline.h"

LineReceiver::Result LineReceiver::receive(const QByteArray& chunk)
{
    Result result;
    for (const char c : chunk) {
        if (c == '\n' && m_lastWasCr) {
            m_lastWasCr = false;
            continue;
        }
        m_lastWasCr = c == '\r';
        if (c == '\r' || c == '\n') {
            // Empty lines between breaks carry nothing.
            if (m_discarding)
                m_discarding = false;
            else if (!m_pending.isEmpty())
                result.lines << QString::fromUtf8(m_pending);
            m_pending.clear();
            continue;
        }
        if (m_discarding)
            continue;
        if (m_pending.size() >= kMaxLineBytes) {
            m_pending.clear();
            m_discarding = true;
            ++result.droppedLines;
            continue;
        }
        m_pending.append(c);
    }
    return result;
}

void LineReceiver::reset()
{
    m_pending.clear();
    m_discarding = false;
    m_lastWasCr = false;
}

QString LineReceiver::takePartial()
{
    const QString partial = m_discarding ? QString() : QString::fromUtf8(m_pending);
    reset();
    return partial;
}

QStringList callDetailLinesOf(const QStringList& lines)
{
    QStringList marked;
    for (const QString& line : lines) {
        if (line.contains(CallDetailLine::kMarker))
            marked << line;
    }
    return marked;
}
