#pragma once

#include "recorder/audio/lines/lineplayer.h"
#include "recorder/audio/lines/linerecorder.h"
#include "recorder/audio/wavecollection.h"
#include "recorder/audio/wavestorage.h"

#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class Clock;
class HandOffQueues;
class RecordIdGenerator;
struct RecorderFolders;
struct RunningConfig;

// The eight audio lines with what they share: the silent template and the spoken number
// prompts. The lines are started after the options are loaded, and flushed at close before the
// databases close. Finished recordings are handed to the archive's queue.
class AudioLines : public QObject
{
    Q_OBJECT

public:
    // The prompt names, in item order.
    static const QStringList kPromptNames;

    // `captureDevices` lists the names of the capture devices in device order; `texts` are
    // the message texts the lines window shows.
    AudioLines(const Clock& clock, const RunningConfig& config, const MessageTexts& texts,
               RecordIdGenerator& ids, const RecorderFolders& folders, HandOffQueues& queues,
               std::function<QStringList()> captureDevices, QObject* parent = nullptr);
    // The same with message texts that stay empty.
    AudioLines(const Clock& clock, const RunningConfig& config, RecordIdGenerator& ids,
               const RecorderFolders& folders, HandOffQueues& queues,
               std::function<QStringList()> captureDevices, QObject* parent = nullptr);
    ~AudioLines() override;

    void StartLinii();
    // Ends every active line's run and judges it: a level-activated line hands off what it
    // kept, a continuous line saves its open segment.
    void flushAll();
    // After the options have changed (their "Setează"): every line whose "Activ" is on and
    // whose device is present listens on that device and is shown as recording; a line that
    // is on while its device is not present waits for it (LineWatch retries it) and is shown
    // as off; every line switched off has its recorder closed, without judging its run.
    void applyLineOptions();

    // The spoken prompts of `language`: each item whose file "Wavs/<language>/<name>.wav" of
    // the program folder exists is loaded from it; without that folder, from "Wavs/1/" where
    // its files exist. An item without a file, or whose file does not read as a wave, keeps
    // the recording it has. Returns the number of items loaded.
    int loadPrompts(const QString& programFolder, int language);

    LineRecorder& line(int n) { return *m_lines.at(static_cast<size_t>(n - 1)); }
    // The line's player and what the lines window shows of the line.
    LinePlayer& player(int n) { return *m_players.at(static_cast<size_t>(n - 1)); }
    TWaveStorage Temp;
    TWaveCollection WaveTime;

private:
    void loadBuiltInPrompts();

    const RunningConfig& m_config;
    const RecorderFolders& m_folders;
    std::function<QStringList()> m_captureDevices;
    std::array<std::unique_ptr<LineRecorder>, 8> m_lines;
    // After the lines: a player goes before the line it listens to.
    std::array<std::unique_ptr<LinePlayer>, 8> m_players;
};
