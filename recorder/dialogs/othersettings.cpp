#include "recorder/dialogs/othersettings.h"

#include "shared/settingsstore.h"

#include <algorithm>

namespace {

const QString kSearchP = QStringLiteral("Search P");
const QString kSearchM = QStringLiteral("Search M");
const QString kMonitorRows = QStringLiteral("Monitor rows");
const QString kMultipleRecords = QStringLiteral("Multiple records");

void keepIn(int& value, OptionRange range, const char* what)
{
    const int kept = std::clamp(value, range.low, range.high);
    if (kept != value)
        qWarning("Other settings: %s %d is outside %d ... %d; %d is kept", what, value, range.low,
                 range.high, kept);
    value = kept;
}

void keepInRanges(OtherSettingsValues& v)
{
    keepIn(v.searchP, kSearchWindowSecondsRange, "the search window after a call");
    keepIn(v.searchM, kSearchWindowSecondsRange, "the search window before a call");
    keepIn(v.monitorRows, kMonitorRowsRange, "the monitor size");
}

} // namespace

OtherSettingsEditor::OtherSettingsEditor(SettingsStore& settings, RunningConfig& config)
    : m_settings(settings), m_config(config)
{}

void OtherSettingsEditor::Show()
{
    OtherSettingsValues v;
    if (m_settings.Param_Exists(kSearchP))
        v.searchP = m_settings.GetParam_Integer(kSearchP, v.searchP);
    if (m_settings.Param_Exists(kSearchM))
        v.searchM = m_settings.GetParam_Integer(kSearchM, v.searchM);
    if (m_settings.Param_Exists(kMultipleRecords))
        v.multipleRecords = m_settings.GetParam_Boolean(kMultipleRecords, v.multipleRecords);
    if (m_settings.Param_Exists(kMonitorRows))
        v.monitorRows = m_settings.GetParam_Integer(kMonitorRows, v.monitorRows);
    setValues(v);
}

void OtherSettingsEditor::setValues(const OtherSettingsValues& values)
{
    m_values = values;
    keepInRanges(m_values);
}

void OtherSettingsEditor::Seteaza()
{
    // Each write warns for itself when it fails; the running value then stays what the store
    // still holds.
    m_settings.SetParam_Integer(kSearchP, m_values.searchP);
    m_settings.SetParam_Integer(kSearchM, m_values.searchM);
    m_settings.SetParam_Boolean(kMultipleRecords, m_values.multipleRecords);
    m_settings.SetParam_Integer(kMonitorRows, m_values.monitorRows);

    const QTime fallback(0, 2, 0);
    for (auto [key, target] :
         {std::pair{kSearchP, &m_config.searchP}, std::pair{kSearchM, &m_config.searchM}}) {
        if (m_settings.Param_Exists(key))
            *target = searchWindowFromSeconds(m_settings.GetParam_Integer(key, 90), fallback);
    }
    loadMonitorSettings(m_config, m_settings);
}
