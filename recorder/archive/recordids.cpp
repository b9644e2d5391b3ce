#include "recorder/archive/recordids.h"

#include "shared/clock.h"

RecordIdGenerator::RecordIdGenerator(const Clock& clock) : m_clock(clock) {}

void RecordIdGenerator::seed()
{
    std::random_device device;
    seed(device());
}

void RecordIdGenerator::seed(std::uint32_t value)
{
    m_random.seed(value);
    m_lastStamp.clear();
    m_tailsOfLastStamp.clear();
}

QString RecordIdGenerator::uniqueTail(const QString& stamp)
{
    if (stamp != m_lastStamp) {
        m_lastStamp = stamp;
        m_tailsOfLastStamp.clear();
    }
    std::uniform_int_distribution<int> twoDigits(0, 99);
    QString tail;
    do {
        tail.clear();
        for (int i = 0; i < 4; ++i)
            tail += QStringLiteral("%1").arg(twoDigits(m_random), 2, 10, QChar(u'0'));
    } while (m_tailsOfLastStamp.contains(tail));
    m_tailsOfLastStamp.insert(tail);
    return tail;
}

QString RecordIdGenerator::CodRec()
{
    const QString stamp = m_clock.now().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    return stamp + uniqueTail(stamp);
}

QString RecordIdGenerator::CodMesaj(const QDate& dx, const QTime& tx)
{
    const QString stamp =
        dx.toString(QStringLiteral("yyyyMMdd")) + tx.toString(QStringLiteral("HHmmss"));
    return stamp + uniqueTail(stamp);
}
