#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <vector>

class RecorderCore;

// The calls and recordings of the demo folder: rows of every kind the call list draws, on two
// days, stored through the recorder's own call intake and recording ingestion so that the
// folder holds exactly what a running recorder would have made of them.
namespace DemoRecords {

// The sample conversations "conversation1.wav" ... of `audioFolder` (ending with "/"); an
// empty list, with the reason in `error`, when one of them is missing or is no line-format
// wave.
struct SampleAudio
{
    QString file;
    qint64 lengthMs = 0;
};
std::vector<SampleAudio> loadSamples(const QString& audioFolder, QString* error);

// The start times of `count` demo calls on `day` as `now` sees it: a working day's spread on
// past days, and on today's date times before `now`, in order.
std::vector<QTime> startTimes(const QDate& day, const QDateTime& now, int count);

// What was stored.
struct Stored
{
    int calls = 0;
    int recordings = 0;
};

// Stores the demo calls and recordings of `day` through the engine of `core`; throws
// std::runtime_error naming the row that could not be stored.
Stored fillDay(RecorderCore& core, const std::vector<SampleAudio>& samples, const QDate& day,
               const QDateTime& now);

} // namespace DemoRecords
