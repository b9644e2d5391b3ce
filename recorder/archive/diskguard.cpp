#include "recorder/archive/diskguard.h"

#include "recorder/archive/freespace.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/storagetexts.h"
#include "shared/clock.h"
#include "shared/guarded.h"
#include "shared/settingsstore.h"

#include <algorithm>

DiskGuard::DiskGuard(const Clock& clock, const FreeSpaceSource& source, EventLog& events,
                     const StorageTexts& texts, QObject* parent)
    : QObject(parent), m_clock(clock), m_source(source), m_events(events), m_texts(texts)
{
    m_TMDisk.setInterval(kCheckPeriodMs);
    connect(&m_TMDisk, &QTimer::timeout, this, &DiskGuard::TMDiskTimer);
}

void DiskGuard::loadThresholds(SettingsStore& settings)
{
    const auto read = [&](const QString& key, std::optional<int>& into) {
        if (settings.Param_Exists(key))
            into = settings.GetParam_Integer(key, 0);
    };
    std::optional<int> warning = m_warningMiB;
    std::optional<int> hard = m_hardMiB;
    read(kWarningSetting, warning);
    read(kHardSetting, hard);
    setThresholdsMiB(warning, hard);
}

void DiskGuard::setThresholdsMiB(std::optional<int> warningMiB, std::optional<int> hardMiB)
{
    // A value that is no size leaves the default in force.
    m_warningMiB = warningMiB && *warningMiB > 0 ? warningMiB : std::nullopt;
    m_hardMiB = hardMiB && *hardMiB > 0 ? hardMiB : std::nullopt;
}

DiskGuard::Thresholds DiskGuard::thresholdsFor(qint64 totalBytes) const
{
    Thresholds t;
    t.warningBytes = m_warningMiB
                         ? qint64(*m_warningMiB) * kMiB
                         : std::min(kDefaultWarningBytes,
                                    std::max<qint64>(totalBytes, 0) * kDefaultWarningPercent / 100);
    t.hardBytes = m_hardMiB ? qint64(*m_hardMiB) * kMiB : kDefaultHardBytes;
    return t;
}

DiskLevel DiskGuard::levelOf(qint64 freeBytes, const Thresholds& thresholds)
{
    if (freeBytes < thresholds.hardBytes)
        return DiskLevel::Hard;
    if (freeBytes < thresholds.warningBytes)
        return DiskLevel::Warning;
    return DiskLevel::Normal;
}

void DiskGuard::enable()
{
    m_TMDisk.start();
    TMDiskTimer();
}

void DiskGuard::writeEvents(DiskLevel level, qint64 nowMs)
{
    const QString size = StorageTexts::sizeText(m_freeBytes);
    const auto due = [nowMs](const std::optional<qint64>& last, qint64 everyMs) {
        return !last || nowMs - *last >= everyMs;
    };
    switch (level) {
    case DiskLevel::Hard:
        if (due(m_lastHardEventMs, kHardEventEveryMs)) {
            m_events.Evenimente(m_texts.message(403, {size}));
            m_lastHardEventMs = nowMs;
        }
        break;
    case DiskLevel::Warning:
        if (due(m_lastWarningEventMs, kWarningEventEveryMs)) {
            m_events.Evenimente(m_texts.message(402, {size}));
            m_lastWarningEventMs = nowMs;
        }
        break;
    case DiskLevel::Normal:
        if (m_level != DiskLevel::Normal)
            m_events.Evenimente(m_texts.message(404, {size}));
        // A new shortage is reported at once.
        m_lastWarningEventMs.reset();
        m_lastHardEventMs.reset();
        break;
    }
}

void DiskGuard::TMDiskTimer()
{
    guarded("disk guard check", [this] {
        const std::optional<DiskSpace> space = m_source.space();
        if (!space) {
            // The level stays as last seen; one warning until the source answers again.
            if (!m_sourceFailed)
                qWarning("disk guard: the free space of the program folder cannot be read");
            m_sourceFailed = true;
            return;
        }
        m_sourceFailed = false;
        m_freeBytes = space->freeBytes;
        const DiskLevel level = levelOf(space->freeBytes, thresholdsFor(space->totalBytes));
        writeEvents(level, m_clock.monotonicMs());
        const DiskLevel before = m_level;
        m_level = level;
        showStatus(level, before);
        if (level < before)
            Q_EMIT spaceReturned();
    });
}

void DiskGuard::applyTexts()
{
    guarded("disk guard texts", [this] { showStatus(m_level, m_level); });
}

QString DiskGuard::statusTextFor(DiskLevel level, qint64 freeBytes) const
{
    const QString size = StorageTexts::sizeText(freeBytes);
    return level == DiskLevel::Hard      ? m_texts.message(401, {size})
           : level == DiskLevel::Warning ? m_texts.message(400, {size})
                                         : QString();
}

void DiskGuard::showStatus(DiskLevel level, DiskLevel before)
{
    const QString text = statusTextFor(level, m_freeBytes);
    if (text != m_statusText || level != before) {
        m_statusText = text;
        Q_EMIT statusChanged(level, text);
    }
}
