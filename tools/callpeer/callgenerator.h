#pragma once

#include "tools/callpeer/calldetailline.h"
#include "tools/callpeer/peeroptions.h"

#include <QDateTime>
#include <QRandomGenerator>

// Makes up finished calls from the generation options: type, extension and trunk taken in
// turn or at random from their lists, a random duration, and the start of the call set so
// that the call has just ended.
class CallGenerator
{
public:
    explicit CallGenerator(const PeerOptions& options);

    CallDetail nextCall(const QDateTime& now);

private:
    qsizetype pick(qsizetype size);
    QString externalNumber();

    const PeerOptions& m_options;
    QRandomGenerator m_random;
    qsizetype m_callIndex = 0;
};
