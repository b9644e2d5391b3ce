#include "tools/demofolder/demorecords.h"

#include "recorder/archive/callrecordrow.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/recordids.h"
#include "recorder/archive/recordingingestion.h"
#include "recorder/audio/wave.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/core/recordercore.h"
#include "recorder/intake/callintake.h"
#include "recorder/intake/callmatching.h"
#include "shared/durationtext.h"
#include "shared/formatdt.h"
#include "tools/callpeer/calldetailline.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <stdexcept>

namespace DemoRecords {

namespace {

constexpr int kSampleCount = 3;

// The lines the demo rows were recorded on, as the options would hold them.
struct DemoLine
{
    QString id;
    int type; // 0 "Înregistrator", 6 "Canal audio", 7 "Interior", 8 "Trunchi"
};
const DemoLine kExtension101{QStringLiteral("101"), 7};
const DemoLine kExtension102{QStringLiteral("102"), 7};
const DemoLine kTrunk3{QStringLiteral("T3"), 8};
const DemoLine kRadio{QStringLiteral("Radio 1"), 6};
const DemoLine kDesk{QStringLiteral("Dispecerat"), 0};

// A recording of the demo: the line it was made on and the sample it holds.
struct DemoRecording
{
    DemoLine line;
    int sample;
};

// A call as the call-accounting server reports it.
struct DemoCall
{
    CallType type;
    QString extension;
    QString otherParty;
    QString trunk;
    int durationSeconds;
};

// One time slot of a demo day: a call with the recordings made during it, or a recording
// alone. With a call the first recording is attached to the call and a second one becomes the
// call's further recording (">>:>>:>>").
struct DemoEntry
{
    std::optional<DemoCall> call;
    std::vector<DemoRecording> recordings;
};

const std::vector<DemoEntry>& entries()
{
    const auto call = [](CallType type, const char* extension, const char* other, const char* trunk,
                         int seconds) {
        return DemoCall{type, QString::fromLatin1(extension), QString::fromLatin1(other),
                        QString::fromLatin1(trunk), seconds};
    };
    static const std::vector<DemoEntry> kEntries = {
        {call(CallType::Incoming, "101", "0744123456", "T1", 85), {{kExtension101, 0}}},
        {std::nullopt, {{kDesk, 1}}},
        {call(CallType::Outgoing, "102", "0213100100", "T2", 48), {}},
        {std::nullopt, {{kRadio, 2}}},
        {call(CallType::Internal, "101", "105", "", 36), {}},
        {call(CallType::Incoming, "102", "0722555666", "T1", 95),
         {{kExtension102, 1}, {kExtension102, 0}}},
        {std::nullopt, {{kExtension101, 2}}},
        {std::nullopt, {{kTrunk3, 1}}},
        {call(CallType::Outgoing, "101", "0745987654", "T2", 52), {{kExtension101, 2}}},
    };
    return kEntries;
}

// The call intake stores only calls of the lines the recorder records: the demo lines are
// the running configuration while the rows are stored (the folder's settings stay as they
// are, so that the recorder opens no device for them).
void configureDemoLines(RunningConfig& config)
{
    const DemoLine lines[] = {kExtension101, kExtension102, kTrunk3, kRadio, kDesk};
    for (size_t i = 0; i < std::size(lines); ++i) {
        LineOptions& line = config.lines.at(i);
        line.id = lines[i].id;
        line.type = lines[i].type;
        line.active = true;
    }
}

// The engine's parts that store calls and recordings, joined as the running recorder joins
// them.
class Storing
{
public:
    explicit Storing(RecorderCore& core)
        : m_context(core.archiveContext()),
          m_writer(m_context.connections, m_context.paths, m_context.repair, m_context.config),
          m_matcher(m_context), m_intake(m_context, m_writer),
          m_ingestion(m_context, m_matcher, m_writer)
    {}

    // The record id of the stored call.
    QString storeCall(const DemoCall& call, const QDate& day, const QTime& start)
    {
        const QDateTime end = QDateTime(day, start).addSecs(call.durationSeconds);
        const QString line = callDetailLine(finishedCall(call.type, call.extension, call.otherParty,
                                                         call.trunk, end, call.durationSeconds));
        QString recordId;
        if (m_intake.adaugaapel(line, recordId) != CallLineConsumer::Outcome::Done ||
            recordId.isEmpty())
            throw std::runtime_error("the call of " + call.extension.toStdString() + " at " +
                                     FormatDT::time(start).toStdString() + " was not stored");
        return recordId;
    }

    void storeRecording(const DemoRecording& recording, const SampleAudio& sample, const QDate& day,
                        const QTime& start, std::optional<MatchDecision> link)
    {
        // The ingestion takes the audio file over and deletes it once it is stored.
        const QString audio = m_work.filePath(QStringLiteral("A_%1.wav").arg(++m_files));
        if (!m_work.isValid() || !QFile::copy(sample.file, audio))
            throw std::runtime_error("cannot copy " + sample.file.toStdString());
        RecordingFields p;
        p.p1 = FormatDT::date(day);
        p.p2 = FormatDT::time(start);
        p.p3 = recording.line.id;
        p.p4 = Calculeazadurata(sample.lengthMs);
        p.p5 = QString::number(recording.line.type);
        p.p6 = recording.line.id;
        p.p7 = audio;
        p.date = day;
        p.time = start;
        p.recordId = m_context.ids.CodRec();
        p.recordingId = m_context.ids.CodMesaj(day, start);
        p.decision = link.value_or(MatchDecision{});
        if (!m_ingestion.SalvareInregistrare(p))
            throw std::runtime_error("the recording of " + recording.line.id.toStdString() +
                                     " at " + p.p2.toStdString() + " was not stored");
    }

    // What a further recording of the call carries over: the call as its day archive holds it.
    CarriedCall carriedCall(const QDate& day, const QString& cnp)
    {
        for (const CallRecordRow& row : m_writer.dayArchiveRowsOf(day, cnp, {})) {
            if (row.cnp == cnp)
                return {row.c4, row.c5, row.c8, row.c10};
        }
        throw std::runtime_error("the call " + cnp.toStdString() + " is not in its day archive");
    }

private:
    ArchiveContext m_context;
    CallRecordWriter m_writer;
    RecordingCallMatcher m_matcher;
    CallIntake m_intake;
    RecordingIngestion m_ingestion;
    QTemporaryDir m_work;
    int m_files = 0;
};

} // namespace

std::vector<SampleAudio> loadSamples(const QString& audioFolder, QString* error)
{
    std::vector<SampleAudio> samples;
    for (int i = 1; i <= kSampleCount; ++i) {
        const QString file = audioFolder + QStringLiteral("conversation%1.wav").arg(i);
        TWave wave;
        try {
            wave.LoadFromFile(file);
        } catch (const std::exception& e) {
            *error = QStringLiteral("cannot read %1: %2").arg(file, QString::fromUtf8(e.what()));
            return {};
        }
        if (!wave.Valid() || wave.PCMFormat() != TPCMFormat::Mono8Bit8000Hz) {
            *error = file + QStringLiteral(" is not a wave of 8000 Hz, mono, 8 bits");
            return {};
        }
        samples.push_back({QFileInfo(file).absoluteFilePath(), wave.Length()});
    }
    return samples;
}

std::vector<QTime> startTimes(const QDate& day, const QDateTime& now, int count)
{
    std::vector<QTime> times;
    if (count <= 0)
        return times;
    if (day < now.date()) {
        // From a quarter past eight, about every three quarters of an hour.
        for (int i = 0; i < count; ++i)
            times.push_back(QTime(8, 15).addSecs(i * 47 * 60 + (i % 3) * 137));
        return times;
    }
    // Today: the slots end a few minutes before now, at most a quarter of an hour apart, and
    // are squeezed into the hours since midnight - but never closer than a call and the search
    // windows around it, or a call would take over the recording of the slot before. Shortly
    // after midnight the last slots therefore lie a little after now.
    constexpr int kMinStep = 6 * 60;
    const int end = std::max(0, now.time().msecsSinceStartOfDay() / 1000 - 300);
    const int step = std::min(15 * 60, end / count);
    if (step < kMinStep) {
        for (int i = 0; i < count; ++i)
            times.push_back(QTime(0, 1).addSecs(i * kMinStep));
        return times;
    }
    for (int i = 0; i < count; ++i)
        times.push_back(QTime(0, 0).addSecs(end - (count - i) * step));
    return times;
}

Stored fillDay(RecorderCore& core, const std::vector<SampleAudio>& samples, const QDate& day,
               const QDateTime& now)
{
    configureDemoLines(core.config());
    Storing storing(core);
    Stored stored;
    const std::vector<QTime> times = startTimes(day, now, static_cast<int>(entries().size()));
    for (size_t i = 0; i < entries().size(); ++i) {
        const DemoEntry& entry = entries()[i];
        QTime start = times[i];
        QString callCnp;
        if (entry.call) {
            callCnp = storing.storeCall(*entry.call, day, start);
            ++stored.calls;
            // The line's recording starts a moment after the call.
            start = start.addSecs(2);
        }
        for (size_t r = 0; r < entry.recordings.size(); ++r) {
            const DemoRecording& recording = entry.recordings[r];
            const SampleAudio& sample = samples.at(static_cast<size_t>(recording.sample));
            std::optional<MatchDecision> link;
            if (!callCnp.isEmpty() && r == 0)
                link = MatchDecision{MatchDecision::Kind::AttachToCall, callCnp, {}};
            else if (!callCnp.isEmpty())
                link = MatchDecision{MatchDecision::Kind::FurtherRecording, callCnp,
                                     storing.carriedCall(day, callCnp)};
            storing.storeRecording(recording, sample, day, start, link);
            ++stored.recordings;
            start = start.addMSecs(sample.lengthMs + 3000);
        }
    }
    return stored;
}

} // namespace DemoRecords
