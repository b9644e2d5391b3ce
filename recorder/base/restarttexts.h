#pragma once

#include "shared/translationstore.h"

#include <QString>

// The event texts of the restarts (the scheduled restart and the audio watchdog), read from the
// translation table in the language set.
namespace RestartTexts {

// "%1": the failed lines, "%2": the launcher.
inline const QString kWatchdogRestart = QStringLiteral("ID0320");
// "%1": the failed lines, "%2": the launcher.
inline const QString kWatchdogLauncherMissing = QStringLiteral("ID0321");
// "%1": the launcher, "%2": the delay in seconds.
inline const QString kScheduledRestart = QStringLiteral("ID0322");
// "%1": the launcher.
inline const QString kScheduledLauncherMissing = QStringLiteral("ID0323");

// The English text of `id`, for a table that has no text for it (a main database filled before
// these rows were delivered): the event of a restart must still say why it happened.
inline QString fallback(const QString& id)
{
    if (id == kWatchdogRestart)
        return QStringLiteral("Audio device error on line %1: the recorder restarts through %2");
    if (id == kWatchdogLauncherMissing)
        return QStringLiteral("Audio device error on line %1: %2 cannot be started; the "
                              "recorder stays up and tries again");
    if (id == kScheduledRestart)
        return QStringLiteral(
            "Scheduled restart: the recorder restarts through %1 with a delay of %2 s");
    if (id == kScheduledLauncherMissing)
        return QStringLiteral(
            "Scheduled restart skipped: %1 cannot be started; the recorder stays up");
    return {};
}

// The text of `id` in the current language with its markers filled by `values` (before a
// right-to-left text is reversed), or its fallback filled.
inline QString text(const TranslationStore& translations, const QString& id,
                    const QStringList& values)
{
    const QString shown = translations.GetTranslation(id, values);
    return shown.isEmpty() ? fillMarkers(fallback(id), values) : shown;
}

} // namespace RestartTexts
