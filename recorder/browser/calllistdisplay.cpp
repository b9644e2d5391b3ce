#include "recorder/browser/calllistdisplay.h"

#include "shared/settingsstore.h"

#include <algorithm>

namespace {

// The widths the settings table gives a key that exists without a value.
constexpr std::array<int, CallListColumns::kShownCount> kStoredDefaultWidths{15, 12, 15, 30,
                                                                             10, 25, 25, 15};

// An integer setting whose key exists: its stored value (0 included), or the value the settings
// table names when the row holds no integer.
int storedOrTableDefault(SettingsStore& s, const QString& key, int tableDefault)
{
    SettingRead outcome = SettingRead::Found;
    const int stored = s.GetParam_Integer(key, tableDefault, &outcome);
    return outcome == SettingRead::Found ? stored : tableDefault;
}

QString numbered(const char* key, int n)
{
    return QString::fromLatin1(key) + QString::number(n);
}

void readFont(SettingsStore& s, int n, FontSpec& font)
{
    if (const QString key = numbered("Font name", n); s.Param_Exists(key))
        font.name = s.GetParam_String(key, font.name);
    if (const QString key = numbered("Font size", n); s.Param_Exists(key))
        font.pointSize = std::clamp(storedOrTableDefault(s, key, 11), 1, 200);
    if (const QString key = numbered("Font color", n); s.Param_Exists(key))
        font.colour = DesignColour{quint32(s.GetParam_Integer(key, int(font.colour.value)))};
    if (const QString key = numbered("Font bold", n); s.Param_Exists(key))
        font.bold = s.GetParam_Boolean(key, false);
    if (const QString key = numbered("Font italic", n); s.Param_Exists(key))
        font.italic = s.GetParam_Boolean(key, false);
}

} // namespace

bool CallListDisplay::visible(int column) const
{
    using namespace CallListColumns;
    switch (column) {
    case C4:
        return c4Visible;
    case C5:
        return c5Visible;
    case C6:
        return c6Visible;
    default:
        return column >= C1 && column <= C8;
    }
}

QString CallListDisplay::title(int column) const
{
    using namespace CallListColumns;
    const QString id = titleId(column, c5Visible, c6Visible);
    if (const auto it = titleTexts.constFind(id); !id.isEmpty() && it != titleTexts.cend())
        return *it;
    if (column == C3 || column == C4)
        return callListTitleText(id);
    return untranslatedTitle(column);
}

void loadCallListDisplay(CallListDisplay& d, SettingsStore& s)
{
    for (int n = 1; n <= 4; ++n) {
        ColourSet& set = d.colourSets.set(n);
        readFont(s, n, set.font);
        if (const QString key = numbered("Background color", n); s.Param_Exists(key))
            set.background =
                DesignColour{quint32(s.GetParam_Integer(key, int(set.background.value)))};
    }
    for (int i = 0; i < CallListColumns::kShownCount; ++i) {
        const QString key = numbered("Field", i + 1);
        if (!s.Param_Exists(key))
            continue;
        const int stored = storedOrTableDefault(s, key, kStoredDefaultWidths[size_t(i)]);
        d.widths[size_t(i)] = std::clamp(stored, kColumnWidthRange.low, kColumnWidthRange.high);
        if (d.widths[size_t(i)] != stored)
            qWarning("Call list: the setting \"%s\" holds %d characters; %d is used",
                     qUtf8Printable(key), stored, d.widths[size_t(i)]);
    }
    // A row without a boolean value shows the column, as the settings table names.
    const auto flag = [&s](const char* key, bool& target) {
        SettingRead outcome = SettingRead::Found;
        const bool stored = s.GetParam_Boolean(QString::fromLatin1(key), target, &outcome);
        if (outcome == SettingRead::Found)
            target = stored;
        else if (outcome == SettingRead::Empty)
            target = true;
    };
    flag("Field4 visible", d.c4Visible);
    flag("Field5 visible", d.c5Visible);
    flag("Field6 visible", d.c6Visible);
}

QString callListTitleText(const QString& id)
{
    if (id == u"ID0031" || id == u"ID0070")
        return CallListColumns::untranslatedTitle(CallListColumns::C3);
    if (id == u"ID0032" || id == u"ID0071")
        return CallListColumns::untranslatedTitle(CallListColumns::C4);
    return {};
}
