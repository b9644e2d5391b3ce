#include "recorder/dialogs/optionsvalues.h"

#include <algorithm>

namespace {

void keepIn(int& value, OptionRange range, const char* what)
{
    const int kept = std::clamp(value, range.low, range.high);
    if (kept != value)
        qWarning("Options: %s %d is outside %d ... %d; %d is kept", what, value, range.low,
                 range.high, kept);
    value = kept;
}

QString lineNumberDefault(int index)
{
    return QStringLiteral("%1").arg(index + 1, 3, 10, QChar(u'0'));
}

ColourSet designSet(DesignColour font, DesignColour background)
{
    ColourSet set;
    set.font = FontSpec{QStringLiteral("Tahoma"), 11, font, false, false};
    set.background = background;
    return set;
}

} // namespace

OptionsValues optionsFromRunning(const RunningConfig& c, const CallListDisplay& d,
                                 const QStringList& devices)
{
    OptionsValues v;
    v.colourSets = d.colourSets;
    v.colorsDisplay = c.colorsDisplay;
    v.widths = d.widths;
    v.c4Visible = d.c4Visible;
    v.c5Visible = d.c5Visible;
    v.c6Visible = d.c6Visible;
    v.automatic = c.automatic;
    v.delay = c.delay;
    v.keepArchiveDays = c.keepArchiveDays;
    v.outgoing = c.outgoing;
    v.intern = c.intern;
    v.incoming = c.incoming;
    v.closeWithPassword = c.closeWithPassword;
    v.closeInTray = c.closeInTray;
    v.startInTray = c.startInTray;
    v.addRecordingTime = c.addRecordingTime;
    v.portOrvane = c.portOrvane;
    v.orvaneAddress = c.orvaneAddress;
    for (size_t i = 0; i < v.lines.size(); ++i) {
        const LineOptions& from = c.lines[i];
        OptionsLine& line = v.lines[i];
        // An empty name is no device even if a list held an empty entry.
        line.device = from.deviceName.isEmpty() ? -1 : int(devices.indexOf(from.deviceName));
        if (line.device < 0)
            line.absentDevice = from.deviceName;
        line.active = from.active;
        line.id = from.id;
        line.type = from.type;
    }
    v.startRecordingLevel = c.startRecordingLevel;
    v.minimRecordingLength = c.minimRecordingLength;
    v.stopRecordingTime = c.stopRecordingTime;
    v.lineStallTime = c.lineStallTime;
    v.recallMinutes = c.recallMinutes;
    keepInRanges(v, int(devices.size()));
    return v;
}

void initializePage(OptionsValues& v, OptionsPage page)
{
    switch (page) {
    case OptionsPage::Culori:
        v.colourSets.set(1) = designSet(DesignColour{0x000000}, DesignColour{0xE2E2E2});
        v.colourSets.set(2) = designSet(DesignColour{0x008000}, DesignColour{0xAEFFAE});
        v.colourSets.set(3) = designSet(DesignColour{0x0000FF}, DesignColour{0xBFBFFF});
        v.colourSets.set(4) = designSet(DesignColour{0xFF0000}, DesignColour{0xFFE0C4});
        v.colorsDisplay = true;
        break;
    case OptionsPage::Coloane:
        v.widths = {15, 12, 15, 30, 15, 20, 20, 12};
        break;
    case OptionsPage::Diverse:
        v.automatic = true;
        v.outgoing = true;
        v.intern = true;
        v.incoming = true;
        v.closeWithPassword = false;
        v.closeInTray = false;
        v.delay = 30;
        v.portOrvane = QStringLiteral("1352");
        v.orvaneAddress = QStringLiteral("127.0.0.1");
        break;
    case OptionsPage::LiniiAudio:
        for (OptionsLine& line : v.lines) {
            line.device = -1;
            line.absentDevice.clear();
            line.active = false;
        }
        break;
    case OptionsPage::SetariLinii:
        for (size_t i = 0; i < v.lines.size(); ++i) {
            v.lines[i].type = 0;
            v.lines[i].id = lineNumberDefault(int(i));
        }
        break;
    }
}

QString digitsOnly(const QString& text, int maxDigits)
{
    QString digits;
    for (const QChar ch : text) {
        if (digits.size() >= maxDigits)
            break;
        if (ch >= u'0' && ch <= u'9')
            digits.append(ch);
    }
    return digits;
}

void keepInRanges(OptionsValues& v, int deviceCount)
{
    for (int& width : v.widths)
        keepIn(width, kColumnWidthRange, "the column width");
    keepIn(v.delay, kDelayRange, "the delay");
    keepIn(v.keepArchiveDays, kKeepArchiveDaysRange, "the days the archive is kept");
    keepIn(v.startRecordingLevel, kStartRecordingLevelRange, "the start recording level");
    keepIn(v.minimRecordingLength, kMinimRecordingLengthRange, "the minimum recording length");
    keepIn(v.stopRecordingTime, kStopRecordingTimeRange, "the stop recording time");
    keepIn(v.lineStallTime, kLineStallTimeRange, "the line stall time");
    keepIn(v.recallMinutes, kRecallMinutesRange, "the recall minutes");
    if (const QString port = digitsOnly(v.portOrvane, kPortDigits); port != v.portOrvane) {
        qWarning("Options: the port \"%s\" is kept as \"%s\"", qUtf8Printable(v.portOrvane),
                 qUtf8Printable(port));
        v.portOrvane = port;
    }
    v.orvaneAddress.truncate(kOptionTextLength);
    for (OptionsLine& line : v.lines) {
        keepIn(line.type, kLineTypeRange, "the line type");
        line.id.truncate(kOptionTextLength);
        if (line.device < -1 || line.device >= deviceCount)
            line.device = -1;
        if (line.device >= 0)
            line.absentDevice.clear();
        line.absentDevice.truncate(kOptionTextLength);
    }
}

QString deviceText(const OptionsLine& line, const QStringList& devices)
{
    return line.device >= 0 && line.device < devices.size() ? devices.at(line.device)
                                                            : line.absentDevice;
}

bool lineRuns(const OptionsLine& line)
{
    return line.active && line.device >= 0;
}

void applyToRunning(const OptionsValues& v, const QStringList& devices, RunningConfig& c)
{
    c.colorsDisplay = v.colorsDisplay;
    c.automatic = v.automatic;
    c.delay = v.delay;
    c.keepArchiveDays = v.keepArchiveDays;
    c.outgoing = v.outgoing;
    c.intern = v.intern;
    c.incoming = v.incoming;
    c.closeWithPassword = v.closeWithPassword;
    c.closeInTray = v.closeInTray;
    c.startInTray = v.startInTray;
    c.addRecordingTime = v.addRecordingTime;
    c.portOrvane = v.portOrvane;
    c.orvaneAddress = v.orvaneAddress;
    for (size_t i = 0; i < v.lines.size(); ++i) {
        const OptionsLine& from = v.lines[i];
        LineOptions& line = c.lines[i];
        line.deviceName = deviceText(from, devices);
        line.active = from.active;
        line.id = from.id;
        line.type = from.type;
    }
    c.startRecordingLevel = v.startRecordingLevel;
    c.minimRecordingLength = v.minimRecordingLength;
    c.stopRecordingTime = v.stopRecordingTime;
    c.lineStallTime = v.lineStallTime;
    c.recallMinutes = v.recallMinutes;
}

void applyToDisplay(const OptionsValues& v, CallListDisplay& d)
{
    d.colourSets = v.colourSets;
    d.widths = v.widths;
    d.c4Visible = v.c4Visible;
    d.c5Visible = v.c5Visible;
    d.c6Visible = v.c6Visible;
    d.coloursDisplay = v.colorsDisplay;
}
