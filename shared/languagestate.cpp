#include "shared/languagestate.h"

#include "shared/settingsstore.h"

namespace {

const QString kLanguage = QStringLiteral("Language");
const QString kRightAlignment = QStringLiteral("Right alignment");
const QString kForceRightToLeft = QStringLiteral("Force right to left");

} // namespace

LanguageState loadLanguageState(SettingsStore& s, LanguageState state)
{
    if (s.Param_Exists(kLanguage))
        state.language = s.GetParam_Integer(kLanguage, state.language);
    if (s.Param_Exists(kRightAlignment))
        state.rightAlignment = s.GetParam_Boolean(kRightAlignment, state.rightAlignment);
    if (s.Param_Exists(kForceRightToLeft))
        state.forceRightToLeft = s.GetParam_Boolean(kForceRightToLeft, state.forceRightToLeft);
    return state;
}

bool saveLanguageState(SettingsStore& s, const LanguageState& state)
{
    const bool language = s.SetParam_Integer(kLanguage, state.language);
    const bool alignment = s.SetParam_Boolean(kRightAlignment, state.rightAlignment);
    const bool reverse = s.SetParam_Boolean(kForceRightToLeft, state.forceRightToLeft);
    return language && alignment && reverse;
}
