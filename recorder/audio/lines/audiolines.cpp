#include "recorder/audio/lines/audiolines.h"

#include "recorder/archive/handoffqueues.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/audio/linetemplate.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/base/runningconfig.h"
#include "shared/clock.h"
#include "shared/guarded.h"

#include <QFileInfo>

inline void initPromptResources()
{
    Q_INIT_RESOURCE(prompts);
}

const QStringList AudioLines::kPromptNames = [] {
    QStringList names;
    for (int i = 0; i <= 20; ++i)
        names << QString::number(i);
    names << QStringLiteral("30") << QStringLiteral("40") << QStringLiteral("50")
          << QStringLiteral("20x") << QStringLiteral("30x") << QStringLiteral("40x")
          << QStringLiteral("50x");
    return names;
}();

namespace {
const MessageTexts& noMessageTexts()
{
    static const MessageTexts kNone;
    return kNone;
}

// The device id of a line's stored device name in the present devices; -1 when it has none
// or that device is not there.
int presentDeviceId(const LineOptions& options, const QStringList& devices)
{
    return options.deviceName.isEmpty() ? -1
                                        : static_cast<int>(devices.indexOf(options.deviceName));
}
} // namespace

AudioLines::AudioLines(const Clock& clock, const RunningConfig& config, RecordIdGenerator& ids,
                       const RecorderFolders& folders, HandOffQueues& queues,
                       std::function<QStringList()> captureDevices, QObject* parent)
    : AudioLines(clock, config, noMessageTexts(), ids, folders, queues, std::move(captureDevices),
                 parent)
{}

AudioLines::AudioLines(const Clock& clock, const RunningConfig& config, const MessageTexts& texts,
                       RecordIdGenerator& ids, const RecorderFolders& folders,
                       HandOffQueues& queues, std::function<QStringList()> captureDevices,
                       QObject* parent)
    : QObject(parent), m_config(config), m_folders(folders),
      m_captureDevices(std::move(captureDevices))
{
    Temp.Wave().setImage(lineTemplateImage());
    loadBuiltInPrompts();
    const LineContext context{clock, config,  ids, folders.TempFolder, folders.MessagesFolder,
                              Temp,  WaveTime};
    for (int n = 1; n <= 8; ++n) {
        auto& line = m_lines[static_cast<size_t>(n - 1)];
        line = std::make_unique<LineRecorder>(n, context, this);
        connect(line.get(), &LineRecorder::recordingHandedOff, &queues,
                &HandOffQueues::queueRecording);
        m_players[static_cast<size_t>(n - 1)] =
            std::make_unique<LinePlayer>(n, *line, config, texts, clock, this);
    }
}

AudioLines::~AudioLines() = default;

void AudioLines::loadBuiltInPrompts()
{
    initPromptResources();
    for (const QString& name : kPromptNames) {
        TWaveItem& item = WaveTime.Waves().Add();
        item.SetName(name);
        // A missing prompt stays empty and is simply not spoken.
        guarded("loading a built-in prompt", [&] {
            item.Wave().LoadFromFile(QStringLiteral(":/prompts/") + name + QStringLiteral(".wav"));
        });
    }
}

int AudioLines::loadPrompts(const QString& programFolder, int language)
{
    QString folder = programFolder + QStringLiteral("Wavs/") + QString::number(language) + u'/';
    if (!QFileInfo(folder).isDir()) {
        folder = programFolder + QStringLiteral("Wavs/1/");
        if (!QFileInfo(folder).isDir())
            return 0;
    }
    int loaded = 0;
    for (int i = 0; i < WaveTime.Waves().Count(); ++i) {
        TWaveItem& item = WaveTime.Waves().Items(i);
        const QString file = folder + item.Name() + QStringLiteral(".wav");
        if (!QFileInfo::exists(file))
            continue;
        // Read aside first: a file that fails leaves the item's recording whole.
        TWave wave;
        const bool read = guarded("loading a spoken prompt", [&] { wave.LoadFromFile(file); });
        if (read && !wave.Valid())
            qWarning("spoken prompt %s is not a wave (%s); the prompt is kept", qPrintable(file),
                     qPrintable(wave.invalidReason()));
        if (read && wave.Valid()) {
            item.Wave().Assign(wave);
            ++loaded;
        }
    }
    return loaded;
}

void AudioLines::StartLinii()
{
    const LineFiles::SegmentState state(m_folders.TempFolder + LineFiles::kStateFileName);
    const QStringList devices = m_captureDevices ? m_captureDevices() : QStringList();
    for (int n = 1; n <= 8; ++n) {
        const LineOptions& options = m_config.lines[static_cast<size_t>(n - 1)];
        const auto time = state.recordingTime(n);
        const auto date = state.recordingDate(n);
        // A stored name selects the device of exactly that name; otherwise the line has none.
        const int deviceId = presentDeviceId(options, devices);
        // One line failing to start does not keep the others from recording.
        guarded("starting an audio line", [&] {
            line(n).start(date.value_or(QDate()), time.value_or(QTime()), date.has_value(),
                          time.has_value(), deviceId < 0 ? -2 : deviceId);
        });
        guarded("showing an audio line",
                [&] { player(n).ActivareLinia(deviceId >= 0 && options.active); });
    }
}

void AudioLines::applyLineOptions()
{
    QStringList devices;
    guarded("listing the capture devices", [&] {
        if (m_captureDevices)
            devices = m_captureDevices();
    });
    for (int n = 1; n <= 8; ++n) {
        const LineOptions& options = m_config.lines[static_cast<size_t>(n - 1)];
        const int deviceId = presentDeviceId(options, devices);
        const bool on = options.active && deviceId >= 0;
        guarded("switching an audio line", [&] {
            // A line that is on keeps waiting for a device that is not there yet.
            if (options.active)
                line(n).activate(deviceId >= 0 ? deviceId : -2);
            else
                line(n).deactivate();
        });
        guarded("showing an audio line", [&] { player(n).ActivareLinia(on); });
    }
}

void AudioLines::flushAll()
{
    for (int n = 1; n <= 8; ++n) {
        guarded("flushing an audio line at close", [&] { line(n).flush(); });
    }
}
