#pragma once

// Real audio for tests: a recognisable sequence of tones in the line format, the tones heard in
// what a sink's monitor recorded, and a recording of a PulseAudio sink's monitor with parec.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <cmath>
#include <numbers>
#include <vector>

namespace audiotones {

constexpr int kRate = 8000;
// A tone sequence in an order no other sequence of the same tones has; 300 ms each.
inline const std::vector<int> kToneHz = {500, 1100, 700, 1700, 900, 1300};
constexpr int kToneSamples = kRate * 3 / 10;
constexpr int kSilenceSamples = kRate / 5;
constexpr int kAmplitude = 100;

// The recording: silence, the tones, silence, in the line format (128 is silence).
inline QByteArray toneSequence()
{
    QByteArray samples(kSilenceSamples, char(128));
    for (const int hz : kToneHz) {
        for (int i = 0; i < kToneSamples; ++i) {
            const double phase = 2 * std::numbers::pi * hz * i / kRate;
            samples.append(char(128 + std::lround(kAmplitude * std::sin(phase))));
        }
    }
    samples.append(QByteArray(kSilenceSamples, char(128)));
    return samples;
}

struct HeardTones
{
    std::vector<int> hz;
    // The mean peak amplitude of the windows that carried a tone.
    double amplitude = 0;
};

// The tones in `samples` (8-bit unsigned, kRate), in order. Each 50 ms window is given the
// candidate frequency that holds most of its energy (Goertzel), and a run of at least three
// such windows is one tone; a window without sound or without one clear tone (the edges of a
// tone, noise) breaks a run. Neither the level nor the exact timing matters.
inline HeardTones heardTones(const QByteArray& samples)
{
    constexpr int kWindow = kRate / 20;
    constexpr int kMinRun = 3;
    HeardTones heard;
    double amplitudeSum = 0;
    int toneWindows = 0;
    int runHz = 0;
    int run = 0;
    const auto endRun = [&] {
        // A tone broken by a dropout is still one tone: no tone follows itself.
        if (run >= kMinRun && (heard.hz.empty() || heard.hz.back() != runHz))
            heard.hz.push_back(runHz);
        run = 0;
        runHz = 0;
    };
    for (qsizetype start = 0; start + kWindow <= samples.size(); start += kWindow) {
        std::vector<double> x(kWindow);
        double energy = 0;
        for (int i = 0; i < kWindow; ++i) {
            x[size_t(i)] = double(quint8(samples[start + i])) - 128;
            energy += x[size_t(i)] * x[size_t(i)];
        }
        int bestHz = 0;
        double bestShare = 0;
        // Silence, or the odd step of a single sample.
        if (energy > kWindow * 4.0) {
            for (const int hz : kToneHz) {
                const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / kRate);
                double s1 = 0, s2 = 0;
                for (const double v : x) {
                    const double s0 = v + coefficient * s1 - s2;
                    s2 = s1;
                    s1 = s0;
                }
                const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
                // The share of the window's energy at `hz`: 1 for a pure tone.
                const double share = 2 * power / (kWindow * energy);
                if (share > bestShare) {
                    bestShare = share;
                    bestHz = hz;
                }
            }
        }
        if (bestShare < 0.6) {
            endRun();
            continue;
        }
        amplitudeSum += std::sqrt(2 * energy / kWindow);
        ++toneWindows;
        if (bestHz != runHz)
            endRun();
        runHz = bestHz;
        ++run;
    }
    endRun();
    heard.amplitude = toneWindows > 0 ? amplitudeSum / toneWindows : 0;
    return heard;
}

// parec on the monitor of `sink`, in the line format, collecting what it records.
class MonitorRecording
{
public:
    explicit MonitorRecording(const QString& sink)
    {
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("-d"), sink + QStringLiteral(".monitor"),
                       QStringLiteral("--rate=8000"), QStringLiteral("--format=u8"),
                       QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                       QStringLiteral("--latency-msec=50")});
    }
    ~MonitorRecording()
    {
        m_parec.kill();
        m_parec.waitForFinished();
    }

    bool started() { return m_parec.waitForStarted(); }
    QString errors() { return QString::fromLocal8Bit(m_parec.readAllStandardError()); }
    // What was recorded so far.
    const QByteArray& samples()
    {
        m_samples += m_parec.readAllStandardOutput();
        return m_samples;
    }

private:
    QProcess m_parec;
    QByteArray m_samples;
};

} // namespace audiotones
