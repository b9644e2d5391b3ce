#include "recorder/base/runningconfig.h"

#include "shared/durationtext.h"
#include "shared/formatdt.h"
#include "shared/settingsstore.h"

#include <algorithm>

RunningConfig::RunningConfig()
{
    for (int n = 0; n < kLineCount; ++n)
        lines[static_cast<size_t>(n)].id = QStringLiteral("%1").arg(n + 1, 3, 10, QChar(u'0'));
}

namespace {

class Reader
{
public:
    explicit Reader(SettingsStore& s) : m_s(s) {}

    void boolean(const QString& key, bool fallback, bool& target)
    {
        if (m_s.Param_Exists(key))
            target = m_s.GetParam_Boolean(key, fallback);
    }
    void integer(const QString& key, int fallback, int& target)
    {
        if (m_s.Param_Exists(key))
            target = m_s.GetParam_Integer(key, fallback);
    }
    // A stored value outside the range the options offer is taken as the nearest end of it,
    // so that a hand-edited or damaged setting never reaches the lines as it is (a hang time of
    // 0 would stop every run at its first buffer, a type of 9 names no type).
    void integer(const QString& key, int fallback, int low, int high, int& target)
    {
        if (!m_s.Param_Exists(key))
            return;
        const int stored = m_s.GetParam_Integer(key, fallback);
        target = std::clamp(stored, low, high);
        if (target != stored)
            qWarning("Options: the setting \"%s\" holds %d, outside %d ... %d; %d is used",
                     qUtf8Printable(key), stored, low, high, target);
    }
    void text(const QString& key, const QString& fallback, QString& target)
    {
        if (m_s.Param_Exists(key))
            target = m_s.GetParam_String(key, fallback);
    }

private:
    SettingsStore& m_s;
};

QString numbered(const char* key, int n)
{
    return QString::fromLatin1(key) + QString::number(n);
}

} // namespace

void loadOptions(RunningConfig& c, SettingsStore& settings)
{
    Reader r(settings);
    r.boolean(QStringLiteral("Colors display"), true, c.colorsDisplay);
    r.boolean(QStringLiteral("Automatic"), true, c.automatic);
    r.integer(QStringLiteral("Delay"), 30, kDelayRange.low, kDelayRange.high, c.delay);
    r.boolean(QStringLiteral("Outgoing"), true, c.outgoing);
    r.boolean(QStringLiteral("Intern"), true, c.intern);
    r.boolean(QStringLiteral("Incoming"), true, c.incoming);
    r.boolean(QStringLiteral("Close with password"), false, c.closeWithPassword);
    r.boolean(QStringLiteral("Close in Tray"), false, c.closeInTray);
    r.boolean(QStringLiteral("Start in Tray"), false, c.startInTray);
    r.boolean(QStringLiteral("Add recording time"), true, c.addRecordingTime);
    r.text(QStringLiteral("Port Orvane"), QStringLiteral("1352"), c.portOrvane);
    r.text(QStringLiteral("Orvane IP address"), QStringLiteral("127.0.0.1"), c.orvaneAddress);
    r.integer(QStringLiteral("Keep archive days"), 0, kKeepArchiveDaysRange.low,
              kKeepArchiveDaysRange.high, c.keepArchiveDays);
    r.integer(QStringLiteral("Start recording level"), 2, kStartRecordingLevelRange.low,
              kStartRecordingLevelRange.high, c.startRecordingLevel);
    r.integer(QStringLiteral("Minim recording length"), 10, kMinimRecordingLengthRange.low,
              kMinimRecordingLengthRange.high, c.minimRecordingLength);
    r.integer(QStringLiteral("Stop recording time"), 5, kStopRecordingTimeRange.low,
              kStopRecordingTimeRange.high, c.stopRecordingTime);
    r.integer(QStringLiteral("Run save time"), 10, kRunSaveTimeRange.low, kRunSaveTimeRange.high,
              c.runSaveTime);
    r.integer(QStringLiteral("Line stall time"), 3, kLineStallTimeRange.low,
              kLineStallTimeRange.high, c.lineStallTime);
    r.integer(QStringLiteral("Recall minutes"), 2, kRecallMinutesRange.low,
              kRecallMinutesRange.high, c.recallMinutes);
    for (int n = 1; n <= kLineCount; ++n) {
        LineOptions& line = c.lines[static_cast<size_t>(n - 1)];
        r.text(numbered("Device channel", n), QStringLiteral("No audio device"), line.deviceName);
        r.boolean(numbered("Record channel", n), false, line.active);
        r.text(numbered("ID Channel", n), QStringLiteral("Channel ") + QString::number(n), line.id);
        r.integer(numbered("Type Channel", n), 0, kLineTypeRange.low, kLineTypeRange.high,
                  line.type);
    }
}

QTime searchWindowFromSeconds(int seconds, const QTime& fallback)
{
    // The seconds become "hh:mm:ss" and are read back as a time of day; a value that is no
    // time of day (negative, a day or more) falls back.
    if (seconds < 0)
        return fallback;
    return FormatDT::parseTime(DurataRec(seconds)).value_or(fallback);
}

void loadSearchWindows(RunningConfig& c, SettingsStore& settings)
{
    const QTime fallback(0, 1, 30);
    for (auto [key, target] : {std::pair{QStringLiteral("Search P"), &c.searchP},
                               std::pair{QStringLiteral("Search M"), &c.searchM}}) {
        if (settings.Param_Exists(key))
            *target = searchWindowFromSeconds(settings.GetParam_Integer(key, 90), fallback);
    }
}

void loadMonitorSettings(RunningConfig& c, SettingsStore& settings)
{
    Reader r(settings);
    r.integer(QStringLiteral("Monitor rows"), 200, kMonitorRowsRange.low, kMonitorRowsRange.high,
              c.monitorRows);
    r.boolean(QStringLiteral("Multiple records"), false, c.multipleRecords);
}
