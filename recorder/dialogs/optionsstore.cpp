#include "recorder/dialogs/optionsstore.h"

#include "shared/settingsstore.h"

namespace {

class Writer
{
public:
    Writer(SettingsStore& s, QStringList* changed) : m_s(s), m_changed(changed) {}

    void text(const QString& key, const QString& value)
    {
        noteChange(key, [&] { return m_s.GetParam_String(key, QString()) != value; });
        count(m_s.SetParam_String(key, value));
    }
    void integer(const QString& key, int value)
    {
        noteChange(key, [&] { return m_s.GetParam_Integer(key, 0) != value; });
        count(m_s.SetParam_Integer(key, value));
    }
    void boolean(const QString& key, bool value)
    {
        noteChange(key, [&] { return m_s.GetParam_Boolean(key, false) != value; });
        count(m_s.SetParam_Boolean(key, value));
    }
    // The colour's 32 bits as the integer column holds them (a system colour is negative).
    void colour(const QString& key, DesignColour value) { integer(key, int(value.value)); }

    int failures() const { return m_failures; }

private:
    // A key that was absent, or held another value, is one that the write changes.
    template <typename Differs> void noteChange(const QString& key, Differs differs)
    {
        if (m_changed && (!m_s.Param_Exists(key) || differs()))
            m_changed->append(key);
    }
    void count(bool ok)
    {
        if (!ok)
            ++m_failures;
    }

    SettingsStore& m_s;
    QStringList* m_changed;
    int m_failures = 0;
};

// The same keys as text, without storing anything.
class KeyTexts
{
public:
    void text(const QString& key, const QString& value) { m_keys.emplace_back(key, value); }
    void integer(const QString& key, int value) { text(key, QString::number(value)); }
    void boolean(const QString& key, bool value)
    {
        text(key, value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void colour(const QString& key, DesignColour value)
    {
        text(key, QStringLiteral("0x%1").arg(value.value, 8, 16, QLatin1Char('0')));
    }

    std::vector<std::pair<QString, QString>> m_keys;
};

QString numbered(const char* key, int n)
{
    return QString::fromLatin1(key) + QString::number(n);
}

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Every key of the five pages in the order stored, to `w`.
template <typename Keys> void writeKeys(Keys& w, const OptionsValues& v, const QStringList& devices)
{
    for (int n = 1; n <= 4; ++n) {
        const ColourSet& set = v.colourSets.set(n);
        w.text(numbered("Font name", n), set.font.name);
        w.integer(numbered("Font size", n), set.font.pointSize);
        w.colour(numbered("Font color", n), set.font.colour);
        w.boolean(numbered("Font bold", n), set.font.bold);
        w.boolean(numbered("Font italic", n), set.font.italic);
        w.colour(numbered("Background color", n), set.background);
    }
    for (int n = 1; n <= CallListColumns::kShownCount; ++n)
        w.integer(numbered("Field", n), v.widths[size_t(n - 1)]);
    w.boolean(key("Field4 visible"), v.c4Visible);
    w.boolean(key("Field5 visible"), v.c5Visible);
    w.boolean(key("Field6 visible"), v.c6Visible);
    w.boolean(key("Automatic"), v.automatic);
    w.boolean(key("Incoming"), v.incoming);
    w.boolean(key("Outgoing"), v.outgoing);
    w.boolean(key("Intern"), v.intern);
    w.boolean(key("Close with password"), v.closeWithPassword);
    w.boolean(key("Close in Tray"), v.closeInTray);
    w.boolean(key("Start in Tray"), v.startInTray);
    w.boolean(key("Colors display"), v.colorsDisplay);
    w.integer(key("Delay"), v.delay);
    w.integer(key("Start recording level"), v.startRecordingLevel);
    w.integer(key("Minim recording length"), v.minimRecordingLength);
    w.integer(key("Stop recording time"), v.stopRecordingTime);
    w.boolean(key("Add recording time"), v.addRecordingTime);
    w.text(key("Port Orvane"), v.portOrvane);
    w.text(key("Orvane IP address"), v.orvaneAddress);
    w.integer(key("Keep archive days"), v.keepArchiveDays);
    w.integer(key("Line stall time"), v.lineStallTime);
    w.integer(key("Recall minutes"), v.recallMinutes);
    for (int n = 1; n <= kLineCount; ++n)
        w.text(numbered("Device channel", n), deviceText(v.lines[size_t(n - 1)], devices));
    for (int n = 1; n <= kLineCount; ++n)
        w.boolean(numbered("Record channel", n), v.lines[size_t(n - 1)].active);
    for (int n = 1; n <= kLineCount; ++n)
        w.text(numbered("ID Channel", n), v.lines[size_t(n - 1)].id);
    for (int n = 1; n <= kLineCount; ++n)
        w.integer(numbered("Type Channel", n), v.lines[size_t(n - 1)].type);
}

} // namespace

int storeOptions(const OptionsValues& values, const QStringList& devices, SettingsStore& settings,
                 QStringList* changed)
{
    Writer w(settings, changed);
    writeKeys(w, values, devices);
    return w.failures();
}

std::vector<std::pair<QString, QString>> optionKeyTexts(const OptionsValues& values,
                                                        const QStringList& devices)
{
    KeyTexts keys;
    writeKeys(keys, values, devices);
    return std::move(keys.m_keys);
}

QStringList optionChanges(const std::vector<std::pair<QString, QString>>& before,
                          const std::vector<std::pair<QString, QString>>& after)
{
    QStringList changes;
    for (size_t i = 0; i < after.size(); ++i) {
        const QString old = i < before.size() ? before[i].second : QString();
        if (old != after[i].second)
            changes << QStringLiteral("%1: %2 \u2192 %3").arg(after[i].first, old, after[i].second);
    }
    return changes;
}
