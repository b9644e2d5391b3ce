#include "recorder/core/ribbonkeys.h"

namespace RibbonKeys {

QString shortcutOf(RightsAction action)
{
    for (const Shortcut& s : kActionShortcuts)
        if (s.action == action)
            return QString::fromLatin1(s.keys);
    return {};
}

QString shortcutOf(PlaybackControl::Action action)
{
    using A = PlaybackControl::Action;
    switch (action) {
    case A::Redare:
        return QStringLiteral("F5");
    case A::Pauza:
        return QStringLiteral("F6");
    case A::Stop:
        return QStringLiteral("F7");
    case A::Inainte:
        return QStringLiteral("Alt+Right");
    case A::Inapoi:
        return QStringLiteral("Alt+Left");
    case A::LaInceput:
        return QStringLiteral("Alt+Home");
    case A::LaSfarsit:
        return QStringLiteral("Alt+End");
    case A::VolumPlus:
        return QStringLiteral("Alt+Up");
    case A::VolumMinus:
        return QStringLiteral("Alt+Down");
    }
    return {};
}

bool shortcutActs(RightsAction action, const RightsFlags& flags)
{
    return !shortcutOf(action).isEmpty() && actionEnabled(action, flags);
}

QString hintOf(const QString& caption, const QString& shortcut)
{
    if (shortcut.isEmpty())
        return caption;
    return caption + QStringLiteral(" (") + shortcut + u')';
}

} // namespace RibbonKeys
