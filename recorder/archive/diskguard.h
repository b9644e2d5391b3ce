#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class Clock;
class EventLog;
class FreeSpaceSource;
class SettingsStore;
class StorageTexts;

enum class DiskLevel
{
    Normal,
    Warning, // below the warning threshold: shown in the status bar, an event every hour
    Hard,    // below the hard threshold: shown in red, an event every ten minutes
};

// Watches the free space of the program folder's file system once a minute, so that a disk
// filling up is seen long before every line stops. Stores that fail for lack of space keep
// their files and wait for the pump's retry; when the space comes back (the level improves),
// spaceReturned() has everything waiting tried again at once. The guard itself never deletes
// anything.
class DiskGuard : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCheckPeriodMs = 60000;
    static constexpr qint64 kWarningEventEveryMs = 3600000;
    static constexpr qint64 kHardEventEveryMs = 600000;
    static constexpr qint64 kMiB = 1024 * 1024;
    // Without a setting the warning threshold is the smaller of 5 GiB and 10 % of the disk.
    static constexpr qint64 kDefaultWarningBytes = 5 * 1024 * kMiB;
    static constexpr int kDefaultWarningPercent = 10;
    static constexpr qint64 kDefaultHardBytes = 500 * kMiB;
    // Integer settings in MiB; absent (or not positive): the defaults above.
    static inline const QString kWarningSetting = QStringLiteral("Disk warning threshold MiB");
    static inline const QString kHardSetting = QStringLiteral("Disk hard threshold MiB");

    struct Thresholds
    {
        qint64 warningBytes = 0;
        qint64 hardBytes = 0;
    };

    DiskGuard(const Clock& clock, const FreeSpaceSource& source, EventLog& events,
              const StorageTexts& texts, QObject* parent = nullptr);

    // Reads the two threshold settings, each only when it exists.
    void loadThresholds(SettingsStore& settings);
    void setThresholdsMiB(std::optional<int> warningMiB, std::optional<int> hardMiB);
    // The thresholds that apply to a disk of `totalBytes`.
    Thresholds thresholdsFor(qint64 totalBytes) const;
    static DiskLevel levelOf(qint64 freeBytes, const Thresholds& thresholds);

    // Checks at once, then every minute.
    void enable();
    void stop() { m_TMDisk.stop(); }
    bool isActive() const { return m_TMDisk.isActive(); }
    // One check: the level, the status text, the events.
    void TMDiskTimer();
    // The status text again in the interface language of now, without a check or an event:
    // a language change shows at once, not at the next minute's check.
    void applyTexts();

    DiskLevel level() const { return m_level; }
    qint64 freeBytes() const { return m_freeBytes; }
    // Empty while the space is enough.
    const QString& statusText() const { return m_statusText; }

Q_SIGNALS:
    void statusChanged(DiskLevel level, const QString& text);
    // The level improved: what waits for space may be stored now.
    void spaceReturned();

private:
    void writeEvents(DiskLevel level, qint64 nowMs);
    QString statusTextFor(DiskLevel level, qint64 freeBytes) const;
    void showStatus(DiskLevel level, DiskLevel before);

    const Clock& m_clock;
    const FreeSpaceSource& m_source;
    EventLog& m_events;
    const StorageTexts& m_texts;
    std::optional<int> m_warningMiB;
    std::optional<int> m_hardMiB;
    DiskLevel m_level = DiskLevel::Normal;
    qint64 m_freeBytes = -1;
    QString m_statusText;
    std::optional<qint64> m_lastWarningEventMs;
    std::optional<qint64> m_lastHardEventMs;
    bool m_sourceFailed = false;
    QTimer m_TMDisk;
};
