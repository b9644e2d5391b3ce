#include "tools/callpeer/callgenerator.h"

namespace {

quint32 seedFor(const PeerOptions& options)
{
    return options.seed ? *options.seed : QRandomGenerator::global()->generate();
}

} // namespace

CallGenerator::CallGenerator(const PeerOptions& options)
    : m_options(options), m_random(seedFor(options))
{}

CallDetail CallGenerator::nextCall(const QDateTime& now)
{
    const qsizetype extensionIndex = pick(m_options.extensions.size());
    const QString& extension = m_options.extensions[extensionIndex];
    const CallType type = m_options.types[pick(m_options.types.size())];
    const QString& trunk = m_options.trunks[pick(m_options.trunks.size())];
    const int duration = static_cast<int>(
        m_random.bounded(m_options.minDurationSeconds, m_options.maxDurationSeconds + 1));
    ++m_callIndex;

    // An internal call goes to the next extension of the list (to itself when the list has
    // only one); the other calls go to or come from an outside number.
    const QString otherParty =
        type == CallType::Internal
            ? m_options.extensions[(extensionIndex + 1) % m_options.extensions.size()]
            : externalNumber();
    return finishedCall(type, extension, otherParty, trunk, now, duration);
}

qsizetype CallGenerator::pick(qsizetype size)
{
    if (m_options.order == PickOrder::Random)
        return static_cast<qsizetype>(m_random.bounded(static_cast<quint32>(size)));
    return m_callIndex % size;
}

QString CallGenerator::externalNumber()
{
    // A ten-digit mobile number such as 0744111222.
    QString number = QStringLiteral("07");
    for (int digit = 0; digit < 8; ++digit)
        number += QChar(static_cast<char16_t>(u'0' + m_random.bounded(10)));
    return number;
}
