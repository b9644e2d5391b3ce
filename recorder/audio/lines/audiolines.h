#pragma once

#include "recorder/audio/lines/linerecorder.h"
#include "recorder/audio/wavecollection.h"
#include "recorder/audio/wavestorage.h"

#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class RecorderCore;

// The eight audio lines with what they share: the silent template and the spoken number
// prompts. Created with the main window's engine; its start-up step starts the lines after
// the options are loaded, and its shutdown step flushes every line before the databases close.
class AudioLines : public QObject
{
    Q_OBJECT

public:
    // The prompt names, in item order.
    static const QStringList kPromptNames;

    // `captureDevices` lists the names of the capture devices in device order.
    AudioLines(RecorderCore& core, std::function<QStringList()> captureDevices,
               QObject* parent = nullptr);
    ~AudioLines() override;

    void StartLinii();
    // Ends every active line's run and judges it: a level-activated line hands off what it
    // kept, a continuous line saves its open segment.
    void flushAll();

    LineRecorder& line(int n) { return *m_lines.at(static_cast<size_t>(n - 1)); }
    TWaveStorage Temp;
    TWaveCollection WaveTime;

private:
    void loadBuiltInPrompts();

    RecorderCore& m_core;
    std::function<QStringList()> m_captureDevices;
    std::array<std::unique_ptr<LineRecorder>, 8> m_lines;
};
