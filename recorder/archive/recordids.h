#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QTime>
#include <random>

class Clock;

// Record ids (`CodRec`, 25 digits: yyyyMMddhhmmsszzz + four random 2-digit numbers) and
// recording ids (`CodMesaj`, 22 digits: yyyyMMddhhmmss + four random 2-digit numbers). Ids
// made later sort after ids made earlier; within one millisecond (one second for recording
// ids) the random tail separates them, and this generator never hands out the same tail
// twice for the same time stamp.
class RecordIdGenerator
{
public:
    explicit RecordIdGenerator(const Clock& clock);

    // Seeds the random generator; called once at start-up.
    void seed();
    void seed(std::uint32_t value);

    QString CodRec();
    QString CodMesaj(const QDate& dx, const QTime& tx);

private:
    QString uniqueTail(const QString& stamp);

    const Clock& m_clock;
    std::mt19937 m_random;
    QString m_lastStamp;
    QSet<QString> m_tailsOfLastStamp;
};
