#include "tools/callpeer/stdincommands.h"

#include "tools/callpeer/peerlog.h"
#include "tools/callpeer/peeroptions.h"

#include <QSocketNotifier>
#include <cerrno>
#include <unistd.h>

StdinCommands::StdinCommands(QObject* parent) : QObject(parent)
{
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StdinCommands::readAvailable);
}

void StdinCommands::readAvailable()
{
    // One read per notification: the notifier fires again while more input waits.
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        // End of input, or an input that cannot be read (closed or not open at all).
        m_notifier->setEnabled(false);
        if (!m_pending.isEmpty() && !m_discardingLongLine)
            Q_EMIT lineReceived(m_pending);
        m_pending.clear();
        Q_EMIT endOfInput();
        return;
    }
    m_pending.append(buffer, got);

    qsizetype lineEnd = 0;
    while ((lineEnd = m_pending.indexOf('\n')) >= 0) {
        QByteArray line = m_pending.left(lineEnd);
        m_pending.remove(0, lineEnd + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (m_discardingLongLine)
            m_discardingLongLine = false;
        else if (line.size() > PeerLimits::kMaxLineBytes)
            reportLongLine();
        else
            Q_EMIT lineReceived(line);
    }
    // A line longer than any call-detail line is dropped up to its end, so that the buffer
    // stays bounded whatever arrives.
    if (m_pending.size() > PeerLimits::kMaxLineBytes) {
        reportLongLine();
        m_pending.clear();
        m_discardingLongLine = true;
    }
}

void StdinCommands::reportLongLine()
{
    printError("error: a command line longer than " +
               QByteArray::number(PeerLimits::kMaxLineBytes) + " bytes was dropped");
}
